#!/usr/bin/env python3
"""The web edition's benchmarks, each beside a baseline in the same run: a page with
xterm.js alone that shows a prompt and echoes keys (bench/echo.html).

    /usr/bin/python3 bench/web.py [--site build/web/site]

`make bench` runs it after bench/run.py (`make web` builds the site). It measures, in
headless chromium (Debian's, through chromium-driver) over a loopback server:

  * the transfer size of the page, gzipped, file by file;
  * navigation to the first screen (the game's first prompt parsed by the terminal;
    the echo page's own prompt), with the HTTP cache off, interleaved, median;
  * key event to the terminal's write of its echo, key by key, in interleaved rounds,
    median and mean (the first key of a round also starts the page's audio);
  * the distinct sequences of first mornings (places and foods, every food declined)
    over many page loads: games that differ there had different generator seeds, so
    this is a lower bound on the distinct seeds.

The timings' server sends the headers of cross-origin isolation, which the page does not
need, so that performance.now() has its fine resolution. The seed loads come from a
plain server, as any host serves the page, since the game's seed is read from that same
clock. The table goes to standard output, progress to standard error. Nothing here
asserts a time: the figures are for reading.
"""

import argparse
import gzip
import shutil
import statistics
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parent
sys.path.insert(0, str(REPO / "tests" / "web"))
sys.path.insert(0, str(REPO / "tests" / "support"))

import browser  # noqa: E402
from texts import PAUSE  # noqa: E402

# Injected before any script of a page: notes when each write to the terminal is made
# and when the first prompt has been parsed, and when each key went down.
HOOKS = r"""
window.__writes = []; window.__keys = [];
window.addEventListener('keydown', (e) => window.__keys.push(e.timeStamp), true);
let found;
Object.defineProperty(window, 'Terminal', { configurable: true, get: () => found, set: (T) => {
  found = T;
  const write = T.prototype.write;
  T.prototype.write = function (data, done) {
    window.__writes.push(performance.now());
    const term = this;
    return write.call(this, data, () => {
      if (window.__firstScreen === undefined) {
        const b = term.buffer.active;
        const row = b.getLine(b.baseY + b.cursorY);
        if (row && row.translateToString(true) === '? ' && b.cursorX === 2) {
          window.__firstScreen = performance.now();
        }
      }
      if (done) done();
    });
  };
}});
"""

class IsolatedHandler(browser.QuietHandler):
    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()


def log(message):
    print(message, file=sys.stderr, flush=True)


def gzipped(path):
    return len(gzip.compress(path.read_bytes(), compresslevel=9))


def transfer_sizes(site, echo_dir):
    page = ["index.html", "page.css", "page.js", "favicon.svg", "xterm.css", "xterm.js",
            "addon-fit.js", "roachlife.js", "roachlife.wasm"]
    echo = ["echo.html", "page.css", "favicon.svg", "xterm.css", "xterm.js", "addon-fit.js"]
    rows = [(name, (site / name).stat().st_size, gzipped(site / name)) for name in page]
    game_total = sum(gz for _, _, gz in rows)
    echo_total = sum(gzipped(echo_dir / name) for name in echo)
    single = site.parent / "roachlife.html"
    return rows, game_total, echo_total, (single.stat().st_size, gzipped(single))


def first_screen(driver, url):
    driver.get(url)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        value = driver.execute_script("return window.__firstScreen;")
        if value is not None:
            return value
        time.sleep(0.005)
    raise RuntimeError("no first screen at " + url)


def echo_times(driver, url, keys):
    page = browser.Page(driver)
    first_screen(driver, url)
    driver.execute_script("window.__writes = []; window.__keys = [];")
    for i in range(keys):
        page.type(chr(ord("A") + i % 26))
        time.sleep(0.01)
    time.sleep(0.2)
    downs, writes = driver.execute_script("return [window.__keys, window.__writes];")
    times = []
    for down in downs:
        after = [w for w in writes if w >= down]
        if after:
            times.append(after[0] - down)
    return times


