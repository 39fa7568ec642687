'use strict';
// The web edition's page tests that every browser of the suite runs: the page served
// from 127.0.0.1 and the single file opened from disk, typed into with real key events,
// its screen read from the terminal's buffer. No test may leave an error in the page's
// console. test_page_<browser>.js runs them in one browser.

const assert = require('node:assert/strict');
const { after, before, describe, test } = require('node:test');
const { pathToFileURL } = require('node:url');
const path = require('node:path');

const { SINGLE_FILE, SITE, Server, Tab, WINDOW, launch, rowsAt } = require('./browser.js');
const texts = require('./texts.js');

const FIRST_ROWS = texts.firstRows;
const SECOND_MORNING = ['GOOD MORNING, ROACH.', 'THERE ARE NOW 4 ROACHES IN THE KITCHEN.',
  'YOUR HUNGER LEVEL IS 11', 'YOU HAVE MADE 1 TRIPS FOR FOOD', ''];
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
// A narrow window: a phone's width, or as narrow as MiniBrowser's toolbar lets its
// window be (447 px).
const NARROW = { phone: { width: 320, height: 640 }, webkit: { width: 460, height: 640 } };

// Web Audio with each oscillator's frequency and its start and stop times noted, as
// [hertz, start, stop], in window.tones.
function recordTones() {
  window.tones = [];
  const Real = window.AudioContext;
  window.AudioContext = class extends Real {
    createOscillator() {
      const oscillator = super.createOscillator();
      const tone = [null, null, null];
      window.tones.push(tone);
      const start = oscillator.start.bind(oscillator);
      const stop = oscillator.stop.bind(oscillator);
      oscillator.start = (when) => {
        tone[0] = oscillator.frequency.value;
        tone[1] = when;
        start(when);
      };
      oscillator.stop = (when) => {
        tone[2] = when;
        stop(when);
      };
      return oscillator;
    }
  };
}

// A server of the built site and a browser for a test file's tests, started before
// them and closed after them.
function servedTo(browserName) {
  const suite = {};
  before(async () => {
    suite.server = await new Server().start();
    suite.browser = await launch(browserName);
  });
  after(async () => {
    await suite.browser?.close();
    await suite.server?.close();
  });
  return suite;
}

// A tab on the page at url, at the first prompt, after prepare(tab) if given; the
// test's body gets the tab and the first screen. The console must stay clean.
async function atFirstPrompt(browser, url, body, prepare) {
  const tab = await Tab.open(browser);
  try {
    if (prepare) await prepare(tab);
    await tab.open(url);
    const first = await tab.waitForPrompt(texts.pause);
    await body(tab, first);
    assert.deepEqual(tab.errors, [], "errors in the page's console");
  } finally {
    await tab.close();
  }
}

// The prompt's row and those under it show "? " + line, wrapped at the width, with the
// cursor on position's cell; the rows above as on the first screen.
function expectLine(tab, first, line, position) {
  const top = first.cursor[1];
  return tab.waitFor((screen) => {
    const width = screen.columns;
    const rows = rowsAt(['? ' + line], width);
    const cursor = [(2 + position) % width, top + Math.floor((2 + position) / width)];
    return same(screen.rows.slice(0, top), first.rows.slice(0, top)) &&
      same(screen.rows.slice(top, top + rows.length).map((r) => r.trimEnd()), rows) &&
      !screen.rows.slice(top + rows.length).some((r) => r.trim()) &&
      same(screen.cursor, cursor);
  }, 'the line "' + line + '" with the cursor at ' + position);
}

// (name, keys typed at an empty line, line shown afterwards, position afterwards), each
// ending with a key whose effect shows.
const EDITING_KEYS = [
  ['backspace', ['hello', 'BSpace'], 'hell', 4],
  ['backspace in the middle', ['hello', 'Left', 'Left', 'BSpace'], 'helo', 2],
  ['delete in the middle', ['hello', 'Left', 'Left', 'DC'], 'helo', 3],
  ['delete at the start', ['hello', 'Home', 'DC'], 'ello', 0],
  ['left and right', ['hello', 'Left', 'Left', 'Left', 'Right', 'X'], 'helXlo', 4],
  ['home and end', ['hello', 'Home', 'A', 'End', 'Z'], 'AhelloZ', 7],
  ['escape clears the line', ['hello world', 'Left', 'Escape', 'ok'], 'ok', 2],
  ['tab to the next stop', ['ab', 'Tab', 'x'], 'ab' + ' '.repeat(6) + 'x', 9],
  ['other keys are ignored', ['a', 'F1', 'PPage', 'IC', 'b'], 'ab', 2],
];

