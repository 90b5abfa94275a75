'use strict';
// The real program boots the page and shows the start document: through the shipped tool (every view mesh built
// by torvane-cli through torvane_run), or through the WebAssembly build when the tool is not beside the program.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { START_DOCUMENT_SHOWN, startApp, waitForWindow, appPath } = require('../support/desktop');

// Records the tool runs per object and reports once the view shows the start document.
const REPORT_VIEW = `
  ${START_DOCUMENT_SHOWN}
  var host = window.__RAMU_HOST__;
  var invoke = host.core.invoke;
  var runs = {};
  host.core.invoke = function (cmd, args) {
    if (cmd === 'torvane_run') {
      var payload = JSON.parse(args.payloadJson);
      runs[payload.vid] = (runs[payload.vid] || []).concat(args.op + ' ' + payload.segments);
    }
    return invoke.apply(this, arguments);
  };
  (function waitForView() {
    var addon = RAMU3Daddons.VER_aviradazuruv;
    var tab = RAMU3D.tabs && RAMU3D.tabs.tab1;
    if (addon.status === 'loading' || !startDocumentShown()) return setTimeout(waitForView, 100);
    var visible = tab.file.objects.filter(function (o) { return o.visible !== false && o.type !== 'parameter'; });
    window.__report('view', {
      name: tab.file.name,
      visible: visible.length,
      status: addon.status,
      native: addon.native,
      worker: addon.worker !== null,
      // The 2D editor fetches the contours of 2D objects too, open or not: only the mesh builds count here.
      toolRuns: Object.keys(runs).length,
      runs: visible.map(function (o) { return (runs[o.vid] || []).filter(function (run) { return run.indexOf('build ') === 0; }).join(','); }),
    });
  })();
`;

test('the page boots in the desktop program and the shipped tool builds every mesh of the start document', async (t) => {
  const app = await startApp([], { pageScript: REPORT_VIEW });
  t.after(() => app.stop());
  await waitForWindow('NUDO3D maker');
  const view = await app.waitForReport('view');
  assert.strictEqual(view.name, 'Neues Projekt');
  assert.ok(view.visible > 10, `the start document shows ${view.visible} objects`);
  assert.deepStrictEqual([view.status, view.native], ['ready', true]);
  assert.deepStrictEqual(new Set(view.runs), new Set(['build 96']), 'one tool build at 96 segments per visible object');
});

test('without the shipped tool the program builds the start document with the WebAssembly build in its worker', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-without-tool-'));
  const program = path.join(folder, 'ramu3d');
  fs.copyFileSync(appPath(), program);
  fs.chmodSync(program, 0o755);
  const app = await startApp([], { pageScript: REPORT_VIEW, program });
  t.after(async () => {
    await app.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  });
  const view = await app.waitForReport('view');
  assert.deepStrictEqual([view.status, view.native, view.worker], ['ready', false, true]);
  assert.strictEqual(view.toolRuns, 0, 'no tool run');
});
