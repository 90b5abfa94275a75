'use strict';
// The page's own title bar in the frameless window, under a window manager: the strip moves the window, the name
// switches fullscreen (the close button hides meanwhile), the icon minimises and the cross closes.
const test = require('node:test');
const assert = require('node:assert');
const { spawn, execFileSync } = require('child_process');
const { startApp, waitForWindow, windowGeometry } = require('../support/desktop');

// Where the bar's parts lie in the page, whether the phone bar was built, and the close button's visibility
// after every fullscreen change.
const REPORT_BAR = `
  (function waitForBar() {
    var bar = document.getElementById('ramu-wintitlebar');
    if (!bar) return setTimeout(waitForBar, 100);
    var close = bar.querySelector('.ramu-wt-close');
    var parts = {};
    ['close', 'icon', 'name', 'drag'].forEach(function (part) {
      var r = bar.querySelector('.ramu-wt-' + part).getBoundingClientRect();
      parts[part] = { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
    });
    window.__report('bar', {
      name: bar.querySelector('.ramu-wt-name').textContent, parts: parts, ratio: window.devicePixelRatio,
      phoneBar: [RAMU3Daddons.UI_andtitlebar.status, !!document.getElementById('ramu-andtitlebar')],
    });
    bar.querySelector('.ramu-wt-drag').addEventListener('mousedown', function () { window.__report('press', true); });
    document.addEventListener('fullscreenchange', function () {
      window.__report('fullscreen', { fullscreen: !!document.fullscreenElement, closeShown: close.offsetParent !== null });
    });
  })();
`;

function mapState(id) {
  const text = execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' });
  return /Map State:\s*(\w+)/.exec(text)[1];
}

function rootSize() {
  const text = execFileSync('xwininfo', ['-root'], { encoding: 'utf8' });
  return { width: Number(/Width:\s*(\d+)/.exec(text)[1]), height: Number(/Height:\s*(\d+)/.exec(text)[1]) };
}

