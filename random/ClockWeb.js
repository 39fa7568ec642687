// The clock of a WebAssembly build (ClockWeb.cpp), for a page and for node alike.
mergeInto(LibraryManager.library, {
  // Seconds since local midnight, with the sub-millisecond resolution of
  // performance.now() (a millisecond clock alone would repeat seeds too often).
  roachlife_web_clock_seconds: function () {
    const now = performance.timeOrigin + performance.now();
    const midnight = new Date(now);
    midnight.setHours(0, 0, 0, 0);
    return (now - midnight.getTime()) / 1000;
  },
});
