'use strict';
// The options menu in the real program: its rows with the MCP rows before the locale row, and settings that the
// fragment carries across a reload of the page.
const test = require('node:test');
const assert = require('node:assert');
const { startApp, waitForWindow } = require('../support/desktop');

// First load: change render mode, edges, grid and theme through the menu's controls, then reload.
// Second load: report what came back.
const SCRIPT = `
  (function waitForMenu() {
    if (!document.getElementById('opt-mcp-row') || !RAMU3D.threem || !RAMU3D.threem.getScene || !RAMU3D.threem.getScene()) {
      return setTimeout(waitForMenu, 100);
    }
    function state() {
      return {
        fragment: location.hash.slice(1),
        renderMode: RAMU3D.threem.getRenderMode(), edges: RAMU3D.threem.getEdgesVisible(),
        grid: RAMU3D.threem.getScene().children.some(function (c) { return c.type === 'GridHelper' && c.visible; }),
        theme: RAMU3D.ui.getTheme(),
      };
    }
    if (location.hash.indexOf('rendermode') < 0) {
      window.__report('rows', Array.prototype.map.call(document.querySelectorAll('#opt-dropdown > .opt-menu-row'), function (r) { return r.id; }));
      var select = document.getElementById('opt-render-mode');
      select.value = 'standard';
      select.dispatchEvent(new Event('change'));
      document.getElementById('opt-edge-lines-btn').click();
      document.getElementById('opt-grid-btn').click();
      document.getElementById('opt-theme-btn').click();
      // The report goes to the host as a request of its own, which a reload would cancel.
      window.__report('changed', state()).then(function () { location.reload(); });
    } else {
      window.__report('restored', state());
    }
  })();
`;

test('the options menu in the program: rows in order and settings kept across a reload', async (t) => {
  const app = await startApp([], { pageScript: SCRIPT });
  t.after(() => app.stop());
  await waitForWindow('NUDO3D maker');
  assert.deepStrictEqual(await app.waitForReport('rows'), [
    'opt-reset-row', 'opt-url-row', 'opt-mcp-row', 'opt-mcp-info', 'opt-locale-url-row', 'opt-pagecolorsetter-row',
    'opt-light-rotation-row', 'opt-object-order-row', 'opt-autocenter-row', 'opt-render-mode-row', 'opt-edge-lines-row',
    'opt-camera-rotate-speed-row', 'opt-camera-rotate-row', 'opt-theme-row', 'opt-grid-row', 'opt-fullscreen-row',
  ]);
  const changed = await app.waitForReport('changed');
  const params = Object.fromEntries(new URLSearchParams(changed.fragment));
  assert.deepStrictEqual([params.rendermode, params.edges, params.grid, params.theme], ['standard', '0', '0', changed.theme]);
  const restored = await app.waitForReport('restored');
  assert.deepStrictEqual(
    [restored.renderMode, restored.edges, restored.grid, restored.theme],
    ['standard', false, false, changed.theme]
  );
});
