'use strict';
// The router's native road in the real program: the shipped tool answers the probe, and view meshes are
// built by torvane-cli through torvane_run.
const test = require('node:test');
const assert = require('node:assert');
const { startApp } = require('../support/desktop');

const DOCUMENT = {
  objects: [
    { vid: 'plate', type: 'cube', size: { x: 40, y: 30, z: 6 }, visible: false },
    { vid: 'hole', type: 'cylinder', size: { diameter: 12, height: 10 }, move: { x: 20, y: 15, z: -2 }, visible: false },
    { vid: 'cut', type: 'subtract', baseObjects: ['plate'], subtractObjects: ['hole'] },
  ],
};

// Counts the tool calls and what reaches the view; makes sure the router finds an engine interface to
// replace when the modelling core is not on this page.
const PAGE_SCRIPT = `
  RAMU3D.async = RAMU3D.async || {};
  if (typeof RAMU3D.async.generate !== 'function') RAMU3D.async.generate = function () {};
  var host = window.__RAMU_HOST__;
  var invoke = host.core.invoke;
  var runs = [];
  host.core.invoke = function (cmd, args) {
    if (cmd === 'torvane_run') runs.push(args.op + ' ' + JSON.parse(args.payloadJson).segments);
    return invoke(cmd, args);
  };
  (function waitForRouter() {
    var addon = RAMU3Daddons.VER_aviradazuruv;
    if (addon.status === 'loading') return setTimeout(waitForRouter, 50);
    window.__report('router', { status: addon.status, native: addon.native });
    RAMU3D.threem = RAMU3D.threem || {};
    RAMU3D.threem.addCSGObject = function (vid, pair) {
      window.__report('shown', { vid: vid, triangles: pair.colorMesh.geometry.attributes.position.count / 3, runs: runs.slice() });
    };
    RAMU3D.async.generate(${JSON.stringify(DOCUMENT)}, 'cut', 'threem', 32);
  })();
`;

test('with the shipped tool the router takes the native road and the tool builds the view meshes', async (t) => {
  const app = await startApp([], { pageScript: PAGE_SCRIPT });
  t.after(() => app.stop());
  assert.deepStrictEqual(await app.waitForReport('router', { timeoutMs: 40000 }), { status: 'ready', native: true });
  const shown = await app.waitForReport('shown', { timeoutMs: 40000 });
  assert.strictEqual(shown.vid, 'cut');
  assert.ok(shown.triangles > 12);
  assert.deepStrictEqual(shown.runs, ['build 96']);
});
