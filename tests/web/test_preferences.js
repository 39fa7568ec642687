'use strict';
// The page under a player's settings: forced colours (a high-contrast theme) and reduced
// motion, each in Chromium by emulation (DevTools protocol) and in Firefox by its
// preferences, and storage blocked by Firefox's. Forced colours: the terminal's cursor
// still drawn, every control with a visible border and focus ring. Reduced motion:
// nothing on the page moves, the cursor steady, and the bell a still mark instead of a
// flash. Storage blocked: the status line's word on it true of the browser.

const assert = require('node:assert/strict');
const { after, before, describe, test } = require('node:test');

const { Server, Tab, launch } = require('./browser.js');
const { backTab, expectLine } = require('./page_tests.js');
const texts = require('./texts.js');

// How each engine is given each setting: Chromium's emulation is set on the tab,
// Firefox's preferences on the browser; with the errors Firefox itself then logs.
const SETTINGS = {
  'forced colours': {
    chromium: (cdp) => cdp.send('Emulation.setEmulatedMedia',
      { features: [{ name: 'forced-colors', value: 'active' }] }),
    firefox: { 'browser.display.document_color_use': 2 },
    check: checkForcedColours,
  },
  'reduced motion': {
    chromium: (cdp) => cdp.send('Emulation.setEmulatedMedia',
      { features: [{ name: 'prefers-reduced-motion', value: 'reduce' }] }),
    firefox: { 'ui.prefersReducedMotion': 1 },
    check: checkReducedMotion,
  },
  // Chromium blocks storage by a profile's content setting; page_tests.js blocks it in
  // the page for both browsers.
  'storage blocked': {
    firefox: { 'network.cookie.cookieBehavior': 2 }, // no site's cookies, nor its storage
    check: checkStorageBlocked,
    logged: /Failed to register\/update a ServiceWorker/,
  },
};
const MEDIA = { 'forced colours': '(forced-colors: active)',
  'reduced motion': '(prefers-reduced-motion: reduce)' };
const SEEN = 60; // of 255: the least difference in a colour channel that shows

// The cursor's cell and the empty cell after it, as boxes on the page.
function cursorCells() {
  const cursor = document.querySelector('#terminal .xterm-cursor').getBoundingClientRect();
  return [cursor, { x: cursor.x + cursor.width, y: cursor.y }].map((box) =>
    ({ x: box.x, y: box.y, width: cursor.width, height: cursor.height }));
}

// A screenshot's mean colour, as [red, green, blue], read by the page itself.
async function meanColour(tab, clip) {
  const image = await tab.page.screenshot({ clip, encoding: 'base64' });
  return tab.page.evaluate(async (data) => {
    const picture = await createImageBitmap(await (await fetch('data:image/png;base64,' + data))
      .blob());
    const canvas = new OffscreenCanvas(picture.width, picture.height);
    const context = canvas.getContext('2d');
    context.drawImage(picture, 0, 0);
    const pixels = context.getImageData(0, 0, picture.width, picture.height).data;
    const sum = [0, 0, 0];
    for (let i = 0; i < pixels.length; i += 4) for (let c = 0; c < 3; ++c) sum[c] += pixels[i + c];
    return sum.map((total) => total / (pixels.length / 4));
  }, image);
}

// Whether an element's border and, once it has the keys, its focus ring show: each
// drawn, at least a pixel wide, in a colour other than the element's ground.
function lines() {
  const visible = (style, side) => style[side + 'Style'] !== 'none' &&
    parseFloat(style[side + 'Width']) >= 1;
  const control = document.activeElement;
  const style = getComputedStyle(control);
  return [control.id || control.tagName.toLowerCase(),
    visible(style, 'borderTop') && style.borderTopColor !== style.backgroundColor,
    visible(style, 'outline') && style.outlineColor !== style.backgroundColor];
}

// The terminal as each change of its classes leaves it, as [classes, outline, ground],
// in window.terminalLooks.
function recordTerminalLooks() {
  window.terminalLooks = [];
  const terminal = document.getElementById('terminal');
  new MutationObserver(() => {
    const style = getComputedStyle(terminal);
    window.terminalLooks.push([terminal.className, style.outlineStyle, style.backgroundColor]);
  }).observe(terminal, { attributes: true, attributeFilter: ['class'] });
}

// The terminal's looks, each change that showed, once window.terminalLooks holds the
// state done(looks) waits for.
async function terminalLooks(tab, done) {
  const looks = await tab.poll(() => window.terminalLooks, done);
  const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
  return looks.filter((look, i) => i === 0 || !same(look, looks[i - 1]));
}

