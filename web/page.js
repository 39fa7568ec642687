// The page around the game: an xterm.js terminal that fills the window, and the object
// (Module.roachlifePage) through which the game's WebAssembly program writes to it and
// waits for its keys.
//
// This script runs first, in the head, and only sets things up: the program
// (roachlife.js, loaded async) compiles while xterm.js loads, the terminal is made once
// the document is parsed, and main starts when both are ready. Keys typed on the
// terminal before that wait for the game's first question.
(function () {
  'use strict';

  var beepHertz = 1000;
  var beepSeconds = 0.25;
  var bellFlashMs = 120;
  var narrowWidth = 480; // px: a phone held upright gets a smaller font

  var term = null;
  var holder, status, again;

  // ---- Input: typed bytes and resizes, in order, until the game takes them.
  var pending = [];
  var taker = null;
  var encoder = new TextEncoder();

  function deliver(input) {
    if (taker) {
      var take = taker;
      taker = null;
      take(input);
    } else if (!(input === 'resize' && pending[pending.length - 1] === 'resize')) {
      pending.push(input);
    }
  }

  // Hands the next input to take(), at once if there is one (no promise: a key's echo
  // should not wait for more turns of the event loop than it must).
  function nextInput(take) {
    if (pending.length) take(pending.shift());
    else taker = take;
  }

  // ---- The beep: a tone through Web Audio, which a browser only allows once the player
  // has pressed a key, and a flash of the terminal for the eyes.
  var audio = null;

  function unlockSound() {
    if (audio === null) {
      var Context = window.AudioContext || window.webkitAudioContext;
      try {
        audio = Context ? new Context() : false;
      } catch (e) {
        audio = false;
      }
    }
    if (audio && audio.state === 'suspended') audio.resume();
  }

  function tone() {
    if (!audio || audio.state !== 'running') return;
    var oscillator = audio.createOscillator();
    var gain = audio.createGain();
    oscillator.type = 'square';
    oscillator.frequency.value = beepHertz;
    gain.gain.value = 0.05;
    oscillator.connect(gain);
    gain.connect(audio.destination);
    oscillator.start(audio.currentTime);
    oscillator.stop(audio.currentTime + beepSeconds);
  }

  function bell() {
    tone();
    holder.classList.add('bell');
    setTimeout(function () {
      holder.classList.remove('bell');
    }, bellFlashMs);
  }

  // ---- The game's state, as the status line shows it.
  var playing = false;
  var over = false;
  var finished;
  var exited = new Promise(function (resolve) {
    finished = resolve;
  });

  // Keys only reach the game while the terminal has the focus: say so when it has not.
  function showFocus() {
    if (playing && !over) {
      status.textContent =
        document.activeElement === term.textarea ? '' : 'Click the terminal to type.';
    }
  }

  function end(code) {
    if (over) return;
    over = true;
    status.textContent = code === 0 ? 'The game is over.' : 'The game stopped on an error.';
    again.hidden = false;
    again.focus();
    finished(code);
  }

  // ---- The terminal, once the document (and with it xterm.js) is there.
  var terminalMade;
  var terminalReady = new Promise(function (resolve) {
    terminalMade = resolve;
  });

  function makeTerminal() {
    holder = document.getElementById('terminal');
    status = document.getElementById('status');
    again = document.getElementById('again');
    var reader = document.getElementById('reader');

    term = new Terminal({
      cursorBlink: true,
      fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
      fontSize: window.innerWidth <= narrowWidth ? 13 : 16,
      scrollback: 1000,
      theme: { background: '#0c0f0c', foreground: '#d6e6d0', cursor: '#d6e6d0' },
    });
    var fit = new FitAddon.FitAddon();
    term.loadAddon(fit);
    term.open(holder);
    fit.fit();
    term.focus();
    window.roachlife.terminal = term;

    term.onData(function (data) {
      unlockSound();
      deliver(encoder.encode(data));
    });
    term.onResize(function () {
      deliver('resize');
    });
    new ResizeObserver(function () {
      fit.fit();
    }).observe(holder);
    term.onBell(bell);

    // xterm.js's screen-reader mode, on a visible toggle.
    reader.addEventListener('click', function () {
      var on = !term.options.screenReaderMode;
      term.options.screenReaderMode = on;
      reader.setAttribute('aria-pressed', String(on));
      reader.textContent = 'Screen reader mode: ' + (on ? 'on' : 'off');
      term.focus();
    });
    term.textarea.addEventListener('focus', showFocus);
    term.textarea.addEventListener('blur', showFocus);
    holder.addEventListener('click', function () {
      term.focus();
    });
    again.addEventListener('click', function () {
      location.reload();
    });
    terminalMade();
  }

  // The site's page fetches its .wasm beside it, which a browser refuses to a page
  // opened from disk; that failure reaches no handler of ours, so it is told beforehand:
  // the single file, which has the program inside, has no script file of its own.
  var cannotLoad = location.protocol === 'file:' && document.currentScript.src !== '';

  document.addEventListener('DOMContentLoaded', function () {
    makeTerminal();
    if (cannotLoad) {
      status.textContent =
        'Opened from disk, this page cannot load the game: open roachlife.html, ' +
        'or serve this folder.';
    }
  });

  window.roachlife = { terminal: null, exited: exited };

  window.Module = {
    roachlifePage: {
      write: function (bytes) {
        term.write(bytes);
      },
      width: function () {
        return term.cols;
      },
      nextInput: nextInput,
    },
    // main, started as an async call once the terminal is there too: its promise
    // settles when the game has ended.
    onRuntimeInitialized: function () {
      terminalReady.then(function () {
        playing = true;
        showFocus();
        return Module.ccall('main', 'number', [], [], { async: true });
      }).then(end, function () {
        end(1);
      });
    },
    // An exit() in the program ends the page's game as well, instead of throwing the
    // ExitStatus that Emscripten would throw after a wait.
    quit: end,
    onAbort: function () {
      terminalReady.then(function () {
        end(1);
      });
    },
  };
})();
