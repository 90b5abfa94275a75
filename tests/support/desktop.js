'use strict';
// Starts the real program on the test display, each run with a D-Bus session bus of its own.
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

function appPath() {
  const app = process.env.RAMU_APP || path.resolve(__dirname, '..', '..', 'build', 'ramu3d');
  if (!fs.existsSync(app)) throw new Error(`no program at ${app}: build first`);
  if (!process.env.DISPLAY) throw new Error('no DISPLAY: run the desktop tests under Xvfb');
  return app;
}

// Runs the program with a fresh home folder, so stored pages and settings start empty.
function startApp(args = []) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-home-'));
  const child = spawn('dbus-run-session', ['--', appPath(), ...args], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, 'data'), XDG_CACHE_HOME: path.join(home, 'cache') },
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
  });
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return {
    child,
    home,
    exited,
    stderr: () => stderr,
    async stop() {
      try {
        process.kill(-child.pid, 'SIGTERM');
      } catch {
        // already gone
      }
      await exited;
      fs.rmSync(home, { recursive: true, force: true });
    },
  };
}

// The X window ids whose title is exactly `title`, waiting up to timeoutMs for one to appear.
async function waitForWindow(title, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      const ids = execFileSync('xdotool', ['search', '--name', `^${title}$`], { encoding: 'utf8' }).trim().split('\n');
      if (ids[0]) return ids;
    } catch {
      // none yet
    }
    if (Date.now() > deadline) throw new Error(`no window "${title}" within ${timeoutMs} ms`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

function windowGeometry(id) {
  const text = execFileSync('xdotool', ['getwindowgeometry', '--shell', id], { encoding: 'utf8' });
  return Object.fromEntries(text.trim().split('\n').map((line) => line.split('=')).map(([k, v]) => [k, Number(v)]));
}

// How many pixels of the window's top strip have the colour of the page's menu-bar backdrop (--icon-bg,
// rgb 107, 205, 239): only the started page draws it.
function pageBackdropPixels(id) {
  const histogram = execFileSync('import', ['-window', id, '-crop', '1440x24+0+0', '-format', '%c', 'histogram:info:-'], { encoding: 'utf8', timeout: 10000 });
  const row = histogram.split('\n').find((line) => /srgb\(107,205,239\)|#6BCDEF\b/i.test(line));
  return row ? Number(row.trim().split(':')[0]) : 0;
}

module.exports = { startApp, waitForWindow, windowGeometry, pageBackdropPixels };
