'use strict';
// Shared helpers for the web edition's browser tests and benchmarks: the built site
// served on a free 127.0.0.1 port, Debian's chromium (over the DevTools protocol) or
// firefox-esr (over WebDriver BiDi) driven headless by puppeteer-core, or WebKitGTK
// (webkit.js, over WebDriver, on a private Xvfb) through the same calls, each with a
// fresh profile, real key events typed into the page, and the screen read from the
// xterm.js buffer.
//
// ROACHLIFE_WEB_BUILD names the web build folder (build/web by default), whose
// test-npm/ holds the packages of tests/web/package-lock.json; ROACHLIFE_CHROMIUM and
// ROACHLIFE_FIREFOX the browsers, when they are not chromium and firefox-esr on PATH.

const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { createRequire } = require('node:module');

const REPO = path.resolve(__dirname, '..', '..');
const WEB_BUILD = process.env.ROACHLIFE_WEB_BUILD || path.join(REPO, 'build', 'web');
const SITE = path.join(WEB_BUILD, 'site');
const SINGLE_FILE = path.join(WEB_BUILD, 'roachlife.html');
const fromTestPackages = createRequire(path.join(WEB_BUILD, 'test-npm', 'package.json'));
const puppeteer = fromTestPackages('puppeteer-core');
const webkit = require('./webkit.js');

const DEFAULT_TIMEOUT = 15000; // ms; only ever reached when something is wrong
const POLL_INTERVAL = 20;
const WINDOW = { width: 900, height: 700 };

// The editor's keys by the names the tmux tests use.
const KEYS = {
  Enter: 'Enter', BSpace: 'Backspace', DC: 'Delete', Left: 'ArrowLeft', Right: 'ArrowRight',
  Up: 'ArrowUp', Down: 'ArrowDown', Home: 'Home', End: 'End', Escape: 'Escape', Tab: 'Tab',
  F1: 'F1', PPage: 'PageUp', IC: 'Insert',
};

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function onPath(command) {
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(folder, command);
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {
      // not in this folder
    }
  }
  return null;
}

// Nothing a browser does by itself may leave this machine (it has no network to reach
// anyway): no updates, reports, safe-browsing lists, push service or connectivity checks.
const FIREFOX_PREFS = {
  'app.update.auto': false,
  'app.update.enabled': false,
  'browser.safebrowsing.downloads.remote.enabled': false,
  'browser.safebrowsing.malware.enabled': false,
  'browser.safebrowsing.phishing.enabled': false,
  'browser.safebrowsing.provider.mozilla.updateURL': '',
  'browser.region.network.url': '',
  'browser.newtabpage.enabled': false,
  'browser.startup.page': 0,
  'datareporting.healthreport.uploadEnabled': false,
  'datareporting.policy.dataSubmissionEnabled': false,
  'dom.push.connection.enabled': false,
  'extensions.getAddons.cache.enabled': false,
  'extensions.update.enabled': false,
  'media.gmp-manager.url': '',
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'network.dns.disablePrefetch': true,
  'network.prefetch-next': false,
  'toolkit.telemetry.enabled': false,
  'toolkit.telemetry.unified': false,
  // The beep's tone plays without a click first, as Chromium's flag below allows.
  'media.autoplay.default': 0,
};

const CHROMIUM_ARGS = [
  '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  // A small /dev/shm (as in containers) would crash the renderer.
  '--disable-dev-shm-usage', '--autoplay-policy=no-user-gesture-required',
];

