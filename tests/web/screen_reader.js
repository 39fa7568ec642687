'use strict';
// Orca, Debian's screen reader, for the page tests, with everything it stands on of its
// own: an X server (Xvfb, on a free display), a D-Bus session bus that can start only
// the accessibility bus, speech-dispatcher with one output module of the test's own
// that writes each utterance to a file instead of saying it, and Orca itself with its
// settings in a fresh HOME, so that nothing global is read or touched. The browsers run
// on that display and bus (env), with their windows shown: a headless browser has no
// accessibility tree outside itself.
//
// Orca refuses to start while another Orca of the same user runs, so only one of these
// may run at a time on a machine.
//
// Needs Debian's orca, speech-dispatcher, at-spi2-core, dbus, xvfb, xdotool and python3;
// without them missing() names what is lacking.

const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { DEFAULT_TIMEOUT, sleep } = require('./browser.js');

const POLL_INTERVAL = 50;
const SEPARATOR = '\x1e'; // after each utterance in the log, which may hold line ends
const SCREEN = '1280x900x24';
// What Orca says once it has started and reached speech-dispatcher.
const ORCA_STARTED = 'Screen reader on.';
const BUS_SERVICE = '/usr/share/dbus-1/services/org.a11y.Bus.service';
const TOOLS = ['Xvfb', 'dbus-daemon', 'speech-dispatcher', 'orca', 'xdotool', 'python3'];
const SPEECH_MODULE = path.join(__dirname, 'speech_log_module.py');

function missing() {
  const lacking = TOOLS.filter((tool) => spawnSync('sh', ['-c', 'command -v ' + tool]).status);
  if (!fs.existsSync(BUS_SERVICE)) lacking.push('at-spi2-core');
  return lacking;
}

// The first line a child writes on `stream` (a display number, a bus address).
function firstLine(stream, what) {
  return new Promise((resolve, reject) => {
    let got = '';
    stream.on('data', (data) => {
      got += data;
      if (got.includes('\n')) resolve(got.slice(0, got.indexOf('\n')).trim());
    });
    stream.on('end', () => reject(new Error(what + ' ended before it said where it is')));
  });
}

// A session bus that starts only the accessibility bus: the portals and settings
// services a desktop would start are not there to reach anything outside.
function busConfig(dir) {
  const services = path.join(dir, 'services');
  fs.mkdirSync(services);
  fs.copyFileSync(BUS_SERVICE, path.join(services, path.basename(BUS_SERVICE)));
  const config = path.join(dir, 'session.conf');
  fs.writeFileSync(config, `<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=${dir}</listen>
  <auth>EXTERNAL</auth>
  <servicedir>${services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`);
  return config;
}

// speech-dispatcher's settings: one module, the test's own (speech_log_module.py), which
// appends each message's text to the log and reports it spoken at once, so that it is
// never busy when the next comes; sound goes to ALSA's null device, which every machine
// has. No symbol preprocessing: the log has the text as Orca sent it.
function speechConfig(dir, log) {
  const modules = path.join(dir, 'modules');
  fs.mkdirSync(modules, { recursive: true });
  fs.writeFileSync(path.join(dir, 'speechd.conf'), [
    'LogLevel 3', `LogDir "${dir}"`, 'DefaultModule log', 'DefaultLanguage "en"',
    `AddModule "log" "${SPEECH_MODULE}" "log.conf"`,
    'AudioOutputMethod "alsa"', 'AudioALSADevice "null"', '',
  ].join('\n'));
  fs.writeFileSync(path.join(modules, 'log.conf'), log + '\n');
}

class ScreenReader {
  static async start() {
    const reader = new ScreenReader();
    try {
      await reader.begin();
    } catch (error) {
      await reader.close();
      throw error;
    }
    return reader;
  }

  constructor() {
    this.dir = fs.mkdtempSync(path.join(os.tmpdir(), 'roachlife-orca-'));
    this.log = path.join(this.dir, 'spoken.log');
    this.children = [];
    const folder = (name) => {
      const made = path.join(this.dir, name);
      fs.mkdirSync(made, { mode: 0o700 });
      return made;
    };
    this.env = {
      PATH: process.env.PATH || '/usr/bin:/bin', HOME: folder('home'), LANG: 'C.UTF-8',
      XDG_CONFIG_HOME: folder('config'), XDG_DATA_HOME: folder('data'),
      XDG_CACHE_HOME: folder('cache'), XDG_RUNTIME_DIR: folder('run'),
      // Settings in memory only, without the dconf service.
      GSETTINGS_BACKEND: 'memory',
      // Firefox's accessibility on from the start, as under a desktop's screen reader.
      GNOME_ACCESSIBILITY: '1',
    };
  }

  // Each child in a process group of its own, so that close() ends it with whatever it
  // started (the bus starts the accessibility bus and its registry).
  run(command, args, stdio = 'ignore') {
    const child = spawn(command, args, { env: this.env, stdio, detached: true });
    child.on('error', () => {});
    this.children.push(child);
    return child;
  }

