'use strict';
// Starts the real program on the test display, each run with a D-Bus session bus and a home folder of its own.
const { spawn, execFileSync } = require('child_process');
const { after } = require('node:test');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { SLOW_MACHINE_MS, until } = require('./poll');

function appPath() {
  const app = process.env.RAMU_APP || path.resolve(__dirname, '..', '..', 'build', 'ramu3d');
  if (!fs.existsSync(app)) throw new Error(`no program at ${app}: build first`);
  if (!process.env.DISPLAY) throw new Error('no DISPLAY: run the desktop tests under Xvfb');
  return app;
}

// A private session bus; the single-instance hand-over of a second start goes through it.
function startBus() {
  const daemon = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
  const address = new Promise((resolve, reject) => {
    let text = '';
    daemon.stdout.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.split('\n')[0].trim());
    });
    daemon.on('exit', () => reject(new Error('dbus-daemon ended')));
  });
  return { daemon, address };
}

// What the page script gets first: window.__report(tag, value) appends {tag, value, window} to the report file,
// one line per call, in call order.
function reportPrelude(reportFile) {
  return `(function () {
  var chain = Promise.resolve();
  window.__report = function (tag, value) {
    var host = window.__RAMU_HOST__;
    var line = JSON.stringify({ tag: tag, value: value, window: host.window.getCurrentWindow().label }) + '\\n';
    chain = chain.then(function () {
      return host.fs.writeFile(${JSON.stringify(reportFile)}, new TextEncoder().encode(line), { append: true });
    });
    // Settled once the line is written, for a script that leaves the page next.
    return chain;
  };
})();
`;
}

// A page script that plays `body` (statements of an async function) once per program run, with until(check), a
// poll for a truthy value, and file(), the open document; a failure is reported under the tag "error".
function playOnce(body) {
  return `(async function () {
  if (window.__played) return;
  window.__played = true;
  function until(check) {
    return new Promise(function (resolve) {
      (function poll() { var v = check(); if (v) resolve(v); else setTimeout(poll, 50); })();
    });
  }
  function file() { return RAMU3D.tabs.tab1.file; }
${body}
})().catch(function (error) { window.__report('error', String(error && error.stack || error)); });
`;
}

// Page-side function: true once the view shows a mesh of every visible object of the open document. The start
// document's intersection has none (its sphere and torus only touch along a circle), so intersections are not
// waited for.
const START_DOCUMENT_SHOWN = `function startDocumentShown() {
  var tab = RAMU3D.tabs && RAMU3D.tabs.tab1;
  var shown = RAMU3D.threem && RAMU3D.threem.getObjectMap ? RAMU3D.threem.getObjectMap() : null;
  if (!tab || !shown) return false;
  var expected = tab.file.objects.filter(function (o) {
    return o.visible !== false && o.type !== 'parameter' && o.type !== 'intersect';
  });
  return expected.length > 0 && expected.every(function (o) { return shown.has(o.vid); });
}`;

