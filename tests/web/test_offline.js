// The site offline and installed, in Chromium, Firefox and WebKitGTK: after one visit
// the page loads and plays with the network cut (by the DevTools protocol in Chromium;
// in all three the server stops answering); a new build on the server is found in the
// background, kept whole, announced, and taken at the next load with none of the old
// files; a server with a mix of two builds, or a changed page beside the same worker,
// changes nothing; in Chromium two copies of the site on one origin keep apart and the
// manifest makes the page installable; and `make web-serve` serves the manifest with
// its type.
'use strict';

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, test } = require('node:test');

const { REPO, SITE, Server, Tab } = require('./browser.js');
const { toTheSecondMorning } = require('./page_tests.js');
const { NEW_VERSION, browsersAndSites, builds, cacheOf, changedPage, notice, reload, settled,
  visiting } = require('./sites.js');
const texts = require('./texts.js');

const BROWSERS = ['chromium', 'firefox', 'webkit'];
const suite = browsersAndSites(BROWSERS);

// The network cut: the server answers nothing, and in Chromium the page and its worker
// are cut off as DevTools' offline switch does, so that nothing would reach the server
// anyway.
async function cutNetwork(tab, server, browserName) {
  server.offline = true;
  if (browserName !== 'chromium') return;
  const offline = { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 };
  const page = await tab.page.createCDPSession();
  await page.send('Network.enable');
  await page.send('Network.emulateNetworkConditions', offline);
  const target = await tab.context.waitForTarget((t) => t.type() === 'service_worker');
  const worker = await target.createCDPSession();
  await worker.send('Network.enable');
  await worker.send('Network.emulateNetworkConditions', offline);
}

for (const name of BROWSERS) describe('the site offline and installed, in ' + name, () => {
  const browser = () => suite.browsers[name];
  test('after one visit it loads and plays to the second morning offline', async () => {
    await visiting(browser(), suite.sites.copy(name + '-offline'), async (tab, server) => {
      await cutNetwork(tab, server, name);
      const asked = server.requests.length;
      await reload(tab);
      await toTheSecondMorning(tab);
      assert.equal(server.requests.length, asked, 'requests that reached the server offline');
      assert.deepEqual(tab.errors, [], "errors in the page's console");
    });
  });

  test('a new build is found in the background, kept whole, and taken at the next load',
    async () => {
      const first = suite.sites.copy(name + '-first');
      const second = suite.sites.rebuilt(first, name + '-second');
      assert.notEqual(cacheOf(second), cacheOf(first), "the rebuilt site's cache");
      await visiting(browser(), first, async (tab, server) => {
        await reload(tab);
        assert.deepEqual(await builds(tab), ['first', 'first', 'first', [cacheOf(first)]]);
        assert.equal(await notice(tab, 1000), '', 'the notice with the same build served');
        server.directory = second;
        // Served from the kept build at once; the new one is kept whole meanwhile.
        await reload(tab);
        assert.equal(await notice(tab), NEW_VERSION, 'the notice');
        const [page, script, style, kept] = await builds(tab);
        assert.deepEqual([page, script, style], Array(3).fill('first'),
          'the build of the page, its script and its style sheet before the next load');
        assert.deepEqual(kept.sort(), [cacheOf(first), cacheOf(second)].sort(), 'the caches');
        await Promise.all([tab.page.waitForNavigation(), tab.page.click('#update button')]);
        await tab.waitForPrompt(texts.pause);
        const next = await builds(tab);
        assert.deepEqual(next.slice(0, 3), Array(3).fill(name + '-second'),
          'the build of the page, its script and its style sheet');
        // The new worker deletes the old cache as it takes over.
        const left = await tab.poll(() => caches.keys(), (names) => names.length === 1);
        assert.deepEqual(left, [cacheOf(second)], 'the caches once the new worker has taken over');
        assert.equal(await notice(tab, 1000), '', 'the notice in the new build');
        await toTheSecondMorning(tab);
        assert.deepEqual(tab.errors, [], "errors in the page's console");
      });
    });

  // Servers that have two builds at once, one of them the kept one: the new worker and
  // page with the old script, or a changed page beside the kept build's worker.
  for (const [what, mixed] of [
    ['halfway through an update', (first, second) => {
      fs.copyFileSync(path.join(first, 'page.js'), path.join(second, 'page.js'));
      return ['build.json', 'sw.js'];
    }],
    ['with a changed page beside the same worker', (first, second) => {
      fs.cpSync(first, second, { recursive: true });
      fs.writeFileSync(path.join(second, 'index.html'), changedPage(first, 'changed'));
      return ['build.json'];
    }],
  ]) {
    test('a server ' + what + ' leaves the kept build whole', async () => {
      const first = suite.sites.copy(name + '-kept-' + what);
      const second = suite.sites.rebuilt(first, name + '-mixed-' + what);
      const asked = mixed(first, second);
      await visiting(browser(), first, async (tab, server) => {
        server.directory = second;
        server.requests = [];
        await reload(tab);
        await settled(tab, server, asked);
        assert.equal(await notice(tab, 1000), '', 'the notice');
        await reload(tab);
        assert.deepEqual(await builds(tab), ['first', 'first', 'first', [cacheOf(first)]]);
        assert.deepEqual(tab.errors, [], "errors in the page's console");
      });
    });
  }

  test('two copies of the site on one origin keep their own caches', {
    skip: name !== 'chromium' && "the caches' names are the worker's own, alike in every browser",
  }, async () => {
    const both = path.join(suite.sites.scratch, name + '-both');
    fs.mkdirSync(both);
    fs.renameSync(suite.sites.copy(name + '-one'), path.join(both, 'one'));
    fs.renameSync(suite.sites.rebuilt(path.join(both, 'one'), name + '-two'), path.join(both, 'two'));
    const server = await new Server(both).start();
    const tab = await Tab.open(browser());
    try {
      const keep = async (copy) => {
        await tab.open(server.url + copy + '/index.html');
        await tab.waitForPrompt(texts.pause);
        await tab.page.evaluate(() => navigator.serviceWorker.ready);
      };
      await keep('one');
      await keep('two');
      // A rebuild of the second copy takes over there, and leaves the first one's cache.
      const before = path.join(suite.sites.scratch, name + '-two-before');
      fs.renameSync(path.join(both, 'two'), before);
      fs.renameSync(suite.sites.rebuilt(before, name + '-three'), path.join(both, 'two'));
      await reload(tab);
      assert.equal(await notice(tab), NEW_VERSION, 'the notice in the second copy');
      await reload(tab);
      assert.equal(await tab.page.evaluate(() => window.build), name + '-three',
        'the second copy');
      const kept = await tab.poll(() => caches.keys(), (names) => names.length === 2);
      assert.deepEqual(kept.sort(), [cacheOf(path.join(both, 'one'), '/one/'),
        cacheOf(path.join(both, 'two'), '/two/')].sort(), 'the caches');
    } finally {
      await tab.close();
      await server.close();
    }
  });

  test('the manifest makes the page installable', {
    skip: name !== 'chromium' && 'only the DevTools protocol asks whether a page installs',
  }, async () => {
    // Not in a context of its own, where Chromium installs nothing (as in a private window).
    await visiting(browser(), SITE, async (tab) => {
      const session = await tab.page.createCDPSession();
      const manifest = await session.send('Page.getAppManifest');
      assert.deepEqual(manifest.errors, [], 'errors in the manifest');
      const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, [], 'why the page could not be installed');
    }, browser().defaultBrowserContext());
  });
});

