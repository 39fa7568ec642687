'use strict';
// WebKitGTK, the engine of Safari, for the page tests: Debian's MiniBrowser driven by its
// WebKitWebDriver over W3C WebDriver (classic, the HTTP protocol; this driver has no
// BiDi), on a private Xvfb, behind the few parts of puppeteer's Browser and Page that
// the shared tests use, so that the same test bodies run here.
//
// The client is our own: the protocol is a handful of JSON requests over HTTP, which
// node's fetch makes, where selenium-webdriver or webdriverio would bring dozens of
// packages for the same few calls.
//
// WebDriver classic has no browser contexts: each context is a session of its own, a
// MiniBrowser with empty, ephemeral storage, as a private window. It has no console
// log either: the page's errors are noted by a recorder that every script the tests
// run puts into the page first, so that an error is seen from the page's first script
// the tests run on, not while it loads. Nor does it run a script of the tests' before
// the page's own: storage is blocked by MiniBrowser's setting instead.
//
// ROACHLIFE_WEBKIT_DRIVER and ROACHLIFE_MINIBROWSER name the driver and the browser,
// when they are not Debian's.

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const DRIVER = process.env.ROACHLIFE_WEBKIT_DRIVER || 'WebKitWebDriver';
const MINIBROWSER = process.env.ROACHLIFE_MINIBROWSER ||
  '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const SCREEN = '1600x1200x24';
const WAIT_TIMEOUT = 15000; // ms; only ever reached when something is wrong
const COMMAND_TIMEOUT = 60000; // ms: a new session on a loaded machine takes seconds
const SESSION_TIMEOUT = 30000; // ms: a new session not there by then is asked for again
const POLL_INTERVAL = 20;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Puppeteer's key names as WebDriver's key codes; anything else is typed as it is.
const KEY_CODES = {
  Backspace: '\uE003', Tab: '\uE004', Enter: '\uE007', Shift: '\uE008', Escape: '\uE00C',
  PageUp: '\uE00E', End: '\uE010', Home: '\uE011', ArrowLeft: '\uE012', ArrowUp: '\uE013',
  ArrowRight: '\uE014', ArrowDown: '\uE015', Insert: '\uE016', Delete: '\uE017', F1: '\uE031',
};
const keyCode = (key) => KEY_CODES[key] || key;

// A child process that must end when the tests do, with everything it starts: in a
// process group of its own.
function started(command, args, options) {
  const child = spawn(command, args, { ...options, detached: true });
  child.on('error', (error) => { child.failure = error; });
  return child;
}

const groupLeft = (pid) => {
  try {
    process.kill(-pid, 0);
    return true;
  } catch {
    return false;
  }
};

// Its whole group ended by SIGKILL (WebKitWebDriver ignores SIGTERM, and none of them
// keeps anything), and waited for: MiniBrowser's processes write into the profile
// until they are gone.
async function stopped(child) {
  if (child.failure || !groupLeft(child.pid)) return;
  process.kill(-child.pid, 'SIGKILL');
  const deadline = Date.now() + WAIT_TIMEOUT;
  while (groupLeft(child.pid)) {
    if (Date.now() > deadline) throw new Error('the processes of ' + child.spawnfile + ' live on');
    await sleep(POLL_INTERVAL);
  }
}

