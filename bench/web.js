'use strict';
// The web edition's benchmarks, each beside a baseline in the same run: a page with
// xterm.js alone that shows a prompt and echoes keys (bench/echo.html), and for the
// repeat visit the cold first visit itself.
//
//     node bench/web.js [--site build/web/site] [--loads 21] [--keys 30] [--rounds 6]
//                       [--seed-loads 50] [--days 7]
//
// `make bench` runs it after bench/run.py (`make web` builds the site). It measures, in
// headless Chromium driven by puppeteer-core as the page tests drive it (tests/web/
// browser.js), over a loopback server:
//
//   * what the first screen needs, gzipped, file by file, and apart from it the icons
//     and manifest and the service worker's own fetches, as one cold visit asks for them;
//   * navigation to the first screen (the game's first prompt parsed by the terminal;
//     the echo page's own prompt), interleaved, median: cold loads in one tab with the
//     HTTP cache off and past the service worker (the renderer keeps what it compiled);
//     first visits in new browser contexts, with nothing kept anywhere; and the
//     game's repeat visit in the same context, from its service worker's cache, beside
//     that context's first visit;
//   * key event to the terminal's write of its echo, key by key, in interleaved rounds,
//     median and mean (the first key of a round also starts the page's audio);
//   * the distinct sequences of first mornings (places and foods, every food declined)
//     over many page loads: games that differ there had different generator seeds, so
//     this is a lower bound on the distinct seeds.
//
// The timings' server sends the headers of cross-origin isolation, which the page does
// not need, so that performance.now() has its fine resolution. The seed loads come from
// a plain server, as any host serves the page, since the game's seed is read from that
// same clock. The table goes to standard output, progress to standard error. Nothing
// here asserts a time: the figures are for reading.

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { parseArgs } = require('node:util');

const browserHelpers = require('../tests/web/browser.js');
const texts = require('../tests/web/texts.js');

const { SITE, Server, Tab, launch, sleep } = browserHelpers;

// Injected before any script of a page: notes when each write to the terminal is made
// and when the first prompt has been parsed, and when each key went down.
function hooks() {
  window.__writes = [];
  window.__keys = [];
  window.addEventListener('keydown', (e) => window.__keys.push(e.timeStamp), true);
  let found;
  Object.defineProperty(window, 'Terminal', {
    configurable: true,
    get: () => found,
    set: (T) => {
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
              // What the page itself had fetched by then; a service worker's own fetches
              // are not among its resources, however early they come.
              window.__firstScreenFiles = performance.getEntriesByType('resource')
                .map((entry) => new URL(entry.name).pathname.split('/').pop());
            }
          }
          if (done) done();
        });
      };
    },
  });
}

const ISOLATED = { 'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp' };
// What a browser fetches for the page's looks and its installing, not to show the game.
const ICONS = new Set(['favicon.svg', 'icon-192.png', 'icon-512.png', 'roachlife.webmanifest']);
const WORKER = 'sw.js';
const ECHO_FILES = ['echo.html', 'page.css', 'favicon.svg', 'xterm.css', 'xterm.js',
  'addon-fit.js'];

const log = (message) => process.stderr.write(message + '\n');
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const mean = (values) => values.reduce((a, b) => a + b, 0) / values.length;
const gzipped = (file) => zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
const kib = (bytes) => (bytes / 1024).toFixed(1);

async function firstScreen(page, url) {
  await page.goto(url);
  const deadline = Date.now() + 30000;
  while (Date.now() < deadline) {
    const value = await page.evaluate(() => window.__firstScreen);
    if (value !== undefined) return value;
    await sleep(5);
  }
  throw new Error('no first screen at ' + url);
}

// A page in a new browser context: no cache, no worker, no storage.
async function freshPage(browser) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(hooks);
  return { context, page };
}

// One cold visit: the files asked for up to the first screen, the icons and manifest,
// and what the worker's registration and its keeping of the site fetched whole.
async function requestsOfOneVisit(browser, server) {
  const { context, page } = await freshPage(browser);
  server.requests = [];
  await firstScreen(page, server.url + 'index.html');
  const toFirstScreen = ['index.html', ...await page.evaluate(() => window.__firstScreenFiles)];
  await page.evaluate(() => navigator.serviceWorker.ready);
  // The browser may still be fetching its icons; they are counted apart anyway.
  await sleep(500);
  await context.close();
  const unique = (names) => [...new Set(names)];
  const pageFiles = unique(toFirstScreen.filter((name) => !ICONS.has(name) && name !== WORKER));
  return {
    page: pageFiles,
    icons: unique(server.requests.filter((name) => ICONS.has(name))),
    worker: unique([WORKER, ...server.requests.filter((name) =>
      !ICONS.has(name) && !pageFiles.includes(name))]),
  };
}

