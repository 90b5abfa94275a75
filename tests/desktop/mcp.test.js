'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const { appPath, startApp, waitForWindow } = require('../support/desktop');
const { runClientSession } = require('../support/mcp-client-session');

// A program built without the MCP commands has none of their error texts.
function missingMcpCommands() {
  let program;
  try {
    program = fs.readFileSync(appPath());
  } catch {
    return false; // the test then fails with the harness's own reason
  }
  return program.includes('mcp_start: token fehlt') ? false : 'this build of the program has no MCP commands';
}

// Switches the endpoint on from inside the page, as the options-menu switch does, and answers its address.
async function switchOnEndpoint(app) {
  assert.strictEqual(typeof app.evaluate, 'function',
    'the desktop harness needs app.evaluate(script) to run script in window "main" and resolve with its value');
  const deadline = Date.now() + 20000;
  while ((await app.evaluate('typeof window.__nudoMcp')) !== 'object') {
    if (Date.now() > deadline) throw new Error('the page has no MCP bridge');
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  const started = await app.evaluate('window.__nudoMcp.start(0, window.__nudoMcp.makeToken())');
  return `http://127.0.0.1:${started.port}/mcp/${started.token}`;
}

test('an MCP client edits the open document of the running program and gets a picture of its view',
  { skip: missingMcpCommands() }, async (t) => {
    const app = startApp();
    t.after(() => app.stop());
    await waitForWindow('NUDO3D maker');
    const url = await switchOnEndpoint(app);

    const wrongToken = await fetch(url.replace(/[0-9a-f]$/, (digit) => (digit === '0' ? '1' : '0')), { method: 'POST', body: '{}' });
    assert.strictEqual(wrongToken.status, 404);
    await runClientSession(url, { documentTimeoutMs: 20000 });
  });
