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
// synchronously, so that a piped game runs without waiting on the event loop. Only a
// stream that is not ready (EAGAIN: a non-blocking pipe that is empty, or full) is
// waited for: a pipe or a socket through node's event loop, the program suspended
// meanwhile (Asyncify) with nothing running; anything else with a short pause.
mergeInto(LibraryManager.library, {
  $roachlifeIo: {
    // Bytes of one input that did not fit the program's buffer.
    rest: null,

    // Copies as much of input as fits into the program's buffer and keeps the rest for
    // the next call; returns the number of bytes copied.
    take: function (input, buffer, size) {
      var count = Math.min(size, input.length);
      HEAPU8.set(input.subarray(0, count), buffer);
      roachlifeIo.rest = count < input.length ? input.subarray(count) : null;
      return count;
    },

    // Node: the errors after which no write to standard output will ever succeed, the
    // same as the POSIX build's (PosixTerminal.cpp, lostForGood, says why each is there).
    lostForGood: ['EPIPE', 'ECONNRESET', 'ENOTCONN', 'EIO', 'EBADF', 'EINVAL', 'EPERM',
                  'ENOSPC', 'EDQUOT', 'EFBIG'],

    // Node: standard input (0) or output (1) as a net.Socket, whose readiness node's
    // event loop waits for; null where the stream is no pipe or socket (a terminal).
    // Made the first time the stream is not ready, so that nothing is done to a stream
    // that never needs it; from then on the socket alone reads standard input, since it
    // reads ahead. Its errors come to the callbacks below, not as events.
    sockets: {},
    socketOf: function (fd) {
      if (!(fd in roachlifeIo.sockets)) {
        var socket = null;
        try {
          socket = new (require('net').Socket)({fd: fd, readable: fd === 0, writable: fd === 1});
          socket.on('error', function () {});
          if (fd === 0) socket.pause();
          socket.unref();  // held only while the program waits on it
        } catch (e) {
          socket = null;  // ERR_INVALID_FD_TYPE
        }
        roachlifeIo.sockets[fd] = socket;
      }
      return roachlifeIo.sockets[fd];
    },

    // Node: suspends the program until the socket has written all of bytes; 1 if it
    // failed, which ends the socket and closes standard output with it: lost for good.
    sendThrough: function (socket, bytes) {
      return Asyncify.handleSleep(function (wakeUp) {
        socket.ref();
        socket.write(bytes, function (error) {
          socket.unref();
          wakeUp(error ? 1 : 0);
        });
      });
    },

    // Node: up to size bytes of standard input from its socket, suspending the program
    // until some come; 0 at the end or on an error.
    receive: function (socket, buffer, size) {
      if (roachlifeIo.rest) return roachlifeIo.take(roachlifeIo.rest, buffer, size);
      if (socket.destroyed || socket.readableEnded) return 0;
      return Asyncify.handleSleep(function (wakeUp) {
        var events = {data: null, end: null, error: null, close: null};
        var done = function (chunk) {
          socket.pause();
          socket.unref();
          for (var name in events) socket.removeListener(name, events[name]);
          wakeUp(chunk ? roachlifeIo.take(chunk, buffer, size) : 0);
        };
        for (var name in events) {
          events[name] = name === 'data' ? done : function () { done(null); };
          socket.on(name, events[name]);
        }
        socket.ref();
        socket.resume();
      });
    },

    // Node: true when the program wakes from a wait in the call being made: Asyncify
    // makes the call that slept again, and it must go straight back to handleSleep,
    // which returns what the wait ended with, and do nothing a second time. Asyncify.state
    // and Asyncify.State are Emscripten's internals, checked against 3.1.6, the only
    // version cmake/Web.cmake builds with.
    waking: function () {
      return Asyncify.state === Asyncify.State.Rewinding;
    },

    // Node: a pause while a stream that is no pipe or socket stays not ready, from 1 ms
    // in the first round to 128 ms from the eighth on.
    pause: function (round) {
      Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 1 << Math.min(round, 7));
    },
  },

  roachlife_web_is_page: function () {
    return ENVIRONMENT_IS_NODE ? 0 : 1;
  },

  roachlife_web_width: function () {
    return ENVIRONMENT_IS_NODE ? 80 : Module['roachlifePage'].width();
  },

  // 0 when written (or dropped); 1 once standard output is lost for good.
  roachlife_web_send__deps: ['$roachlifeIo'],
  roachlife_web_send: function (bytes, size) {
    if (!ENVIRONMENT_IS_NODE) {
      Module['roachlifePage'].write(HEAPU8.slice(bytes, bytes + size));
      return 0;
    }
    if (roachlifeIo.waking()) return Asyncify.handleSleep(function () {});
    var fs = require('fs');
    var done = 0;
    for (var round = 0; done < size;) {
      try {
        done += fs.writeSync(1, HEAPU8, bytes + done, size - done);
        round = 0;
      } catch (e) {
        if (e.code === 'EINTR') continue;
        if (e.code !== 'EAGAIN') return roachlifeIo.lostForGood.indexOf(e.code) >= 0 ? 1 : 0;
        var socket = roachlifeIo.socketOf(1);
        if (socket) return roachlifeIo.sendThrough(socket, HEAPU8.slice(bytes + done, bytes + size));
        roachlifeIo.pause(round++);
      }
    }
    return 0;
  },

  // Stream input (node): up to size bytes, 0 at the end or on an error.
  roachlife_web_read_input__deps: ['$roachlifeIo'],
  roachlife_web_read_input: function (buffer, size) {
    if (!ENVIRONMENT_IS_NODE) return 0;
    if (roachlifeIo.waking()) return Asyncify.handleSleep(function () {});
    var socket = roachlifeIo.sockets[0];
    if (socket) return roachlifeIo.receive(socket, buffer, size);
    var fs = require('fs');
    for (var round = 0;; ++round) {
      try {
        return fs.readSync(0, HEAPU8, buffer, size, null);
      } catch (e) {
        if (e.code === 'EINTR') continue;
        if (e.code !== 'EAGAIN') return 0;
        socket = roachlifeIo.socketOf(0);
        if (socket) return roachlifeIo.receive(socket, buffer, size);
        roachlifeIo.pause(round);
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
        wakeUp(input === 'resize' ? -1 : roachlifeIo.take(input, buffer, size));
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
