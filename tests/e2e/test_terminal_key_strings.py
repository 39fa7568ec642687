"""Every terminal's key strings, sent to the game in a real terminal.

The strings come from the terminals' terminfo entries (Debian's ncurses-term), read
with infocmp when the test runs, so that a terminal added to TERMINALS is checked the
same way. An entry holds what the keys send in keypad-transmit mode, which curses
programs turn on; the game leaves it off, and decodes both forms. Off, a terminal whose
keypad-transmit sets cursor-key mode (ESC [ ? 1 h) sends ESC [ where its cursor keys'
entry says ESC O, and one whose keypad-transmit sets the keypad's application mode
(ESC =) sends Return for the keypad's Enter: those forms are checked too, with the
strings st sends with keypad-transmit off that its entry does not hold (ESC [ P for
Delete, as seen in st).

Each string of a key the game knows is sent on a typed line, and the line then shows
that key's effect. Every other key string is sent between two typed characters and
must be ignored whole: the line shows just the typed characters.
"""

import os
import re
import string
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import TerminalGame, TmuxTerminal, expect_line  # noqa: E402

# The README's terminals and those of macOS and Windows, by their terminfo names.
TERMINALS = (
    "xterm", "xterm-256color", "tmux", "tmux-256color", "screen", "screen-256color", "vte",
    "konsole", "kitty", "alacritty", "st", "rxvt-unicode", "mlterm", "nsterm",
    "Apple_Terminal", "iTerm2.app", "ms-terminal", "putty", "cygwin", "linux",
)

# What st sends with keypad-transmit off, beyond what its entry derives: the key
# capability meant, or None for keys the game does not know.
ST_KEYPAD_OFF = {
    b"\x1b[P": "kdch1",  # Delete, the keypad's too
    b"\x1b[H": "khome",  # Home, the keypad's too
    b"\x1b[4h": None,    # Insert
    b"\x1b[2K": None,    # Shift+Delete
    b"\x1b[M": None,     # Ctrl+Delete
    b"\x1b[2J": None,    # Shift+Home
    b"\x1b[K": None,     # Shift+End
    b"\x1b[J": None,     # Ctrl+End
    b"\x1b[L": None,     # Ctrl+Insert
    b"\x1b[E": None,     # the keypad's 5
}

# Key capabilities that are no key press: the start of a mouse report (the game asks
# for none) and the suspend character (the terminal's, which stops the game).
NOT_KEYS = ("kmous", "kspd")

WIDTH = 20  # so that the line below takes two rows and Up and Down have a row to go to
LINE = string.ascii_uppercase
HOME = b"\x1b[H"
MARK = "x"

# What the game does with each key it knows: (bytes before the key, the line after the
# key and then MARK, the cursor's position then), all on LINE typed.
EFFECTS = {
    "kcub1": (b"", LINE[:-1] + MARK + LINE[-1], len(LINE)),
    "kcuf1": (HOME, LINE[0] + MARK + LINE[1:], 2),
    "khome": (b"", MARK + LINE, 1),
    "kend": (HOME, LINE + MARK, len(LINE) + 1),
    "kdch1": (HOME, MARK + LINE[1:], 1),
    "kcuu1": (b"", LINE[:len(LINE) - WIDTH] + MARK + LINE[len(LINE) - WIDTH:],
              len(LINE) - WIDTH + 1),
    "kcud1": (HOME, LINE[:WIDTH] + MARK + LINE[WIDTH:], WIDTH + 1),
    "kbs": (b"", LINE[:-1] + MARK, len(LINE)),
}
ENTER = "kent"

# Typed between the ignored strings, one of them after each, so that a string that
# leaves a trace or takes the next byte shows where it is.
SEPARATORS = string.ascii_letters + string.digits
END = "!"


def unescape(value):
    """The bytes of a terminfo string as infocmp prints it."""
    named = {"E": b"\x1b", "e": b"\x1b", "n": b"\n", "l": b"\n", "r": b"\r", "t": b"\t",
             "b": b"\b", "f": b"\f", "s": b" ", "^": b"^", "\\": b"\\", ",": b",",
             ":": b":", "0": b"\x00"}
    out, i = b"", 0
    while i < len(value):
        if value[i] == "\\" and value[i + 1:i + 4].isdigit():
            out += bytes([int(value[i + 1:i + 4], 8)])
            i += 4
        elif value[i] == "\\":
            out += named[value[i + 1]]
            i += 2
        elif value[i] == "^":
            out += b"\x7f" if value[i + 1] == "?" else bytes([ord(value[i + 1]) & 0x1f])
            i += 2
        else:
            out += value[i].encode()
            i += 1
    return out


def capabilities(terminal):
    """The terminal's key strings and keypad-transmit string, by name, from infocmp."""
    shown = subprocess.run(["infocmp", "-1", "-x", terminal], capture_output=True,
                           text=True, check=True).stdout
    return {name: unescape(value)
            for name, value in re.findall(r"^\s+(k\w*|smkx)=(.*),$", shown, re.MULTILINE)}


