'use strict';
// The page at the sizes of small phones, upright and held sideways, of a page zoomed to
// 400 % (320 by 256 CSS px) and of one zoomed to 200 % in a 1366 by 768 window: every
// control's label inside its box, the header at most a quarter of a short window, the
// first day whole in view, the game's longest line on one row wherever the width allows
// a readable font, and a day longer than the terminal read back by scrolling it. Phones
// in Chromium's mobile emulation with touch; the zoomed pages in Firefox too.

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { Tab } = require('./browser.js');
const { servedTo } = require('./page_tests.js');
const texts = require('./texts.js');

// [name, CSS px wide, high, device pixels per CSS px, a touch screen]. The zoomed
// window's page is its 1366 px by the 684 px a browser's bars leave of 768.
const SIZES = [
  ['iPhone SE (1st)', 320, 568, 2, true],
  ['small Android', 360, 640, 3, true],
  ['iPhone 12', 390, 844, 3, true],
  ['iPhone SE (1st) sideways', 568, 320, 2, true],
  ['small Android sideways', 640, 360, 3, true],
  ['iPhone 12 sideways', 844, 390, 3, true],
  ['400 % zoom', 320, 256, 4, false],
  ['200 % zoom in 1366 by 768', 683, 342, 2, false],
];
const SHORT = 500; // px: under this the header may take a quarter of the height
// The game's longest line, an enemy's coming.
const LONGEST = texts.enemyLines.reduce((a, b) => (b.length > a.length ? b : a));
const SMALLEST_FONT = 11; // px
const NO_BREAK_WIDTH = 360; // px: from this width on, no line of the game breaks
const FIRST_DAY_ROWS = texts.firstRows.length;
const MAX_ANSWERS = 200; // answers before a day with an enemy must have come
const SWIPE_STEPS = 10;
const SCROLLS = 10; // swipes or turns of the wheel that must bring back a day's morning

async function openAt(browser, url, [, width, height, scale, touch]) {
  const tab = await Tab.open(browser);
  const viewport = { width, height, deviceScaleFactor: scale };
  if (touch) {
    await tab.page.emulate({
      userAgent: 'Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) ' +
        'Chrome/156.0.0.0 Mobile Safari/537.36',
      viewport: { ...viewport, isMobile: true, hasTouch: true },
    });
  } else {
    await tab.page.setViewport(viewport);
  }
  await tab.open(url);
  await tab.waitForPrompt(texts.pause);
  return tab;
}

// What a size is measured by: each shown control's label and box, the header, the
// terminal's rows, columns, font and place, and whether the page scrolls sideways.
function measure() {
  const rect = (element) => {
    const box = element.getBoundingClientRect();
    return [box.left, box.top, box.right, box.bottom];
  };
  const term = window.roachlife.terminal;
  const labels = Array.from(document.querySelectorAll('button, summary'))
    .filter((control) => control.checkVisibility())
    .map((control) => {
      const range = document.createRange();
      range.selectNodeContents(control);
      return [control.textContent.trim(), rect(control), [...range.getClientRects()].map((r) =>
        [r.left, r.top, r.right, r.bottom])];
    });
  const bar = document.getElementById('answers');
  return {
    labels,
    header: document.querySelector('header').getBoundingClientRect().height,
    screen: rect(document.querySelector('#terminal .xterm-screen')),
    barTop: bar.checkVisibility() ? bar.getBoundingClientRect().top : innerHeight,
    rows: term.rows, columns: term.cols, font: term.options.fontSize,
    window: [innerWidth, innerHeight], sideways: document.documentElement.scrollWidth > innerWidth,
  };
}

const inside = ([l, t, r, b], [L, T, R, B]) => l >= L - 0.5 && t >= T - 0.5 && r <= R + 0.5 &&
  b <= B + 0.5;

function checkLayout([name, width, height], m) {
  const at = name + ' (' + width + ' by ' + height + '): ';
  assert.deepEqual(m.window, [width, height], at + 'the window');
  for (const [label, box, textBoxes] of m.labels) {
    assert.ok(textBoxes.length && textBoxes.every((text) => inside(text, box)),
      at + 'the label "' + label + '" in its box ' + JSON.stringify(box) + ', its text at ' +
      JSON.stringify(textBoxes));
  }
  assert.equal(m.sideways, false, at + 'the page scrolls sideways');
  if (height < SHORT) {
    assert.ok(m.header <= height / 4, at + 'the header takes ' + m.header + ' px');
  }
  // The terminal's every row on the page, above the answer bar.
  assert.ok(m.screen[3] <= Math.min(height, m.barTop) + 0.5, at + "the terminal's rows end at " +
    m.screen[3] + ' px, below the window or the answer bar at ' + m.barTop);
  assert.ok(m.rows >= FIRST_DAY_ROWS, at + 'only ' + m.rows + ' rows: the first day needs ' +
    FIRST_DAY_ROWS);
  assert.ok(m.font >= SMALLEST_FONT, at + 'a font of ' + m.font + ' px');
  if (width >= NO_BREAK_WIDTH) {
    assert.ok(m.columns >= LONGEST.length, at + m.columns + ' columns for the longest line, "' +
      LONGEST + '", of ' + LONGEST.length);
  }
}

