'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startApp, waitForWindow } = require('../support/desktop');

// Reports how many of the open document's visible objects the 3D view shows, once it shows them all.
const COUNT_MESHES = `(function count() {
  var tab = window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1;
  var view = RAMU3D.threem && RAMU3D.threem.getObjectMap && RAMU3D.threem.getObjectMap();
  if (!tab || !view) return setTimeout(count, 100);
  var expected = tab.file.objects.filter(function (o) { return o.visible !== false && o.type !== 'parameter'; }).length;
  if (view.size < expected) return setTimeout(count, 100);
  window.__report('meshes', { shown: view.size, expected: expected, name: tab.file.name });
})();`;

test('the page boots in the desktop program and shows the start document', async (t) => {
  const app = await startApp([], { pageScript: COUNT_MESHES });
  t.after(() => app.stop());
  await waitForWindow('NUDO3D maker');
  const meshes = await app.waitForReport('meshes', { timeoutMs: 60000 });
  assert.strictEqual(meshes.name, 'Neues Projekt');
  assert.ok(meshes.expected > 10, `the start document shows ${meshes.expected} objects`);
  assert.strictEqual(meshes.shown, meshes.expected);
});
