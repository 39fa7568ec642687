// The site's service worker: it keeps one build's files, so that after one visit the
// page loads and plays without a network, and at once. assemble.py writes the build
// above this comment, as the site's build.json has it too:
//   BUILD.cache  'roachlife-<version>-<hash of the files>', which names the cache it
//                keeps them in (with the site's path: one origin may host several copies)
//   BUILD.files  { name: SHA-256 of its bytes, in hex } for each file of the site
// so that any change to the site is a new worker, with a cache of its own.
//
// A page is always served whole from one build's cache, with every file checked against
// that build's digests as it is served (a kept build holds its manifest as build.json).
// A navigation never waits on the server: it is answered from the cache. Once its first
// screen is painted, the page asks the worker to look for a newer build: a build of
// another name in the server's build.json is a new worker, which keeps every file of
// its build, checked, before it counts as installed.
// The next navigation is then served from the newer cache, and the newer worker takes
// over and deletes the older caches.
'use strict';

var MANIFEST = 'build.json';
var scope = new URL(self.registration.scope);
var own = BUILD.cache + ' ' + scope.pathname;
// The cache this worker answers from: its own, or a newer one it has handed over to.
var serving = own;
var manifests = {};
manifests[own] = Promise.resolve(BUILD);

// Another build's cache for this copy of the site.
function other(name) {
  return name.indexOf('roachlife-') === 0 && name !== own &&
    name.slice(name.indexOf(' ')) === ' ' + scope.pathname;
}

self.addEventListener('install', function (event) {
  event.waitUntil(keep());
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(other).map(function (name) {
      return caches.delete(name);
    }));
  }));
});

// From an older worker that hands a navigation over to this one, and from the page.
self.addEventListener('message', function (event) {
  if (event.data === 'take over') self.skipWaiting();
  if (event.data === 'look for a newer build') event.waitUntil(lookForNewer());
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  var url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== scope.origin ||
      url.pathname.indexOf(scope.pathname) !== 0) {
    return;
  }
  var name = url.pathname.slice(scope.pathname.length) || 'index.html';
  if (!Object.prototype.hasOwnProperty.call(BUILD.files, name)) return;
  if (request.mode !== 'navigate') {
    event.respondWith(answer(serving, name, request));
    return;
  }
  event.respondWith(takeNewer().then(function () {
    return answer(serving, name, request);
  }));
});

// A kept file as served: checked against its build's digest, else fetched from the
// server and kept again when the server has that build's file. A kept build that cannot
// be mended so is given up, so that the next load comes whole from the server: this
// one gets the server's answer for a page, and a failure for its files, which the page
// reports with a button to load it again.
function answer(cacheName, name, request) {
  return opened(cacheName).then(function (cache) {
    return manifestOf(cacheName).then(function (build) {
      return cache.match(name).then(function (kept) {
        return checked(kept, build.files[name]);
      }).then(function (response) {
        return response || fetchChecked(name, 'reload', build.files[name]).then(function (fresh) {
          if (!fresh) throw new Error(name + ': neither kept whole nor on the server');
          return cache.put(name, fresh.clone()).then(function () {
            return fresh;
          });
        });
      });
    });
  }).catch(function () {
    return giveUp(cacheName).then(function () {
      return request.mode === 'navigate' ? fetch(request) : Response.error();
    });
  });
}

// A cache opened once for all the requests it answers.
var open = {};
function opened(cacheName) {
  if (!open[cacheName]) open[cacheName] = caches.open(cacheName);
  return open[cacheName];
}

function giveUp(cacheName) {
  delete open[cacheName];
  return caches.delete(cacheName).then(function () {
    return self.registration.unregister();
  }).catch(function () {});
}

// The manifest a cache was kept with: this worker's own, or a newer worker's.
function manifestOf(cacheName) {
  if (!manifests[cacheName]) {
    manifests[cacheName] = caches.open(cacheName).then(function (cache) {
      return cache.match(MANIFEST);
    }).then(function (kept) {
      return kept.json();
    }).then(function (build) {
      if (build.cache + ' ' + scope.pathname !== cacheName) throw new Error(MANIFEST);
      return build;
    });
    manifests[cacheName].catch(function () {
      delete manifests[cacheName];
    });
  }
  return manifests[cacheName];
}

// Every file of this build, checked against its digest: from the browser's HTTP cache
// when that holds this build's bytes (the visit's own fetches), else from the server.
// Nothing is kept unless every file is this build's; the manifest is kept with them.
function keep() {
  var names = Object.keys(BUILD.files);
  return Promise.all(names.map(function (name) {
    return fetchChecked(name, 'default', BUILD.files[name]).then(function (response) {
      return response || fetchChecked(name, 'reload', BUILD.files[name]);
    }).then(function (response) {
      if (!response) throw new Error(name + ': the server has another build');
      return response;
    });
  })).then(function (responses) {
    return caches.open(own).then(function (cache) {
      return Promise.all(names.map(function (name, i) {
        return cache.put(name, responses[i]);
      }).concat(cache.put(MANIFEST, new Response(JSON.stringify(BUILD), {
        headers: { 'Content-Type': 'application/json' },
      }))));
    }).catch(function (error) {
      return caches.delete(own).then(function () {
        throw error;
      });
    });
  });
}

// The response from the server when it holds the file with this digest, else null.
function fetchChecked(name, mode, digest) {
  return fetch(name, { cache: mode }).then(function (response) {
    return response.ok ? checked(response, digest) : null;
  }, function () {
    return null;
  });
}

// A response with the same status, type and bytes, when its bytes have this digest;
// else null.
function checked(response, digest) {
  if (!response || !digest) return Promise.resolve(null);
  return response.arrayBuffer().then(function (bytes) {
    return crypto.subtle.digest('SHA-256', bytes).then(function (found) {
      if (hex(found) !== digest) return null;
      return new Response(bytes, { status: response.status, statusText: response.statusText,
        headers: response.headers });
    });
  });
}

function hex(buffer) {
  return Array.prototype.map.call(new Uint8Array(buffer), function (byte) {
    return (byte + 256).toString(16).slice(1);
  }).join('');
}

// Before a navigation is answered: a newer build that a newer worker has kept whole
// serves this page and all it loads, and that worker takes over. Nothing is asked of
// the network.
function takeNewer() {
  var waiting = self.registration.waiting;
  if (!waiting) return Promise.resolve();
  return caches.keys().then(function (names) {
    var newer = names.filter(other).pop();
    if (!newer) return;
    serving = newer;
    waiting.postMessage('take over');
  });
}

// A build of another name on the server is a new worker to install (the browser
// compares the scripts), which keeps its build.
function lookForNewer() {
  return fetch(MANIFEST, { cache: 'no-store' }).then(function (response) {
    return response.ok ? response.json() : null;
  }).then(function (build) {
    if (build && build.cache !== BUILD.cache) return self.registration.update();
  }).catch(function () {
    // No network, or the server's error: this build, until the next look.
  });
}
