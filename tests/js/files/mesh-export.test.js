'use strict';
const test = require('node:test');
const assert = require('node:assert');
const vm = require('vm');
const JSZip = require('jszip');
const { createExportContext, runExport, builderCounts, fixtureDocument } = require('../../support/export-fixture');
const { assimpInfo, xmlErrors } = require('../../support/export-readers');
const { createEngineContext, textOf } = require('../../support/engine-context');

const context = createExportContext(['EXPORT_mesh', 'EXPORT_mesh-multipoints']);
const SOLIDS = ['cube', 'cyl', 'rect', 'txt'];
const MODEL_HEIGHT = 15;

function open(file) {
  context.RAMU3D.tabs.tab1.file = file;
}

test('the Export menu gains OBJ, PLY and AMF after the core rows, once', () => {
  context.RAMU3D.ui.shown.length = 0;
  context.RAMU3D.menu.exportMenu(null);
  context.RAMU3D.menu.exportMenu(null);
  assert.deepStrictEqual(context.RAMU3D.ui.shown, [[['STL', '3MF', 'HTML', 'OBJ', 'PLY', 'AMF']], [['STL', '3MF', 'HTML', 'OBJ', 'PLY', 'AMF']]]);
  assert.strictEqual(context.RAMU3Daddons.EXPORT_mesh.status, 'ready');
});

