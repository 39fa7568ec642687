'use strict';
// The page heard through a real screen reader: Orca over AT-SPI (screen_reader.js), its
// speech written to a log, in Firefox ESR and in Chromium with its accessibility on.
// With the reader mode on, every line the game writes is spoken once, in order, at the
// page's load and after each answer, with answers a second apart; with it off, the
// first thing said as the player comes into the loaded page (a click in the terminal)
// names the mode and how to turn it on; turning it on or off is confirmed aloud, then
// what the game waits on.
//
// Every wait is on what the speech log says: for the game's last words of a case to be
// spoken, then for a mark that the test sets in a polite live region of its own, after
// which Orca, which speaks a page's events in order, has said all that came before.
//
// Without Orca and what it needs the tests are skipped, except under CI, where they fail.

const assert = require('node:assert/strict');
const { after, before, describe, test } = require('node:test');

const { Server, Tab, launch, sleep } = require('./browser.js');
const { ScreenReader, missing } = require('./screen_reader.js');
const texts = require('./texts.js');

const lacking = missing();
const skip = lacking.length > 0 && !process.env.CI &&
  'no ' + lacking.join(', ') + ' (Debian: orca speech-dispatcher at-spi2-core dbus xvfb xdotool)';

const ANSWER_SPACING = 1000; // ms between one answer and the next
const ANSWERS = 8;
const READER_OFF_HINT = /Screen reader mode is off.*Shift\+Tab, then Space, turns it on/;
// Where a player's click puts the focus: in the terminal, below the header.
const IN_THE_TERMINAL = [0.5, 0.8];

// Each line of the game as the reader mode says it: a sentence of its own.
const sentence = (line) => /[.?!]$/.test(line) ? line : line + '.';
const squeezed = (text) => text.replace(/\s+/g, ' ').trim();
// The game's words among Orca's: the game writes upper case only.
const isGame = (utterance) => /[A-Z]/.test(utterance) && !/[a-z]/.test(utterance);
const gameText = (utterances) => squeezed(utterances.filter(isGame).join(' '));
const nonBlank = (rows) => rows.filter((row) => row.trim());

function addMark() {
  document.addEventListener('DOMContentLoaded', () => {
    const mark = document.createElement('div');
    mark.id = 'speech-mark';
    mark.setAttribute('aria-live', 'polite');
    document.body.append(mark);
  });
}

