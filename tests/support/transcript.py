"""The game's output on a stream read back into lives, days and their lines, by the
game's rules: the one reader of a transcript for every Python test.

``parse(output)`` takes the bytes that a whole game wrote to a pipe or a file, from its
first morning to its farewell, and checks each line against what the rules allow at
that point: every morning report follows from the day before (the colony doubles up to
its ceiling, the hunger moves by what the day brought, the trips count on, the roach
moves to another place), every day's lines are those of one of a day's outcomes, and
every life ends with the report and the rating its trips earn. What the draws choose
(places, foods, enemies, outcomes) is read from the lines and only checked to be
possible. The first line that breaks a rule fails with a TranscriptError that names
the line, what could have come there and what came.

A stream shows no answers, but each one shows in what follows it: a food declined or
taken, a new life or the farewell. ``Transcript.asks()`` lists them in order.

``parse_morning`` reads the last morning report of a screen's text instead.
"""

from __future__ import annotations

import re
from dataclasses import dataclass
from typing import Mapping, NoReturn, Optional, Union

from texts import (
    CRAWL_ON, CRLF, DIED_OF_HUNGER, ENEMIES, ESCAPE_LINES, EXTERMINATOR, EXTERMINATOR_LINES,
    FAREWELL, FIRST_PLACE, FOOD_QUESTION, FOODS, GOOD_MORNING, LIFE_OVER, MORNING_RE, NO_FOOD,
    NOTHING_HERE, NOURISHMENT, OTHER_ROACH_FIRST, PAUSE, PLACES_MOVED_TO, encounter_line,
    enemy_line, meal_line, morning_lines, offer_line, place_line, report_lines,
)

# The numbers of the rules.
START_ROACHES, START_HUNGER = 2, 10
CROWDED_FROM = 1200  # roaches from which another roach can have been at the food first
DOUBLES_UP_TO = 60000  # the colony doubles overnight as long as it is no larger
STARVES_ABOVE = 19  # a hunger above this at the end of a day kills the roach
EXTERMINATED_TO = 2  # roaches left after the exterminator
ESCAPE_HUNGER = 2  # what an escape adds to the hunger; a day without food adds 1

# How a day went (Day.outcome).
NOTHING_THERE = "nothing there"
CROWDED_OUT = "crowded out"
DECLINED = "declined"
MEAL = "meal"
EXTERMINATED = "exterminator"
ESCAPED = "escape"
KILLED = "killed"


class TranscriptError(AssertionError):
    """A transcript that breaks the game's rules."""


@dataclass(frozen=True)
class Morning:
    roaches: int
    hunger: int
    trips: int
    place: str


@dataclass
class Day:
    """One day: its morning report, its lines (from the report's first to the pause,
    to the death by hunger, or to the enemy that killed the roach), and what came of
    the food: the food offered (None where there was none) and the enemy that came."""

    morning: Morning
    first_line: int  # the number of the day's first line in the transcript, from 1
    lines: tuple[str, ...] = ()
    outcome: str = NOTHING_THERE
    food: Optional[str] = None
    enemy: Optional[str] = None
    died_of_hunger: bool = False

    @property
    def ate(self) -> bool:
        """The roach stopped to eat (a Y to the food question), whatever came of it."""
        return self.outcome in (MEAL, EXTERMINATED, ESCAPED, KILLED)

    @property
    def paused(self) -> bool:
        """The day ended with the pause: the roach lived on."""
        return self.outcome != KILLED and not self.died_of_hunger


@dataclass
class Life:
    days: list[Day]
    replayed: bool  # a Y to the replay question: another life followed

    @property
    def trips(self) -> int:
        return self.days[-1].morning.trips


@dataclass
class Transcript:
    lives: list[Life]

    @property
    def days(self) -> list[Day]:
        return [day for life in self.lives for day in life.days]

    def asks(self) -> list[tuple[str, Optional[bool]]]:
        """Every question the game asked, in order: its kind ("food", "pause" or
        "replay", as texts.QUESTIONS names them) and whether the game took the answer
        for a yes (None at a pause, whose answer is thrown away)."""
        asks: list[tuple[str, Optional[bool]]] = []
        for life in self.lives:
            for day in life.days:
                if day.food is not None:
                    asks.append(("food", day.ate))
                if day.paused:
                    asks.append(("pause", None))
            asks.append(("replay", life.replayed))
        return asks


