'use strict';
// Large STL files imported in the real program: reduced to about 100,000 faces in the mesh worker, each part of a
// split import on its own, and left as they were when the worker cannot start.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startApp } = require('../support/desktop');
const { until } = require('../support/poll');
const { torusStl, torusStlBytes } = require('../support/stl-fixtures');
const { admeshCheck } = require('../support/admesh');

const DOC = { vid: 'vidDoc', fileformat: 'nudo3d', name: 'Import', attachments: [], objects: [] };
// 300,000 triangles; the two bodies of the split import have 210,000 each (both above the limit of 200,000).
const RING = { tube: 300, ring: 500, radius: 30, thickness: 10 };
const LEFT = { tube: 210, ring: 500, radius: 30, thickness: 10 };
const RIGHT = { tube: 210, ring: 500, radius: 20, thickness: 8, dx: 100 };

// The import's own hook chain (the chooser with support wedges off, the splitter, the reduction) on two files,
// the first with the worker script missing; then a real drop, whose new object the page goes on to build.
// Every resulting attachment is written to the folder and its record reported.
const pageScript = (folder) => `
(async function () {
  if (window.__played) return;
  window.__played = true;
  var host = window.__RAMU_HOST__;
  var warnings = [];
  var warn = console.warn;
  console.warn = function () {
    warnings.push(Array.prototype.join.call(arguments, ' '));
    return warn.apply(console, arguments);
  };
  var torus = ${torusStlBytes.toString()};
  function until(check) {
    return new Promise(function (resolve) {
      (function poll() { var v = check(); if (v) resolve(v); else setTimeout(poll, 100); })();
    });
  }
  function file() { return RAMU3D.tabs.tab1.file; }
  function join(a, b) {
    var bytes = new Uint8Array(a.length + b.length - 84);
    bytes.set(a);
    bytes.set(b.subarray(84), a.length);
    new DataView(bytes.buffer).setUint32(80, (a.length + b.length - 168) / 50, true);
    return bytes;
  }
  async function choose() {
    var confirm = await until(function () { return document.querySelector('#stlmenu-overlay .stlmenu-btn.primary'); });
    // The dialog speaks the session's language: the support add-on is found by its label in it.
    var support = RAMU3D.locale.text('pageTexts.stlImport.addons.import_STLsupport.label', 'Stuetzen einbauen');
    Array.from(document.querySelectorAll('#stlmenu-overlay .stlmenu-item')).forEach(function (item) {
      item.querySelector('input[type=checkbox]').checked = item.querySelector('.stlmenu-item-head').textContent !== support;
    });
    confirm.click();
  }
  async function done(tag, parts) {
    for (var k = 0; k < parts.length; k++) {
      var content = Uint8Array.from(atob(parts[k].content), function (c) { return c.charCodeAt(0); });
      await host.fs.writeFile(${JSON.stringify(folder)} + '/' + tag + '-' + k + '.stl', content);
    }
    window.__report(tag, { records: parts.map(function (a) { return a._stlminify || null; }), warnings: warnings.splice(0) });
  }
  // What a drop does before the parts enter the document.
  async function prepared(name, bytes) {
    var whole = { vid: 'whole', filetype: 'model/stl', filename: name, content: RAMU3D.stlMesh.bytesToBase64(bytes) };
    var split = RAMU3D.splitStlAttachment(whole);
    await choose();
    var parts = await split;
    for (var k = 0; k < parts.length; k++) await RAMU3D.prepareStlAttachment(parts[k]);
    return parts;
  }
  await until(function () { return RAMU3D.tabs && RAMU3D.tabs.tab1 && file().vid === 'vidDoc'; });
  var RealWorker = window.Worker;
  window.Worker = function (url) { return new RealWorker(String(url).replace('worker.js', 'missing-worker.js')); };
  await done('missing', await prepared('missing.stl', torus(${JSON.stringify(LEFT)})));
  window.Worker = RealWorker;
  await done('pair', await prepared('pair.stl', join(torus(${JSON.stringify(LEFT)}), torus(${JSON.stringify(RIGHT)}))));

  // The reduced attachment is written out before it enters the document: building the view of its object
  // keeps the page busy for a long time.
  var prepare = RAMU3D.prepareStlAttachment;
  RAMU3D.prepareStlAttachment = function (attachment) {
    return prepare(attachment).then(function (value) { return done('ring', [value]).then(function () { return value; }); });
  };
  var transfer = new DataTransfer();
  transfer.items.add(new File([torus(${JSON.stringify(RING)})], 'ring.stl'));
  document.getElementById('app').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  await choose();
  await until(function () { return file().objects.length === 1; });
  window.__report('object', { type: file().objects[0].type, reduced: Boolean(file().attachments[0]._stlminify) });
})().catch(function (error) { window.__report('error', String(error && error.stack || error)); });
`;

// admesh reads the file as it is: one closed part, consistently wound, enclosing the input's volume.
function assertReduced(file, input, record) {
  const source = admeshCheck(input);
  const reduced = admeshCheck(fs.readFileSync(file));
  assert.ok(Math.abs(reduced.facets - 100000) <= 100, `${reduced.facets} faces`);
  assert.strictEqual(reduced.facets, record.after);
  assert.deepStrictEqual([reduced.parts, reduced.disconnected, reduced.backwards, reduced.normalsFixed], [1, 0, 0, 0]);
  assert.ok(Math.abs(reduced.volume - source.volume) < 0.01 * source.volume, `volume ${reduced.volume} for ${source.volume}`);
}

test('large STL files are reduced on import, each part on its own', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-minify-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const documentFile = path.join(folder, 'import.nudo');
  fs.writeFileSync(documentFile, JSON.stringify(DOC));
  const app = await startApp([documentFile], { pageScript: pageScript(folder) });
  t.after(() => app.stop());
  const report = (tag) => until(`report "${tag}"`, () => {
    const reports = app.reports();
    const error = reports.find((r) => r.tag === 'error');
    if (error) throw new Error(error.value);
    const found = reports.find((r) => r.tag === tag);
    return found ? found.value : undefined;
  });

  const missing = await report('missing');
  assert.deepStrictEqual(missing.records, [null]);
  assert.ok(fs.readFileSync(path.join(folder, 'missing-0.stl')).equals(torusStl(LEFT)), 'the file is imported as it was');
  assert.ok(missing.warnings.some((w) => w.startsWith('[import_STLminify] PMP pipeline fehlgeschlagen, STL unveraendert: meshfix worker terminated')),
    missing.warnings.join('\n'));

  const pair = await report('pair');
  assert.deepStrictEqual(pair.warnings, []);
  assert.deepStrictEqual(pair.records.map((r) => r && r.before), [210000, 210000]);
  // Each part keeps its own body: the larger ring about x = 0, the smaller one about x = 100.
  assertReduced(path.join(folder, 'pair-0.stl'), torusStl(LEFT), pair.records[0]);
  assertReduced(path.join(folder, 'pair-1.stl'), torusStl(RIGHT), pair.records[1]);

  const ring = await report('ring');
  const [record] = ring.records;
  assert.deepStrictEqual([record.reduced, record.before, record.engine, record.decimate.reachedTarget], [true, 300000, 'meshfix-wasm-pmp', true]);
  assertReduced(path.join(folder, 'ring-0.stl'), torusStl(RING), record);
  assert.deepStrictEqual(await report('object'), { type: 'polygons', reduced: true });
});
