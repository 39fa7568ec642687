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
  var narrowWidth = 480; // px: a phone held upright
  var fontSize = 16; // px
  var phoneFontSize = 13; // px: held upright, or short with a touch screen
  var smallestFont = 11; // px: the least that stays readable
  var longestLine = 51; // characters: the game's, an enemy's coming
  var readerKey = 'roachlife.screenReaderMode'; // in local storage: 'on' or 'off'
  var prompt = '? '; // the game's own, at the end of what it says before each answer
  var tabKeyCode = 9;

  var term = null;
  var holder, status, again, reader, spoken;
  var touch = window.matchMedia('(pointer: coarse)');
  var reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)');
  var shortWindow = window.matchMedia('(max-height: 499px)');

  // ---- What a screen reader is told: what the game wrote after each of the player's
  // Returns (and at the start), once the game waits for the next key, so that a day's
  // text and its question come as one message in the live region (in the reader mode),
  // and the echo of each key typed (which the reader speaks by itself) does not come.
  var heard = '';
  var listening = true;
  var said = [];
  var outputText = new TextDecoder();
  // The control sequences console/AnsiTerminal.hpp lists (CSI ... letter), the bell and CR.
  var controls = /\x1b\[[0-9;]*[A-Za-z]|[\x07\r]/g;

  function hear(bytes) {
    heard += outputText.decode(bytes, { stream: true });
  }

  // At a wait: what came since the Return, as lines, without the prompt that ends it.
  function speak() {
    var text = heard;
    heard = '';
    if (!listening) return;
    listening = false;
    var lines = text.replace(controls, '').split('\n').map(function (line) {
      return line.trim();
    }).filter(function (line, i, all) {
      return line !== '' && !(i === all.length - 1 && line === prompt.trim());
    });
    if (!lines.length) return;
    said = lines;
    tell(term.options.screenReaderMode ? said : []);
  }

  // The region's text set whole, once an answer: one event, which a screen reader says
  // whole and in order (a paragraph a line, it dropped or reordered some). A full stop
  // ends each line, as speech runs lines together at a line break; rows in page.css.
  function tell(lines) {
    spoken.textContent = lines.map(function (line) {
      return /[.?!]$/.test(line) ? line : line + '.';
    }).join('\n');
  }

  // ---- Input: typed bytes and resizes, in order, until the game takes them.
  var pending = [];
  var taker = null;
  var encoder = new TextEncoder();

  function deliver(input) {
    if (taker) {
      var take = taker;
      taker = null;
      handOver(take, input);
    } else if (!(input === 'resize' && pending[pending.length - 1] === 'resize')) {
      pending.push(input);
    }
  }

  // Hands the next input to take(), at once if there is one (no promise: a key's echo
  // should not wait for more turns of the event loop than it must).
  function nextInput(take) {
    if (pending.length) {
      handOver(take, pending.shift());
    } else {
      speak();
      taker = take;
    }
  }

  // A Return (or line feed) taken by the game ends an answer: what follows is news.
  function handOver(take, input) {
    if (input !== 'resize' && (input.indexOf(13) >= 0 || input.indexOf(10) >= 0)) listening = true;
    take(input);
  }

  // Keys typed, and the answer bar's keys, go the same way.
  function typed(data) {
    unlockSound();
    if (holder.classList.contains('rang')) holder.classList.remove('rang');
    deliver(encoder.encode(data));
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
    var now = audio.currentTime; // read once: it runs on meanwhile (in WebKit, visibly)
    oscillator.start(now);
    oscillator.stop(now + beepSeconds);
  }

  function bell() {
    tone();
    if (reducedMotion.matches) {
      // No flash: a mark that stays still on the terminal until the next key.
      holder.classList.add('rang');
      return;
    }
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
      status.textContent = document.activeElement === term.textarea ? restingStatus()
        : touch.matches ? 'Tap the terminal, or Keyboard, to type.'
        : 'Click the terminal, or Tab to it, to type.';
    }
  }

  function end(code) {
    if (over) return;
    over = true;
    speak();
    status.textContent = code === 0 ? 'The game is over.' : 'The game stopped on an error.';
    again.hidden = false;
    offerNewGame().focus();
    finished(code);
  }

  // At the end, on a touch screen, New game in place of the answers, under the thumb.
  // Returns the New game to focus.
  function offerNewGame() {
    if (!touch.matches) return again;
    document.getElementById('answers').classList.add('over');
    return document.getElementById('replay');
  }

  // ---- xterm.js's screen-reader mode, remembered for the next game and the next visit
  // where the browser lets the page keep it.
  var storageBlocked = false;
  var storageNotice = 'Storage blocked: reader mode for this game only, no offline play.';

  function storedReaderMode() {
    try {
      return window.localStorage.getItem(readerKey) === 'on';
    } catch (e) {
      storageBlocked = true;
      return false;
    }
  }

  // The status line with nothing else to say: a browser that keeps nothing for the page
  // keeps neither the mode nor the files for offline play.
  function restingStatus() {
    return storageBlocked ? storageNotice : '';
  }

  // Turned by the player (`toggled`): the change said, then what the game waits on,
  // all of it when on (none of it was heard), its question when off.
  function setReaderMode(on, toggled) {
    term.options.screenReaderMode = on;
    reader.setAttribute('aria-pressed', String(on));
    reader.textContent = 'Screen reader mode: ' + (on ? 'on' : 'off');
    nameTerminal(on);
    if (on) {
      // The page's own live region says what the game writes; xterm.js's would say it
      // again, assertively, with every redraw of the line being edited.
      var own = term.element.querySelector('.live-region');
      if (own) own.setAttribute('aria-live', 'off');
    }
    if (toggled) {
      confirm(['Screen reader mode ' + (on ? 'on' : 'off')].concat(on ? said : said.slice(-1)));
    }
    try {
      window.localStorage.setItem(readerKey, on ? 'on' : 'off');
    } catch (e) {
      // Storage blocked (restingStatus says so): the mode lasts for this game only.
    }
  }

  // ---- The terminal's size, and the header's.
  var fit;

  function preferredFontSize() {
    var phone = window.innerWidth <= narrowWidth || (touch.matches && shortWindow.matches);
    return phone ? phoneFontSize : fontSize;
  }

  // The largest font, up to the window's own, that gives the terminal the columns of the
  // game's longest line, so that no line breaks mid-word; else the smallest readable.
  function fitTerminal() {
    var size = preferredFontSize();
    for (;;) {
      term.options.fontSize = size;
      var proposed = fit.proposeDimensions();
      if (size <= smallestFont || !proposed || proposed.cols >= longestLine) break;
      size -= 1;
    }
    fit.fit();
  }

  // xterm.js scrolls by the wheel alone: a finger's drag scrolls the rows too, so that a
  // day taller than the terminal can be read back on a touch screen (and page.css keeps
  // the drag from reloading the page).
  function scrollByTouch() {
    var lastY;
    holder.addEventListener('touchstart', function (event) {
      lastY = event.touches[0].clientY;
    }, { passive: true });
    holder.addEventListener('touchmove', function (event) {
      if (event.touches.length > 1) return; // a pinch
      var y = event.touches[0].clientY;
      var rowHeight = holder.querySelector('.xterm-screen').clientHeight / term.rows;
      var rows = Math.trunc((lastY - y) / rowHeight);
      if (rows) {
        term.scrollLines(rows);
        lastY -= rows * rowHeight;
      }
    }, { passive: true });
  }

  // The help folded in a short window (a phone held sideways, a page zoomed in).
  function fitHeader() {
    document.getElementById('help').open = !shortWindow.matches;
  }

  // Said two frames on, after the focus change back to the terminal (a frame's
  // accessibility events go out in no set order, and a focus change heard after cuts the
  // region short), unless the game has said something newer meanwhile.
  function confirm(lines) {
    var now = said;
    requestAnimationFrame(function () {
      requestAnimationFrame(function () {
        if (said === now) tell(lines);
      });
    });
  }

  // With the mode off a screen reader hears nothing of the game: the terminal's name,
  // said as the focus comes in, tells how to turn it on.
  function nameTerminal(readerOn) {
    holder.setAttribute('aria-label', "The game's terminal" + (readerOn ? '' : '. Screen reader ' +
      "mode is off, so the game's text is not read: Shift+Tab, then Space, turns it on."));
  }

  // WebKit names Shift+Tab "Unidentified": its code and key code still say Tab.
  function isTab(event) {
    return event.key === 'Tab' ||
      (event.key === 'Unidentified' && (event.code === 'Tab' || event.keyCode === tabKeyCode));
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
    reader = document.getElementById('reader');
    spoken = document.getElementById('spoken');

    term = new Terminal({
      cursorBlink: !reducedMotion.matches,
      fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
      fontSize: preferredFontSize(),
      scrollback: 1000,
      theme: { background: '#0c0f0c', foreground: '#d6e6d0', cursor: '#d6e6d0' },
    });
    fit = new FitAddon.FitAddon();
    term.loadAddon(fit);
    term.open(holder);
    fitTerminal();
    fitHeader();
    term.focus();
    window.roachlife.terminal = term;
    // A phone's keyboard then types capitals, as the game's answers are (xterm.js turns
    // capitals off, and a lower-case y is a no).
    term.textarea.setAttribute('autocapitalize', 'characters');

    term.onData(typed);
    // Shift+Tab leaves the terminal for the controls before it, as on any page: the
    // game ignores a back-tab, and Tab stays the game's.
    term.attachCustomKeyEventHandler(function (event) {
      return !(event.shiftKey && isTab(event));
    });
    term.onResize(function () {
      deliver('resize');
    });
    new ResizeObserver(fitTerminal).observe(holder);
    scrollByTouch();
    shortWindow.addEventListener('change', fitHeader);
    reducedMotion.addEventListener('change', function () {
      term.options.cursorBlink = !reducedMotion.matches;
    });
    term.onBell(bell);

    nameTerminal(false);
    if (storedReaderMode()) setReaderMode(true);
    reader.addEventListener('click', function () {
      term.focus();
      setReaderMode(!term.options.screenReaderMode, true);
    });
    // The answer bar (shown where the pointer is coarse) types as the keys would. A tap
    // on it leaves the focus where it was, and with it a phone's keyboard up or down.
    document.querySelectorAll('#answers button').forEach(function (button) {
      button.addEventListener('mousedown', function (event) {
        event.preventDefault();
      });
      var answer = button.dataset.answer;
      if (answer !== undefined) {
        // Esc first, each key on its own: a Yes is a yes even after a half-typed line.
        button.addEventListener('click', function () {
          ['\x1b', answer, '\r'].filter(Boolean).forEach(typed);
        });
      }
    });
    document.getElementById('keyboard').addEventListener('click', function () {
      term.focus();
    });
    term.textarea.addEventListener('focus', showFocus);
    term.textarea.addEventListener('blur', showFocus);
    holder.addEventListener('click', function () {
      term.focus();
    });
    [again, document.getElementById('replay')].forEach(function (button) {
      button.addEventListener('click', function () {
        location.reload();
      });
    });
    terminalMade();
  }

  // ---- The program's .wasm, which index.html preloads beside xterm.js (rather than
  // after roachlife.js), taken as this script runs and compiled while it streams. The
  // single file, which has the program inside, has no script file of its own and asks
  // for nothing.
  var ownFile = document.currentScript.src !== '';
  var wasm = ownFile ? fetch('roachlife.wasm') : null;
  var compiled = wasm && wasm.then(function (response) {
    if (!response.ok) throw new Error('roachlife.wasm: ' + response.status);
    // Streaming needs the type; a host (or a file on disk) without it gets the bytes whole.
    return /^application\/wasm/.test(response.headers.get('Content-Type'))
      ? WebAssembly.compileStreaming(response)
      : response.arrayBuffer().then(WebAssembly.compile);
  });

  // Emscripten's hook for making the program's instance: from the module compiled above.
  function instantiate(imports, receive) {
    compiled.then(function (module) {
      return WebAssembly.instantiate(module, imports);
    }).then(receive, function () {
      if (!fromDisk && window.roachlifeNotLoaded) window.roachlifeNotLoaded();
    });
    return {};
  }

  // The site's page fetches its .wasm beside it, which some browsers (Chromium, WebKit)
  // refuse to a page opened from disk and others (Firefox) allow. That failure reaches
  // no handler of ours, so the page asks the browser the same question itself, and says
  // what to do only where the answer is no.
  var fromDisk = location.protocol === 'file:' && ownFile;
  var programReachable = !fromDisk ? Promise.resolve(true) : wasm.then(
    function (response) {
      return response.ok;
    },
    function () {
      return false;
    });

  // ---- What keeps the site for playing offline (offline.js) comes once the first screen
  // is painted: nothing it fetches is needed before. The page only has a worker on a host.
  function keepForOffline() {
    if (!ownFile || !/^https?:$/.test(location.protocol)) return;
    term.write('', function () {
      requestAnimationFrame(function () {
        var script = document.createElement('script');
        script.src = 'offline.js';
        document.head.appendChild(script);
      });
    });
  }

  document.addEventListener('DOMContentLoaded', function () {
    // The page has said that the game could not be loaded.
    if (window.roachlifeFailed) return;
    makeTerminal();
    programReachable.then(function (reachable) {
      if (!reachable && !playing) {
        var single = document.createElement('a');
        single.href = 'roachlife.html';
        single.textContent = 'roachlife.html';
        status.replaceChildren('Opened from disk, this page cannot load the game in this ' +
          'browser: open ', single, ' instead, or serve this folder from a web server.');
      }
    });
  });

  window.roachlife = { terminal: null, exited: exited };

  window.Module = {
    instantiateWasm: ownFile ? instantiate : undefined,
    roachlifePage: {
      write: function (bytes) {
        hear(bytes);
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
        window.roachlifeNotLoaded = null; // what fails to load now is not the game
        showFocus();
        var game = Module.ccall('main', 'number', [], [], { async: true });
        keepForOffline();
        return game;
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
