// The site's page keeps its files for playing offline (sw.js, which assemble.py writes
// with the build's manifest). page.js loads this script once the first screen is
// painted, and only on a host: the single file, opened from disk, has nothing to keep.
//
// When the worker has found a newer build and kept it whole, the page says so: it
// loads at the next visit or reload, or at once with the notice's button.
(function () {
  'use strict';

  if (!('serviceWorker' in navigator)) return;

  function sayNewVersion() {
    var notice = document.getElementById('update');
    if (notice.childElementCount) return;
    var load = document.createElement('button');
    load.type = 'button';
    load.textContent = 'Load it now';
    load.addEventListener('click', function () {
      location.reload();
    });
    notice.replaceChildren('A new version of the game is ready: it loads the next time ' +
      'you open this page. ', load);
  }

  // A worker that has kept a newer build, while this page has a worker already (the
  // first one only keeps this very build).
  function watch(worker) {
    if (!worker || !navigator.serviceWorker.controller) return;
    var check = function () {
      if (worker.state === 'installed') sayNewVersion();
    };
    worker.addEventListener('statechange', check);
    check();
  }

  // A failure (storage off, a private window) only leaves the page online-only.
  navigator.serviceWorker.register('sw.js').then(function (registration) {
    var worker = navigator.serviceWorker.controller;
    if (worker) worker.postMessage('look for a newer build');
    watch(registration.waiting || registration.installing);
    registration.addEventListener('updatefound', function () {
      watch(registration.installing);
    });
  }, function () {});
})();
