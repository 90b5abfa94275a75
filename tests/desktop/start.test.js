'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startApp, waitForWindow, windowGeometry } = require('../support/desktop');

test('the program opens its main window at 1440 x 900 and keeps running', async (t) => {
  const app = startApp();
  t.after(() => app.stop());
  const [id] = await waitForWindow('NUDO3D maker');
  const geometry = windowGeometry(id);
  assert.strictEqual(geometry.WIDTH, 1440);
  assert.strictEqual(geometry.HEIGHT, 900);
  const early = await Promise.race([app.exited, new Promise((r) => setTimeout(() => r(null), 1500))]);
  assert.strictEqual(early, null, `the program ended early: ${app.stderr()}`);
});
