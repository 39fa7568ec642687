'use strict';
// The web zip as a player gets it: made as make dist makes it (packaging/dist.sh web,
// from build/web as it is), unzipped, and its index.html opened from disk. Where the
// browser refuses that page its program (Chromium, WebKit), the page says which file to
// open instead, and that file must be in the unzipped folder and play; where the page
// plays from disk (Firefox), it must never have said that it cannot.

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, describe, test } = require('node:test');
const { pathToFileURL } = require('node:url');

const { REPO, Tab, launch } = require('./browser.js');
const { FIRST_ROWS, atFirstPrompt, toTheSecondMorning } = require('./page_tests.js');
const texts = require('./texts.js');

// The folder of the web zip, unzipped in a scratch folder that `scratch` removes.
function unzippedWebZip(scratch) {
  const dist = path.join(scratch, 'dist');
  execFileSync('bash', [path.join(REPO, 'packaging', 'dist.sh'), 'web'], {
    env: { ...process.env, ROACHLIFE_DIST_WEB: 'prebuilt', ROACHLIFE_DIST_DIR: dist },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  const zips = fs.readdirSync(dist).filter((name) => name.endsWith('-web.zip'));
  assert.equal(zips.length, 1, 'the web zips dist.sh made: ' + zips.join(' '));
  execFileSync('python3', ['-m', 'zipfile', '-e', path.join(dist, zips[0]), scratch]);
  return path.join(scratch, zips[0].slice(0, -'.zip'.length));
}

// Every text the status line shows, in window.statusTexts, from the first on.
function recordStatusTexts() {
  window.statusTexts = [];
  document.addEventListener('DOMContentLoaded', () => {
    const status = document.getElementById('status');
    window.statusTexts.push(status.textContent);
    // From the records, not the element: a text set and replaced within one task is
    // gone from the element by the time the observer hears of it.
    new MutationObserver((records) => {
      for (const record of records) {
        if (record.type === 'characterData') window.statusTexts.push(record.target.data);
        for (const node of record.addedNodes) window.statusTexts.push(node.textContent);
        if (record.type === 'childList' && !record.addedNodes.length) window.statusTexts.push('');
      }
    }).observe(status, { childList: true, characterData: true, subtree: true });
  });
}

// The browsers that refuse a page from disk the file beside it, and Firefox, which plays.
const REFUSING = ['chromium', 'webkit'];
const BROWSERS = [...REFUSING, 'firefox'];

async function playsToTheSecondMorning(tab, first) {
  assert.deepEqual(first.rows.slice(0, FIRST_ROWS.length), FIRST_ROWS, first.dump());
  await toTheSecondMorning(tab);
}

describe('the web zip unzipped, its index.html opened from disk', () => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'roachlife-web-zip-'));
  const browsers = {};
  let folder;
  const fileUrl = (name) => pathToFileURL(path.join(folder, name)).href;
  before(async () => {
    folder = unzippedWebZip(scratch);
    for (const name of BROWSERS) browsers[name] = await launch(name);
  });
  after(async () => {
    for (const name of BROWSERS) await browsers[name]?.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  });

  for (const name of REFUSING) test('in ' + name + ' it links to the page to open instead, ' +
    'which is beside it and plays', async () => {
      // The browser refuses the page its .wasm (errors in its console, as it must).
      const tab = await Tab.open(browsers[name], fileUrl('index.html'));
      try {
        const status = await tab.statusLine((shown) => /open \S+\.html/.test(shown));
        const named = /open (\S+\.html)/.exec(status)?.[1];
        assert.ok(named, 'expected the status line to name a page to open, saw "' + status + '"');
        assert.ok(fs.existsSync(path.join(folder, named)),
          'the status line says to open ' + named + ', but the zip holds only: ' +
          fs.readdirSync(folder).join(' '));
        assert.equal(await tab.page.$eval('#status a', (link) => link.href), fileUrl(named),
          'the link in the status line "' + status + '"');
        await Promise.all([tab.page.waitForNavigation(), tab.page.click('#status a')]);
        await playsToTheSecondMorning(tab, await tab.waitForPrompt(texts.pause));
      } finally {
        await tab.close();
      }
    });

  test('in Firefox it plays, and never says that it cannot', async () => {
    await atFirstPrompt(browsers.firefox, fileUrl('index.html'), async (tab, first) => {
      await playsToTheSecondMorning(tab, first);
      const shown = await tab.page.evaluate(() => window.statusTexts);
      assert.ok(shown.length > 0, 'no status line was seen');
      assert.deepEqual(shown.filter((text) => /cannot|open \S+\.html/.test(text)), [],
        'what the status line said: ' + JSON.stringify(shown));
    }, (tab) => tab.page.evaluateOnNewDocument(recordStatusTexts));
  });
});