  async begin() {
    const x = this.run('Xvfb', ['-displayfd', '3', '-screen', '0', SCREEN, '-nolisten', 'tcp'],
      ['ignore', 'ignore', 'ignore', 'pipe']);
    this.env.DISPLAY = ':' + await firstLine(x.stdio[3], 'Xvfb');
    const bus = this.run('dbus-daemon', ['--config-file=' + busConfig(folderIn(this.dir, 'bus')),
      '--nofork', '--print-address=1'], ['ignore', 'pipe', 'ignore']);
    this.env.DBUS_SESSION_BUS_ADDRESS = await firstLine(bus.stdout, 'dbus-daemon');
    const speech = folderIn(this.dir, 'speechd');
    speechConfig(speech, this.log);
    const socket = path.join(speech, 'speechd.sock');
    this.run('speech-dispatcher', ['-s', '-t', '0', '-C', speech, '-c', 'unix_socket',
      '-S', socket]);
    this.env.SPEECHD_ADDRESS = 'unix_socket:' + socket;
    await this.waitForFile(socket, 'speech-dispatcher');
    const errors = fs.openSync(path.join(this.dir, 'orca-errors.txt'), 'w');
    const orca = this.run('orca', ['--debug-file=' + path.join(this.dir, 'orca-debug.txt')],
      ['ignore', errors, errors]);
    fs.closeSync(errors);
    let ended = false;
    orca.on('exit', () => { ended = true; });
    await this.waitFor((said) => said.includes(ORCA_STARTED) || ended, 'Orca to start');
    if (ended) {
      throw new Error('Orca ended as it started, saying: ' +
        fs.readFileSync(path.join(this.dir, 'orca-errors.txt'), 'utf8'));
    }
  }

  // A real click (through the X server, as a mouse's) at the fraction (x, y) of the
  // visible window of the process `pid`, after giving it the input focus as a window
  // manager would (this display has none). A page loaded by a test's driver leaves the
  // browser's focus on its address bar, where the screen reader follows it; a player's
  // click puts it in the page.
  clickIn(pid, x, y) {
    const xdotool = (...args) => {
      const done = spawnSync('xdotool', args, { env: this.env, encoding: 'utf8',
        timeout: DEFAULT_TIMEOUT });
      if (done.status !== 0) throw new Error('xdotool ' + args.join(' ') + ': ' + done.stderr);
      return done.stdout.trim();
    };
    const window = xdotool('search', '--sync', '--onlyvisible', '--pid', String(pid))
      .split('\n')[0];
    xdotool('windowfocus', '--sync', window);
    const [width, height] = xdotool('getwindowgeometry', '--shell', window).match(
      /WIDTH=(\d+)\nHEIGHT=(\d+)/).slice(1).map(Number);
    xdotool('mousemove', '--window', window, String(Math.round(width * x)),
      String(Math.round(height * y)), 'click', '1');
  }

  async waitForFile(file, what) {
    const deadline = Date.now() + DEFAULT_TIMEOUT;
    while (!fs.existsSync(file)) {
      if (Date.now() > deadline) throw new Error('waited for ' + what + ' to make ' + file);
      await sleep(POLL_INTERVAL);
    }
  }

  // Everything spoken so far, one string per line of each utterance: Orca sends a live
  // region's change as one message, its lines (the page's sentences) in it.
  spoken() {
    if (!fs.existsSync(this.log)) return [];
    return fs.readFileSync(this.log, 'utf8').split(SEPARATOR).slice(0, -1)
      .flatMap((utterance) => utterance.split('\n'));
  }

  // What has been spoken once condition(it) holds.
  async waitFor(condition, what, timeout = DEFAULT_TIMEOUT) {
    const deadline = Date.now() + timeout;
    for (;;) {
      const said = this.spoken();
      if (condition(said)) return said;
      if (Date.now() > deadline) {
        throw new Error('waited ' + timeout / 1000 + ' s for ' + what + '; spoken:\n' +
          said.map((utterance) => '  ' + JSON.stringify(utterance)).join('\n'));
      }
      await sleep(POLL_INTERVAL);
    }
  }

  // Ends every child, and waits for each to be gone: the next Orca may start only then.
  async close() {
    const gone = this.children.map((child) => child.exitCode !== null || child.signalCode
      ? null : new Promise((resolve) => child.once('exit', resolve)));
    for (const child of this.children) {
      try {
        process.kill(-child.pid, 'SIGKILL');
      } catch {
        // already gone
      }
    }
    await Promise.all(gone);
    fs.rmSync(this.dir, { recursive: true, force: true });
  }
}

function folderIn(dir, name) {
  const made = path.join(dir, name);
  fs.mkdirSync(made);
  return made;
}

module.exports = { ScreenReader, missing };
