'use strict';
// An edit the autosave has not written yet when the program is told to end (its step runs every 2 s) is written
// before the program ends, whichever way it ends, and a page that does not answer cannot hold the end.
const test = require('node:test');
const assert = require('node:assert');
const { spawn } = require('child_process');
const { playOnce, startApp } = require('../support/desktop');

const AUTOSAVE_KEY = 'ramu3d.rememberfile.zedov';
const EDITED_NAME = 'Kurz vor dem Ende';

// Edits the open document right after an autosave step has written it, so the edit is still pending when the
// program is told to end, reports "edited" and then runs `then`.
const EDIT_BETWEEN_STEPS = (then = '') => playOnce(`
  await until(function () {
    var tab = window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1;
    return tab && tab.file && localStorage.getItem(${JSON.stringify(AUTOSAVE_KEY)}) === JSON.stringify(tab.file);
  });
  file().name = ${JSON.stringify(EDITED_NAME)};
  file().lastmodify = Date.now();
  window.__report('edited', true);
  ${then}
`);

const SHOWN_NAME = playOnce(`
  await until(function () { return window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1 && RAMU3D.tabs.tab1.file; });
  window.__report('shown', file().name);
`);

const ENDINGS = [
  { name: 'SIGTERM', end: (app) => app.stop({ keepHome: true }) },
  { name: 'SIGHUP (the session ends)', end: (app) => app.stop({ signal: 'SIGHUP', keepHome: true }) },
  {
    name: "the window's close",
    page: 'window.__RAMU_HOST__.window.getCurrentWindow().close();',
    end: async (app) => {
      const ended = await app.exited;
      await app.stop({ keepHome: true });
      return ended;
    },
  },
];

for (const ending of ENDINGS) {
  test(`an edit made just before ${ending.name} is there at the next start`, async (t) => {
    const first = await startApp([], { pageScript: EDIT_BETWEEN_STEPS(ending.page) });
    let running = first;
    t.after(() => running.stop());
    await first.waitForReport('edited');
    const ended = await ending.end(first);
    assert.deepStrictEqual({ code: ended.code, signal: ended.signal }, { code: 0, signal: null }, ended.stderr());

    running = await startApp([], { pageScript: SHOWN_NAME, home: first.home });
    assert.strictEqual(await running.waitForReport('shown'), EDITED_NAME);
  });
}

// A page whose step never settles, and one whose thread is stuck in a loop.
const STUCK_PAGES = [
  {
    name: 'an autosave that never answers',
    stick: 'window.__unanswered = []; autosave.flush = function () { return new Promise(function (resolve) { window.__unanswered.push(resolve); }); };',
  },
  { name: 'a page stuck in a loop', stick: 'setTimeout(function () { for (;;) {} }, 0);' },
];

for (const stuck of STUCK_PAGES) {
  test(`${stuck.name} holds the end of the program only for a bounded time`, async (t) => {
    const app = await startApp([], {
      pageScript: `(function stick() {
        var autosave = window.RAMU3Daddons && window.RAMU3Daddons.UI_rememberfile;
        if (!autosave || autosave.status !== 'ready') return setTimeout(stick, 50);
        window.__report('stuck', true);
        ${stuck.stick}
      })();`,
    });
    t.after(() => app.stop());
    await app.waitForReport('stuck');
    const ended = await app.stop();
    assert.deepStrictEqual({ code: ended.code, signal: ended.signal }, { code: 0, signal: null }, ended.stderr());
    assert.match(ended.stderr(), /did not finish their step before closing within 10 s/);
  });
}

// A display server of the test's own, on a display number it chose itself.
async function ownDisplay() {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const number = await new Promise((resolve, reject) => {
    let text = '';
    server.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.trim());
    });
    server.on('exit', () => reject(new Error('Xvfb ended')));
  });
  return { display: `:${number}`, server };
}

// The page holds a display connection of its own and ends with it, so what it writes then is not sure; the
// program itself ends through its normal exit instead of at once.
test('when the display goes away the program ends through its normal exit', async (t) => {
  const { display, server } = await ownDisplay();
  t.after(() => server.kill('SIGKILL'));
  const app = await startApp([], { pageScript: EDIT_BETWEEN_STEPS(), env: { DISPLAY: display } });
  t.after(() => app.stop());
  await app.waitForReport('edited');
  server.kill('SIGTERM');
  const ended = await app.exited;
  assert.deepStrictEqual({ code: ended.code, signal: ended.signal }, { code: 0, signal: null }, ended.stderr());
});
