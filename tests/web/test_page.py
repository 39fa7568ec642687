"""The web edition in headless chromium: the page served from 127.0.0.1 and the single
file opened from disk, typed into with real key events, its screen read from the
terminal's buffer. No test may leave an error in the browser's console."""

import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402

from browser import SINGLE_FILE, SITE, Page, QuietHandler, Server, start_chromium  # noqa: E402
from harness import rows_at  # noqa: E402
from texts import FAREWELL, FIRST_DAY, FOOD_QUESTION, PAUSE, REPLAY_QUESTION  # noqa: E402

FIRST_ROWS = FIRST_DAY.decode("ascii").split("\r\n")[:-1] + ["? "]
SECOND_MORNING = ["GOOD MORNING, ROACH.", "THERE ARE NOW 4 ROACHES IN THE KITCHEN.",
                  "YOUR HUNGER LEVEL IS 11", "YOU HAVE MADE 1 TRIPS FOR FOOD", ""]

# Web Audio with each oscillator's frequency and its start and stop times noted, as
# [hertz, start, stop], in window.tones.
RECORD_TONES = """
window.tones = [];
const Real = window.AudioContext;
window.AudioContext = class extends Real {
  createOscillator() {
    const oscillator = super.createOscillator();
    const tone = [null, null, null];
    window.tones.push(tone);
    const start = oscillator.start.bind(oscillator), stop = oscillator.stop.bind(oscillator);
    oscillator.start = (when) => {
      tone[0] = oscillator.frequency.value;
      tone[1] = when;
      start(when);
    };
    oscillator.stop = (when) => { tone[2] = when; stop(when); };
    return oscillator;
  }
};
"""

server = None
driver = None


def setUpModule():
    global server, driver
    server = Server()
    driver = start_chromium()


def tearDownModule():
    driver.quit()
    server.close()


def status_line(until, timeout=10.0):
    """The page's status line as soon as until(its text) holds, or as it is at the timeout."""
    deadline = time.monotonic() + timeout
    while True:
        status = driver.find_element("id", "status").text
        if until(status) or time.monotonic() > deadline:
            return status
        time.sleep(0.02)