class _Lines:
    """The transcript's lines, read one by one; every read says what the rules allow."""

    CONTEXT = 6  # lines shown before the one that breaks a rule

    def __init__(self, lines: list[str]):
        self.lines = lines
        self.at = 0

    def peek(self) -> Optional[str]:
        return self.lines[self.at] if self.at < len(self.lines) else None

    def fail(self, expected: str) -> NoReturn:
        seen = "the end of the output" if self.peek() is None else repr(self.peek())
        start = max(0, self.at - self.CONTEXT)
        shown = "\n".join("%4d|%s" % (number + 1, line) for number, line in
                          enumerate(self.lines[start:self.at + 1], start))
        raise TranscriptError("line %d: expected %s, saw %s; the transcript there:\n%s"
                              % (self.at + 1, expected, seen, shown))

    def expect(self, allowed: Union[str, Mapping[str, object]], what: str = "") -> object:
        """Checks that the next line is allowed (one line, or lines each mapped to what
        it means) and returns what it means (the line itself for one line)."""
        if isinstance(allowed, str):
            allowed = {allowed: allowed}
        if self.peek() not in allowed:
            choices = " or ".join(map(repr, allowed)) if len(allowed) <= 3 else ""
            self.fail(": ".join(filter(None, (what, choices))))
        return allowed[self.peek()]

    def take(self, allowed: Union[str, Mapping[str, object]], what: str = "") -> object:
        """expect, then on to the line after."""
        meaning = self.expect(allowed, what)
        self.at += 1
        return meaning


def parse(output: bytes) -> Transcript:
    """Reads a whole game's stream output, checking it by the rules (see the module's
    documentation); raises TranscriptError at the first line that breaks one."""
    _check_bytes(output)
    lines = _Lines(output.decode("ascii").split("\r\n")[:-1])
    lives = []
    while True:
        days = _read_life(lines)
        if lines.peek() == FAREWELL:
            lines.take(FAREWELL)
            lives.append(Life(days, replayed=False))
            break
        lines.expect(GOOD_MORNING, "the farewell %r or a new life" % FAREWELL)
        lives.append(Life(days, replayed=True))
    if lines.peek() is not None:
        lines.fail("the end of the output after the farewell")
    return Transcript(lives)


# A byte that is no printable ASCII, or a CR or LF that is not part of a CR LF.
_STRAY_BYTE = re.compile(rb"[^\x20-\x7e\r\n]|\r(?!\n)|(?<!\r)\n")


def _check_bytes(output: bytes) -> None:
    """Printable ASCII in lines that each end with CR LF."""
    stray = _STRAY_BYTE.search(output)
    if stray:
        at = stray.start()
        raise TranscriptError("expected printable ASCII in lines ended by CR LF, saw %r at "
                              "byte %d, after %r" % (stray[0], at, output[max(0, at - 60):at]))
    if output and not output.endswith(CRLF):
        raise TranscriptError("expected the output to end with CR LF, saw it end with %r"
                              % output[-60:])


def _read_life(lines: _Lines) -> list[Day]:
    """A life's days and its report, up to the replay question."""
    roaches, hunger, trips, place = START_ROACHES, START_HUNGER, 0, None
    days = []
    while True:
        first = lines.at
        day = Day(_read_morning(lines, roaches, hunger, trips, place), first + 1)
        days.append(day)
        hunger, roaches = _read_food(lines, day, hunger, roaches)
        if day.outcome != KILLED:
            hunger = max(0, hunger)
            if hunger > STARVES_ABOVE:
                day.died_of_hunger = True
                lines.take(DIED_OF_HUNGER, "death by hunger at a hunger of %d" % hunger)
            else:
                lines.take(PAUSE, "the pause at a hunger of %d" % hunger)
        day.lines = tuple(lines.lines[first:lines.at])
        if not day.paused:
            break
        place = day.morning.place
        roaches = roaches * 2 if roaches <= DOUBLES_UP_TO else roaches
        trips += 1
    for text in report_lines(trips):
        lines.take(text, "the report of a life of %d trips" % trips)
    return days