const terminalGround = () =>
  getComputedStyle(document.getElementById('terminal')).backgroundColor;

async function checkForcedColours(tab, first) {
  const [cursor, after] = await tab.page.evaluate(cursorCells);
  const [lit, ground] = [await meanColour(tab, cursor), await meanColour(tab, after)];
  assert.ok(lit.some((value, c) => Math.abs(value - ground[c]) >= SEEN),
    "the cursor's cell " + JSON.stringify(lit) + ' beside an empty one ' + JSON.stringify(ground));
  // Every control the keys reach from the terminal, backwards: the toggle, the help.
  const seen = [];
  for (const control of ['reader', 'summary']) {
    await backTab(tab);
    seen.push(await tab.page.evaluate(lines));
    assert.deepEqual(seen[seen.length - 1], [control, true, true],
      'as [control, its border shows, its focus ring shows]: ' + JSON.stringify(seen));
  }
  await tab.page.keyboard.press('Tab');
  await tab.page.keyboard.press('Tab');
  // The bell's flash, a ground that forced colours drop, shows as an outline.
  await tab.page.evaluate(recordTerminalLooks);
  await tab.type('DC');
  const looks = await terminalLooks(tab, (seen) => seen.some(([classes]) => classes === ''));
  assert.deepEqual(looks.map(([classes, outline]) => [classes, outline]),
    [['bell', 'solid'], ['', 'none']], "the terminal's looks as [classes, outline] at the bell");
  await tab.type('Y');
  await expectLine(tab, first, 'Y', 1);
}

async function checkReducedMotion(tab, first) {
  const moving = await tab.page.evaluate(() => [window.roachlife.terminal.options.cursorBlink,
    document.querySelector('#terminal .xterm-cursor').className,
    document.getAnimations().map((animation) => animation.animationName || String(animation))]);
  assert.deepEqual([moving[0], /blink/.test(moving[1]), moving[2]], [false, false, []],
    'as [the cursor blinks, its classes say so, the animations on the page]: ' +
    JSON.stringify(moving));
  // No flash: a still outline from the bell (Delete at the end of the line) to the next
  // key, the ground unchanged.
  const ground = await tab.page.evaluate(terminalGround);
  await tab.page.evaluate(recordTerminalLooks);
  await tab.type('DC');
  await terminalLooks(tab, (looks) => looks.length > 0);
  await tab.type('X');
  await expectLine(tab, first, 'X', 1);
  assert.deepEqual(await terminalLooks(tab, () => true),
    [['rang', 'solid', ground], ['', 'none', ground]],
    "the terminal's looks as [classes, outline, ground] from the bell to the next key");
}

// Storage blocked by the browser: the status line says so, the reader mode works for
// the game, and no service worker can be kept for offline play.
async function checkStorageBlocked(tab) {
  const notice = 'Storage blocked: reader mode for this game only, no offline play.';
  assert.equal(await tab.statusLine((shown) => shown === notice), notice, 'the status line');
  await tab.page.click('#reader');
  assert.equal(await tab.page.evaluate(() => window.roachlife.terminal.options.screenReaderMode),
    true, 'the reader mode once turned on');
  const workers = await tab.page.evaluate(() => navigator.serviceWorker.getRegistrations()
    .then((found) => found.length, (error) => error.name));
  assert.equal(workers, 'SecurityError', 'the service workers kept');
}

for (const [setting, { chromium, firefox, check, logged }] of Object.entries(SETTINGS)) {
  for (const engine of ['chromium', 'firefox'].filter((name) => name !== 'chromium' || chromium)) {
    describe(setting + ' in ' + engine, () => {
      const suite = {};
      before(async () => {
        suite.server = await new Server().start();
        suite.browser = await launch(engine, { prefs: engine === 'firefox' ? firefox : {} });
      });
      after(async () => {
        await suite.browser?.close();
        await suite.server?.close();
      });

      test(setting + ', as the page shows it', async () => {
        const tab = await Tab.open(suite.browser);
        try {
          if (engine === 'chromium') await chromium(await tab.page.createCDPSession());
          await tab.open(suite.server.url + 'index.html');
          const first = await tab.waitForPrompt(texts.pause);
          if (MEDIA[setting]) {
            assert.equal(await tab.page.evaluate((query) => matchMedia(query).matches,
              MEDIA[setting]), true, 'the page matches ' + MEDIA[setting]);
          }
          await check(tab, first);
          assert.deepEqual(tab.errors.filter((error) => !logged?.test(error)), [],
            "errors in the page's console");
        } finally {
          await tab.close();
        }
      });
    });
  }
}