// A browser by name ('chromium', 'firefox' or 'webkit') with a new empty profile,
// removed again when it is closed; Firefox with `prefs` set in it too. With `shownIn`
// (the environment of a display and a session bus, as screen_reader.js makes), its
// window is shown there and its accessibility is on for the screen reader on that bus: a
// headless browser tells no screen reader anything.
async function launch(name, { prefs = {}, shownIn } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'roachlife-' + name + '-'));
  const common = { headless: !shownIn, userDataDir: profile, defaultViewport: WINDOW };
  if (shownIn) common.env = shownIn;
  let browser;
  if (name === 'chromium') {
    const args = [...CHROMIUM_ARGS, '--window-size=' + WINDOW.width + ',' + WINDOW.height];
    if (shownIn) args.splice(args.indexOf('--headless'), 1, '--force-renderer-accessibility');
    // Chromium's sandbox cannot start as root.
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    browser = await puppeteer.launch({
      ...common, browser: 'chrome', args,
      executablePath: process.env.ROACHLIFE_CHROMIUM || onPath('chromium') || '/usr/bin/chromium',
    });
  } else if (name === 'firefox') {
    browser = await puppeteer.launch({
      ...common, browser: 'firefox', extraPrefsFirefox: { ...FIREFOX_PREFS, ...prefs },
      executablePath: process.env.ROACHLIFE_FIREFOX || onPath('firefox-esr') ||
        '/usr/bin/firefox-esr',
    });
  } else if (name === 'webkit') {
    browser = await webkit.launch(common);
  } else {
    throw new Error('no such browser: ' + name);
  }
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.svg': 'image/svg+xml',
  '.png': 'image/png', '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
};

// A directory on a free port of 127.0.0.1. Its settings may change between requests:
//   directory   what it serves
//   wasmDelay   ms before a .wasm is sent
//   delay       ms before anything is answered, as a slow server or network does
//   hang        nothing is answered, and the connections are held open
//   failing     { name: HTTP status } for files answered with that error instead
//   headers     sent with every response
//   offline     every connection is dropped unanswered, as with the network cut
//   requests    the paths asked for, in order
//   answered    how many requests have had their answer
class Server {
  constructor(directory = SITE, { headers = {} } = {}) {
    this.directory = directory;
    this.wasmDelay = 0;
    this.delay = 0;
    this.hang = false;
    this.failing = {};
    this.headers = headers;
    this.offline = false;
    this.requests = [];
    this.answered = 0;
    this.sockets = new Set();
    this.server = http.createServer((request, response) => this.answer(request, response));
    this.server.on('connection', (socket) => {
      this.sockets.add(socket);
      socket.on('close', () => this.sockets.delete(socket));
    });
  }

  async start() {
    await new Promise((resolve) => this.server.listen(0, '127.0.0.1', resolve));
    this.url = 'http://127.0.0.1:' + this.server.address().port + '/';
    return this;
  }

  async answer(request, response) {
    if (this.offline) {
      request.socket.destroy();
      return;
    }
    const name = decodeURIComponent(new URL(request.url, this.url).pathname).slice(1) ||
      'index.html';
    this.requests.push(name);
    if (this.hang) return;
    if (this.delay) await sleep(this.delay);
    response.on('finish', () => ++this.answered);
    if (this.failing[name]) {
      response.writeHead(this.failing[name], this.headers).end();
      return;
    }
    const file = path.join(this.directory, name);
    if (name.includes('..') || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404, this.headers).end();
      return;
    }
    if (name.endsWith('.wasm') && this.wasmDelay) await sleep(this.wasmDelay);
    const type = TYPES[path.extname(name)] || 'application/octet-stream';
    // Tagged as a static host tags its files, so that a browser may ask whether what it
    // holds is still current; by their bytes, since a test's rebuild comes within the
    // same second, where a date could not tell the builds apart.
    const body = fs.readFileSync(file);
    const tag = '"' + crypto.createHash('sha256').update(body).digest('hex').slice(0, 16) + '"';
    const headers = { ...this.headers, 'Content-Type': type, ETag: tag };
    if (request.headers['if-none-match'] === tag) {
      response.writeHead(304, headers).end();
      return;
    }
    response.writeHead(200, headers);
    response.end(body);
  }

  async close() {
    for (const socket of this.sockets) socket.destroy();
    await new Promise((resolve) => this.server.close(resolve));
  }
}

// A phone held upright: a small screen, touch, a coarse pointer.
async function phone(page) {
  await page.emulate({
    userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
      'Chrome/156.0.0.0 Mobile Safari/537.36',
    viewport: { width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true },
  });
}

// The rows that lines fill on a screen `width` columns wide, trailing blanks removed:
// each line starts a row, and one that ends exactly at a row's end is followed by an
// empty row, where the cursor went.
function rowsAt(lines, width) {
  const rows = [];
  for (const line of lines) {
    for (let i = 0; i <= line.length; i += width) rows.push(line.slice(i, i + width).trimEnd());
  }
  return rows;
}