async function until(what, check, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`${what}: not within ${timeoutMs} ms`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

function xdotool(...args) {
  execFileSync('xdotool', args.map(String));
}

// A point of the page in screen coordinates.
function onScreen(id, point, ratio) {
  const g = windowGeometry(id);
  return [g.X + Math.round(point.x * ratio), g.Y + Math.round(point.y * ratio)];
}

test('the title bar moves, fullscreens, minimises and closes the window', async (t) => {
  const wm = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
  t.after(() => wm.kill('SIGTERM'));
  const app = await startApp([], { pageScript: REPORT_BAR });
  t.after(() => app.stop());
  const [id] = await waitForWindow('NUDO3D maker');
  const bar = await app.waitForReport('bar');
  assert.strictEqual(bar.name, 'NUDO3D maker');
  // The phone bar is Android's: on this desktop its add-on ends inactive and builds nothing.
  assert.deepStrictEqual(bar.phoneBar, ['inactive', false]);
  // The window manager has taken the window once it is framed (its position is then settled).
  await until('window managed', () => execFileSync('xprop', ['-id', id], { encoding: 'utf8' }).includes('_NET_FRAME_EXTENTS'));

  const before = windowGeometry(id);
  const [sx, sy] = onScreen(id, bar.parts.drag, bar.ratio);
  xdotool('mousemove', sx, sy);
  xdotool('mousedown', 1);
  await app.waitForReport('press');
  // The drag starts when the host has the page's request; the pointer keeps moving to the target until the
  // window follows it, and the window must then lie where the pointer's way from the press puts it.
  let moved = null;
  for (let step = 0; !moved; step++) {
    if (step > 200) throw new Error('the window did not follow the drag');
    xdotool('mousemove', sx + 120 + (step % 2), sy + 80);
    const g = windowGeometry(id);
    if (g.X !== before.X || g.Y !== before.Y) moved = g;
    else await new Promise((r) => setTimeout(r, 100));
  }
  xdotool('mousemove', sx + 120, sy + 80);
  xdotool('mouseup', 1);
  moved = await until('window at the pointer\'s place', () => {
    const g = windowGeometry(id);
    return g.X - before.X === 120 && g.Y - before.Y === 80 ? g : null;
  });
  assert.deepStrictEqual([moved.WIDTH, moved.HEIGHT], [before.WIDTH, before.HEIGHT]);

  xdotool('mousemove', ...onScreen(id, bar.parts.name, bar.ratio));
  xdotool('click', 1);
  assert.deepStrictEqual(await app.waitForReport('fullscreen'), { fullscreen: true, closeShown: false });
  const screen = rootSize();
  await until('window fills the screen', () => {
    const g = windowGeometry(id);
    return g.WIDTH === screen.width && g.HEIGHT === screen.height;
  });
  xdotool('mousemove', ...onScreen(id, bar.parts.name, bar.ratio));
  xdotool('click', 1);
  const changes = await app.waitForReports('fullscreen', (values) => values.length === 2);
  assert.deepStrictEqual(changes[1], { fullscreen: false, closeShown: true });
  await until('window back to its size', () => windowGeometry(id).WIDTH === before.WIDTH);

  xdotool('mousemove', ...onScreen(id, bar.parts.icon, bar.ratio));
  xdotool('click', 1);
  await until('window minimised', () => mapState(id) === 'IsUnMapped');
  xdotool('windowmap', id);
  await until('window shown again', () => mapState(id) === 'IsViewable');

  xdotool('mousemove', ...onScreen(id, bar.parts.close, bar.ratio));
  xdotool('click', 1);
  const ended = await app.exited;
  assert.strictEqual(ended.code, 0, ended.stderr());
});

function maximised(id) {
  const state = execFileSync('xprop', ['-id', id, '_NET_WM_STATE'], { encoding: 'utf8' });
  return state.includes('_NET_WM_STATE_MAXIMIZED_VERT') && state.includes('_NET_WM_STATE_MAXIMIZED_HORZ');
}

// Presses at `from`, moves the pointer until the window changes, then to `from` + `by` and lets go.
async function dragFrom(id, from, by) {
  const before = windowGeometry(id);
  xdotool('mousemove', ...from);
  xdotool('mousedown', 1);
  for (let step = 0; ; step++) {
    if (step > 200) throw new Error('the window did not follow the drag');
    xdotool('mousemove', from[0] + by[0] + (step % 2), from[1] + by[1]);
    const g = windowGeometry(id);
    if (['X', 'Y', 'WIDTH', 'HEIGHT'].some((key) => g[key] !== before[key])) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  xdotool('mousemove', from[0] + by[0], from[1] + by[1]);
  xdotool('mouseup', 1);
}

test('the frameless window resizes from its edges and corners; a double click on the strip maximises and restores', async (t) => {
  const wm = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
  t.after(() => wm.kill('SIGTERM'));
  const app = await startApp([], { pageScript: REPORT_BAR });
  t.after(() => app.stop());
  const [id] = await waitForWindow('NUDO3D maker');
  const bar = await app.waitForReport('bar');
  await until('window managed', () => execFileSync('xprop', ['-id', id], { encoding: 'utf8' }).includes('_NET_FRAME_EXTENTS'));

  const doubleClick = () => {
    xdotool('mousemove', ...onScreen(id, bar.parts.drag, bar.ratio));
    xdotool('click', '--repeat', 2, '--delay', 80, 1);
  };
  // On a loaded machine xdotool may send the two clicks too far apart: that is two single clicks, which change
  // nothing, and the double click is given again while the window keeps its state.
  const toggleByDoubleClick = async (what, check) => {
    const wasMaximised = maximised(id);
    for (let tries = 1; ; tries++) {
      doubleClick();
      try {
        return await until(what, check);
      } catch (error) {
        if (tries === 3 || maximised(id) !== wasMaximised) throw error;
      }
    }
  };
  const restored = windowGeometry(id);
  for (let round = 0; round < 3; round++) {
    await toggleByDoubleClick(`maximised by double click ${round + 1}`, () => maximised(id));
    await toggleByDoubleClick(`restored by double click ${round + 1}`, () => {
      const g = windowGeometry(id);
      return !maximised(id) && g.WIDTH === restored.WIDTH && g.HEIGHT === restored.HEIGHT;
    });
  }

  // Each drag starts 2 px inside the window at the named place; the window grows by the drag on that side.
  const cases = [
    { where: 'bottom right corner', at: (g) => [g.X + g.WIDTH - 2, g.Y + g.HEIGHT - 2], by: [-100, -60], grow: { WIDTH: -100, HEIGHT: -60 } },
    { where: 'left edge', at: (g) => [g.X + 1, g.Y + g.HEIGHT / 2], by: [-80, 0], grow: { X: -80, WIDTH: 80 } },
    { where: 'top edge', at: (g) => [g.X + g.WIDTH / 2, g.Y + 1], by: [0, -40], grow: { Y: -40, HEIGHT: 40 } },
    { where: 'top left corner', at: (g) => [g.X + 1, g.Y + 1], by: [30, 20], grow: { X: 30, Y: 20, WIDTH: -30, HEIGHT: -20 } },
  ];
  for (const c of cases) {
    const before = windowGeometry(id);
    await dragFrom(id, c.at(before).map(Math.round), c.by);
    const expected = { X: before.X, Y: before.Y, WIDTH: before.WIDTH, HEIGHT: before.HEIGHT };
    for (const [key, delta] of Object.entries(c.grow)) expected[key] += delta;
    await until(`resized from the ${c.where}`, () => {
      const g = windowGeometry(id);
      return ['X', 'Y', 'WIDTH', 'HEIGHT'].every((key) => g[key] === expected[key]) ? g : null;
    }).catch((error) => {
      throw new Error(`${error.message}: ${JSON.stringify(windowGeometry(id))} instead of ${JSON.stringify(expected)}`);
    });
  }
});