class PageTestCase(unittest.TestCase):
    URL = None  # the served index.html unless set

    def setUp(self):
        driver.set_window_size(900, 700)
        self.page = Page(driver)
        self.page.open(self.URL or server.url + "index.html")
        self.first = self.page.wait_for_prompt(above=PAUSE)

    def tearDown(self):
        errors = self.page.console_errors()
        self.assertEqual(errors, [], "errors in the browser's console")

    def expect_line(self, line, position):
        """The prompt's row and those under it show "? " + line, wrapped at the width,
        with the cursor on position's cell."""
        top = self.first.cursor[1]

        def shown(screen):
            width = screen.columns
            rows = rows_at(["? " + line], width)
            cursor = ((2 + position) % width, top + (2 + position) // width)
            return (screen.rows[:top] == self.first.rows[:top]
                    and [r.rstrip() for r in screen.rows[top:top + len(rows)]] == rows
                    and not any(r.strip() for r in screen.rows[top + len(rows):])
                    and screen.cursor == cursor)

        return self.page.wait_for(shown, "the line %r with the cursor at %d" % (line, position))


class FirstScreenTest(PageTestCase):
    def test_first_screen_row_for_row_with_the_cursor_after_the_prompt(self):
        rows = self.first.rows
        self.assertEqual(rows[:len(FIRST_ROWS)], FIRST_ROWS, self.first.dump())
        self.assertFalse(any(rows[len(FIRST_ROWS):]), self.first.dump())
        self.assertEqual(self.first.cursor, (2, len(FIRST_ROWS) - 1))

    def test_yes_and_return_lead_to_the_second_morning(self):
        self.page.type("Y")
        self.expect_line("Y", 1)
        self.page.type("Enter")
        screen = self.page.wait_for(lambda s: s.rows[:5] == SECOND_MORNING, "the second morning")
        self.assertTrue(screen.rows[5].startswith("YOU ARE NOW "), screen.dump())

    def test_the_terminal_fills_the_window_and_has_the_focus(self):
        sizes = driver.execute_script(
            "const box = document.querySelector('#terminal .xterm-screen').getBoundingClientRect();"
            "return [box.width, window.innerWidth, document.activeElement.className];")
        self.assertGreater(sizes[0], sizes[1] * 0.9, sizes)
        self.assertIn("xterm-helper-textarea", sizes[2])


class FocusHintTest(PageTestCase):
    HINT = "Click the terminal to type."

    def wait_for_status(self, text):
        self.assertEqual(status_line(lambda shown: shown == text), text, "the status line")

    def test_the_status_line_says_to_click_the_terminal_while_it_has_no_focus(self):
        self.wait_for_status("")
        holder = driver.find_element("id", "terminal")
        corner = (holder.rect["width"] // 2 - 2, holder.rect["height"] // 2 - 2)
        # The terminal's cells, and its padding round them, outside xterm.js's own screen.
        for name, offset in (("on its cells", (0, 0)), ("on its edge", corner)):
            with self.subTest(name):
                driver.find_element("id", "about").click()
                self.wait_for_status(self.HINT)
                ActionChains(driver).move_to_element_with_offset(holder, *offset).click().perform()
                self.wait_for_status("")
        self.page.type("Y")
        self.expect_line("Y", 1)


class EditingKeysTest(PageTestCase):
    # (name, keys typed at an empty line, line shown afterwards, position afterwards),
    # each ending with a key whose effect shows.
    CASES = [
        ("backspace", ["hello", "BSpace"], "hell", 4),
        ("backspace in the middle", ["hello", "Left", "Left", "BSpace"], "helo", 2),
        ("delete in the middle", ["hello", "Left", "Left", "DC"], "helo", 3),
        ("delete at the start", ["hello", "Home", "DC"], "ello", 0),
        ("left and right", ["hello", "Left", "Left", "Left", "Right", "X"], "helXlo", 4),
        ("home and end", ["hello", "Home", "A", "End", "Z"], "AhelloZ", 7),
        ("escape clears the line", ["hello world", "Left", "Escape", "ok"], "ok", 2),
        ("tab to the next stop", ["ab", "Tab", "x"], "ab" + " " * 6 + "x", 9),
        ("other keys are ignored", ["a", "F1", "PPage", "IC", "b"], "ab", 2),
    ]

    def test_keys(self):
        for name, keys, line, position in self.CASES:
            with self.subTest(name):
                self.page.type("Escape")
                self.expect_line("", 0)
                self.page.type(*keys)
                self.expect_line(line, position)

    def test_delete_at_the_end_rings_the_bell(self):
        driver.execute_script(
            "window.bells = 0; window.roachlife.terminal.onBell(() => { window.bells += 1; });")
        self.page.type("hello", "DC", "X")
        self.expect_line("helloX", 6)
        self.assertEqual(driver.execute_script("return window.bells;"), 1)

    def test_delete_at_the_end_sounds_one_tone(self):
        # The page looks for Web Audio only at the first key, so a recorder put in now
        # hears every tone the page makes.
        driver.execute_script(RECORD_TONES)
        self.page.type("DC", "X")
        self.expect_line("X", 1)  # the bell has rung by the time the next key shows
        tones = driver.execute_script("return window.tones;")
        self.assertEqual([[hertz, round(stop - start, 6)] for hertz, start, stop in tones],
                         [[1000, 0.25]], "tones as [hertz, start, stop]: %r" % tones)

    def test_up_and_down_move_by_the_width_on_a_wrapped_line(self):
        width = self.first.columns
        text = "".join(chr(ord("a") + i % 26) for i in range(width + 10))
        self.page.type(text)
        self.expect_line(text, len(text))
        self.page.type("Up", "U")
        position = len(text) - width
        text = text[:position] + "U" + text[position:]
        self.expect_line(text, position + 1)
        self.page.type("Down", "D")
        position += 1 + width
        text = text[:position] + "D" + text[position:]
        self.expect_line(text, position + 1)

    def test_a_narrower_window_wraps_the_line_at_its_width(self):
        text = "THE QUICK BROWN FOX JUMPS OVER THE LAZY ROACH"
        self.page.type(text)
        self.expect_line(text, len(text))
        driver.set_window_size(320, 640)
        narrow = self.page.wait_for(lambda s: s.columns < 40, "a narrower terminal")
        # xterm.js rewraps its rows on a resize by itself, so they prove nothing: only a
        # key typed after the resize, with the line wrapped at the new width, shows that
        # the game read the new width.
        self.page.type("!")
        width = narrow.columns
        cells = "? " + text + "!"
        rows = rows_at([cells], width)

        def wrapped(screen):
            # The line's rows right under the pause's text, the cursor after its end.
            top = screen.cursor[1] - (len(cells) // width)
            return (screen.rows[top - 1] == PAUSE
                    and [r.rstrip() for r in screen.rows[top:top + len(rows)]] == rows
                    and screen.cursor[0] == len(cells) % width)

        self.page.wait_for(wrapped, "the line wrapped at %d columns" % width)


class TypeAheadTest(unittest.TestCase):
    def setUp(self):
        QuietHandler.wasm_delay = 1.0
        self.addCleanup(setattr, QuietHandler, "wasm_delay", 0.0)

    def test_keys_typed_before_the_first_prompt_answer_it(self):
        page = Page(driver)
        # Nothing from a cache: the program must come late, after the keys.
        driver.execute_cdp_cmd("Network.enable", {})
        driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        self.addCleanup(driver.execute_cdp_cmd, "Network.setCacheDisabled", {"cacheDisabled": False})
        page.open(server.url + "index.html")
        # The program is still on its way: its first prompt has not shown yet.
        self.assertFalse(page.screen().text, page.screen().dump())
        page.type("Y", "Enter")
        screen = page.wait_for(lambda s: s.rows[:5] == SECOND_MORNING, "the second morning")
        self.assertEqual(page.console_errors(), [], screen.dump())


class WholeGameTest(PageTestCase):
    def test_a_declining_game_to_the_farewell_and_exit_status_0(self):
        questions = 0
        while True:
            screen = self.page.wait_for_prompt()
            above = screen.rows[screen.cursor[1] - 1]
            self.assertIn(above, (PAUSE, FOOD_QUESTION, REPLAY_QUESTION), screen.dump())
            questions += 1
            if above == REPLAY_QUESTION:
                break
            self.page.type("Enter")
            # Each answer is taken before the next question shows.
            self.page.wait_for(lambda s: s.cursor[1] != screen.cursor[1] or s.rows != screen.rows,
                               "the answer taken")
        self.page.type("N", "Enter")
        screen = self.page.wait_for(lambda s: FAREWELL in s.rows, "the farewell")
        self.assertEqual(self.page.exit_status(), 0)
        status = driver.execute_script(
            "return [document.getElementById('status').textContent,"
            " document.getElementById('again').hidden];")
        self.assertEqual(status, ["The game is over.", False])
        self.assertGreaterEqual(questions, 10)
        # New game: the first morning again, where the farewell was.
        driver.find_element("id", "again").click()
        cursor = (2, len(FIRST_ROWS) - 1)
        screen = self.page.wait_for(
            lambda s: s.rows[:len(FIRST_ROWS)] == FIRST_ROWS and s.cursor == cursor,
            "the first morning of a new game")
        self.assertFalse(any(screen.rows[len(FIRST_ROWS):]), screen.dump())


class ScreenReaderTest(PageTestCase):
    def test_the_toggle_turns_the_screen_reader_mode_on_and_off(self):
        toggle = driver.find_element("id", "reader")
        for on in (True, False):
            toggle.click()
            state = driver.execute_script(
                "return [window.roachlife.terminal.options.screenReaderMode,"
                " document.getElementById('reader').getAttribute('aria-pressed'),"
                " document.activeElement.className];")
            self.assertEqual(state[:2], [on, "true" if on else "false"])
            self.assertIn("xterm-helper-textarea", state[2])  # the keys still go to the game
        self.page.type("Y")
        self.expect_line("Y", 1)


class SingleFileTest(PageTestCase):
    URL = SINGLE_FILE.as_uri()

    def test_the_single_file_plays_from_disk(self):
        self.assertEqual(self.first.rows[:len(FIRST_ROWS)], FIRST_ROWS, self.first.dump())
        self.page.type("Y", "Enter")
        self.page.wait_for(lambda s: s.rows[:5] == SECOND_MORNING, "the second morning")


class NoScriptTest(unittest.TestCase):
    def test_without_javascript_the_page_says_it_needs_it_and_hides_its_controls(self):
        driver.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": True})
        self.addCleanup(driver.execute_cdp_cmd, "Emulation.setScriptExecutionDisabled",
                        {"value": False})
        driver.get(server.url + "index.html")
        notice = driver.find_element("css selector", "p.noscript")
        self.assertTrue(notice.is_displayed(), "the notice about JavaScript is not shown")
        self.assertIn("it needs JavaScript to run", notice.text)
        self.assertFalse(driver.find_element("id", "controls").is_displayed(),
                         "the controls show, though nothing would make them work")
        self.assertEqual(Page(driver).console_errors(), [])


class SiteFromDiskTest(unittest.TestCase):
    def test_the_site_opened_from_disk_says_what_to_open_instead(self):
        # The browser refuses the page its .wasm from disk (an error in its console, as
        # it must be); the page must not say it is loading for ever.
        driver.get((SITE / "index.html").as_uri())
        status = status_line(lambda shown: "roachlife.html" in shown)
        driver.get_log("browser")  # the refusal, which no other test may see
        self.assertIn("open roachlife.html", status,
                      "expected the status line to say what to open, saw %r" % status)


if __name__ == "__main__":
    unittest.main()