def _read_morning(lines: _Lines, roaches: int, hunger: int, trips: int,
                  last_place: Optional[str]) -> Morning:
    """The morning report with these numbers, at a place the roach can be in after
    last_place (None: on the first morning of a life)."""
    for text in morning_lines(roaches, hunger, trips, place="")[:-1]:
        lines.take(text, "the morning report of %d roaches, hunger %d, %d trips"
                   % (roaches, hunger, trips))
    if last_place is None:
        places, what = (FIRST_PLACE,), "a life's first place"
    else:
        places = tuple(p for p in PLACES_MOVED_TO if p != last_place)
        what = "a place to move to from %s" % last_place
    place = lines.take({place_line(p): p for p in places}, what)
    return Morning(roaches, hunger, trips, place)


def _read_food(lines: _Lines, day: Day, hunger: int, roaches: int) -> tuple[int, int]:
    """What the day found to eat and what came of it: sets the day's outcome, food and
    enemy; returns the hunger and the colony after it."""
    if day.morning.place in NO_FOOD:
        lines.take(NOTHING_HERE, "nothing to eat %s" % day.morning.place)
        day.outcome = NOTHING_THERE
    else:
        offers: dict[str, Optional[str]] = {offer_line(food): food for food in FOODS}
        what = "a food"
        if roaches >= CROWDED_FROM:
            offers[OTHER_ROACH_FIRST] = None
            what += " or another roach first"
        day.food = lines.take(offers, what + " at %d roaches" % roaches)
        if day.food is None:
            lines.take(NOTHING_HERE)
            day.outcome = CROWDED_OUT
        else:
            lines.take(FOOD_QUESTION)
            if lines.expect({CRAWL_ON: False, meal_line(day.food): True,
                             encounter_line(day.food): True},
                            "the food declined, eaten, or an enemy's coming"):
                return _stop_to_eat(lines, day, hunger, roaches)
            day.outcome = DECLINED
    lines.take(CRAWL_ON)
    return hunger + 1, roaches


def _stop_to_eat(lines: _Lines, day: Day, hunger: int, roaches: int) -> tuple[int, int]:
    """A meal or an enemy's coming, after a yes to the food."""
    if lines.peek() == meal_line(day.food):
        lines.take(meal_line(day.food))
        day.outcome = MEAL
        return hunger - NOURISHMENT[day.food], roaches
    lines.take(encounter_line(day.food))
    day.enemy = lines.take({enemy_line(enemy): enemy for enemy in ENEMIES}, "an enemy")
    if day.enemy == EXTERMINATOR:
        for text in EXTERMINATOR_LINES:
            lines.take(text)
        day.outcome = EXTERMINATED
        return hunger + 1, EXTERMINATED_TO
    # A killing prints nothing of its own: the end-of-life report follows at once.
    day.outcome = lines.expect({ESCAPE_LINES[0]: ESCAPED, LIFE_OVER: KILLED},
                               "an escape or, after a killing, the report")
    if day.outcome == ESCAPED:
        for text in ESCAPE_LINES:
            lines.take(text)
        hunger += ESCAPE_HUNGER
    return hunger, roaches


def parse_morning(text: str) -> Optional[Morning]:
    """The last morning report in a screen's text (lines separated by LF), if any."""
    found = None
    for found in MORNING_RE.finditer(text):
        pass
    if found is None:
        return None
    return Morning(int(found["roaches"]), int(found["hunger"]), int(found["trips"]),
                   found["place"])


def assert_declining_lives(output: bytes, lives: int = 1) -> Transcript:
    """Checks the stream output of a game of that many lives in which every food was
    declined and every replay question but the last answered Y. By the rules each life
    then lasts 9 trips, and only the places and the foods offered depend on the draws."""
    transcript = parse(output)
    if len(transcript.lives) != lives:
        raise TranscriptError("expected %d lives, saw %d" % (lives, len(transcript.lives)))
    for number, life in enumerate(transcript.lives, 1):
        for day in life.days:
            if day.outcome not in (NOTHING_THERE, DECLINED):
                raise TranscriptError(
                    "expected every food declined, saw the day of line %d of life %d end as "
                    "%s:\n%s" % (day.first_line, number, day.outcome, "\n".join(day.lines)))
    return transcript
