'use strict';
// The site offline and installed, in Chromium and in Firefox: after one visit the page
// loads and plays with the network cut (by the DevTools protocol in Chromium; in both
// the server stops answering), a new build served takes over on the next load with
// none of the old files, and a server with a mix of two builds changes nothing; in
// Chromium two copies of the site on one origin keep apart and the manifest makes the
// page installable; and `make web-serve` serves the manifest with its type.

const assert = require('node:assert/strict');
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, describe, test } = require('node:test');

const { DEFAULT_TIMEOUT, REPO, SITE, Server, Tab, launch } = require('./browser.js');
const { toTheSecondMorning } = require('./page_tests.js');
const texts = require('./texts.js');

const BROWSERS = ['chromium', 'firefox'];
const browsers = {};
let scratch;

before(async () => {
  for (const name of BROWSERS) browsers[name] = await launch(name);
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'roachlife-sites-'));
});
after(async () => {
  for (const name of BROWSERS) await browsers[name]?.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

// A copy of the built site, under a name of its own.
function copyOfSite(name) {
  const site = path.join(scratch, name);
  fs.cpSync(SITE, site, { recursive: true });
  return site;
}

// The name of the cache that keeps a site's build, served at `at` (the server's top
// unless given), from its worker.
const cacheOf = (site, at = '/') => /"cache": "([^"]+)"/.exec(fs.readFileSync(path.join(site,
  'sw.js'), 'utf8'))[1] + ' ' + at;

// The copy as a rebuild makes it: a page, a style sheet and a script changed, each
// marked with `build`, and the worker written anew for them.
function rebuilt(site, build) {
  const changed = copyOfSite(build);
  const append = (name, text) => fs.appendFileSync(path.join(changed, name), text);
  fs.writeFileSync(path.join(changed, 'index.html'), fs.readFileSync(path.join(site,
    'index.html'), 'utf8').replace('<title>', '<meta name="build" content="' + build + '">\n<title>'));
  append('page.js', "\nwindow.build = '" + build + "';\n");
  append('page.css', '\nhtml { --build: ' + build + '; }\n');
  execFileSync('python3', [path.join(REPO, 'web', 'assemble.py'), '--worker', changed,
    '--version', '1.0.0']);
  return changed;
}

// Which build's page, script and style sheet the tab runs, and the caches it has.
function builds(tab) {
  return tab.page.evaluate(async () => [
    document.querySelector('meta[name=build]')?.content || 'first',
    window.build || 'first',
    getComputedStyle(document.documentElement).getPropertyValue('--build').trim() || 'first',
    await caches.keys()]);
}

// A visit to `directory` served, left to the worker with every file kept, then
// body(tab, server).
async function visiting(browser, directory, body, context) {
  const server = await new Server(directory).start();
  try {
    const tab = await visit(browser, server, context);
    try {
      await body(tab, server);
    } finally {
      await tab.close();
    }
  } finally {
    await server.close();
  }
}

// A visit that leaves the worker in charge with every file kept.
async function visit(browser, server, context) {
  const tab = await Tab.open(browser, server.url + 'index.html', context);
  await tab.waitForPrompt(texts.pause);
  const ready = await tab.page.evaluate((ms) => Promise.race([
    navigator.serviceWorker.ready.then(() => true),
    new Promise((resolve) => setTimeout(resolve, ms, false))]), DEFAULT_TIMEOUT);
  assert.ok(ready, 'no service worker took charge of the site');
  return tab;
}

async function reload(tab) {
  await tab.page.reload();
  await tab.waitForPrompt(texts.pause);
  assert.equal(await tab.page.evaluate(() => navigator.serviceWorker.controller !== null), true,
    'the page is under its service worker');
}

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
  const browser = () => browsers[name];
  test('after one visit it loads and plays to the second morning offline', async () => {
    await visiting(browser(), copyOfSite(name + '-offline'), async (tab, server) => {
      await cutNetwork(tab, server, name);
      const asked = server.requests.length;
      await reload(tab);
      await toTheSecondMorning(tab);
      assert.equal(server.requests.length, asked, 'requests that reached the server offline');
      assert.deepEqual(tab.errors, [], "errors in the page's console");
    });
  });

  test('a new build takes over on the next load, with none of the old files', async () => {
    const first = copyOfSite(name + '-first');
    const second = rebuilt(first, name + '-second');
    assert.notEqual(cacheOf(second), cacheOf(first), "the rebuilt site's cache");
    await visiting(browser(), first, async (tab, server) => {
      await reload(tab);
      assert.deepEqual(await builds(tab), ['first', 'first', 'first', [cacheOf(first)]]);
      server.directory = second;
      await reload(tab);
      const [page, script, style] = await builds(tab);
      assert.deepEqual([page, script, style], Array(3).fill(name + '-second'),
        'the build of the page, its script and its style sheet');
      // The new worker deletes the old cache as it takes over.
      const kept = await tab.poll(() => caches.keys(), (names) => names.length === 1);
      assert.deepEqual(kept, [cacheOf(second)], 'the caches once the new worker has taken over');
      await toTheSecondMorning(tab);
      assert.deepEqual(tab.errors, [], "errors in the page's console");
    });
  });

  test('a server halfway through an update leaves the kept build whole', async () => {
    const first = copyOfSite(name + '-kept');
    const second = rebuilt(first, name + '-halfway');
    // The new worker and page, the old script.
    fs.copyFileSync(path.join(first, 'page.js'), path.join(second, 'page.js'));
    await visiting(browser(), first, async (tab, server) => {
      server.directory = second;
      await reload(tab);
      assert.deepEqual(await builds(tab), ['first', 'first', 'first', [cacheOf(first)]]);
    });
  });

  test('two copies of the site on one origin keep their own caches', {
    skip: name !== 'chromium' && "the caches' names are the worker's own, alike in every browser",
  }, async () => {
    const both = path.join(scratch, name + '-both');
    fs.mkdirSync(both);
    fs.renameSync(copyOfSite(name + '-one'), path.join(both, 'one'));
    fs.renameSync(rebuilt(path.join(both, 'one'), name + '-two'), path.join(both, 'two'));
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
      const before = path.join(scratch, name + '-two-before');
      fs.renameSync(path.join(both, 'two'), before);
      fs.renameSync(rebuilt(before, name + '-three'), path.join(both, 'two'));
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
  test('serves the manifest, the program and the page with their types', async () => {
    const serve = spawn('python3', [path.join(REPO, 'web', 'serve.py'), '--directory', SITE,
      '--port', '0'], { stdio: ['ignore', 'pipe', 'ignore'] });
    try {
      const url = await new Promise((resolve, reject) => {
        serve.stdout.on('data', (data) => {
          const found = /http:\/\/127\.0\.0\.1:\d+\//.exec(String(data));
          if (found) resolve(found[0]);
        });
        serve.on('exit', (code) => reject(new Error('serve.py ended with ' + code)));
      });
      const types = {};
      for (const name of ['roachlife.webmanifest', 'roachlife.wasm', 'index.html']) {
        types[name] = (await fetch(url + name)).headers.get('content-type');
      }
      assert.deepEqual(types, { 'roachlife.webmanifest': 'application/manifest+json',
        'roachlife.wasm': 'application/wasm', 'index.html': 'text/html' });
    } finally {
      serve.kill();
    }
  });
});
