'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createExportContext, runExport } = require('../../support/export-fixture');

const context = createExportContext(['EXPORT_mesh', 'EXPORT_scene', 'EXPORT_vector']);

// A solid for the mesh and scene exports, a 2D outline for the vector exports.
const OBJECTS = [
  { vid: 'a', type: 'cube', size: { x: 1, y: 1, z: 1 } },
  { vid: 'r', type: 'rectangle', size: { x: 2, y: 2 } },
];

// Every export that takes its file name from the document's stem, with the name's ending.
const EXPORTS = [
  ['RAMU3D.doc.exportMeshPLY()', '.ply'],
  ['RAMU3D.doc.exportMeshAMF()', '.amf'],
  ['RAMU3D.doc.exportMeshOBJ()', '_mesh.zip'],
  ['RAMU3D.doc.exportSceneGLB()', '.glb'],
  ['RAMU3D.doc.exportSceneX3D()', '.x3d'],
  ['RAMU3D.doc.exportSceneGLTF()', '_scene.zip'],
  ['RAMU3D.doc.exportVectorDXF()', '.dxf'],
  ['RAMU3D.doc.exportVectorPDF()', '.pdf'],
];

test('every export names its file after the document without its last extension, in safe characters', async (t) => {
  // document name (undefined: none), stem
  const rows = [
    ['Halter 2.5', 'Halter_2'],
    ['Halter 2', 'Halter_2'],
    ['Haus.v2.json', 'Haus.v2'],
    ['Mein Teil', 'Mein_Teil'],
    ['teil.stl', 'teil'],
    ['Würfel.nudo', 'W_rfel'],
    ['a-b_c', 'a-b_c'],
    ['', 'nudo3d'],
    [undefined, 'nudo3d'],
    ['.nudo', 'nudo3d'],
  ];
  for (const [name, stem] of rows) {
    await t.test(`${JSON.stringify(name)} gives ${stem}`, async () => {
      context.RAMU3D.tabs.tab1.file = { name, objects: OBJECTS };
      for (const [call, ending] of EXPORTS) assert.strictEqual((await runExport(context, call)).name, stem + ending, call);
    });
  }
});
