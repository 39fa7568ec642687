// The JavaScript half of WebTerminal.cpp, linked with --js-library.
//
// In a page the screen and the keys belong to the page's script, which hands over an
// object as Module.roachlifePage before the program starts:
//   write(bytes)    shows a Uint8Array of output on the terminal
//   width()         the terminal's column count
//   nextInput(take) calls take(input) with the next input, at once if there is one: a
//                   Uint8Array of typed bytes (whole keys, as the terminal sends them),
//                   or the string 'resize'
// Under node standard input and output are plain byte streams, read and written
// synchronously, so that a piped game runs without waiting on the event loop.
mergeInto(LibraryManager.library, {
  $roachlifeIo: {
    // Typed bytes of one input that did not fit the program's buffer.
    rest: null,
    // A short pause while a non-blocking stream is not ready (node only).
    pause: function () {
      Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 10);
    },
  },

  roachlife_web_is_page: function () {
    return ENVIRONMENT_IS_NODE ? 0 : 1;
  },

  roachlife_web_width: function () {
    return ENVIRONMENT_IS_NODE ? 80 : Module['roachlifePage'].width();
  },

  // 0 when written (or dropped, like a write to a full disk); 1 once the reader is gone.
  roachlife_web_send__deps: ['$roachlifeIo'],
  roachlife_web_send: function (bytes, size) {
    if (!ENVIRONMENT_IS_NODE) {
      Module['roachlifePage'].write(HEAPU8.slice(bytes, bytes + size));
      return 0;
    }
    var fs = require('fs');
    var done = 0;
    while (done < size) {
      try {
        done += fs.writeSync(1, HEAPU8, bytes + done, size - done);
      } catch (e) {
        if (e.code === 'EAGAIN') roachlifeIo.pause();
        else return e.code === 'EPIPE' ? 1 : 0;
      }
    }
    return 0;
  },

  // Stream input (node): up to size bytes, 0 at the end or on an error.
  roachlife_web_read_input__deps: ['$roachlifeIo'],
  roachlife_web_read_input: function (buffer, size) {
    if (!ENVIRONMENT_IS_NODE) return 0;
    var fs = require('fs');
    for (;;) {
      try {
        return fs.readSync(0, HEAPU8, buffer, size, null);
      } catch (e) {
        if (e.code !== 'EAGAIN') return 0;
        roachlifeIo.pause();
      }
    }
  },

  // Suspends the program until the page has input: the number of bytes copied, -1 for a
  // resize, -2 when no key can ever come.
  roachlife_web_wait_keys__deps: ['$roachlifeIo'],
  roachlife_web_wait_keys: function (buffer, size) {
    if (ENVIRONMENT_IS_NODE) return -2;
    return Asyncify.handleSleep(function (wakeUp) {
      var hand = function (input) {
        if (input === 'resize') return wakeUp(-1);
        var count = Math.min(size, input.length);
        HEAPU8.set(input.subarray(0, count), buffer);
        roachlifeIo.rest = count < input.length ? input.subarray(count) : null;
        wakeUp(count);
      };
      if (roachlifeIo.rest) hand(roachlifeIo.rest);
      else Module['roachlifePage'].nextInput(hand);
    });
  },

  // The beep's length; the page sounds the tone on the terminal's bell.
  roachlife_web_beep: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      setTimeout(wakeUp, 250);
    });
  },
});
