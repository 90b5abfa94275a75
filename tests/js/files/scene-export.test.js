'use strict';
const test = require('node:test');
const assert = require('node:assert');
const vm = require('vm');
const JSZip = require('jszip');
const { createExportContext, runExport, builderCounts, fixtureDocument } = require('../../support/export-fixture');
const { assimpInfo, xmlErrors, validateGltf } = require('../../support/export-readers');

const context = createExportContext(['EXPORT_mesh', 'EXPORT_scene']);
const SOLIDS = ['cube', 'cyl', 'rect', 'txt'];
const MODEL_HEIGHT = 15;

function open(file) {
  context.RAMU3D.tabs.tab1.file = file;
}

// The JSON chunk of a GLB and the length fields of its header and chunks.
function glbParts(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const jsonLength = view.getUint32(12, true);
  return {
    total: view.getUint32(8, true),
    jsonLength,
    json: JSON.parse(Buffer.from(bytes.subarray(20, 20 + jsonLength)).toString('utf8')),
    binLength: view.getUint32(20 + jsonLength, true),
    binType: view.getUint32(24 + jsonLength, true),
  };
}

test('the scene rows follow the mesh rows in the Export menu', () => {
  context.RAMU3D.ui.shown.length = 0;
  context.RAMU3D.menu.exportMenu(null);
  assert.deepStrictEqual(context.RAMU3D.ui.shown, [[['STL', '3MF', 'HTML', 'OBJ', 'PLY', 'AMF', 'glTF', 'GLB', 'X3D']]]);
});

test('the glTF validator passes the bundled .gltf and the GLB without errors or warnings', async () => {
  open(fixtureDocument());
  const bundle = await runExport(context, 'RAMU3D.doc.exportSceneGLTF()');
  assert.deepStrictEqual([bundle.name, bundle.type], ['Halter_2_scene.zip', 'application/zip']);
  const zip = await JSZip.loadAsync(bundle.bytes);
  assert.deepStrictEqual(Object.keys(zip.files), ['Halter_2.gltf', 'Halter_2.bin', 'Halter_2.x3d']);
  const gltfText = await zip.file('Halter_2.gltf').async('string');
  const gltfIssues = await validateGltf(Buffer.from(gltfText));
  assert.deepStrictEqual([gltfIssues.numErrors, gltfIssues.numWarnings], [0, 0], JSON.stringify(gltfIssues.messages));

  const glb = await runExport(context, 'RAMU3D.doc.exportSceneGLB()');
  assert.deepStrictEqual([glb.name, glb.type], ['Halter_2.glb', 'model/gltf-binary']);
  const glbIssues = await validateGltf(glb.bytes);
  assert.deepStrictEqual([glbIssues.numErrors, glbIssues.numWarnings], [0, 0], JSON.stringify(glbIssues.messages));

  // The GLB carries its buffer in the BIN chunk only; the .gltf keeps the data URI of the same bytes.
  const parts = glbParts(glb.bytes);
  const gltf = JSON.parse(gltfText);
  const bin = await zip.file('Halter_2.bin').async('uint8array');
  assert.strictEqual(parts.total, glb.bytes.length);
  assert.strictEqual(parts.jsonLength % 4, 0);
  assert.strictEqual(parts.binType, 0x004e4942);
  assert.deepStrictEqual(parts.json.buffers, [{ byteLength: bin.length }]);
  assert.deepStrictEqual(Buffer.from(glb.bytes.subarray(28 + parts.jsonLength, 28 + parts.jsonLength + bin.length)), Buffer.from(bin));
  assert.strictEqual(gltf.buffers[0].uri, 'data:application/octet-stream;base64,' + Buffer.from(bin).toString('base64'));

  // Colours: "#ff000080" blends, "#3498db" is opaque, no colour is light grey.
  assert.deepStrictEqual(gltf.materials.map((m) => [m.name, m.alphaMode]), [['Würfel_mat', 'BLEND'], ['Rolle_mat', undefined], ['Platte_mat', undefined], ['Schrift_mat', undefined]]);
  assert.deepStrictEqual(gltf.materials[0].pbrMetallicRoughness.baseColorFactor, [1, 0, 0, 128 / 255]);
  assert.deepStrictEqual(gltf.materials[2].pbrMetallicRoughness.baseColorFactor, [0.8, 0.8, 0.8, 1]);

  // Y up: the model's height is the Y extent of the positions.
  const positions = gltf.accessors.filter((a, i) => i % 4 === 0);
  assert.deepStrictEqual([Math.min(...positions.map((a) => a.min[1])), Math.max(...positions.map((a) => a.max[1]))], [0, MODEL_HEIGHT]);
  const faces = builderCounts(context, fixtureDocument(), SOLIDS).map((c) => c.faces);
  assert.deepStrictEqual(gltf.accessors.filter((a, i) => i % 4 === 3).map((a) => a.count / 3), faces);
  const info = assimpInfo('scene.glb', glb.bytes);
  assert.deepStrictEqual([info.meshes, info.faces, info.min[1], info.max[1]], [4, faces.reduce((a, b) => a + b, 0), 0, MODEL_HEIGHT]);
});