def key_strings(terminal):
    """(form, capability, bytes) of every key string the terminal sends, in
    keypad-transmit mode and with it off."""
    caps = capabilities(terminal)
    keypad_transmit = caps.get("smkx", b"")
    found = []
    for name, sent in caps.items():
        if not name.startswith("k") or name in NOT_KEYS:
            continue
        found.append(("keypad", name, sent))
        off = sent
        if b"\x1b[?1h" in keypad_transmit and re.fullmatch(rb"\x1bO[A-FH]", sent):
            off = b"\x1b[" + sent[2:]  # the arrows, Home, End and the keypad's 5
        if b"\x1b=" in keypad_transmit and name == ENTER:
            off = b"\r"
        if off != sent:
            found.append(("cursor", name, off))
    if terminal == "st":
        found += [("cursor", name or "(st)", sent) for sent, name in ST_KEYPAD_OFF.items()]
    return found


def every_key_string():
    """The strings of the keys the game knows, each with its capability, and all other
    key strings; each with the terminals that send it, for the failures."""
    known, unknown, senders = {}, set(), {}
    for terminal in TERMINALS:
        for form, name, sent in key_strings(terminal):
            senders.setdefault(sent, set()).add("%s (%s, %s)" % (terminal, name, form))
            if name in EFFECTS or name == ENTER:
                known.setdefault(sent, set()).add(name)
            else:
                unknown.add(sent)
    unknown -= set(known)
    return known, sorted(unknown), senders


def missing_entries():
    """The terminals whose entry infocmp does not find (ncurses-term not installed)."""
    return [terminal for terminal in TERMINALS
            if subprocess.run(["infocmp", terminal], capture_output=True).returncode != 0]


class KeyStringsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        missing = missing_entries()
        if missing and not os.environ.get("CI"):
            raise unittest.SkipTest("no terminfo entry (ncurses-term) for %s"
                                    % ", ".join(missing))
        cls.known, cls.unknown, cls.senders = every_key_string()

    def setUp(self):
        self.term = TmuxTerminal(width=WIDTH)
        self.addCleanup(self.term.close)
        self.game = TerminalGame(self.term)
        self.assertEqual(self.game.next_ask()[0], "pause")

    def send(self, data):
        self.term.tmux("send-keys", "-t", self.term.target, "-H", *("%02x" % b for b in data))

    def clear_line(self):
        """Clears a line left by the last case; on an empty line an Esc would show
        nothing to wait for, and the next bytes would make Alt with it."""
        if self.term.screen().cursor_row().rstrip() != "?":
            self.term.type("Escape")

    def test_every_string_of_a_known_key_does_its_work(self):
        self.assertEqual({sent: names for sent, names in self.known.items() if len(names) > 1},
                         {}, "expected every string to stand for one key")
        for sent, (name,) in sorted(self.known.items()):
            if name == ENTER:
                continue
            before, line, position = EFFECTS[name]
            with self.subTest(key=name, sent=sent, by=sorted(self.senders[sent])):
                self.clear_line()
                self.send(LINE.encode() + before + sent + MARK.encode())
                expect_line(self.term, line, position)

    def test_every_string_of_the_keypads_enter_finishes_the_line(self):
        for sent in sorted(s for s, names in self.known.items() if ENTER in names):
            with self.subTest(sent=sent, by=sorted(self.senders[sent])):
                self.send(b"N" + sent)
                self.game.next_ask()

    def test_every_other_key_string_is_ignored_whole(self):
        batch = len(SEPARATORS)
        for at in range(0, len(self.unknown), batch):
            sent = self.unknown[at:at + batch]
            typed = SEPARATORS[:len(sent)] + END
            with self.subTest(first=sent[0]):
                self.clear_line()
                self.send(b"".join(s + c.encode() for s, c in zip(sent, SEPARATORS))
                          + END.encode())
                try:
                    expect_line(self.term, typed, len(typed))
                except AssertionError:
                    self.fail(self.first_trace(sent, typed))

    def first_trace(self, sent, typed):
        """Names the first string whose trace the line shows."""
        rows = self.term.screen().rows
        prompt = max(i for i, row in enumerate(rows) if row.startswith("? "))
        shown = "".join(rows[prompt:])[2:]
        at = next((i for i, (a, b) in enumerate(zip(shown, typed)) if a != b),
                  min(len(shown), len(typed)))
        culprit = sent[min(at, len(sent) - 1)]
        return ("expected %r on the line, each key string sent between two of its "
                "characters ignored; the line shows %r: the string %r sent by %s"
                % (typed, shown, culprit, ", ".join(sorted(self.senders[culprit]))))


if __name__ == "__main__":
    unittest.main()
