// The site's service worker: it keeps one build's files, so that after one visit the
// page loads and plays without a network. assemble.py writes the build above this
// comment:
//   BUILD.cache  'roachlife-<version>-<hash of the files>', which names the cache it
//                keeps them in (with the site's path: one origin may host several copies)
//   BUILD.files  { name: SHA-256 of its bytes, in hex } for each file of the site
// so that any change to the site is a new worker, with a cache of its own.
//
// A page is always served whole from one build's cache. A navigation first asks the
// server whether its worker is still this one (briefly: offline it fails at once);
// when a newer one has kept its files, this page and everything it loads come from the
// newer cache, and the newer worker takes over. It deletes the older caches as it does.
'use strict';

var WORKER = 'sw.js';
var askMs = 1500; // how long a navigation waits for the server's word on a newer build
var keepMs = 10000; // and then for a newer build's worker to keep its files
var scope = new URL(self.registration.scope);
var own = BUILD.cache + ' ' + scope.pathname;
// The cache this worker answers from: its own, or a newer one it has handed over to.
var serving = own;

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

// From an older worker that hands a navigation over to this one.
self.addEventListener('message', function (event) {
  if (event.data === 'take over') self.skipWaiting();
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
  event.respondWith(request.mode === 'navigate'
    ? takeNewer().then(function () { return answer(name, request); })
    : answer(name, request));
});

function answer(name, request) {
  return caches.match(name, { cacheName: serving }).then(function (kept) {
    return kept || fetch(request);
  });
}

// Every file of this build, checked against its digest: from the browser's HTTP cache
// when that holds this build's bytes (the visit's own fetches), else from the server.
// Nothing is kept unless every file is this build's.
function keep() {
  var names = Object.keys(BUILD.files);
  return Promise.all(names.map(function (name) {
    return fetchChecked(name, 'default').then(function (response) {
      return response || fetchChecked(name, 'reload');
    }).then(function (response) {
      if (!response) throw new Error(name + ': the server has another build');
      return response;
    });
  })).then(function (responses) {
    return caches.open(own).then(function (cache) {
      return Promise.all(names.map(function (name, i) {
        return cache.put(name, responses[i]);
      }));
    }).catch(function (error) {
      return caches.delete(own).then(function () {
        throw error;
      });
    });
  });
}

// The response when it holds the file of this build, else null.
function fetchChecked(name, mode) {
  return fetch(name, { cache: mode }).then(function (response) {
    if (!response.ok) return null;
    return response.clone().arrayBuffer().then(function (bytes) {
      return crypto.subtle.digest('SHA-256', bytes);
    }).then(function (digest) {
      return hex(digest) === BUILD.files[name] ? response : null;
    });
  });
}

function hex(buffer) {
  return Array.prototype.map.call(new Uint8Array(buffer), function (byte) {
    return (byte + 256).toString(16).slice(1);
  }).join('');
}

// Before a navigation is answered: a newer build on the server, once its worker has
// kept its files, serves this page and all it loads. Only the server's word on the
// worker's script is waited for briefly (offline it fails at once); a newer build,
// with the network plainly there, gets longer to be kept.
function takeNewer() {
  var registration = self.registration;
  return within(askMs, fetch(WORKER, { cache: 'no-store' }).then(function (response) {
    return response.ok ? response.text() : null;
  })).then(function (script) {
    if (script === null || script.indexOf(JSON.stringify(BUILD.cache)) >= 0) return null;
    return within(keepMs, registration.update().then(function () {
      return registration.installing && settled(registration.installing);
    }));
  }).catch(function () {
    // No network, or a slow one: this build.
  }).then(function () {
    var waiting = registration.waiting;
    if (!waiting) return null;
    return caches.keys().then(function (names) {
      var newer = names.filter(other).pop();
      if (!newer) return;
      serving = newer;
      waiting.postMessage('take over');
    });
  });
}

function settled(worker) {
  return new Promise(function (resolve) {
    var check = function () {
      if (worker.state !== 'parsed' && worker.state !== 'installing') resolve();
    };
    worker.addEventListener('statechange', check);
    check();
  });
}

function within(ms, promise) {
  return Promise.race([promise, new Promise(function (resolve, reject) {
    setTimeout(reject, ms, new Error('no answer in time'));
  })]);
}