// Plays the first game down to the replay question, every answer a plain Return, and
// returns the number of questions asked.
async function declineToTheReplayQuestion(tab) {
  let questions = 0;
  for (;;) {
    const screen = await tab.waitForPrompt();
    const above = screen.rows[screen.cursor[1] - 1];
    assert.ok([texts.pause, texts.foodQuestion, texts.replayQuestion].includes(above),
      'expected a question above the prompt, saw:\n' + screen.dump());
    questions += 1;
    if (above === texts.replayQuestion) return questions;
    await tab.type('Enter');
    // Each answer is taken before the next question shows.
    await tab.waitFor((s) => s.cursor[1] !== screen.cursor[1] || !same(s.rows, screen.rows),
      'the answer taken');
  }
}

// Y and Return at the first pause bring the second morning.
async function toTheSecondMorning(tab) {
  await tab.type('Y', 'Enter');
  return tab.waitFor((s) => same(s.rows.slice(0, 5), SECOND_MORNING), 'the second morning');
}

async function reloaded(tab) {
  await tab.page.reload();
  await tab.waitForPrompt(texts.pause);
}

// Where the keys go: a control by its id, the terminal's input by its class.
const focused = (tab) => tab.page.evaluate(() => document.activeElement.id ||
  document.activeElement.className);

async function backTab(tab) {
  await tab.page.keyboard.down('Shift');
  await tab.page.keyboard.press('Tab');
  await tab.page.keyboard.up('Shift');
}

// The reader mode as the terminal has it and as its toggle says it.
function readerMode(tab) {
  return tab.page.evaluate(() => [window.roachlife.terminal.options.screenReaderMode,
    document.getElementById('reader').getAttribute('aria-pressed'),
    document.getElementById('reader').textContent]);
}
const READER_ON = [true, 'true', 'Screen reader mode: on'];
const READER_OFF = [false, 'false', 'Screen reader mode: off'];

function blockStorage() {
  Object.defineProperty(window, 'localStorage', {
    get() {
      throw new DOMException('The access is denied for this document.', 'SecurityError');
    },
  });
}

// Storage blocked for the tab's pages from now on: by a script that comes before the
// page's own, or where the driver runs none (WebKit's), by the browser's own setting.
const withoutStorage = (tab) => tab.page.blockStorage ? tab.page.blockStorage()
  : tab.page.evaluateOnNewDocument(blockStorage);