test('assimp reads PLY, AMF and the bundled OBJ with the builder\'s faces, PLY and AMF Z up, OBJ Y up', async () => {
  open(fixtureDocument());
  const expected = builderCounts(context, fixtureDocument(), SOLIDS);
  const faces = expected.reduce((n, c) => n + c.faces, 0);

  const ply = await runExport(context, 'RAMU3D.doc.exportMeshPLY()');
  assert.deepStrictEqual([ply.name, ply.type], ['Halter_2.ply', 'application/octet-stream']);
  const plyInfo = assimpInfo('model.ply', ply.bytes);
  assert.strictEqual(plyInfo.faces, faces);
  assert.deepStrictEqual([plyInfo.min[2], plyInfo.max[2]], [0, MODEL_HEIGHT]);

  const amf = await runExport(context, 'RAMU3D.doc.exportMeshAMF()');
  assert.deepStrictEqual([amf.name, amf.type], ['Halter_2.amf', 'application/xml']);
  assert.strictEqual(xmlErrors('model.amf', amf.bytes), '');
  const amfInfo = assimpInfo('model.amf', amf.bytes);
  assert.deepStrictEqual([amfInfo.meshes, amfInfo.faces, amfInfo.vertices], [4, faces, expected.reduce((n, c) => n + c.vertices, 0)]);
  assert.deepStrictEqual([amfInfo.min, amfInfo.max], [plyInfo.min, plyInfo.max]);
  const amfText = Buffer.from(amf.bytes).toString('utf8');
  assert.match(amfText, /\n    <metadata type="name">Würfel<\/metadata>\n    <color>\n      <r>1\.0000<\/r>\n      <g>0\.0000<\/g>\n      <b>0\.0000<\/b>\n      <a>1\.0<\/a>\n    <\/color>\n/);

  const obj = await runExport(context, 'RAMU3D.doc.exportMeshOBJ()');
  assert.deepStrictEqual([obj.name, obj.type], ['Halter_2_mesh.zip', 'application/zip']);
  const zip = await JSZip.loadAsync(obj.bytes);
  assert.deepStrictEqual(Object.keys(zip.files), ['Halter_2.obj', 'Halter_2.mtl', 'Halter_2.ply', 'Halter_2.amf']);
  const objText = await zip.file('Halter_2.obj').async('string');
  assert.match(objText, /^# RAMU3D OBJ export\n# Vertices: \d+\n# Faces: \d+\nmtllib Halter_2\.mtl\ng W_rfel\n/);
  const mtl = await zip.file('Halter_2.mtl').async('string');
  assert.match(mtl, /newmtl col_ff0000\nKa 0\.1 0\.1 0\.1\nKd 1\.0000 0\.0000 0\.0000\n/);
  assert.match(mtl, /newmtl col_cccccc\nKa 0\.1 0\.1 0\.1\nKd 0\.8000 0\.8000 0\.8000\n/);
  const objInfo = assimpInfo('bundle.obj', Buffer.from(objText));
  assert.deepStrictEqual([objInfo.meshes, objInfo.faces], [4, faces]);
  // (x, y, z) -> (y, z, x): the model's height is the OBJ's Y extent.
  assert.deepStrictEqual(objInfo.min, [plyInfo.min[1], plyInfo.min[2], plyInfo.min[0]]);
  assert.deepStrictEqual(objInfo.max, [plyInfo.max[1], plyInfo.max[2], plyInfo.max[0]]);
  assert.strictEqual(await zip.file('Halter_2.ply').async('string'), Buffer.from(ply.bytes).toString('utf8'));
});

test('points keep five decimals and weld at them; triangles whose corners weld are dropped in every format', async () => {
  open({ name: 'Teil.nudo', objects: [{ vid: 'a', type: 'cube', name: 'A', size: { x: 1, y: 2, z: 3 }, color: { color: '#abc' } }] });
  // The cube plus a sliver whose third corner welds onto its first at five decimals.
  vm.runInContext(`var realBuild = RAMU3D.csgOps;
    RAMU3D.csgOps = Object.assign(function () {
      var sliver = new CSG.Polygon([[0, 0, 0], [1, 0, 0], [0.000004, 0, 0]].map(function (p) { return new CSG.Vertex(new CSG.Vector3D(p)); }));
      return CSG.fromPolygons(realBuild.apply(null, arguments).polygons.concat([sliver]));
    }, realBuild);`, context);
  try {
    const ply = await runExport(context, 'RAMU3D.doc.exportMeshPLY()');
    assert.match(Buffer.from(ply.bytes).toString('utf8'), /\nelement face 12\n[^]*\n1 2 3 [-\d.]+ [-\d.]+ [-\d.]+ 204 204 204\n/);
    assert.strictEqual(assimpInfo('sliver.ply', ply.bytes).faces, 12);
    const amf = await runExport(context, 'RAMU3D.doc.exportMeshAMF()');
    assert.strictEqual(assimpInfo('sliver.amf', amf.bytes).faces, 12);
    const zip = await JSZip.loadAsync((await runExport(context, 'RAMU3D.doc.exportMeshOBJ()')).bytes);
    const obj = await zip.file('Teil.obj').async('string');
    assert.match(obj, /^# Faces: 12\n/m);
    assert.match(obj, /\nv 2 3 1\n[^]*\nusemtl col_cccccc\n/);
  } finally {
    vm.runInContext('RAMU3D.csgOps = realBuild;', context);
  }
});

test('messages', async (t) => {
  const rows = [
    { name: 'hidden solids, parameters and slices leave nothing', file: { objects: [{ vid: 'a', type: 'cube', visible: false }, { vid: 'p', type: 'parameter' }, { vid: 's', type: 'slice', outershell: 'a' }] }, alert: 'Keine sichtbaren 3D-Objekte gefunden.' },
    { name: 'no open document', file: null, alert: 'Kein aktives Dokument.' },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      open(row.file);
      assert.strictEqual((await runExport(context, 'RAMU3D.doc.exportMeshPLY()')).alert, row.alert);
    });
  }
});

test('the per-object export menus offer nine levels when the panel is there', () => {
  const panel = createEngineContext();
  vm.runInContext("RAMU3D.panel = { object: { multipoints: { stl: [{ mp: 7, res: 2048 }], '3mf': [{ mp: 7, res: 2048 }], svg: [] } } };", panel);
  vm.runInContext(textOf('EXPORT_mesh-multipoints'), panel);
  assert.deepStrictEqual([...panel.RAMU3D.panel.object.multipoints['3mf'].map((level) => level.res)], [2048, 4096, 5120, 8192]);
  assert.deepStrictEqual([...panel.RAMU3D.panel.object.multipoints.svg.map((level) => level.mp)], [8, 9, 10]);
  // Without the panel the block does nothing.
  const bare = createEngineContext();
  assert.doesNotThrow(() => vm.runInContext(textOf('EXPORT_mesh-multipoints'), bare));
});
