'use strict';
// The web edition's benchmarks, each beside a baseline in the same run: a page with
// xterm.js alone that shows a prompt and echoes keys (bench/echo.html), and for the
// repeat visit while the server is slow, the repeat visit offline.
//
//     node bench/web.js [--site build/web/site] [--loads 21] [--keys 30] [--rounds 6]
//                       [--seed-loads 50] [--days 7] [--slow-ms 5000]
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
//     first visits in new browser contexts, with nothing kept anywhere; repeat visits
//     in the same context a second later, the game's from its service worker's cache,
//     the echo page's from the HTTP cache (every file is served to be kept for a while,
//     as static hosts do); and the game's repeat visit while the server takes --slow-ms
//     to answer anything, beside one with the server gone;
//   * where a first and a repeat visit's time goes: when the document's first byte came,
//     when each of its files had come, and the first screen, medians;
//   * key event to the terminal's write of its echo, and to the next frame after that
//     write was parsed (the one that paints it), key by key, in interleaved rounds,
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

// Injected before any script of a page: notes when each write to the terminal is made,
// and the first frame after each has been parsed, when the first prompt has been parsed
// (and when the page's files had come by then), and when each key went down.
function hooks() {
  window.__writes = [];
  window.__frames = [];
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
          requestAnimationFrame(() => window.__frames.push(performance.now()));
          if (window.__firstScreen === undefined) {
            const b = term.buffer.active;
            const row = b.getLine(b.baseY + b.cursorY);
            if (row && row.translateToString(true) === '? ' && b.cursorX === 2) {
              window.__firstScreen = performance.now();
              // What the page itself had fetched by then, and when each had come; a
              // service worker's own fetches are not among its resources, however
              // early they come.
              const files = performance.getEntriesByType('resource');
              window.__firstScreenFiles = files.map((entry) =>
                new URL(entry.name).pathname.split('/').pop());
              window.__firstScreenTimes = Object.fromEntries([
                ['first byte of the document',
                  performance.getEntriesByType('navigation')[0].responseStart],
                ...files.map((entry) => [new URL(entry.name).pathname.split('/').pop(),
                  entry.responseEnd]),
                ['first screen', window.__firstScreen]]);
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
const KEPT_A_WHILE = { 'Cache-Control': 'max-age=600' };
// How long after a first visit the repeat visit comes: right after the worker takes
// charge, the browser is still busy with what it has just kept, as no later visit finds
// it (a third slower here).
const LATER_MS = 1000;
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

// The first screen's time, and when the document and each file had come by then.
async function firstScreenTimes(page, url) {
  await firstScreen(page, url);
  return page.evaluate(() => window.__firstScreenTimes);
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

// For each key, the time to the terminal's next write and to the frame after it.
async function echoTimes(browser, url, keys) {
  const { context, page } = await freshPage(browser);
  await firstScreen(page, url);
  await page.evaluate(() => { window.__writes = []; window.__frames = []; window.__keys = []; });
  for (let i = 0; i < keys; ++i) {
    await page.keyboard.type(String.fromCharCode(65 + (i % 26)));
    await sleep(10);
  }
  await sleep(200);
  const [downs, writes, frames] = await page.evaluate(() => [window.__keys, window.__writes,
    window.__frames]);
  await context.close();
  const times = { write: [], frame: [] };
  for (const down of downs) {
    const write = writes.find((w) => w >= down);
    const frame = write === undefined ? undefined : frames.find((f) => f >= write);
    if (frame !== undefined) {
      times.write.push(write - down);
      times.frame.push(frame - down);
    }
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
    'slow-ms': { type: 'string', default: '5000' }, // how long the slow server takes
  } });
  const loads = Number(options.loads);
  const keys = Number(options.keys);
  const rounds = Number(options.rounds);
  const seedLoads = Number(options['seed-loads']);
  const days = Number(options.days);
  const slowMs = Number(options['slow-ms']);

  const served = fs.mkdtempSync(path.join(os.tmpdir(), 'roachlife-bench-'));
  fs.cpSync(options.site, served, { recursive: true });
  fs.copyFileSync(path.join(__dirname, 'echo.html'), path.join(served, 'echo.html'));
  const server = await new Server(served, { headers: { ...ISOLATED, ...KEPT_A_WHILE } }).start();
  const plain = await new Server(served).start();
  const browser = await launch('chromium');
  const game = server.url + 'index.html';
  const echo = server.url + 'echo.html';
  let visit;
  const cold = { game: [], echo: [] }; // in one tab, the HTTP cache off, past the worker
  const first = { game: [], echo: [] }; // first visits, in new browser contexts
  const repeat = { game: [], echo: [] }; // the next visit in the same context
  const server5s = { slow: [], offline: [] }; // the game's repeat visits, the server slow or gone
  // The visits: when the document's first byte and each file had come, and the first screen.
  const spent = { game: { first: [], repeat: [] }, echo: { first: [], repeat: [] } };
  const echoes = { game: { write: [], frame: [] }, echo: { write: [], frame: [] } };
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
      'tab, first and repeat visits of both in new browser contexts, and the game visited ' +
      'again with its server slow, and gone');
    const { context, page } = await freshPage(browser);
    const network = await page.createCDPSession();
    await network.send('Network.enable');
    await network.send('Network.setBypassServiceWorker', { bypass: true });
    await network.send('Network.setCacheDisabled', { cacheDisabled: true });
    const visitTimes = async (fresh, url, into, times) => {
      const found = await firstScreenTimes(fresh.page, url);
      into.push(found['first screen']);
      times.push(found);
    };
    const serverSlow = async (fresh) => {
      server.delay = slowMs;
      server5s.slow.push(await firstScreen(fresh.page, game));
      server.delay = 0;
    };
    const serverGone = async (fresh) => {
      server.offline = true;
      server5s.offline.push(await firstScreen(fresh.page, game));
      server.offline = false;
    };
    for (let i = 0; i < loads; ++i) {
      const order = [
        async () => cold.game.push(await firstScreen(page, game)),
        async () => cold.echo.push(await firstScreen(page, echo)),
        async () => {
          const fresh = await freshPage(browser);
          await visitTimes(fresh, game, first.game, spent.game.first);
          await fresh.page.evaluate(() => navigator.serviceWorker.ready);
          await sleep(LATER_MS);
          await visitTimes(fresh, game, repeat.game, spent.game.repeat);
          for (const run of i % 2 === 0 ? [serverSlow, serverGone] : [serverGone, serverSlow]) {
            await run(fresh);
          }
          await fresh.context.close();
        },
        async () => {
          const fresh = await freshPage(browser);
          await visitTimes(fresh, echo, first.echo, spent.echo.first);
          await sleep(LATER_MS);
          await visitTimes(fresh, echo, repeat.echo, spent.echo.repeat);
          await fresh.context.close();
        },
      ];
      for (const run of i % 2 === 0 ? order : order.reverse()) await run();
    }
    await context.close();

    log('keystroke to echo, ' + rounds + ' rounds of ' + keys + ' keys on each page');
    for (let i = 0; i < rounds; ++i) {
      const order = [[game, echoes.game], [echo, echoes.echo]];
      for (const [url, into] of i % 2 === 0 ? order : order.reverse()) {
        const times = await echoTimes(browser, url, keys);
        into.write.push(...times.write);
        into.frame.push(...times.frame);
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
    report(options.site, served, { visit, cold, first, repeat, server5s, spent, echoes,
      sequences, loads, seedLoads, days, slowMs });
  } finally {
    await browser.close();
    await server.close();
    await plain.close();
    fs.rmSync(served, { recursive: true, force: true });
  }
}

function report(site, served, { visit, cold, first, repeat, server5s, spent, echoes, sequences,
  loads, seedLoads, days, slowMs }) {

  const size = (name) => [fs.statSync(path.join(served, name)).size, gzipped(path.join(served, name))];
  const total = (names) => names.reduce((sum, name) => sum + size(name)[1], 0);
  const out = [];
  out.push('| file | bytes | gzipped |', '|---|---|---|');
  for (const [label, names] of [['first screen', visit.page], ['icons and manifest', visit.icons],
    ["after the first screen: offline.js and the worker's", visit.worker]]) {
    for (const name of names) out.push('| ' + name + ' (' + label + ') | ' + size(name).join(' | ') + ' |');
  }
  const single = path.join(site, '..', 'roachlife.html');
  out.push('| the single file, roachlife.html | ' + fs.statSync(single).size + ' | ' +
    gzipped(single) + ' |', '');

  // Where a visit's time goes: the medians of when the document's first byte and each
  // file had come, and of the first screen, in the order they come on a first visit.
  out.push('| a visit, median (ms) | game, first | echo page, first | game, repeat | ' +
    'echo page, repeat |', '|---|---|---|---|---|');
  const when = (times, name) => {
    const found = times.filter((t) => name in t).map((t) => t[name]);
    return found.length ? median(found).toFixed(1) : '-';
  };
  const moments = [...new Set(spent.game.first.flatMap(Object.keys))]
    .sort((a, b) => when(spent.game.first, a) - when(spent.game.first, b));
  for (const name of moments) {
    out.push('| ' + name + ' | ' + [spent.game.first, spent.echo.first, spent.game.repeat,
      spent.echo.repeat].map((times) => when(times, name)).join(' | ') + ' |');
  }
  out.push('');

  const ratio = (a, b) => (b ? a / b : NaN);
  const row = (figure, a, b, digits, goal, met) => '| ' + figure + ' | ' + a.toFixed(digits) +
    ' | ' + (b === null ? '-' : b.toFixed(digits)) + ' | ' +
    (b === null ? '-' : ratio(a, b).toFixed(2)) + ' | ' + goal + ' | ' + met + ' |';
  const yes = (ok) => (ok ? 'yes' : 'no');
  // A figure of the game's beside its baseline's, as the ratio of their medians.
  const timed = (figure, game, base, baseline, goal) => {
    const [g, b] = [median(game), median(base)];
    return row(figure + ', median of ' + game.length + ' (ms); baseline: ' + baseline, g, b,
      1, goal === null ? '-' : '<= ' + goal, goal === null ? '-' : yes(g / b <= goal));
  };
  const needed = total(visit.page);
  const echoTotal = total(ECHO_FILES);
  out.push('| figure | web page | baseline | ratio | goal | met |', '|---|---|---|---|---|---|');
  out.push(row('what the first screen needs, gzipped (KiB); baseline: the xterm.js echo page',
    needed / 1024, echoTotal / 1024, 1, '<= 150 KiB', yes(needed <= 150 * 1024)));
  out.push(row('icons and manifest, gzipped (KiB)', total(visit.icons) / 1024, null, 1, '-', '-'));
  out.push(row("after the first screen: offline.js and the worker's fetches, gzipped (KiB)",
    total(visit.worker) / 1024,
    null, 1, '-', '-'));
  out.push(timed('navigation to the first screen, cold', cold.game, cold.echo, 'the echo page',
    1.2));
  out.push(timed('first visit, a new browser context', first.game, first.echo,
    "the echo page's", 1.1));
  out.push(timed("repeat visit, from the worker's cache", repeat.game, repeat.echo,
    "the echo page's, from the HTTP cache", 1.1));
  out.push(timed('repeat visit, the server answering after ' + slowMs / 1000 + ' s',
    server5s.slow, server5s.offline, 'the same, the server gone', 1.05));
  for (const [what, key, digits, goal] of [['write', 'write', 3, 1.2],
    ['next painted frame', 'frame', 2, 1.05]]) {
    const [game, echo] = [echoes.game[key], echoes.echo[key]];
    const [g, e] = [median(game), median(echo)];
    out.push(row('key event to the terminal\'s ' + what + ', median of ' + game.length +
      ' (ms); baseline: the echo page', g, e, digits, '<= ' + goal, yes(e && g / e <= goal)));
    out.push(row('key event to the terminal\'s ' + what + ', mean (ms)', mean(game), mean(echo),
      digits, '-', '-'));
  }
  out.push('| distinct seeds over ' + seedLoads + ' page loads, at least (distinct mornings 2 to ' +
    days + ') | ' + sequences.size + ' | - | - | >= 45 | ' +
    (sequences.size >= 45 ? 'yes' : 'not shown') + ' |');
  console.log(out.join('\n'));
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
