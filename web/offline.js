// The site's page keeps its files for playing offline (sw.js, which assemble.py writes
// with the build's file list). Only the hosted page loads this script: the single
// file, opened from disk, has nothing to keep and no worker to register.
(function () {
  'use strict';

  if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol)) return;
  // Registered once the page has loaded, so that the first visit's own fetches come
  // first; a failure (storage off, a private window) only leaves the page online-only.
  window.addEventListener('load', function () {
    navigator.serviceWorker.register('sw.js').catch(function () {});
  });
})();
