// The page around the game: an xterm.js terminal that fills the window, and the object
// (Module.roachlifePage) through which the game's WebAssembly program writes to it and
// waits for its keys. Runs before roachlife.js, so that keys typed while the program
// still loads are kept for its first question.
(function () {
  'use strict';

  var beepHertz = 1000;
  var beepSeconds = 0.25;
  var bellFlashMs = 120;
  var narrowWidth = 480; // px: a phone held upright gets a smaller font

  var holder = document.getElementById('terminal');
  var status = document.getElementById('status');
  var again = document.getElementById('again');
  var reader = document.getElementById('reader');

  var term = new Terminal({
    cursorBlink: true,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
    fontSize: window.innerWidth <= narrowWidth ? 13 : 16,
    scrollback: 1000,
    // On a resize the game redraws its line where a terminal that rewraps every row,
    // the cursor's too, has put it (as tmux and most terminals do).
    reflowCursorLine: true,
    theme: { background: '#0c0f0c', foreground: '#d6e6d0', cursor: '#d6e6d0' },
  });
  var fit = new FitAddon.FitAddon();
  term.loadAddon(fit);
  term.open(holder);
  fit.fit();
  term.focus();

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

  function nextInput() {
    if (pending.length) return Promise.resolve(pending.shift());
    return new Promise(function (resolve) {
      taker = resolve;
    });
  }

  term.onData(function (data) {
    unlockSound();
    deliver(encoder.encode(data));
  });
  term.onResize(function () {
    deliver('resize');
  });
  if (window.ResizeObserver) {
    new ResizeObserver(function () {
      fit.fit();
    }).observe(holder);
  } else {
    window.addEventListener('resize', function () {
      fit.fit();
    });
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

  term.onBell(function () {
    tone();
    holder.classList.add('bell');
    setTimeout(function () {
      holder.classList.remove('bell');
    }, bellFlashMs);
  });

  // ---- The screen-reader mode of xterm.js, on a visible toggle.
  reader.addEventListener('click', function () {
    var on = !term.options.screenReaderMode;
    term.options.screenReaderMode = on;
    reader.setAttribute('aria-pressed', String(on));
    reader.textContent = 'Screen reader mode: ' + (on ? 'on' : 'off');
    term.focus();
  });

  // Keys only reach the game while the terminal has the focus: say so when it has not.
  var playing = false;
  var over = false;
  function showFocus() {
    if (playing && !over) {
      status.textContent = document.activeElement === term.textarea ? '' : 'Click the terminal to type.';
    }
  }
  term.textarea.addEventListener('focus', showFocus);
  term.textarea.addEventListener('blur', showFocus);
  holder.addEventListener('click', function () {
    term.focus();
  });

  // ---- The end of the game.
  var finished;
  var exited = new Promise(function (resolve) {
    finished = resolve;
  });

  function end(code) {
    if (over) return;
    over = true;
    status.textContent = 'The game is over.';
    again.hidden = false;
    again.focus();
    finished(code);
  }
  again.addEventListener('click', function () {
    location.reload();
  });

  window.roachlife = { terminal: term, exited: exited };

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
    // main, started as an async call: its promise settles when the game has ended.
    onRuntimeInitialized: function () {
      playing = true;
      showFocus();
      Module.ccall('main', 'number', [], [], { async: true }).then(end, function () {
        end(1);
      });
    },
    // An exit() in the program ends the page's game as well, instead of throwing the
    // ExitStatus that Emscripten would throw after a wait.
    quit: end,
    onAbort: function () {
      over = true;
      status.textContent = 'The game stopped on an internal error.';
      again.hidden = false;
      finished(1);
    },
  };
})();