async function echoTimes(browser, url, keys) {
  const { context, page } = await freshPage(browser);
  await firstScreen(page, url);
  await page.evaluate(() => { window.__writes = []; window.__keys = []; });
  for (let i = 0; i < keys; ++i) {
    await page.keyboard.type(String.fromCharCode(65 + (i % 26)));
    await sleep(10);
  }
  await sleep(200);
  const [downs, writes] = await page.evaluate(() => [window.__keys, window.__writes]);
  await context.close();
  const times = [];
  for (const down of downs) {
    const after = writes.find((w) => w >= down);
    if (after !== undefined) times.push(after - down);
  }
  return times;
}

// The place and the food offered (or null) of mornings 2 to `days` of a new game.
async function morningsOfOneGame(tab, url, days) {
  await tab.open(url);
  const seen = [];
  for (let day = 0; day < days; ++day) {
    let screen = await tab.waitForPrompt();
    if (day > 0) {
      const place = screen.rows.find((r) => r.startsWith('YOU ARE NOW '));
      const food = screen.rows.find((r) => r.startsWith('YOU SEE SOME ')) || null;
      seen.push([place, food]);
    }
    if (day + 1 === days) break;
    if (screen.rows[screen.cursor[1] - 1] !== texts.pause) { // the food question: declined
      await tab.type('Enter');
      screen = await tab.waitForPrompt(texts.pause);
    }
    const before = screen;
    await tab.type('Enter');
    await tab.waitFor((s) => s.rows[0] === texts.goodMorning && s.text !== before.text &&
      s.cursor[0] === 2, 'the next morning');
  }
  return JSON.stringify(seen);
}

async function main() {
  const { values: options } = parseArgs({ options: {
    site: { type: 'string', default: SITE },
    loads: { type: 'string', default: '21' }, // rounds of page loads
    keys: { type: 'string', default: '30' }, // keys typed in each round
    rounds: { type: 'string', default: '6' }, // pairs of echo rounds
    'seed-loads': { type: 'string', default: '50' },
    days: { type: 'string', default: '7' }, // mornings read for each seed
  } });
  const loads = Number(options.loads);
  const keys = Number(options.keys);
  const rounds = Number(options.rounds);
  const seedLoads = Number(options['seed-loads']);
  const days = Number(options.days);

  const served = fs.mkdtempSync(path.join(os.tmpdir(), 'roachlife-bench-'));
  fs.cpSync(options.site, served, { recursive: true });
  fs.copyFileSync(path.join(__dirname, 'echo.html'), path.join(served, 'echo.html'));
  const server = await new Server(served, { headers: ISOLATED }).start();
  const plain = await new Server(served).start();
  const browser = await launch('chromium');
  const game = server.url + 'index.html';
  const echo = server.url + 'echo.html';
  let visit;
  const cold = { game: [], echo: [] }; // in one tab, the HTTP cache off, past the worker
  const first = { game: [], echo: [] }; // first visits, in new browser contexts
  const repeat = [];
  const echoes = { game: [], echo: [] };
  const sequences = new Set();
  try {
    visit = await requestsOfOneVisit(browser, server);
    {
      const { context, page } = await freshPage(browser);
      await firstScreen(page, game);
      log('cross-origin isolated (fine timer): ' +
        await page.evaluate(() => self.crossOriginIsolated));
      await context.close();
    }

    log('first screen, ' + loads + ' rounds: cold loads of the game and the echo page in one ' +
      'tab, first visits of both in new browser contexts, and the game visited again');
    const { context, page } = await freshPage(browser);
    const network = await page.createCDPSession();
    await network.send('Network.enable');
    await network.send('Network.setBypassServiceWorker', { bypass: true });
    await network.send('Network.setCacheDisabled', { cacheDisabled: true });
    const firstVisit = async (url, into) => {
      const fresh = await freshPage(browser);
      into.push(await firstScreen(fresh.page, url));
      return fresh;
    };
    for (let i = 0; i < loads; ++i) {
      const order = [
        async () => cold.game.push(await firstScreen(page, game)),
        async () => cold.echo.push(await firstScreen(page, echo)),
        async () => {
          const fresh = await firstVisit(game, first.game);
          await fresh.page.evaluate(() => navigator.serviceWorker.ready);
          repeat.push(await firstScreen(fresh.page, game));
          await fresh.context.close();
        },
        async () => (await firstVisit(echo, first.echo)).context.close(),
      ];
      for (const run of i % 2 === 0 ? order : order.reverse()) await run();
    }
    await context.close();

    log('keystroke to echo, ' + rounds + ' rounds of ' + keys + ' keys on each page');
    for (let i = 0; i < rounds; ++i) {
      const order = [[game, echoes.game], [echo, echoes.echo]];
      for (const [url, into] of i % 2 === 0 ? order : order.reverse()) {
        into.push(...await echoTimes(browser, url, keys));
      }
    }

    log('mornings over ' + seedLoads + ' page loads, from a plain server');
    const tab = await Tab.open(browser);
    for (let i = 0; i < seedLoads; ++i) {
      sequences.add(await morningsOfOneGame(tab, plain.url + 'index.html', days));
    }
    log('cross-origin isolated on the plain server: ' +
      await tab.page.evaluate(() => self.crossOriginIsolated));
    await tab.close();
    report(options.site, served, { visit, cold, first, repeat, echoes, sequences, loads,
      seedLoads, days });
  } finally {
    await browser.close();
    await server.close();
    await plain.close();
    fs.rmSync(served, { recursive: true, force: true });
  }
}