// Runs the program with a fresh home folder, so stored pages and settings start empty, or with the `home` of a run
// stopped with keepHome. pageScript (text) runs at the end of every page the program loads and reports with
// window.__report.
// `program` may be a copy of the program placed elsewhere (without the tools shipped beside it); `busAddress` names a
// session bus that outlives the run, as a desktop's does, instead of one of its own.
async function startApp(args = [], { pageScript = '', cwd, env = {}, program = appPath(), home, busAddress } = {}) {
  home = home || fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-home-'));
  const reportFile = path.join(home, 'report.jsonl');
  const scriptFile = path.join(home, 'page-script.js');
  fs.rmSync(reportFile, { force: true });
  fs.writeFileSync(scriptFile, reportPrelude(reportFile) + pageScript);
  const bus = busAddress ? null : startBus();
  const environment = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    DBUS_SESSION_BUS_ADDRESS: busAddress || await bus.address,
    RAMU_TEST_PAGE_SCRIPT: scriptFile,
    // The start-up update asks a closed local port instead of the real update server.
    RAMU_TEST_UPDATE_ENDPOINT: 'https://127.0.0.1:9/dl/NUDO3D-maker-latest.json',
    ...env,
  };
  const launch = (launchArgs, options) => {
    const child = spawn(program, launchArgs, { env: environment, stdio: ['ignore', 'ignore', 'pipe'], detached: true, ...options });
    let stderr = '';
    child.stderr.on('data', (chunk) => (stderr += chunk));
    const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal, stderr: () => stderr })));
    return { child, exited, stderr: () => stderr };
  };
  const launchedAt = Date.now();
  const first = launch(args, { cwd });

  const reports = () => {
    if (!fs.existsSync(reportFile)) return [];
    // The program may be writing a line as we read: only whole lines count.
    const text = fs.readFileSync(reportFile, 'utf8');
    return text.slice(0, text.lastIndexOf('\n') + 1).split('\n').filter(Boolean).map((line) => JSON.parse(line));
  };
  const run = {
    home,
    // The program's process id, also that of its process group (WebKit's helpers are in it).
    pid: first.child.pid,
    // When the program was started, in milliseconds since 1970 (a page's performance.timeOrigin counts alike).
    launchedAt,
    exited: first.exited,
    stderr: first.stderr,
    reports,
    // The value of the first report with this tag (and from this window, when given). A report tagged "error"
    // (what a page script from playOnce sends when it fails) ends the wait at once with its text.
    waitForReport(tag, { window, timeoutMs = SLOW_MACHINE_MS } = {}) {
      return until(`report "${tag}"`, () => {
        const failed = tag !== 'error' && reports().find((r) => r.tag === 'error');
        if (failed) throw new Error(failed.value);
        const found = reports().find((r) => r.tag === tag && (!window || r.window === window));
        return found ? found.value : undefined;
      }, timeoutMs);
    },
    // The values of every report with this tag, once done(values) holds.
    waitForReports(tag, done, timeoutMs = SLOW_MACHINE_MS) {
      return until(`reports "${tag}"`, () => {
        const values = reports().filter((r) => r.tag === tag).map((r) => r.value);
        return done(values) ? values : undefined;
      }, timeoutMs);
    },
    // Starts the program once more on the same bus and home; resolves when that start has ended.
    startAgain(againArgs = [], options = {}) {
      return launch(againArgs, options).exited;
    },
    // Ends the program as a service manager does: `signal` to the program, and once it has gone SIGKILL to what
    // is left of its process group (WebKit's helpers). Resolves with how the program ended.
    async stop({ signal = 'SIGTERM', keepHome = false } = {}) {
      running.delete(run);
      try {
        process.kill(first.child.pid, signal);
      } catch {
        // already gone
      }
      const ended = await first.exited;
      try {
        process.kill(-first.child.pid, 'SIGKILL');
      } catch {
        // nothing left
      }
      if (bus) bus.daemon.kill('SIGTERM');
      // WebKit's helpers may still be going down after the SIGKILL.
      if (!keepHome) fs.rmSync(home, { recursive: true, force: true, maxRetries: 10 });
      return ended;
    },
  };
  running.add(run);
  return run;
}

// Runs a test left going (a failed hook, a failed start) end with their test file, so none keeps it open.
const running = new Set();
after(() => Promise.all([...running].map((run) => run.stop())));

// The X window ids whose title is exactly `title`, once there are at least `count` of them.
async function waitForWindow(title, { count = 1, timeoutMs } = {}) {
  return until(`${count} window(s) "${title}"`, () => {
    try {
      const ids = execFileSync('xdotool', ['search', '--name', `^${title}$`], { encoding: 'utf8' }).trim().split('\n').filter(Boolean);
      return ids.length >= count ? ids : undefined;
    } catch {
      return undefined;
    }
  }, timeoutMs);
}

function windowGeometry(id) {
  const text = execFileSync('xdotool', ['getwindowgeometry', '--shell', id], { encoding: 'utf8' });
  return Object.fromEntries(text.trim().split('\n').map((line) => line.split('=')).map(([k, v]) => [k, Number(v)]));
}

// Whether the window asked for a system frame (the Motif hints' decoration flags).
function hasFrame(id) {
  const text = execFileSync('xprop', ['-id', id, '_MOTIF_WM_HINTS'], { encoding: 'utf8' });
  const values = (text.split('=')[1] || '').split(',').map((v) => Number(v.trim()));
  const decorationsGiven = values.length >= 3 && (values[0] & 2) !== 0;
  return !decorationsGiven || values[2] !== 0;
}

function isViewable(id) {
  try {
    return /Map State:\s*IsViewable/.test(execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' }));
  } catch {
    return false;
  }
}

// Gives a window the keyboard focus. A window is found by its title before it is mapped, and X refuses the focus
// of a window not yet shown.
async function focusWindow(id) {
  await until(`window ${id} shown`, () => (isViewable(id) ? true : undefined));
  execFileSync('xdotool', ['windowfocus', '--sync', id]);
}

// Types keys into a window with the X test extension, as a user would.
async function pressKeys(id, keys) {
  await focusWindow(id);
  for (const key of keys) execFileSync('xdotool', ['key', key]);
}

// Types a text into a window as fast as a quick typist (5 ms between keys), then presses the keys.
async function typeInto(id, text, keys = []) {
  await focusWindow(id);
  execFileSync('xdotool', ['type', '--delay', '5', text]);
  for (const key of keys) execFileSync('xdotool', ['key', key]);
}

module.exports = { START_DOCUMENT_SHOWN, appPath, playOnce, startApp, startBus, waitForWindow, windowGeometry, hasFrame, pressKeys, typeInto };
