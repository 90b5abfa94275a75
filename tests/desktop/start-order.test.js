'use strict';
// Which document the real program starts with, and that it builds it once: a file named on the command line
// before the autosave, the autosave before the start document; each object one tool build, which carries only
// the attachments that object reads.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { START_DOCUMENT_SHOWN, startApp } = require('../support/desktop');
const { cubeStl } = require('../support/stl-fixtures');

const IDENTIFIER = 'com.halvrik.nudo3d.zedov';

// Records every tool build (object, attachments sent) and reports the shown document once the view shows all
// of it and no build is under way any more.
const REPORT_BUILDS = `
  ${START_DOCUMENT_SHOWN}
  var host = window.__RAMU_HOST__;
  var invoke = host.core.invoke;
  var builds = [];
  var running = 0;
  host.core.invoke = function (cmd, args) {
    if (cmd !== 'torvane_run' || args.op !== 'build') return invoke.apply(this, arguments);
    var payload = JSON.parse(args.payloadJson);
    var sent = JSON.parse(payload.jsonStr).attachments || [];
    builds.push([payload.vid, sent.map(function (a) { return a.vid; })]);
    running++;
    return invoke.apply(this, arguments).finally(function () { running--; });
  };
  (function waitForView() {
    if (!startDocumentShown() || running) return setTimeout(waitForView, 100);
    window.__report('view', { name: RAMU3D.tabs.tab1.file.name, builds: builds.sort() });
  })();
`;

const cube = (vid) => ({ vid, type: 'cube', name: vid, visible: true, size: { x: 10, y: 10, z: 10 } });

function documentNamed(name, objects, attachments = []) {
  return JSON.stringify({ vid: `vid_${name}`, fileformat: 'nudo3d', name, objects, attachments });
}

// A home whose data folder holds an autosave, as a document too large for local storage leaves it.
function homeWithAutosave(text) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-home-'));
  const data = path.join(home, 'data', IDENTIFIER);
  fs.mkdirSync(data, { recursive: true });
  fs.writeFileSync(path.join(data, 'autosave.json'), text);
  return home;
}

const STL = { vid: 'stl1', filetype: 'model/stl', filename: 'w.stl', content: cubeStl(5).toString('base64') };
const AUTOSAVE = documentNamed('Gesichert', [
  cube('a1'),
  { vid: 'm1', type: 'polygons', name: 'm1', visible: true, attachmentVids: ['stl1'] },
], [STL]);

test('a file on the command line wins over the autosave and each of its objects is built once', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-docs-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const file = path.join(folder, 'Teil.nudo');
  fs.writeFileSync(file, documentNamed('Teil', [cube('c1'), cube('c2')]));
  const app = await startApp([file], { pageScript: REPORT_BUILDS, home: homeWithAutosave(AUTOSAVE) });
  t.after(() => app.stop());
  assert.deepStrictEqual(await app.waitForReport('view'), { name: 'Teil', builds: [['c1', []], ['c2', []]] });
});

test('the autosave comes back at a start without a file; only the mesh object gets the mesh attachment', async (t) => {
  const app = await startApp([], { pageScript: REPORT_BUILDS, home: homeWithAutosave(AUTOSAVE) });
  t.after(() => app.stop());
  assert.deepStrictEqual(await app.waitForReport('view'), { name: 'Gesichert', builds: [['a1', []], ['m1', ['stl1']]] });
});
