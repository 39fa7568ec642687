'use strict';
// The page on a phone, in Chromium's mobile emulation with touch events (DevTools
// protocol): the answer bar, taps that answer as keys do, the on-screen keyboard's
// capitals, and text typed as a phone keyboard sends it (a composition, then its text).

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { Tab, phone } = require('./browser.js');
const { FIRST_ROWS, atFirstPrompt, declineToTheReplayQuestion, expectLine, same, servedTo } =
  require('./page_tests.js');
const texts = require('./texts.js');

const suite = servedTo('chromium');

function onPhone(body) {
  return atFirstPrompt(suite.browser, suite.server.url + 'index.html', body, async (tab) => {
    await phone(tab.page);
    tab.cdp = await tab.page.createCDPSession();
  });
}

// A finger's tap in the middle of what selector names.
async function tap(tab, selector) {
  const box = await (await tab.page.$(selector)).boundingBox();
  const point = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  await tab.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
  await tab.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

const button = (label) => '#answers button:nth-child(' +
  (['Yes', 'No', 'Continue', 'Keyboard'].indexOf(label) + 1) + ')';

describe('the page on a phone', () => {
  test('the answer bar: four buttons large enough to tap, none on a desktop', async () => {
    await onPhone(async (tab) => {
      const answers = '#answers button:not(#replay)';
      const bar = await tab.page.$$eval(answers, (buttons) => buttons.map((b) => {
        const box = b.getBoundingClientRect();
        return [b.textContent, b.checkVisibility(), box.width >= 44 && box.height >= 44];
      }));
      assert.deepEqual(bar, [['Yes', true, true], ['No', true, true], ['Continue', true, true],
        ['Keyboard', true, true]], 'each as [label, shown, at least 44 by 44 px]');
      assert.equal(await tab.page.evaluate(() => matchMedia('(pointer: coarse)').matches), true);
    });
    const tab = await Tab.open(suite.browser, suite.server.url + 'index.html');
    try {
      assert.equal(await tab.page.$eval('#answers', (bar) => bar.checkVisibility()), false,
        'the answer bar on a desktop');
    } finally {
      await tab.close();
    }
  });

  // Taps Continue at the question on screen and returns the next question's screen.
  async function continueFrom(tab, screen) {
    await tap(tab, button('Continue'));
    return tab.waitFor((s) => s.cursor[0] === 2 && s.rows[s.cursor[1]] === '? ' &&
      (s.cursor[1] !== screen.cursor[1] || s.text !== screen.text), 'the answer taken');
  }

  // From the question on screen, Continue up to the next food question, and its screen.
  async function toFoodQuestion(tab, screen) {
    for (let day = 1; day <= 20; ++day) {
      if (screen.rows[screen.cursor[1] - 1] === texts.foodQuestion) return screen;
      screen = await continueFrom(tab, screen);
    }
    throw new Error('no food question in 20 days');
  }

  // Taps label at a food question and returns the screen once the answer is taken.
  async function answerFood(tab, screen, label) {
    const row = screen.cursor[1];
    await tap(tab, button(label));
    return tab.waitFor((s) => s.cursor[1] > row + 1 && s.rows[s.cursor[1]] === '? ',
      'the answer ' + label + ' taken');
  }

  test('Continue and No answer by taps, Yes at a food question takes the meal',
    () => onPhone(async (tab, first) => {
      let screen = await toFoodQuestion(tab, first);
      let row = screen.cursor[1];
      let answered = await answerFood(tab, screen, 'No');
      assert.equal(answered.rows[row], '? N', answered.dump());
      assert.equal(answered.rows[row + 1], texts.crawlOn, answered.dump());
      screen = await toFoodQuestion(tab, await continueFrom(tab, answered));
      row = screen.cursor[1];
      answered = await answerFood(tab, screen, 'Yes');
      // The game's editor showed the Y, and the answer was a yes.
      assert.equal(answered.rows[row], '? Y', answered.dump());
      assert.ok(texts.isYesOutcome(answered.rows[row + 1]),
        'expected a meal or an enemy after the yes, saw:\n' + answered.dump());
    }));

  test('Yes answers yes whatever was typed before it', () => onPhone(async (tab, first) => {
    const screen = await toFoodQuestion(tab, first);
    const row = screen.cursor[1];
    await tab.type('no thanks', 'Left');
    await expectLine(tab, screen, 'no thanks', 8);
    const answered = await answerFood(tab, screen, 'Yes');
    assert.equal(answered.rows[row], '? Y', answered.dump());
    assert.ok(texts.isYesOutcome(answered.rows[row + 1]),
      'expected a meal or an enemy after the yes, saw:\n' + answered.dump());
  }));

  test('Keyboard, or a tap on the terminal, brings up the keyboard, which types capitals',
    () => onPhone(async (tab) => {
      await tab.page.evaluate(() => document.activeElement.blur());
      // With the keyboard down, the status line says how to bring it up.
      const hint = 'Tap the terminal, or Keyboard, to type.';
      assert.equal(await tab.statusLine((shown) => shown === hint), hint, 'the status line');
      await tap(tab, button('Keyboard'));
      const [focused, capitals] = await tab.page.evaluate(() => [
        document.activeElement.className, document.activeElement.getAttribute('autocapitalize')]);
      assert.match(focused, /xterm-helper-textarea/, 'the focus after a tap on Keyboard');
      assert.equal(capitals, 'characters', "the keyboard's input: autocapitalize");
      assert.equal(await tab.statusLine((shown) => shown === ''), '', 'the status line');
      // A tap, unlike a drag, on the terminal (which scrolls it) gives it the keys too.
      await tab.page.evaluate(() => document.activeElement.blur());
      await tab.statusLine((shown) => shown === hint);
      await tap(tab, '#terminal');
      const input = /xterm-helper-textarea/;
      assert.match(await tab.poll(() => document.activeElement.className, (name) => input.test(name)),
        input, 'the focus after a tap on the terminal');
    }));

  // The answer bar's buttons shown, by their labels.
  const shownInBar = () => Array.from(document.querySelectorAll('#answers button'))
    .filter((b) => b.checkVisibility()).map((b) => b.textContent);

  test('at the end of a game the answer bar offers New game alone, and its answers again after it',
    () => onPhone(async (tab) => {
      await declineToTheReplayQuestion(tab);
      await tab.type('N', 'Enter');
      await tab.waitFor((s) => s.rows.includes(texts.farewell), 'the farewell');
      assert.deepEqual(await tab.poll(shownInBar, (shown) => shown.length === 1), ['New game'],
        "the answer bar's buttons at the end");
      assert.equal(await tab.page.evaluate(() => document.activeElement.id), 'replay',
        'the focus at the end');
      await tap(tab, '#replay');
      await tab.waitFor((s) => same(s.rows.slice(0, FIRST_ROWS.length), FIRST_ROWS) &&
        s.cursor[1] === FIRST_ROWS.length - 1, 'the first morning of a new game');
      assert.deepEqual(await tab.page.evaluate(shownInBar), ['Yes', 'No', 'Continue', 'Keyboard'],
        "the answer bar's buttons in the new game");
    }));

  test("a phone keyboard's composed text reaches the game once, in order",
    () => onPhone(async (tab, first) => {
      await tap(tab, button('Keyboard'));
      // As Gboard sends a key: a composition of the letter, then the letter committed.
      await tab.cdp.send('Input.imeSetComposition', { text: 'Y', selectionStart: 1, selectionEnd: 1 });
      await tab.cdp.send('Input.insertText', { text: 'Y' });
      await expectLine(tab, first, 'Y', 1);
      // A word composed letter by letter, then committed whole.
      for (const text of ['E', 'ES']) {
        await tab.cdp.send('Input.imeSetComposition',
          { text, selectionStart: text.length, selectionEnd: text.length });
      }
      await tab.cdp.send('Input.insertText', { text: 'ES' });
      await expectLine(tab, first, 'YES', 3);
      await tap(tab, button('Continue'));
      await tab.waitFor((s) => s.rows[0] === texts.goodMorning && s.rows[3] ===
        'YOU HAVE MADE 1 TRIPS FOR FOOD', 'the second morning');
    }));
});
