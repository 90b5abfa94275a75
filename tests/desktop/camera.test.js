'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startApp } = require('../support/desktop');

test('the page of the real program reaches the camera interface', async (t) => {
  const app = await startApp([], {
    pageScript: `window.__report('camera', {
      secure: window.isSecureContext,
      userMedia: typeof (navigator.mediaDevices && navigator.mediaDevices.getUserMedia),
    });`,
  });
  t.after(() => app.stop());
  assert.deepStrictEqual(await app.waitForReport('camera'), { secure: true, userMedia: 'function' });
});
