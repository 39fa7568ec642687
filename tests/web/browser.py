"""Shared helpers for the browser tests of the web edition: the built site served on a
free 127.0.0.1 port, Debian's chromium driven headless through chromium-driver, real key
events typed into the page, and the screen read from the xterm.js buffer.

Run with Debian's /usr/bin/python3, which has python3-selenium. ROACHLIFE_WEB_BUILD
names the web build folder (build/web by default).
"""

import functools
import http.server
import os
import threading
import time
from dataclasses import dataclass
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

REPO = Path(__file__).resolve().parents[2]
WEB_BUILD = Path(os.environ.get("ROACHLIFE_WEB_BUILD", REPO / "build" / "web"))
SITE = WEB_BUILD / "site"
SINGLE_FILE = WEB_BUILD / "roachlife.html"

DEFAULT_TIMEOUT = 15.0  # seconds; only ever reached when something is wrong
POLL_INTERVAL = 0.02

# The editor's keys by the names the tmux tests use.
KEYS = {
    "Enter": Keys.RETURN, "BSpace": Keys.BACKSPACE, "DC": Keys.DELETE,
    "Left": Keys.LEFT, "Right": Keys.RIGHT, "Up": Keys.UP, "Down": Keys.DOWN,
    "Home": Keys.HOME, "End": Keys.END, "Escape": Keys.ESCAPE, "Tab": Keys.TAB,
    "F1": Keys.F1, "PPage": Keys.PAGE_UP, "IC": Keys.INSERT,
}


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    """Serves the site; the .wasm waits `wasm_delay` seconds first, when set."""

    wasm_delay = 0.0

    def do_GET(self):
        if self.path.endswith(".wasm") and type(self).wasm_delay:
            time.sleep(type(self).wasm_delay)
        super().do_GET()

    def log_message(self, *args):
        pass


class Server:
    """The site on a free port of 127.0.0.1, in a thread of its own."""

    def __init__(self, directory=SITE, handler_class=QuietHandler):
        handler = functools.partial(handler_class, directory=str(directory))
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    @property
    def url(self):
        return "http://127.0.0.1:%d/" % self.httpd.server_address[1]

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def start_chromium(width=900, height=700):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                     "--disable-dev-shm-usage", "--window-size=%d,%d" % (width, height),
                     "--autoplay-policy=no-user-gesture-required"):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


@dataclass
class Screen:
    rows: list
    cursor: tuple  # (column, row) in the viewport
    columns: int

    @property
    def text(self):
        return "\n".join(self.rows).rstrip("\n")

    def dump(self):
        return "\n".join("%2d|%s" % (i, row) for i, row in enumerate(self.rows)) + \
            "\ncursor at column %d, row %d; %d columns" % (*self.cursor, self.columns)


READ_SCREEN = """
const term = window.roachlife && window.roachlife.terminal;
if (!term) return null;
const buffer = term.buffer.active;
const rows = [];
for (let i = 0; i < term.rows; ++i) rows.push(buffer.getLine(buffer.viewportY + i).translateToString(true));
return [rows, buffer.cursorX, buffer.cursorY + buffer.baseY - buffer.viewportY, term.cols];
"""


class Page:
    """One browser tab on the game's page."""

    def __init__(self, driver):
        self.driver = driver

    def open(self, url):
        self.driver.get(url)
        self.wait_for(lambda screen: True, what="the page's terminal")

    def screen(self):
        found = self.driver.execute_script(READ_SCREEN)
        if found is None:
            return None
        rows, column, row, columns = found
        return Screen(rows, (column, row), columns)

    def wait_for(self, condition, what, timeout=DEFAULT_TIMEOUT):
        """The screen once condition(screen) holds; it is asked only once the page has a
        terminal to read."""
        deadline = time.monotonic() + timeout
        screen = None
        while True:
            screen = self.screen()
            if screen is not None and condition(screen):
                return screen
            if time.monotonic() > deadline:
                raise AssertionError("waited %.0f s for %s; the screen:\n%s" % (
                    timeout, what, screen.dump() if screen else "(no terminal)"))
            time.sleep(POLL_INTERVAL)

    def wait_for_prompt(self, above=None):
        """Waits for the game's "? " with the cursor right after it, under `above`."""
        def asking(screen):
            column, row = screen.cursor
            return (column == 2 and screen.rows[row] == "? " and row > 0
                    and (above is None or screen.rows[row - 1] == above))
        return self.wait_for(asking, "the prompt" + (" under %r" % above if above else ""))

    def type(self, *keys):
        """Real key events: text as it is, and the editor's keys by name."""
        actions = ActionChains(self.driver)
        for key in keys:
            actions.send_keys(KEYS.get(key, key))
        actions.perform()

    def console_errors(self):
        return [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]

    def exit_status(self, timeout=DEFAULT_TIMEOUT):
        self.driver.set_script_timeout(timeout)
        return self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "window.roachlife.exited.then(done);")
