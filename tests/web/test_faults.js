'use strict';
// The site under faults, in Chromium, Firefox and WebKitGTK: with a kept build, a navigation
// waits on no server (one that answers after 5 s, one that never answers); a kept file
// that is corrupted or gone is served from the server and kept again, and one that the
// server no longer has gives the page up to the server's build; and on a first visit,
// a file of the page that answers 404 or 500 ends in a message that the game could not
// be loaded, whose button plays it once the file comes. Only standard APIs reach into
// the page, so that any browser of the suite can run these.

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { Server, Tab } = require('./browser.js');
const { browsersAndSites, builds, manifestOf, reload, visiting } = require('./sites.js');
const texts = require('./texts.js');

const BROWSERS = ['chromium', 'firefox', 'webkit'];
const NOT_LOADED = 'The game could not be loaded. Check the connection, then try again.';
const suite = browsersAndSites(BROWSERS);

// The kept copy of `name` in the tab's one cache: replaced with other bytes, or deleted.
function spoil(tab, name, how) {
  return tab.page.evaluate(async (file, corrupt) => {
    const [kept] = await caches.keys();
    const cache = await caches.open(kept);
    if (!corrupt) return cache.delete(file);
    const type = (await cache.match(file)).headers.get('Content-Type');
    return cache.put(file, new Response('not the file', { headers: { 'Content-Type': type } }));
  }, name, how === 'corrupted');
}

// The SHA-256 of the kept copy of `name`, in hex.
function keptDigest(tab, name) {
  return tab.page.evaluate(async (file) => {
    const [kept] = await caches.keys();
    const bytes = await (await (await caches.open(kept)).match(file)).arrayBuffer();
    return Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)),
      (byte) => byte.toString(16).padStart(2, '0')).join('');
  }, name);
}

// The status line's word that the game could not be loaded, with the focus on the
// button that tries again; then that button, with the server mended by then.
async function notLoadedThenRetried(tab, mend) {
  const status = await tab.statusLine((text) => text === NOT_LOADED);
  assert.equal(status, NOT_LOADED, 'the status line');
  assert.deepEqual(await tab.page.evaluate(() => [document.activeElement.id,
    document.getElementById('retry').hidden]), ['retry', false], 'the focused button, hidden');
  mend();
  await Promise.all([tab.page.waitForNavigation(), tab.page.click('#retry')]);
  await tab.waitForPrompt(texts.pause);
}

for (const name of BROWSERS) describe('the site under faults, in ' + name, () => {
  const browser = () => suite.browsers[name];

  for (const [what, slow] of [['answers after 5 s', { delay: 5000 }],
    ['never answers', { hang: true }]]) {
    test('with a kept build, a navigation waits on no server: one that ' + what, async () => {
      await visiting(browser(), suite.sites.copy(name + '-slow-' + what), async (tab, server) => {
        Object.assign(server, slow);
        const answered = server.answered;
        await reload(tab);
        assert.equal(server.answered, answered, 'answers from the server before the first screen');
        assert.deepEqual(tab.errors, [], "errors in the page's console");
      });
    });
  }

  for (const [file, how] of [['index.html', 'corrupted'], ['roachlife.wasm', 'corrupted'],
    ['roachlife.js', 'corrupted'], ['xterm.js', 'corrupted'], ['index.html', 'missing'],
    ['roachlife.wasm', 'missing']]) {
    test('a kept ' + file + ' ' + how + ' is served from the server and kept again', async () => {
      const site = suite.sites.copy(name + '-' + how + '-' + file);
      await visiting(browser(), site, async (tab) => {
        await spoil(tab, file, how);
        await reload(tab);
        assert.equal(await keptDigest(tab, file), manifestOf(site).files[file], 'the kept ' + file);
        await reload(tab);
        assert.deepEqual(tab.errors, [], "errors in the page's console");
      });
    });
  }

  test("a kept file corrupted that the server no longer has gives up to the server's build",
    async () => {
      const first = suite.sites.copy(name + '-given-up');
      const second = suite.sites.rebuilt(first, name + '-taken');
      await visiting(browser(), first, async (tab, server) => {
        await spoil(tab, 'page.js', 'corrupted');
        server.directory = second;
        await tab.page.reload();
        await notLoadedThenRetried(tab, () => {});
        assert.deepEqual((await builds(tab)).slice(0, 3), Array(3).fill(name + '-taken'),
          'the build of the page, its script and its style sheet');
      });
    });

  for (const [file, status] of [['roachlife.js', 404], ['roachlife.js', 500], ['xterm.js', 404],
    ['xterm.js', 500], ['page.js', 500], ['roachlife.wasm', 404], ['xterm.css', 404]]) {
    test('on a first visit, ' + file + ' answering ' + status + ' is said, and tried again',
      async () => {
        const server = await new Server().start();
        const tab = await Tab.open(browser());
        try {
          server.failing = { [file]: status };
          await tab.page.goto(server.url + 'index.html');
          await notLoadedThenRetried(tab, () => {
            server.failing = {};
          });
        } finally {
          await tab.close();
          await server.close();
        }
      });
  }
});