function report(site, served, { visit, cold, first, repeat, echoes, sequences, loads, seedLoads,
  days }) {

  const size = (name) => [fs.statSync(path.join(served, name)).size, gzipped(path.join(served, name))];
  const total = (names) => names.reduce((sum, name) => sum + size(name)[1], 0);
  const out = [];
  out.push('| file | bytes | gzipped |', '|---|---|---|');
  for (const [label, names] of [['first screen', visit.page], ['icons and manifest', visit.icons],
    ["service worker's own", visit.worker]]) {
    for (const name of names) out.push('| ' + name + ' (' + label + ') | ' + size(name).join(' | ') + ' |');
  }
  const single = path.join(site, '..', 'roachlife.html');
  out.push('| the single file, roachlife.html | ' + fs.statSync(single).size + ' | ' +
    gzipped(single) + ' |', '');

  const ratio = (a, b) => (b ? a / b : NaN);
  const row = (figure, a, b, digits, goal, met) => '| ' + figure + ' | ' + a.toFixed(digits) +
    ' | ' + (b === null ? '-' : b.toFixed(digits)) + ' | ' +
    (b === null ? '-' : ratio(a, b).toFixed(2)) + ' | ' + goal + ' | ' + met + ' |';
  const yes = (ok) => (ok ? 'yes' : 'no');
  const needed = total(visit.page);
  const echoTotal = total(ECHO_FILES);
  out.push('| figure | web page | baseline | ratio | goal | met |', '|---|---|---|---|---|---|');
  out.push(row('what the first screen needs, gzipped (KiB); baseline: the xterm.js echo page',
    needed / 1024, echoTotal / 1024, 1, '<= 160 KiB', yes(needed <= 160 * 1024)));
  out.push(row('icons and manifest, gzipped (KiB)', total(visit.icons) / 1024, null, 1, '-', '-'));
  out.push(row("the service worker's own fetches, gzipped (KiB)", total(visit.worker) / 1024,
    null, 1, '-', '-'));
  let g = median(cold.game);
  let e = median(cold.echo);
  out.push(row('navigation to the first screen, cold, median of ' + loads +
    ' (ms); baseline: the echo page', g, e, 1, '<= 1.2', yes(g / e <= 1.2)));
  g = median(first.game);
  e = median(first.echo);
  out.push(row('first visit, a new browser context, median of ' + loads +
    ' (ms); baseline: the echo page', g, e, 1, '-', '-'));
  const r = median(repeat);
  out.push(row('repeat visit from the cache, median of ' + loads +
    ' (ms); baseline: the first visit', r, g, 1, '<= 1', yes(r <= g)));
  g = median(echoes.game);
  e = median(echoes.echo);
  out.push(row("key event to the terminal's write, median of " + echoes.game.length +
    ' (ms); baseline: the echo page', g, e, 3, '<= 1.2', yes(e && g / e <= 1.2)));
  out.push(row("key event to the terminal's write, mean (ms)", mean(echoes.game),
    mean(echoes.echo), 3, '-', '-'));
  out.push('| distinct seeds over ' + seedLoads + ' page loads, at least (distinct mornings 2 to ' +
    days + ') | ' + sequences.size + ' | - | - | >= 45 | ' +
    (sequences.size >= 45 ? 'yes' : 'not shown') + ' |');
  console.log(out.join('\n'));
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
