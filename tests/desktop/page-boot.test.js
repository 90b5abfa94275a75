'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startApp, waitForWindow, pageBackdropPixels } = require('../support/desktop');

test('the page boots in the desktop program and draws its interface', async (t) => {
  const app = startApp();
  t.after(() => app.stop());
  const [id] = await waitForWindow('NUDO3D maker');
  const deadline = Date.now() + 30000;
  let pixels = 0;
  while (Date.now() < deadline && pixels < 1000) {
    await new Promise((r) => setTimeout(r, 250));
    pixels = pageBackdropPixels(id);
  }
  assert.ok(pixels >= 1000, `the page's menu bar did not appear (${pixels} pixels): ${app.stderr()}`);
});
