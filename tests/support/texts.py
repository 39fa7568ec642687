"""The game's texts as a player sees them: the one catalogue that every test outside
C++ takes them from (the end-to-end tests, the Windows scripts, the check of the release
archives, and the web page's JavaScript tests through tests/web/texts.js).

They are written out here by hand, not read from the code, so that a text changed in
the code by mistake fails the tests. (The C++ unit tests take theirs from Texts.hpp,
beside this, written the same way.)
"""

import re

CRLF = b"\r\n"


def line(text: str) -> bytes:
    """A text as the game writes it on a stream: ASCII, ended by CR LF."""
    return text.encode("ascii") + CRLF


# The questions the game asks, each on its own line right above the answer.
PAUSE = "PRESS RETURN TO CONTINUE"
FOOD_QUESTION = "DO YOU WANT TO STICK AROUND TO EAT? (Y/N)"
REPLAY_QUESTION = "WOULD YOU LIKE TO PLAY AGAIN? Y/N"
QUESTIONS = {PAUSE: "pause", FOOD_QUESTION: "food", REPLAY_QUESTION: "replay"}
# On a terminal the answer is typed on the line after the question, behind this.
ANSWER_PROMPT = "? "

GOOD_MORNING = "GOOD MORNING, ROACH."
OTHER_ROACH_FIRST = "SOME OTHER ROACH WAS HERE FIRST"
DIED_OF_HUNGER = "YOU DIED OF HUNGER"
SPECIES_LIVES_ON = "BUT YOUR SPECIES WILL LIVE ON FOREVER."
FAREWELL = "BYE-BYE ROACH!"
CRAWL_ON = "YOU CRAWL ON, ENDLESSLY SEARCHING FOR FOOD."
NOTHING_HERE = "THERE'S NOTHING TO EAT HERE."
LIFE_OVER = "YOUR LIFE AS A COCKROACH IS OVER."


def roaches_line(roaches: int) -> str:
    """The morning report's second line."""
    return "THERE ARE NOW %d ROACHES IN THE KITCHEN." % roaches


def place_line(place: str) -> str:
    """The morning report's last line."""
    return "YOU ARE NOW " + place


def morning_lines(roaches: int, hunger: int, trips: int, place: str) -> tuple[str, ...]:
    """The report that starts every day, up to the place the roach is in."""
    return (GOOD_MORNING, roaches_line(roaches), "YOUR HUNGER LEVEL IS %d" % hunger,
            "YOU HAVE MADE %d TRIPS FOR FOOD" % trips, "", place_line(place))


# The first day is the same in every game: the roach starts in the wall, where there
# is no food, and the day ends at the pause.
FIRST_PLACE = "INSIDE WALL"
FIRST_DAY_LINES = (
    *morning_lines(roaches=2, hunger=10, trips=0, place=FIRST_PLACE),
    NOTHING_HERE,
    CRAWL_ON,
    PAUSE,
)
FIRST_DAY = b"".join(line(text) for text in FIRST_DAY_LINES)

# The first line after a yes to the food: a meal or an encounter.
ATE_PREFIXES = ("QUICKLY, YOU DEVOUR THE ", "YOU STOP TO EAT THE ")


def offer_line(food: str) -> str:
    """The line that offers a food; the food question follows it."""
    return "YOU SEE SOME " + food


def meal_line(food: str) -> str:
    return ATE_PREFIXES[0] + food


def encounter_line(food: str) -> str:
    """The first line of an enemy's coming, instead of the meal; enemy_line follows."""
    return ATE_PREFIXES[1] + food


def enemy_line(enemy: str) -> str:
    return "BUT SUDDENLY, A GIANT %s APPEARS!!" % enemy


ESCAPE_LINES = ("USING THE ABILITIES DEVELOPED BY YOUR KIND",
                "THROUGH MILLIONS OF YEARS OF EVOLUTION", "YOU ESCAPE",
                "BUT YOU DON'T GET ANYTHING TO EAT.")
EXTERMINATOR_LINES = ("YOU ESCAPE, BUT THE EXTERMINATOR",
                      "WIPES OUT MOST OF THE OTHER ROACHES IN THE KITCHEN")

# The places a roach moves to after its first day, and the two without food.
PLACES_MOVED_TO = (
    "BEHIND REFRIGERATOR", "UNDER SINK", "ON COUNTER", "ALONG THE WALL",
    "IN MIDDLE OF FLOOR", "UNDER TABLE", "ON CEILING", "ON TABLE",
)
NO_FOOD = (FIRST_PLACE, "ON CEILING")
# The foods, with how much a meal of each lowers the hunger.
NOURISHMENT = {
    "CAKE": 5, "OLD BANANA": 3, "BREAD CRUMBS": 2, "ORANGE RIND": 2, "SALAMI": 3,
    "SOAP": 0, "FINGERNAIL CLIPPINGS": 1, "CAT FOOD": 4,
}
FOODS = tuple(NOURISHMENT)
# The one enemy that wipes out the colony instead of threatening the roach.
EXTERMINATOR = "EXTERMINATOR"
ENEMIES = (EXTERMINATOR, "CAT", "FOOT", "HAND", "POISON SPRAY", "ROACH MOTEL",
           "ROLLED UP NEWSPAPER", "LIZARD")


def rating(trips: int) -> str:
    """The kind of roach a life of this many trips makes."""
    return ("SUPER" if trips >= 30 else "WONDER" if trips >= 20
            else "GOOD" if trips >= 10 else "NOT VERY SMART")


def report_lines(trips: int) -> tuple[str, ...]:
    """The end-of-life report of a life of this many trips, up to the replay question."""
    return (LIFE_OVER, SPECIES_LIVES_ON, "YOU LASTED %d TRIPS" % trips,
            "YOU ARE A %s ROACH." % rating(trips), REPLAY_QUESTION)


def declining_life_ending(trips: int = 9) -> bytes:
    """What a stream shows at the end of a life that died of hunger, up to the
    replay question."""
    return b"".join(line(text) for text in (DIED_OF_HUNGER, *report_lines(trips)))


# The morning report; the roaches, the hunger, the trips and the place vary.
MORNING_RE = re.compile(
    re.escape(GOOD_MORNING) + r"\n"
    r"THERE ARE NOW (?P<roaches>\d+) ROACHES IN THE KITCHEN\.\n"
    r"YOUR HUNGER LEVEL IS (?P<hunger>\d+)\n"
    r"YOU HAVE MADE (?P<trips>\d+) TRIPS FOR FOOD\n"
    r"\n"
    r"YOU ARE NOW (?P<place>[A-Z ]+)\n"
)