// A private X server on a display it picks itself (-displayfd), and its number.
async function startXvfb() {
  const xvfb = started('Xvfb', ['-displayfd', '3', '-screen', '0', SCREEN, '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  let said = '';
  const display = await new Promise((resolve, reject) => {
    xvfb.stdio[3].on('data', (data) => {
      said += data;
      if (said.endsWith('\n')) resolve(said.trim());
    });
    xvfb.on('exit', (code) => reject(new Error('Xvfb ended at once (' + code + ')')));
    xvfb.on('error', reject);
  });
  return [xvfb, ':' + display];
}

// The port a process listens on, from the kernel's table of the sockets it holds: the
// driver takes any free port when asked for port 0, but does not say which.
function listeningPort(pid) {
  const inodes = new Set();
  for (const fd of fs.readdirSync('/proc/' + pid + '/fd')) {
    let target;
    try {
      target = fs.readlinkSync('/proc/' + pid + '/fd/' + fd);
    } catch {
      continue; // closed meanwhile
    }
    const socket = /^socket:\[(\d+)\]$/.exec(target);
    if (socket) inodes.add(socket[1]);
  }
  const LISTEN = '0A';
  for (const row of fs.readFileSync('/proc/net/tcp', 'utf8').split('\n').slice(1)) {
    const [, local, , state, , , , , , inode] = row.trim().split(/\s+/);
    if (state === LISTEN && inodes.has(inode)) return parseInt(local.split(':')[1], 16);
  }
  return null;
}

async function startDriver(env) {
  const driver = started(DRIVER, ['--port=0'], { env, stdio: 'ignore' });
  const deadline = Date.now() + WAIT_TIMEOUT;
  for (;;) {
    if (driver.failure) throw new Error(DRIVER + ' did not start: ' + driver.failure.message);
    if (driver.exitCode !== null) throw new Error(DRIVER + ' ended at once (' + driver.exitCode + ')');
    const port = listeningPort(driver.pid);
    if (port) return [driver, 'http://127.0.0.1:' + port];
    if (Date.now() > deadline) throw new Error(DRIVER + ' listens on no port');
    await sleep(POLL_INTERVAL);
  }
}

// A command's answer, or an error that says which command went unanswered: a driver
// that hangs must fail the test, not hold it until the runner's timeout.
async function request(url, method, body, timeout = COMMAND_TIMEOUT) {
  const command = method + ' ' + new URL(url).pathname;
  const response = await fetch(url, {
    method, headers: { 'Content-Type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeout),
  }).catch((error) => {
    throw new Error(command + ': ' + error.message);
  });
  const { value } = await response.json();
  if (!response.ok) {
    throw new Error(command + ': ' + value.error + (value.message ? ': ' + value.message : ''));
  }
  return value;
}

// Put into the page before each script the tests run: notes the page's errors once
// per document, in its console and uncaught, and hands over those since the last look.
const RECORDER = `
  if (!window.roachlifeErrors) {
    window.roachlifeErrors = [];
    const note = (text) => window.roachlifeErrors.push(text);
    const error = console.error.bind(console);
    console.error = (...args) => { note(args.map(String).join(' ')); error(...args); };
    addEventListener('error', (event) => note(String(event.error || event.message)));
    addEventListener('unhandledrejection', (event) => note(String(event.reason)));
  }
  const errors = window.roachlifeErrors.splice(0);`;

// A page as puppeteer's Page has it, for one session's window.
class Page {
  constructor(session) {
    this.session = session;
    this.listeners = { console: [], pageerror: [] }; // every error goes to pageerror
    this.keyboard = {
      press: (key) => this.keys([['keyDown', key], ['keyUp', key]]),
      type: (text) => this.keys([...text].flatMap((key) => [['keyDown', key], ['keyUp', key]])),
      down: (key) => this.keys([['keyDown', key]]),
      up: (key) => this.keys([['keyUp', key]]),
    };
    this.mouse = { click: (x, y) => this.clickAt(x, y) };
  }

  on(event, listener) {
    this.listeners[event].push(listener);
  }

  command(method, path, body) {
    return this.session.command(method, path, body);
  }

  async goto(url) {
    await this.command('POST', '/url', { url });
  }

  // Settles once the document of now has been replaced by another, loaded, as by a click
  // asked for after this call (the session's commands go in the order they are asked).
  async waitForNavigation() {
    await this.evaluate(() => { window.roachlifeReplaced = false; });
    const deadline = Date.now() + WAIT_TIMEOUT;
    while (!await this.evaluate(() => window.roachlifeReplaced === undefined &&
      document.readyState === 'complete')) {
      if (Date.now() > deadline) throw new Error('the document was not replaced');
      await sleep(POLL_INTERVAL);
    }
  }

  async reload() {
    await this.command('POST', '/refresh', {});
  }

  // fn run in the page with args, as puppeteer's evaluate: a promise it returns is
  // awaited; the page's errors noted meanwhile go to the page's 'pageerror' listeners.
  async evaluate(fn, ...args) {
    const body = typeof fn === 'function' ? 'return (' + fn + ').apply(null, arguments);' : fn;
    const script = RECORDER + `
      return Promise.resolve((function () { ${body} }).apply(null, arguments))
        .then((value) => [value, errors]);`;
    // Asked while the page is being replaced, the driver waits for the new one.
    const [value, errors] = await this.command('POST', '/execute/sync', { script, args });
    for (const error of errors) for (const listener of this.listeners.pageerror) listener(error);
    return value;
  }

  async keys(steps) {
    const actions = steps.map(([type, key]) => ({ type, value: keyCode(key) }));
    await this.command('POST', '/actions', { actions: [{ type: 'key', id: 'keys', actions }] });
  }

  async clickAt(x, y) {
    const actions = [
      { type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport' },
      { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }];
    await this.command('POST', '/actions', {
      actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
    });
  }

  async click(selector) {
    const found = await this.command('POST', '/element', { using: 'css selector', value: selector });
    await this.command('POST', '/element/' + Object.values(found)[0] + '/click', {});
  }

  // fn(the first element that matches selector, ...args), run in the page.
  $eval(selector, fn, ...args) {
    return this.evaluate('return (' + fn + ')(document.querySelector(arguments[0]), ' +
      '...Array.prototype.slice.call(arguments, 1));', selector, ...args);
  }

  async $(selector) {
    const box = () => this.evaluate((css) => {
      const { x, y, width, height } = document.querySelector(css).getBoundingClientRect();
      return { x, y, width, height };
    }, selector);
    return { boundingBox: box };
  }

  // The window sized so that the page's viewport is width x height: the window's own
  // parts (MiniBrowser's toolbar) are measured and added.
  async setViewport({ width, height }) {
    const inner = () => this.evaluate(() => [window.innerWidth, window.innerHeight]);
    let [innerWidth, innerHeight] = await inner();
    for (let tries = 0; tries < 3 && (innerWidth !== width || innerHeight !== height); ++tries) {
      const outer = await this.command('GET', '/window/rect');
      await this.command('POST', '/window/rect', {
        width: outer.width + width - innerWidth, height: outer.height + height - innerHeight,
      });
      [innerWidth, innerHeight] = await inner();
    }
    if (innerWidth !== width || innerHeight !== height) {
      throw new Error('asked for a viewport of ' + width + 'x' + height + ', got ' +
        innerWidth + 'x' + innerHeight);
    }
  }

  // Local storage off for this page's documents from now on: WebDriver classic runs no
  // script before the page's own that could block it, but WebKit has a setting.
  async blockStorage() {
    await this.session.restart(['--enable-html5-local-storage=false']);
  }

  async close() {
    await this.session.close();
  }
}

// A WebDriver session: one MiniBrowser, one window, with MiniBrowser's settings given
// as its options (--enable-html5-local-storage=false, say).
class Session {
  constructor(browser) {
    this.browser = browser;
    this.page = new Page(this);
    this.queue = Promise.resolve();
  }

  async start(settings = []) {
    const options = { binary: MINIBROWSER, args: ['--automation', ...settings] };
    const asked = () => request(this.browser.url + '/session', 'POST', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': options } },
    }, SESSION_TIMEOUT);
    // Now and then, on a busy machine, a MiniBrowser that the driver starts never
    // reports back and the new session gets no answer; another one, asked for again,
    // starts as usual (the first ends with the driver).
    const created = await asked().catch((error) => {
      if (!error.message.includes('aborted due to timeout')) throw error;
      return asked();
    });
    this.url = this.browser.url + '/session/' + created.sessionId;
    await this.page.setViewport(this.browser.viewport);
    return this;
  }

  // The same page in a new MiniBrowser with other settings.
  async restart(settings) {
    await request(this.url, 'DELETE');
    await this.start(settings);
  }

  // One command at a time, in the order asked: the driver may take two at once in
  // either order.
  command(method, path, body) {
    const answer = this.queue.then(() => request(this.url + path, method, body));
    this.queue = answer.catch(() => {});
    return answer;
  }

  async newPage() {
    return this.page;
  }

  async close() {
    if (!this.url) return;
    const url = this.url;
    this.url = null;
    await request(url, 'DELETE');
    this.browser.sessions.delete(this);
  }
}

// The driver on its own X server, as puppeteer's Browser: each browser context a
// session.
class WebKit {
  constructor(viewport) {
    this.viewport = viewport;
    this.sessions = new Set();
  }

  async start(home) {
    [this.xvfb, this.display] = await startXvfb();
    // The browser's settings and caches in the test's own folder, not the user's; and
    // a session bus that is not there, where GLib would otherwise start one for the
    // display, which starts the desktop's portals (one of them mounts a file system in
    // the runtime folder) and outlives the tests.
    const env = { ...process.env, DISPLAY: this.display, HOME: home, XDG_CONFIG_HOME: home,
      XDG_CACHE_HOME: home, XDG_DATA_HOME: home, XDG_RUNTIME_DIR: home,
      DBUS_SESSION_BUS_ADDRESS: 'unix:path=' + path.join(home, 'no-bus') };
    fs.chmodSync(home, 0o700);
    [this.driver, this.url] = await startDriver(env);
    return this;
  }

  async createBrowserContext() {
    const session = await new Session(this).start();
    this.sessions.add(session);
    return session;
  }

  async close() {
    for (const session of this.sessions) await session.close().catch(() => {});
    if (this.driver) await stopped(this.driver);
    if (this.xvfb) await stopped(this.xvfb);
  }
}

async function launch({ userDataDir, defaultViewport }) {
  const browser = new WebKit(defaultViewport);
  try {
    return await browser.start(userDataDir);
  } catch (error) {
    await browser.close();
    throw error;
  }
}

module.exports = { launch };