describe('make web-serve', () => {
  let serve;
  let url;
  before(async () => {
    serve = spawn('python3', [path.join(REPO, 'web', 'serve.py'), '--directory', SITE,
      '--port', '0'], { stdio: ['ignore', 'pipe', 'ignore'] });
    url = await new Promise((resolve, reject) => {
      serve.stdout.on('data', (data) => {
        const found = /http:\/\/127\.0\.0\.1:\d+\//.exec(String(data));
        if (found) resolve(found[0]);
      });
      serve.on('exit', (code) => reject(new Error('serve.py ended with ' + code)));
    });
  });
  after(() => serve?.kill());

  test('serves the manifest, the program and the page with their types', async () => {
    const types = {};
    for (const name of ['roachlife.webmanifest', 'roachlife.wasm', 'index.html']) {
      types[name] = (await fetch(url + name)).headers.get('content-type');
    }
    assert.deepEqual(types, { 'roachlife.webmanifest': 'application/manifest+json',
      'roachlife.wasm': 'application/wasm', 'index.html': 'text/html' });
  });

  // node's fetch takes gzip, and unpacks it.
  test("serves a first visit's files as their gzipped copies, to what takes gzip", async () => {
    const { files } = JSON.parse(fs.readFileSync(path.join(SITE, 'build.json'), 'utf8'));
    for (const [name, encoding] of [['xterm.js', 'gzip'], ['roachlife.wasm', 'gzip'],
      ['index.html', 'gzip'], ['offline.js', null]]) {
      const response = await fetch(url + name);
      const bytes = Buffer.from(await response.arrayBuffer());
      assert.deepEqual([response.headers.get('content-encoding'),
        crypto.createHash('sha256').update(bytes).digest('hex')], [encoding, files[name]],
      name + "'s encoding, and the digest of its bytes");
    }
  });
});
