'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startApp, waitForWindow } = require('../support/desktop');
const { SLOW_MACHINE_MS } = require('../support/poll');

// Once the start document and the app cache are ready: reports what local storage holds, and on the first run
// writes a value and saves the document into the app cache just before reporting "written".
const STORE_ONCE = `(function wait() {
  var cache = window.RAMU3Daddons && window.RAMU3Daddons.UI_appcache;
  var tabs = window.RAMU3D && window.RAMU3D.tabs;
  if (!cache || cache.status !== 'ready' || !tabs || !tabs.tab1 || !tabs.tab1.file) return setTimeout(wait, 100);
  var cached = JSON.parse(localStorage.getItem('ramu3d.appcache') || '[]');
  window.__report('stored', { probe: localStorage.getItem('shutdown-probe'), cached: cached.length });
  if (localStorage.getItem('shutdown-probe')) return;
  localStorage.setItem('shutdown-probe', 'kept');
  cache.saveCurrent();
  window.__report('written', true);
})();`;

test('local storage and the app cache written just before a SIGTERM are there after a restart', async (t) => {
  const first = await startApp([], { pageScript: STORE_ONCE });
  // The run still going at the end is stopped before the shared home goes.
  let running = first;
  t.after(() => running.stop());
  assert.deepStrictEqual(await first.waitForReport('stored'), { probe: null, cached: 0 });
  await first.waitForReport('written');
  const ended = await first.stop({ keepHome: true });
  assert.deepStrictEqual({ code: ended.code, signal: ended.signal }, { code: 0, signal: null }, ended.stderr());

  running = await startApp([], { pageScript: STORE_ONCE, home: first.home });
  assert.deepStrictEqual(await running.waitForReport('stored'), { probe: 'kept', cached: 1 });
});

test('SIGINT and SIGHUP end the program through its normal exit', async (t) => {
  for (const signal of ['SIGINT', 'SIGHUP']) {
    await t.test(signal, async () => {
      const app = await startApp([], { pageScript: "window.__report('loaded', true);" });
      await app.waitForReport('loaded');
      const ended = await app.stop({ signal });
      assert.deepStrictEqual({ code: ended.code, signal: ended.signal }, { code: 0, signal: null }, ended.stderr());
    });
  }
});

// The time-out only bounds a program that does not end: as every wait here, long enough for a loaded machine.
test('closing the window from the page ends the program, also with the MCP endpoint on', { timeout: SLOW_MACHINE_MS }, async (t) => {
  const app = await startApp([], {
    pageScript: `(function switchOn() {
      if (!window.__nudoMcp) return setTimeout(switchOn, 100);
      window.__nudoMcp.start(0, window.__nudoMcp.makeToken()).then(function () {
        return window.__RAMU_HOST__.window.getCurrentWindow().close();
      });
    })();`,
  });
  t.after(() => app.stop());
  await waitForWindow('NUDO3D maker');
  const ended = await app.exited;
  assert.deepStrictEqual({ code: ended.code, signal: ended.signal }, { code: 0, signal: null }, ended.stderr());
});
