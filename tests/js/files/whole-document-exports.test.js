'use strict';
// The Export menu's files of several objects (OBJ bundle, PLY, AMF, the scene formats, the 3MF of the whole
// document) take their meshes from the engine, one object after the other, built as each object's STL is:
// here the tool, a stand-in that answers with meshes of as many triangles as it is asked segments. Where the
// objects' estimate passes the triangle bound together they are built at the largest resolution under it, and
// where the built meshes pass it after all, again lower; the file says so.
const test = require('node:test');
const assert = require('node:assert');
const JSZip = require('jszip');
const { loadRouter } = require('../../support/engine-addon');
const { loadScripts } = require('../../support/page-scripts');
const { plain } = require('../../support/document-model');
const { until } = require('../../support/poll');

// A tool reply of n triangles in a strip, none of whose corners weld at five decimals.
function strip(n) {
  const vp = Buffer.alloc(4 * 3 * (n + 2));
  for (let i = 0; i < n + 2; i++) [i, i % 2, 0].forEach((v, k) => vp.writeFloatLE(v, 4 * (3 * i + k)));
  const tv = Buffer.alloc(4 * 3 * n);
  for (let t = 0; t < n; t++) [t, t + 1, t + 2].forEach((v, k) => tv.writeUInt32LE(v, 4 * (3 * t + k)));
  return JSON.stringify({ numTri: n, numProp: 3, vp: vp.toString('base64'), tv: tv.toString('base64') });
}

// The page with the router on a tool that answers builds with replies(payload), the export kit, the mesh
// add-on and the 3MF writer; the triangle bound set to bound. Alerts and downloads are kept.
async function exportPage(bound, replies) {
  const alerts = [];
  const runs = [];
  const host = (cmd, args) => {
    if (cmd === 'torvane_probe') return '{"ok":true}';
    const payload = JSON.parse(args.payloadJson);
    runs.push(payload);
    return replies(payload);
  };
  const page = loadRouter({ host, globals: { alert: (text) => alerts.push(text) } });
  page.RAMU3D.menu = {};
  page.RAMU3D.ui = {};
  loadScripts(page, ['node_modules/jszip/dist/jszip.min.js', 'app/core/doc-export.js', 'app/files/threemf-writer.js', 'app/files/export-kit.js',
    'addons/EXPORT_mesh/mesh-texts.js', 'addons/EXPORT_mesh/mesh-export.js']);
  await page.RAMU3Daddons.VER_aviradazuruv.started;
  page.RAMU3D.csgOps.fields.LIMITS.triangles = bound;
  const downloads = [];
  page.RAMU3D.offerDownload = (blob, name) => downloads.push({ blob, name });
  return { page, alerts, runs, downloads };
}

const sphere = (vid) => ({ vid, type: 'sphere', name: `Kugel ${vid}`, size: { diameter: 10 } });

test('objects whose estimate passes the bound together are built at the largest resolution under it, and the file says so', async () => {
  // Three spheres at 3 x 64 segments: 3 x 192 x 192 triangles; with a bound of 30,000 at 3 x 33 (3 x 99 x 99).
  const { page, alerts, runs, downloads } = await exportPage(30000, (payload) => strip(10));
  page.RAMU3D.tabs = { tab1: { file: { name: 'Kugeln', objects: ['a', 'b', 'c'].map(sphere) } } };
  page.RAMU3D.doc.exportMeshPLY();
  await until('the download', () => downloads.length || undefined);
  assert.deepStrictEqual(runs.map((r) => [r.vid, r.segments, r.fitSegments]), [['a', 99, true], ['b', 99, true], ['c', 99, true]]);
  assert.deepStrictEqual(alerts, ['PLY-Export: mit 192 Segmenten wären es zu viele Dreiecke, die Datei hat 99 Segmente.']);
  assert.match(await downloads[0].blob.text(), /\nelement face 30\n/);
});

test('meshes that pass the bound after all are built again lower, as far as their count asks', async () => {
  // Two cubes (estimated 12 triangles each) whose meshes have as many triangles as segments: 2 x 192 against a
  // bound of 100 is built at 96, 69, 57, 51 and fits at 48 segments.
  const { page, alerts, runs, downloads } = await exportPage(100, (payload) => strip(payload.segments));
  page.RAMU3D.tabs = { tab1: { file: { name: 'Teile', objects: [{ vid: 'a', type: 'cube', name: 'A' }, { vid: 'b', type: 'cube', name: 'B' }] } } };
  page.RAMU3D.doc.export3MF();
  await until('the download', () => downloads.length || undefined);
  assert.deepStrictEqual(runs.filter((r) => r.vid === 'a').map((r) => r.segments), [192, 96, 69, 57, 51, 48]);
  assert.deepStrictEqual(alerts, ['3MF-Export: mit 192 Segmenten wären es zu viele Dreiecke, die Datei hat 48 Segmente.']);
  const model = await (await JSZip.loadAsync(await downloads[0].blob.arrayBuffer())).file('3D/3dmodel.model').async('string');
  assert.deepStrictEqual([...model.matchAll(/<object id="(\d+)" name="([^"]*)"/g)].map((m) => [m[1], m[2]]), [['1', 'A'], ['2', 'B']]);
  assert.strictEqual((model.match(/<triangle /g) || []).length, 96);
  assert.deepStrictEqual(downloads.map((d) => d.name), ['Teile.3mf']);
});

// Meshes whose triangles do not follow the segments: lowering them once does not lessen them, so no lower
// resolution is tried.
test('meshes no lowering brings under the bound are refused with the bound\'s message and give no file', async () => {
  const { page, alerts, runs, downloads } = await exportPage(100, () => strip(60));
  page.RAMU3D.tabs = { tab1: { file: { name: 'Teile', objects: [{ vid: 'a', type: 'cube' }, { vid: 'b', type: 'cube' }] } } };
  page.RAMU3D.doc.exportMeshOBJ();
  await until('the alert', () => alerts.length || undefined);
  assert.deepStrictEqual(alerts, ['Mesh-Extraktion fehlgeschlagen: das Dokument (2 Objekte) ergibt 120 Dreiecke, mehr als 100']);
  assert.deepStrictEqual(downloads, []);
  assert.deepStrictEqual(runs.map((r) => [r.vid, r.segments]), [['a', 192], ['b', 192], ['a', 174], ['b', 174]]);
  assert.deepStrictEqual(plain(page.exportNotices()), []);
});