for (const engine of ['firefox', 'chromium']) {
  describe('Orca in ' + engine, { skip }, () => {
    let reader, server, browser, tab;
    let marks = 0;

    before(async () => {
      assert.deepEqual(lacking, [], 'what the screen-reader tests need');
      reader = await ScreenReader.start();
      server = await new Server().start();
      browser = await launch(engine, { shownIn: reader.env });
      // The window's own tab: the one the screen reader takes for the active one.
      tab = new Tab(browser.defaultBrowserContext(), (await browser.pages())[0], false);
      await tab.page.evaluateOnNewDocument(addMark);
    });

    after(async () => {
      await browser?.close();
      await server?.close();
      await reader?.close();
    });

    // What Orca has said from utterance `from` on, once it has said all of it: once
    // the game's words it has said end with `last` (when given), and then the mark.
    async function heardSince(from, last) {
      if (last) {
        await reader.waitFor((all) => gameText(all.slice(from)).endsWith(last),
          'Orca to say "' + last + '"');
      }
      const mark = 'speech mark ' + ++marks;
      // Set in the second frame from now: a browser sends a frame's accessibility
      // events together, in no set order, so the page's last change must go out first
      // (Chromium may hold it back longer: hence `last`).
      await tab.page.evaluate((text) => new Promise((resolve) => {
        requestAnimationFrame(() => requestAnimationFrame(() => {
          document.getElementById('speech-mark').textContent = text;
          resolve();
        }));
      }), mark);
      const said = await reader.waitFor((all) => all.some((u) => u.trim() === mark),
        'Orca to say "' + mark + '"');
      return said.slice(from, said.findIndex((u) => u.trim() === mark));
    }

    // A first visit (the reader mode off) at the game's first question, what is said
    // as it loads said, then the player's click in the terminal; returns the screen and
    // where the speech log was at the click.
    async function firstVisit() {
      await tab.open(server.url + 'index.html');
      await tab.page.evaluate(() => window.localStorage.clear());
      await tab.page.reload();
      const screen = await tab.waitForPrompt(texts.pause);
      const from = (await heardSince(0)).length + 1;
      reader.clickIn(browser.process().pid, ...IN_THE_TERMINAL);
      return [screen, from];
    }

    // Runs a case again, once, when it fails. Orca drops an event that is not of the
    // focus when more than 50 wait in its queue, and on a busy machine xterm.js's rows,
    // each a change of their own, fill it at an answer or a turn of the mode: the
    // region's new text (or the test's mark) is then never sent to speech-dispatcher
    // (its log has none of it). A page that loses or scrambles lines does so every
    // time, and fails both.
    async function twice(t, body) {
      try {
        await body();
      } catch (first) {
        t.diagnostic('tried again after: ' + first.message.split('\n')[0]);
        await body();
      }
    }

    // The confirmation of a turn of the reader mode, which the page says a little later
    // than its other changes; then all the rest.
    async function heardTurnSince(from, on) {
      const confirmation = 'Screen reader mode ' + (on ? 'on.' : 'off.');
      await reader.waitFor((all) => all.slice(from).some((u) => u.trim() === confirmation),
        'Orca to say "' + confirmation + '"');
      const heard = await heardSince(from);
      return [heard, heard.findIndex((u) => u.trim() === confirmation)];
    }

    async function backTabAndSpace() {
      await tab.page.keyboard.down('Shift');
      await tab.page.keyboard.press('Tab');
      await tab.page.keyboard.up('Shift');
      await tab.page.keyboard.press(' ');
    }

    const said = (utterances) => '\nspoken:\n' +
      utterances.map((u) => '  ' + JSON.stringify(u)).join('\n');

    test('with the mode off, the first thing said as the player comes in names the mode and ' +
      'how to turn it on, and nothing of the game is said', async () => {
      const [, from] = await firstVisit();
      const heard = await heardSince(from);
      const text = squeezed(heard.join(' '));
      const hint = text.search(READER_OFF_HINT);
      assert.ok(hint >= 0, 'the terminal names the reader mode' + said(heard));
      // Before the hint only the browser's words and the page's title and landmarks.
      for (const later of ['Terminal input', 'Loading the game', 'Click the terminal',
        'Screen reader mode:']) {
        const at = text.indexOf(later);
        assert.ok(at < 0 || at > hint, '"' + later + '" said before the hint' + said(heard));
      }
      assert.equal(gameText(heard), '', 'the game said with the mode off' + said(heard));
    });

    test('turned on and off by keys, each confirmed aloud, then what the game waits on',
      (t) => twice(t, async () => {
      const [screen] = await firstVisit();
      await heardSince(0);
      const day = nonBlank(screen.rows.slice(0, screen.cursor[1])).map(sentence);
      for (const [on, expected] of [[true, day], [false, day.slice(-1)]]) {
        const from = reader.spoken().length;
        await backTabAndSpace();
        const [heard, at] = await heardTurnSince(from, on);
        assert.equal(gameText(heard), squeezed(expected.join(' ')),
          'what the game waits on, after the reader mode ' + (on ? 'on' : 'off') + said(heard));
        assert.ok(!heard.slice(0, at).some(isGame), 'the game said before the change' +
          said(heard));
      }
    }));

    test('with the mode on: the first morning at the load, and every line after each ' +
      'answer, answers a second apart', (t) => twice(t, async () => {
      await firstVisit();
      // A returning player's visit, the mode kept from before (as the toggle keeps it).
      await tab.page.evaluate(() => window.localStorage.setItem('roachlife.screenReaderMode', 'on'));
      const from = reader.spoken().length;
      await tab.page.reload();
      let screen = await tab.waitForPrompt(texts.pause);
      const expected = nonBlank(screen.rows.slice(0, screen.cursor[1]));
      let lastAnswer = expected;
      let answered = Date.now();
      for (let answer = 1; answer <= ANSWERS; ++answer) {
        const row = screen.cursor[1];
        const question = screen.rows[row - 1];
        const before = screen;
        await sleep(answered + ANSWER_SPACING - Date.now());
        answered = Date.now();
        await tab.type(...question === texts.pause ? ['Enter'] : ['Y', 'Enter']);
        screen = await tab.waitFor((s) => s.cursor[0] === 2 && s.rows[s.cursor[1]] === '? ' &&
          (s.cursor[1] !== row || s.rows.some((r, i) => r !== before.rows[i])),
        'the question after answer ' + answer);
        // A day starts on a clear screen; the rest goes on under the answer.
        const cleared = before.rows.slice(0, row).some((r, i) => r !== screen.rows[i]);
        lastAnswer = nonBlank(screen.rows.slice(cleared ? 0 : row + 1, screen.cursor[1]));
        expected.push(...lastAnswer);
      }
      const heard = await heardSince(from, squeezed(lastAnswer.map(sentence).join(' ')));
      assert.equal(gameText(heard), squeezed(expected.map(sentence).join(' ')),
        'every line of the game once, in order' + said(heard));
    }));
  });
}