class Screen {
  constructor(rows, cursor, columns) {
    this.rows = rows;
    this.cursor = cursor; // [column, row] in the viewport
    this.columns = columns;
  }

  get text() {
    return this.rows.join('\n').replace(/\n+$/, '');
  }

  dump() {
    return this.rows.map((row, i) => String(i).padStart(2) + '|' + row).join('\n') +
      '\ncursor at column ' + this.cursor[0] + ', row ' + this.cursor[1] + '; ' +
      this.columns + ' columns';
  }
}

function readScreen() {
  const term = window.roachlife && window.roachlife.terminal;
  if (!term) return null;
  const buffer = term.buffer.active;
  const rows = [];
  for (let i = 0; i < term.rows; ++i) {
    rows.push(buffer.getLine(buffer.viewportY + i).translateToString(true));
  }
  return [rows, buffer.cursorX, buffer.cursorY + buffer.baseY - buffer.viewportY, term.cols];
}

// What a page being navigated away from answers: nothing yet (the game's New game
// reloads the page, and a question asked then finds no page to answer it).
function reloading(error) {
  if (/context was destroyed|Cannot find context|navigat|no such (frame|realm)|Inspected target/i
    .test(error.message)) {
    return null;
  }
  throw error;
}

// One tab on the game's page, in a browser context of its own (its own storage, cache
// and service workers) unless `context` is given, with every error in its console kept.
class Tab {
  static async open(browser, url, context) {
    const own = !context;
    context = context || await browser.createBrowserContext();
    const tab = new Tab(context, await context.newPage(), own);
    if (url) await tab.open(url);
    return tab;
  }

  constructor(context, page, own) {
    this.context = context;
    this.page = page;
    this.own = own;
    this.errors = [];
    page.on('console', (message) => {
      if (message.type() === 'error') this.errors.push(message.text());
    });
    page.on('pageerror', (error) => this.errors.push(String(error)));
  }

  async open(url) {
    await this.page.goto(url);
    await this.waitFor(() => true, "the page's terminal");
  }

  async close() {
    await (this.own ? this.context : this.page).close();
  }

  async screen() {
    const found = await this.page.evaluate(readScreen);
    return found && new Screen(found[0], [found[1], found[2]], found[3]);
  }

  // The screen once condition(screen) holds; it is asked only once the page has a
  // terminal to read.
  async waitFor(condition, what, timeout = DEFAULT_TIMEOUT) {
    const deadline = Date.now() + timeout;
    for (;;) {
      const screen = await this.screen().catch(reloading);
      if (screen && condition(screen)) return screen;
      if (Date.now() > deadline) {
        throw new Error('waited ' + timeout / 1000 + ' s for ' + what + '; the screen:\n' +
          (screen ? screen.dump() : '(no terminal)'));
      }
      await sleep(POLL_INTERVAL);
    }
  }

  // Waits for the game's "? " with the cursor right after it, under `above`.
  waitForPrompt(above) {
    return this.waitFor((screen) => {
      const [column, row] = screen.cursor;
      return column === 2 && screen.rows[row] === '? ' && row > 0 &&
        (above === undefined || screen.rows[row - 1] === above);
    }, 'the prompt' + (above ? ' under "' + above + '"' : ''));
  }

  // Real key events: text as it is, and the editor's keys by name.
  async type(...keys) {
    for (const key of keys) {
      if (KEYS[key]) await this.page.keyboard.press(KEYS[key]);
      else await this.page.keyboard.type(key);
    }
  }

  // Something the page says, as soon as until(it) holds, or as it is at the timeout.
  async poll(read, until, timeout = 10000) {
    const deadline = Date.now() + timeout;
    for (;;) {
      const value = await this.page.evaluate(read).catch(reloading);
      if ((value !== null && until(value)) || Date.now() > deadline) return value;
      await sleep(POLL_INTERVAL);
    }
  }

  statusLine(until, timeout) {
    return this.poll(() => document.getElementById('status').textContent, until, timeout);
  }

  exitStatus() {
    return this.page.evaluate(() => window.roachlife.exited);
  }
}

module.exports = {
  DEFAULT_TIMEOUT, KEYS, REPO, SINGLE_FILE, SITE, Server, Tab, WEB_BUILD, WINDOW,
  fromTestPackages, launch, phone, rowsAt, sleep,
};
