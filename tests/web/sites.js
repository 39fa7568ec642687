'use strict';
// Copies and rebuilds of the built site for the tests of its service worker, and visits
// that leave the worker in charge, with every file kept.

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { after, before } = require('node:test');

const { DEFAULT_TIMEOUT, REPO, SITE, Server, Tab, launch } = require('./browser.js');
const texts = require('./texts.js');

// Copies of the site in a scratch folder of their own, removed by remove().
class Sites {
  constructor() {
    this.scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'roachlife-sites-'));
  }

  remove() {
    fs.rmSync(this.scratch, { recursive: true, force: true });
  }

  // A copy of the built site, under a name of its own.
  copy(name) {
    const site = path.join(this.scratch, name);
    fs.cpSync(SITE, site, { recursive: true });
    return site;
  }

  // The copy as a rebuild makes it: a page, a style sheet and a script changed, each
  // marked with `build`, and the worker and the build's manifest written anew for them.
  rebuilt(site, build) {
    const changed = this.copy(build);
    const append = (name, text) => fs.appendFileSync(path.join(changed, name), text);
    fs.writeFileSync(path.join(changed, 'index.html'), changedPage(site, build));
    append('page.js', "\nwindow.build = '" + build + "';\n");
    append('page.css', '\nhtml { --build: ' + build + '; }\n');
    execFileSync('python3', [path.join(REPO, 'web', 'assemble.py'), '--worker', changed,
      '--version', '1.0.0']);
    return changed;
  }
}

// A site's index.html marked with `build`.
const changedPage = (site, build) => fs.readFileSync(path.join(site, 'index.html'), 'utf8')
  .replace('<title>', '<meta name="build" content="' + build + '">\n<title>');

// The name of the cache that keeps a site's build, served at `at` (the server's top
// unless given), from its manifest.
const cacheOf = (site, at = '/') => manifestOf(site).cache + ' ' + at;
const manifestOf = (site) => JSON.parse(fs.readFileSync(path.join(site, 'build.json'), 'utf8'));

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

// What the page's notice of a new version says, once it says something (or '' after
// `timeout` ms).
const NEW_VERSION = 'A new version of the game is ready: it loads the next time you open ' +
  'this page. Load it now';
const notice = (tab, timeout) => tab.poll(() => document.getElementById('update').textContent,
  (text) => text !== '', timeout);

// Once the server has been asked for each of `names` and no newer worker is still
// keeping its build.
function settled(tab, server, names) {
  return tab.poll(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return registration.installing === null;
  }, (done) => done && names.every((name) => server.requests.includes(name)));
}

// A test file's browsers, by name, and the copies of the site it makes, started before
// its tests and closed or removed after them.
function browsersAndSites(names) {
  const suite = { browsers: {}, sites: null };
  before(async () => {
    for (const name of names) suite.browsers[name] = await launch(name);
    suite.sites = new Sites();
  });
  after(async () => {
    for (const name of names) await suite.browsers[name]?.close();
    suite.sites?.remove();
  });
  return suite;
}

module.exports = { NEW_VERSION, Sites, browsersAndSites, builds, cacheOf, changedPage, manifestOf, notice,
  reload, settled, visit, visiting };
