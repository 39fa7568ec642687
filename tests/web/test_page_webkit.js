'use strict';
// The page tests every browser runs (page_tests.js), in WebKitGTK, Safari's engine; and
// there Shift+Tab and Tab as real X key events, which WebKit reports otherwise than
// other browsers do (Shift+Tab as an "Unidentified" key).

const assert = require('node:assert/strict');
const { execFile } = require('node:child_process');
const { describe, test } = require('node:test');
const { promisify } = require('node:util');

const { atFirstPrompt, expectLine, pageTests, servedTo } = require('./page_tests.js');

const TERMINAL_INPUT = 'xterm-helper-textarea';

pageTests('webkit');

describe('the keys of a real keyboard in webkit', () => {
  const suite = servedTo('webkit');

  // xdotool's keys, typed through the X server's test extension as a keyboard's are,
  // into MiniBrowser's window once it has the X focus.
  async function xKeys(...keys) {
    const xdotool = (...args) => promisify(execFile)('xdotool', args,
      { env: { ...process.env, DISPLAY: suite.browser.display } });
    const { stdout } = await xdotool('search', '--onlyvisible', '--class', 'MiniBrowser');
    const windows = stdout.split('\n').filter(Boolean);
    assert.equal(windows.length, 1, "MiniBrowser's windows on the display: " + stdout);
    await xdotool('windowfocus', '--sync', windows[0]);
    await xdotool('key', ...keys);
  }

  // Where the keys go, a control by its id, the terminal's input by its class, once it
  // is `where` or at the poll's timeout.
  const focusOn = (tab, where) => tab.poll(() => document.activeElement.id ||
    document.activeElement.classList[0], (found) => found === where);

  test('Shift+Tab leaves the terminal for the reader toggle, Tab comes back',
    () => atFirstPrompt(suite.browser, suite.server.url + 'index.html', async (tab, first) => {
      await tab.type('ab');
      await xKeys('shift+Tab');
      assert.equal(await focusOn(tab, 'reader'), 'reader', 'the focus after Shift+Tab');
      await expectLine(tab, first, 'ab', 2);
      await xKeys('Tab');
      assert.equal(await focusOn(tab, TERMINAL_INPUT), TERMINAL_INPUT, 'the focus after Tab');
      await xKeys('c');
      await expectLine(tab, first, 'abc', 3);
    }));
});