// The terminal's whole buffer as lines (rows joined where the terminal wrapped them),
// each with the row it starts on, and where the viewport and the cursor are.
function readBuffer() {
  const term = window.roachlife.terminal;
  const buffer = term.buffer.active;
  const lines = [];
  for (let row = 0; row < buffer.length; ++row) {
    const line = buffer.getLine(row);
    const text = line.translateToString(true);
    if (line.isWrapped && lines.length) lines[lines.length - 1][0] += text;
    else lines.push([text, row]);
  }
  return { lines, top: buffer.viewportY, bottom: buffer.baseY, rows: term.rows,
    cursor: buffer.baseY + buffer.cursorY };
}

// Answers as a player who eats whenever food is offered, and plays again, until a day
// has an enemy coming; returns that day's lines, from the morning to the prompt.
async function playToAnEnemy(tab) {
  let screen = await tab.waitForPrompt();
  for (let answer = 0; answer < MAX_ANSWERS; ++answer) {
    const question = screen.rows[screen.cursor[1] - 1];
    const row = screen.cursor[1];
    const before = screen.text;
    await tab.type(question === texts.pause ? '' : 'Y', 'Enter');
    screen = await tab.waitFor((s) => s.cursor[0] === 2 && s.rows[s.cursor[1]] === '? ' &&
      (s.cursor[1] !== row || s.text !== before), 'the answer taken');
    if (question !== texts.foodQuestion) continue;
    const buffer = await tab.page.evaluate(readBuffer);
    const morning = buffer.lines.map(([text]) => text).lastIndexOf(texts.goodMorning);
    const day = buffer.lines.slice(morning, buffer.lines.findIndex(([, start]) =>
      start === buffer.cursor) + 1);
    if (day.some(([text]) => texts.enemyLines.includes(text))) return { day, buffer };
  }
  throw new Error('no enemy came in ' + MAX_ANSWERS + ' answers');
}

// A finger put down at (x, y), drawn down by distance in steps, and lifted.
async function swipeDown(cdp, x, y, distance) {
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
  for (let step = 1; step <= SWIPE_STEPS; ++step) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove',
      touchPoints: [{ x, y: y + distance * step / SWIPE_STEPS }] });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// A day longer than the terminal: the prompt in view, and the morning brought into view
// by scrolling the terminal back, with a finger's swipe or the mouse's wheel.
async function checkDayReadBack(tab, [name, , , , touch]) {
  const { day, buffer } = await playToAnEnemy(tab);
  const lines = day.map(([text]) => text);
  assert.equal(lines[0], texts.goodMorning, name + ": the day's lines " + JSON.stringify(lines));
  assert.equal(lines[lines.length - 1], '? ', name + ': the prompt ends the day');
  assert.ok(lines.includes(texts.foodQuestion), name + ': the day ' + JSON.stringify(lines));
  assert.ok(buffer.top === buffer.bottom && buffer.cursor < buffer.top + buffer.rows,
    name + ': the terminal shows its last rows, the prompt among them: ' + JSON.stringify(buffer));
  const morningRow = day[0][1];
  if (morningRow >= buffer.top) return; // the whole day in view
  const box = await (await tab.page.$('#terminal')).boundingBox();
  const x = box.x + box.width / 2;
  const cdp = touch && await tab.page.createCDPSession();
  const viewportTop = () => window.roachlife.terminal.buffer.active.viewportY;
  let top = buffer.top;
  // Scrolled as a player would, a screenful at a time, until the morning shows.
  for (let turn = 0; turn < SCROLLS && top > morningRow; ++turn) {
    if (touch) {
      await swipeDown(cdp, x, box.y + box.height / 4, box.height / 2);
    } else {
      await tab.page.mouse.move(x, box.y + box.height / 2);
      await tab.page.mouse.wheel({ deltaY: -Math.round(box.height) });
    }
    const before = top;
    top = await tab.poll(viewportTop, (row) => row < before, 2000);
  }
  if (cdp) await cdp.detach();
  assert.ok(top <= morningRow, name + ': scrolled back to row ' + top + ', the morning is on ' +
    morningRow);
}

function sizeTests(browserName, sizes) {
  describe('the page at small sizes in ' + browserName, () => {
    const suite = servedTo(browserName);

    for (const size of sizes) {
      test(size[0] + ', ' + size[1] + ' by ' + size[2], async () => {
        const tab = await openAt(suite.browser, suite.server.url + 'index.html', size);
        try {
          checkLayout(size, await tab.page.evaluate(measure));
          await checkDayReadBack(tab, size);
          assert.deepEqual(tab.errors, [], "errors in the page's console");
        } finally {
          await tab.close();
        }
      });
    }
  });
}

sizeTests('chromium', SIZES);
sizeTests('firefox', SIZES.filter(([, , , , touch]) => !touch));
