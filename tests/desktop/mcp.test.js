'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startApp, waitForWindow } = require('../support/desktop');
const { runClientSession } = require('../support/mcp-client-session');
const { SLOW_MACHINE_MS } = require('../support/poll');

// Switches the endpoint on from inside the page, as the options-menu switch does, and reports its address.
const SWITCH_ON = `(function switchOn() {
  if (!window.__nudoMcp) return setTimeout(switchOn, 100);
  window.__nudoMcp.start(0, window.__nudoMcp.makeToken()).then(
    function (started) { window.__report('mcp', started); },
    function (error) { window.__report('mcp-error', String(error)); });
})();`;

test('an MCP client edits the open document of the running program and gets a picture of its view', async (t) => {
  const app = await startApp([], { pageScript: SWITCH_ON });
  t.after(() => app.stop());
  await waitForWindow('NUDO3D maker');
  const started = await app.waitForReport('mcp');
  const url = `http://127.0.0.1:${started.port}/mcp/${started.token}`;

  const wrongToken = await fetch(url.replace(/[0-9a-f]$/, (digit) => (digit === '0' ? '1' : '0')), { method: 'POST', body: '{}' });
  assert.strictEqual(wrongToken.status, 404);
  await runClientSession(url, { documentTimeoutMs: SLOW_MACHINE_MS });
});
