'use strict';
// The page for a screen-reader user, in Chromium (where page_tests.js tries the reader
// mode's keeping in every browser): what the game says reaching the accessibility tree
// through a polite live region once a day and a question, and no WCAG 2.x A or AA
// violation that axe-core finds, with the mode off and on, on a desktop and on a phone.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const { describe, test } = require('node:test');

const { fromTestPackages, phone } = require('./browser.js');
const { atFirstPrompt, reloaded, same, servedTo } = require('./page_tests.js');
const texts = require('./texts.js');

const suite = servedTo('chromium');

function withTab(body, { prepare } = {}) {
  return atFirstPrompt(suite.browser, suite.server.url + 'index.html', body, prepare);
}

// The live region's lines, and how often it has changed since the page loaded.
function spoken(tab) {
  return tab.page.evaluate(() => {
    const region = document.getElementById('spoken');
    return [region.getAttribute('aria-live'),
      region.textContent ? region.textContent.split('\n') : [], window.spokenChanges];
  });
}

// The game's lines as the region says them, each a sentence.
const sentences = (lines) => lines.map((line) => /[.?!]$/.test(line) ? line : line + '.');

function countSpokenChanges() {
  window.spokenChanges = 0;
  document.addEventListener('DOMContentLoaded', () => {
    new MutationObserver(() => { window.spokenChanges += 1; })
      .observe(document.getElementById('spoken'), { childList: true });
  });
}

// The live regions of the accessibility tree by how they speak, each kind with the
// texts of the nodes inside them ({ polite: [...], assertive: [...] }), an empty
// region's kind too; a region turned off says nothing.
async function liveTexts(tab) {
  const session = await tab.page.createCDPSession();
  const { nodes } = await session.send('Accessibility.getFullAXTree');
  await session.detach();
  const byId = new Map(nodes.map((node) => [node.nodeId, node]));
  const ownLive = (node) => (node.properties || []).find((p) => p.name === 'live')?.value.value;
  const liveOf = (node) => {
    for (let at = node; at; at = byId.get(at.parentId)) if (ownLive(at)) return ownLive(at);
    return 'off';
  };
  const found = {};
  for (const node of nodes) {
    if (ownLive(node) && ownLive(node) !== 'off') found[ownLive(node)] ||= [];
    const live = node.role?.value === 'StaticText' ? liveOf(node) : 'off';
    if (live !== 'off') found[live].push(node.name.value);
  }
  return found;
}

const nonBlank = (rows) => rows.filter((row) => row.trim());

describe('the reader mode', () => {
  test('turned on, it says so and what the game waits on; turned off, so and the question',
    () => withTab(async (tab) => {
      const screen = await tab.waitForPrompt(texts.pause);
      assert.deepEqual((await spoken(tab))[1], [], 'the live region with the mode off');
      const day = sentences(nonBlank(screen.rows.slice(0, screen.cursor[1])));
      for (const [on, expected] of [[true, day], [false, day.slice(-1)]]) {
        await tab.page.click('#reader');
        const confirmation = 'Screen reader mode ' + (on ? 'on.' : 'off.');
        const said = await tab.poll(() => document.getElementById('spoken').textContent,
          (text) => text.startsWith(confirmation));
        assert.deepEqual(said.split('\n'), [confirmation, ...expected],
          'the live region once the mode is ' + (on ? 'on' : 'off'));
      }
      // With the mode off the game's next words are not said, and the old ones go.
      await tab.type('Enter');
      await tab.waitForPrompt();
      assert.deepEqual((await spoken(tab))[1], [], 'the live region after an answer, mode off');
    }));

  test("each day's text and question reach the tree once, politely, not on every key",
    () => withTab(async (tab) => {
      await tab.page.click('#reader');
      await reloaded(tab); // the first day said as the game starts, with the mode on
      let screen = await tab.waitForPrompt(texts.pause);
      let expected = nonBlank(screen.rows.slice(0, screen.cursor[1]));
      for (let answer = 1; answer <= 6; ++answer) {
        const [live, said, changes] = await spoken(tab);
        assert.equal(live, 'polite');
        assert.deepEqual(said, sentences(expected), 'answer ' + answer +
          ': the live region, the screen:\n' + screen.dump());
        assert.equal(changes, 1, 'answer ' + answer + ': changes of the live region');
        // Only the page's own region: xterm.js's would say the day again, assertively.
        assert.deepEqual(await liveTexts(tab), { polite: [sentences(expected).join('\n')] },
          'answer ' + answer + ": the live regions' accessibility nodes");
        // Keys edit the answer without a word from the region.
        await tab.type('abc', 'BSpace', 'Left', 'Escape');
        await tab.waitFor((s) => s.rows[s.cursor[1]] === '? ', 'the line cleared');
        assert.equal((await spoken(tab))[2], 1, 'answer ' + answer + ': changes after editing keys');

        // A Return: what the game writes after it, down to its next question. A day
        // starts on a clear screen; after the food question the day goes on under it.
        const before = screen;
        const row = before.cursor[1];
        await tab.page.evaluate(() => { window.spokenChanges = 0; });
        await tab.type('Enter');
        screen = await tab.waitFor((s) => s.cursor[0] === 2 && s.rows[s.cursor[1]] === '? ' &&
          (s.cursor[1] !== row || !same(s.rows, before.rows)), 'the next question');
        expected = nonBlank(screen.rows.slice(before.rows[row - 1] === texts.pause ? 0 : row + 1,
          screen.cursor[1]));
      }
    }, { prepare: (tab) => tab.page.evaluateOnNewDocument(countSpokenChanges) }));
});

const AXE_TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22a', 'wcag22aa'];
const axeSource = fs.readFileSync(fromTestPackages.resolve('axe-core/axe.min.js'), 'utf8');

// Each violation as its rule, its impact and help, and the nodes it was found on.
async function violations(tab) {
  await tab.page.evaluate(axeSource);
  const found = await tab.page.evaluate((tags) =>
    window.axe.run(document, { runOnly: { type: 'tag', values: tags } }), AXE_TAGS);
  return found.violations.map((v) => v.id + ' (' + v.impact + '): ' + v.help + '\n' +
    v.nodes.map((node) => '    ' + node.target.join(' ') + ': ' + node.failureSummary)
      .join('\n'));
}

describe('axe-core finds no WCAG 2.x A or AA violation', () => {
  for (const [layout, emulate] of [['desktop', null], ['phone', phone]]) {
    for (const reader of [false, true]) {
      test(layout + ', reader mode ' + (reader ? 'on' : 'off'), () => withTab(async (tab) => {
        if (reader) {
          await tab.page.click('#reader');
          await tab.type('Enter'); // a day said in the live region, too
          await tab.waitForPrompt();
        }
        assert.deepEqual(await violations(tab), []);
      }, { prepare: emulate && ((tab) => emulate(tab.page)) }));
    }
  }
});