def mornings_of_one_game(driver, url, days):
    """The place and the food offered (or None) of mornings 2 to `days` of a new game."""
    page = browser.Page(driver)
    page.open(url)
    seen = []
    for day in range(days):
        screen = page.wait_for_prompt()
        if day > 0:
            rows = screen.rows
            place = next(r[len("YOU ARE NOW "):] for r in rows if r.startswith("YOU ARE NOW "))
            food = next((r[len("YOU SEE SOME "):] for r in rows if r.startswith("YOU SEE SOME ")),
                        None)
            seen.append((place, food))
        if day + 1 == days:
            break
        if screen.rows[screen.cursor[1] - 1] != PAUSE:  # the food question: declined
            page.type("Enter")
            screen = page.wait_for_prompt(above=PAUSE)
        page.type("Enter")
        page.wait_for(lambda s: s.rows[0] == "GOOD MORNING, ROACH." and s.rows != screen.rows
                      and s.cursor[0] == 2, "the next morning")
    return tuple(seen)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--site", type=Path, default=browser.SITE)
    parser.add_argument("--loads", type=int, default=21, help="pairs of page loads")
    parser.add_argument("--keys", type=int, default=30, help="keys typed in each round")
    parser.add_argument("--rounds", type=int, default=6, help="pairs of echo rounds")
    parser.add_argument("--seed-loads", type=int, default=50)
    parser.add_argument("--days", type=int, default=7, help="mornings read for each seed")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as scratch:
        served = Path(scratch)
        for item in args.site.iterdir():
            shutil.copy(item, served / item.name)
        shutil.copy(HERE / "echo.html", served / "echo.html")
        server = browser.Server(served, IsolatedHandler)
        driver = browser.start_chromium()
        try:
            driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": HOOKS})
            driver.execute_cdp_cmd("Network.enable", {})
            driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
            game_url, echo_url = server.url + "index.html", server.url + "echo.html"
            first_screen(driver, game_url)
            isolated = driver.execute_script("return self.crossOriginIsolated;")
            log("cross-origin isolated (fine timer): %s" % isolated)

            log("first screen, %d pairs of cold loads" % args.loads)
            game_first, echo_first = [], []
            for i in range(args.loads):
                order = [(game_url, game_first), (echo_url, echo_first)]
                for url, into in order if i % 2 == 0 else reversed(order):
                    into.append(first_screen(driver, url))

            log("keystroke to echo, %d rounds of %d keys on each page" % (args.rounds, args.keys))
            game_echo, echo_echo = [], []
            for i in range(args.rounds):
                order = [(game_url, game_echo), (echo_url, echo_echo)]
                for url, into in order if i % 2 == 0 else reversed(order):
                    into.extend(echo_times(driver, url, args.keys))

            driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": False})
            log("mornings over %d page loads, from a plain server" % args.seed_loads)
            plain = browser.Server(served)
            try:
                sequences = {mornings_of_one_game(driver, plain.url + "index.html", args.days)
                             for _ in range(args.seed_loads)}
                isolated = driver.execute_script("return self.crossOriginIsolated;")
                log("cross-origin isolated on the plain server: %s" % isolated)
            finally:
                plain.close()
        finally:
            driver.quit()
            server.close()
        rows, game_total, echo_total, single = transfer_sizes(args.site, served)

    print("| file | bytes | gzipped |\n|---|---|---|")
    for name, size, gz in rows:
        print("| %s | %d | %d |" % (name, size, gz))
    print("| the single file, roachlife.html | %d | %d |" % single)
    print()
    print("| figure | web page | xterm.js echo page | ratio | goal | met |\n|---|---|---|---|---|---|")
    print("| transfer, gzipped (KiB) | %.1f | %.1f | %.2f | - | - |" % (
        game_total / 1024, echo_total / 1024, game_total / echo_total))
    g, e = statistics.median(game_first), statistics.median(echo_first)
    print("| navigation to first screen, cold, median of %d (ms) | %.1f | %.1f | %.2f | <= 1.2 | %s |"
          % (args.loads, g, e, g / e, "yes" if g / e <= 1.2 else "no"))
    g, e = statistics.median(game_echo), statistics.median(echo_echo)
    print("| key event to the terminal's write, median of %d (ms) | %.3f | %.3f | %.2f | <= 1.2 | %s |"
          % (len(game_echo), g, e, g / e if e else float("nan"),
             "yes" if e and g / e <= 1.2 else "no"))
    g, e = statistics.fmean(game_echo), statistics.fmean(echo_echo)
    print("| key event to the terminal's write, mean (ms) | %.3f | %.3f | %.2f | - | - |"
          % (g, e, g / e if e else float("nan")))
    print("| distinct seeds over %d page loads, at least (distinct mornings 2 to %d) | %d "
          "| - | - | >= 45 | %s |" % (args.seed_loads, args.days, len(sequences),
                                       "yes" if len(sequences) >= 45 else "not shown"))


if __name__ == "__main__":
    main()