test('X3D is well-formed XML that assimp reads with the builder\'s faces, Y up', async () => {
  open(fixtureDocument());
  const x3d = await runExport(context, 'RAMU3D.doc.exportSceneX3D()');
  assert.deepStrictEqual([x3d.name, x3d.type], ['Halter_2.x3d', 'model/x3d+xml']);
  assert.strictEqual(xmlErrors('scene.x3d', x3d.bytes), '');
  const info = assimpInfo('scene.x3d', x3d.bytes);
  const faces = builderCounts(context, fixtureDocument(), SOLIDS).reduce((n, c) => n + c.faces, 0);
  assert.deepStrictEqual([info.faces, info.min[1], info.max[1]], [faces, 0, MODEL_HEIGHT]);
  const text = Buffer.from(x3d.bytes).toString('utf8');
  assert.match(text, /<MetadataString name="name" value="Würfel"\/>/);
  assert.match(text, /<Material diffuseColor="1\.0000 0\.0000 0\.0000" transparency="0\.4980"\/>/);
  assert.match(text, /<Material diffuseColor="0\.8000 0\.8000 0\.8000" transparency="0\.0000"\/>/);
});

test('a mesh of 65535 indices stays 16-bit, one more triangle makes it 32-bit', () => {
  const widths = vm.runInContext(
    `[21845, 21846].map(function (triangles) {
      var faces = new Uint32Array(3 * triangles);
      for (var i = 0; i < faces.length; i += 3) faces.set([0, 1, 2], i);
      var arrays = RAMU3D.sceneGltf.sceneArrays({ positions: new Float64Array([0, 0, 0, 1, 0, 0, 0, 1, 0]), normals: new Float64Array([0, 0, 1, 0, 0, 1, 0, 0, 1]), faces: faces }, { r: 1, g: 1, b: 1, a: 1 });
      var built = RAMU3D.sceneGltf.buildGltf([{ name: 'n', color: { r: 1, g: 1, b: 1, a: 1 }, arrays: arrays }]);
      return [built.asset.accessors[3].componentType, built.asset.bufferViews[3].byteLength, built.bin.length];
    })`,
    context,
  );
  assert.deepStrictEqual(JSON.parse(JSON.stringify(widths)), [[5123, 2 * 65535, 36 + 36 + 48 + 4 * 65535], [5125, 4 * 65538, 36 + 36 + 48 + 4 * 65538]]);
});

test('messages', async (t) => {
  const rows = [
    { name: 'no open document', file: null, call: 'RAMU3D.doc.exportSceneGLB()', alert: 'Kein aktives Dokument.' },
    { name: 'only hidden objects', file: { objects: [{ vid: 'a', type: 'cube', visible: false }] }, call: 'RAMU3D.doc.exportSceneX3D()', alert: 'Keine sichtbaren 3D-Objekte gefunden.' },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      open(row.file);
      assert.strictEqual((await runExport(context, row.call)).alert, row.alert);
    });
  }
});
