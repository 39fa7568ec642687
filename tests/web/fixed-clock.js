// Preloaded with `node --require` by the stream tests: the clock reads ROACHLIFE_SECONDS
// seconds after midnight (with TZ=UTC), so that a run is seeded as the unit tests seed
// it and its draws are known.
'use strict';
const midnight = Date.UTC(2026, 0, 1);
const millis = Number(process.env.ROACHLIFE_SECONDS) * 1000;
// The process started 5 s before the reading: a clock that forgot the origin would
// count from there, not from midnight.
const sinceStart = 5000;
Object.defineProperty(globalThis, 'performance', {
  value: { timeOrigin: midnight + millis - sinceStart, now: () => sinceStart },
  configurable: true,
  writable: true,
});