function pageTests(name) {
  describe('the page in ' + name, () => {
    const suite = servedTo(name);
    const index = () => suite.server.url + 'index.html';
    const atPrompt = (body, url) => () =>
      atFirstPrompt(suite.browser, url ? url() : index(), body);

    test('the first screen row for row, the cursor after the prompt', atPrompt(async (tab, first) => {
      assert.deepEqual(first.rows.slice(0, FIRST_ROWS.length), FIRST_ROWS, first.dump());
      assert.ok(!first.rows.slice(FIRST_ROWS.length).some(Boolean), first.dump());
      assert.deepEqual(first.cursor, [2, FIRST_ROWS.length - 1]);
    }));

    test('Y and Return lead to the second morning', atPrompt(async (tab, first) => {
      await tab.type('Y');
      await expectLine(tab, first, 'Y', 1);
      await tab.type('Enter');
      const screen = await tab.waitFor((s) => same(s.rows.slice(0, 5), SECOND_MORNING),
        'the second morning');
      assert.match(screen.rows[5], /^YOU ARE NOW /, screen.dump());
    }));

    test('the terminal fills the window and has the focus', atPrompt(async (tab) => {
      const [width, window, focused] = await tab.page.evaluate(() => [
        document.querySelector('#terminal .xterm-screen').getBoundingClientRect().width,
        window.innerWidth, document.activeElement.className]);
      assert.ok(width > window * 0.9, 'the terminal is ' + width + ' px of ' + window);
      assert.match(focused, /xterm-helper-textarea/);
    }));

    test('the status line says how to type while the terminal has no focus',
      atPrompt(async (tab, first) => {
        const hint = 'Click the terminal, or Tab to it, to type.';
        const expectStatus = async (text) =>
          assert.equal(await tab.statusLine((shown) => shown === text), text, 'the status line');
        await expectStatus('');
        const holder = await tab.page.$('#terminal');
        const box = await holder.boundingBox();
        // The terminal's cells, and its padding round them, outside xterm.js's own screen.
        for (const [where, x, y] of [['on its cells', box.width / 2, box.height / 2],
          ['on its edge', 2, 2]]) {
          await tab.page.click('#about');
          await expectStatus(hint);
          await tab.page.mouse.click(box.x + x, box.y + y);
          await expectStatus('');
          assert.ok(where); // named for the failure's stack
        }
        await tab.type('Y');
        await expectLine(tab, first, 'Y', 1);
      }));

    test('the editing keys', atPrompt(async (tab, first) => {
      for (const [caseName, keys, line, position] of EDITING_KEYS) {
        await tab.type('Escape');
        await expectLine(tab, first, '', 0);
        await tab.type(...keys);
        await expectLine(tab, first, line, position).catch((error) => {
          error.message = caseName + ': ' + error.message;
          throw error;
        });
      }
    }));

    test('Delete at the end rings the bell once', atPrompt(async (tab, first) => {
      await tab.page.evaluate(() => {
        window.bells = 0;
        window.roachlife.terminal.onBell(() => { window.bells += 1; });
      });
      await tab.type('hello', 'DC', 'X');
      await expectLine(tab, first, 'helloX', 6); // the bell rang before the X showed
      assert.equal(await tab.page.evaluate(() => window.bells), 1, 'bells rung');
    }));

    test('Delete at the end sounds one tone of 1000 Hz for 0.25 s', {
      skip: name === 'firefox' && 'headless Firefox here has no sound device to start',
    }, atPrompt(async (tab, first) => {
      // The page looks for Web Audio only at the first key, so a recorder put in now
      // hears every tone the page makes.
      await tab.page.evaluate(recordTones);
      await tab.type('DC', 'X');
      await expectLine(tab, first, 'X', 1); // the bell has rung by the time the next key shows
      const tones = await tab.page.evaluate(() => window.tones);
      assert.deepEqual(tones.map(([hertz, start, stop]) => [hertz, +(stop - start).toFixed(6)]),
        [[1000, 0.25]], 'tones as [hertz, start, stop]: ' + JSON.stringify(tones));
    }));

    test('Up and Down move by the width on a wrapped line', atPrompt(async (tab, first) => {
      const width = first.columns;
      let text = Array.from({ length: width + 10 }, (_, i) => 'abcdefghijklmnopqrstuvwxyz'[i % 26])
        .join('');
      await tab.type(text);
      await expectLine(tab, first, text, text.length);
      await tab.type('Up', 'U');
      let position = text.length - width;
      text = text.slice(0, position) + 'U' + text.slice(position);
      await expectLine(tab, first, text, position + 1);
      await tab.type('Down', 'D');
      position += 1 + width;
      text = text.slice(0, position) + 'D' + text.slice(position);
      await expectLine(tab, first, text, position + 1);
    }));

    test('a narrower window wraps the line at its width', atPrompt(async (tab, first) => {
      const text = 'THE QUICK BROWN FOX JUMPS OVER THE LAZY ROACH AND THE SLEEPING CAT';
      const cells = '? ' + text + '!';
      await tab.type(text);
      await expectLine(tab, first, text, text.length);
      await tab.page.setViewport(NARROW[name] || NARROW.phone);
      const narrow = await tab.waitFor((s) => s.columns < first.columns, 'a narrower terminal');
      // xterm.js rewraps its rows on a resize by itself, so they prove nothing: only a
      // key typed after the resize, with the line wrapped at the new width, shows that
      // the game read the new width.
      await tab.type('!');
      const width = narrow.columns;
      const rows = rowsAt([cells], width);
      await tab.waitFor((screen) => {
        // The line's rows right under the pause's text, the cursor after its end.
        const top = screen.cursor[1] - Math.floor(cells.length / width);
        return screen.rows[top - 1] === texts.pause &&
          same(screen.rows.slice(top, top + rows.length).map((r) => r.trimEnd()), rows) &&
          screen.cursor[0] === cells.length % width;
      }, 'the line wrapped at ' + width + ' columns');
      await tab.page.setViewport(WINDOW);
    }));

    test('keys typed before the first prompt answer it', async () => {
      // A new browser context has nothing in its cache: the program comes late, after
      // the keys.
      suite.server.wasmDelay = 1000;
      const tab = await Tab.open(suite.browser);
      try {
        await tab.open(index());
        const early = await tab.screen();
        assert.equal(early.text, '', 'the program is still on its way, yet:\n' + early.dump());
        const screen = await toTheSecondMorning(tab);
        assert.deepEqual(tab.errors, [], screen.dump());
      } finally {
        suite.server.wasmDelay = 0;
        await tab.close();
      }
    });

    test('a declining game to the farewell and exit status 0, then New game',
      atPrompt(async (tab) => {
        const questions = await declineToTheReplayQuestion(tab);
        await tab.type('N', 'Enter');
        await tab.waitFor((s) => s.rows.includes(texts.farewell), 'the farewell');
        assert.equal(await tab.exitStatus(), 0);
        const shown = await tab.page.evaluate(() => [
          document.getElementById('status').textContent, document.getElementById('again').hidden]);
        assert.deepEqual(shown, ['The game is over.', false]);
        assert.ok(questions >= 10, 'only ' + questions + ' questions');
        // New game: the first morning again, where the farewell was.
        await tab.page.click('#again');
        const cursor = [2, FIRST_ROWS.length - 1];
        const screen = await tab.waitFor(
          (s) => same(s.rows.slice(0, FIRST_ROWS.length), FIRST_ROWS) && same(s.cursor, cursor),
          'the first morning of a new game');
        assert.ok(!screen.rows.slice(FIRST_ROWS.length).some(Boolean), screen.dump());
      }));

    test('by keys alone: Shift+Tab to the reader toggle, on, back with Tab, an answer',
      atPrompt(async (tab, first) => {
        await tab.type('ab');
        await backTab(tab);
        assert.equal(await focused(tab), 'reader', 'the focus after Shift+Tab');
        // The back-tab cost the game nothing: the line is as it was.
        await expectLine(tab, first, 'ab', 2);
        await tab.page.keyboard.press('Tab');
        assert.match(await focused(tab), /xterm-helper-textarea/, 'the focus after Tab');
        await backTab(tab);
        await tab.page.keyboard.press(' ');
        assert.equal(await tab.page.evaluate(() => window.roachlife.terminal.options.screenReaderMode),
          true, 'the screen-reader mode after Space on its toggle');
        // The toggle hands the keys back to the game.
        assert.match(await focused(tab), /xterm-helper-textarea/, 'the focus after the toggle');
        await tab.type('Escape', 'Y');
        await expectLine(tab, first, 'Y', 1);
      }));

    test('by keys alone, the reader mode kept through a game, New game and reloads',
      atPrompt(async (tab) => {
        assert.deepEqual(await readerMode(tab), READER_OFF, 'the mode at the first visit');
        await backTab(tab);
        await tab.page.keyboard.press(' ');
        await declineToTheReplayQuestion(tab);
        await tab.type('N', 'Enter');
        await tab.waitFor((s) => s.rows.includes(texts.farewell), 'the farewell');
        // At the end the keys are on New game, and the game's last words are said.
        assert.equal(await tab.poll(() => document.activeElement.id, (id) => id === 'again'),
          'again', 'the focus at the end of the game');
        const said = await tab.page.evaluate(() => document.getElementById('spoken').textContent);
        assert.deepEqual(said, texts.farewell, 'the live region at the end of the game');
        await tab.page.keyboard.press('Enter');
        await tab.waitFor((s) => same(s.rows.slice(0, FIRST_ROWS.length), FIRST_ROWS) &&
          s.cursor[1] === FIRST_ROWS.length - 1, 'the first morning of a new game');
        assert.deepEqual(await readerMode(tab), READER_ON, 'the mode in the new game');
        assert.match(await focused(tab), /xterm-helper-textarea/, 'the focus in the new game');
        await reloaded(tab);
        assert.deepEqual(await readerMode(tab), READER_ON, 'the mode after a reload');
        await backTab(tab);
        await tab.page.keyboard.press(' ');
        await reloaded(tab);
        assert.deepEqual(await readerMode(tab), READER_OFF,
          'the mode after it was turned off and a reload');
      }));

    test('with storage blocked the reader mode works for this game, as the status line says',
      () => atFirstPrompt(suite.browser, index(), async (tab) => {
        const notice = 'Storage blocked: reader mode for this game only, no offline play.';
        assert.equal(await tab.statusLine((shown) => shown === notice), notice, 'the status line');
        await tab.page.click('#reader');
        assert.deepEqual(await readerMode(tab), READER_ON, 'the mode once turned on');
        assert.equal(await tab.statusLine((shown) => shown === notice), notice,
          'the status line, the keys back on the game');
        await reloaded(tab);
        assert.deepEqual(await readerMode(tab), READER_OFF, 'the mode after a reload');
      }, withoutStorage));

    test('the toggle turns the screen-reader mode on and off', atPrompt(async (tab, first) => {
      for (const on of [true, false]) {
        await tab.page.click('#reader');
        const state = await tab.page.evaluate(() => [
          window.roachlife.terminal.options.screenReaderMode,
          document.getElementById('reader').getAttribute('aria-pressed'),
          document.activeElement.className]);
        assert.deepEqual(state.slice(0, 2), [on, String(on)]);
        assert.match(state[2], /xterm-helper-textarea/, 'the keys still go to the game');
      }
      await tab.type('Y');
      await expectLine(tab, first, 'Y', 1);
    }));

    test('the single file plays from disk', atPrompt(async (tab, first) => {
      assert.deepEqual(first.rows.slice(0, FIRST_ROWS.length), FIRST_ROWS, first.dump());
      await toTheSecondMorning(tab);
    }, () => pathToFileURL(SINGLE_FILE).href));

    test('without JavaScript the page says it needs it at the top, without controls or help', {
      skip: name !== 'chromium' && 'only the DevTools protocol turns scripts off',
    }, async () => {
      const tab = await Tab.open(suite.browser);
      try {
        await tab.page.setJavaScriptEnabled(false);
        await tab.page.goto(index());
        const shown = await tab.page.$$eval('p.noscript, #about, #leave, #controls, #answers',
          (found) => found.map((element) => [element.id || element.className,
            element.checkVisibility(), element.getBoundingClientRect().top, element.textContent]));
        assert.deepEqual(shown.map(([what, visible]) => [what, visible]),
          [['noscript', true], ['about', false], ['leave', false], ['controls', false],
            ['answers', false]], 'which parts show: ' + JSON.stringify(shown));
        assert.match(shown[0][3], /it needs\s+JavaScript to run/);
        // At the top: nothing above it but its own margin.
        assert.ok(shown[0][2] < 20, 'the notice starts ' + shown[0][2] + ' px down');
        assert.deepEqual(tab.errors, []);
      } finally {
        await tab.close();
      }
    });

    test('the site opened from disk links to what to open instead', {
      // Firefox lets a page from disk fetch the file beside it: the site plays there.
      skip: name === 'firefox' && 'the site plays from disk in Firefox',
    }, async () => {
      // The browser refuses the page its .wasm from disk (an error in its console, as
      // it must be); the page must not say it is loading for ever.
      const tab = await Tab.open(suite.browser);
      try {
        await tab.page.goto(pathToFileURL(path.join(SITE, 'index.html')).href);
        const status = await tab.statusLine((shown) => shown.includes('roachlife.html'));
        assert.match(status, /open roachlife\.html/,
          'expected the status line to say what to open, saw "' + status + '"');
        assert.equal(await tab.page.$eval('#status a', (link) => link.href),
          pathToFileURL(path.join(SITE, 'roachlife.html')).href, 'the link in the status line');
      } finally {
        await tab.close();
      }
    });
  });
}

module.exports = { FIRST_ROWS, atFirstPrompt, backTab, declineToTheReplayQuestion, expectLine,
  pageTests, reloaded, same, servedTo, toTheSecondMorning };
