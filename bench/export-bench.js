'use strict';
// Times each mesh, scene and vector export of the start document in node, the way the page runs them (the
// built-in builder on the calling thread), from the call to the finished download; the median of RUNS runs (default 1: one export of it takes the better part of a minute).
// Then the 3MF package of a height field of 4,000,000 triangles, from the solid to the finished ZIP.
// Usage: node --max-old-space-size=8000 bench/export-bench.js
const fs = require('fs');
const path = require('path');
const { REPO } = require('../tests/support/page-scripts');
const vm = require('vm');
const { createExportContext, runExport } = require('../tests/support/export-fixture');
const { createEngineContext } = require('../tests/support/engine-context');

const RUNS = Number(process.env.RUNS) || 1;
const CALLS = [
  ['OBJ bundle', 'RAMU3D.doc.exportMeshOBJ()'],
  ['PLY', 'RAMU3D.doc.exportMeshPLY()'],
  ['AMF', 'RAMU3D.doc.exportMeshAMF()'],
  ['glTF bundle', 'RAMU3D.doc.exportSceneGLTF()'],
  ['GLB', 'RAMU3D.doc.exportSceneGLB()'],
  ['X3D', 'RAMU3D.doc.exportSceneX3D()'],
  ['DXF', 'RAMU3D.doc.exportVectorDXF()'],
  ['PDF', 'RAMU3D.doc.exportVectorPDF()'],
];

async function run() {
  const context = createExportContext(['EXPORT_mesh', 'EXPORT_scene', 'EXPORT_vector']);
  const start = JSON.parse(fs.readFileSync(path.join(REPO, 'app/core/start-document.nudo'), 'utf8'));
  context.RAMU3D.tabs.tab1.file = start;
  console.log(`start document: ${start.objects.length} objects`);
  for (const [label, call] of CALLS) {
    const times = [];
    let result;
    for (let i = 0; i < RUNS; i++) {
      const began = process.hrtime.bigint();
      result = await runExport(context, call);
      times.push(Number(process.hrtime.bigint() - began) / 1e6);
    }
    times.sort((a, b) => a - b);
    const outcome = result.alert ? `alert: ${result.alert}` : `${result.name}, ${result.bytes.length} bytes`;
    console.log(`${label.padEnd(12)} ${times[RUNS >> 1].toFixed(0).padStart(6)} ms  ${outcome}`);
  }
}

// setImmediate lets the ZIP library hand on its chunks at once, as a message channel does in the page.
async function largeThreeMF(triangles) {
  const context = createEngineContext({ blocks: ['jszip', 'export-mesh', 'threemf-writer'], globals: { Blob, setImmediate } });
  context.side = Math.ceil(Math.sqrt(triangles / 2));
  vm.runInContext(`var corners = [];
    for (var j = 0; j <= side; j++) for (var i = 0; i <= side; i++) corners.push(new CSG.Vertex(new CSG.Vector3D(i / 10, j / 10, Math.sin(i / 100) * Math.cos(j / 77))));
    var polygons = [];
    for (var j = 0; j < side; j++) for (var i = 0; i < side; i++) {
      var a = corners[j * (side + 1) + i], b = corners[j * (side + 1) + i + 1], c = corners[(j + 1) * (side + 1) + i + 1], d = corners[(j + 1) * (side + 1) + i];
      polygons.push(new CSG.Polygon([a, b, c]), new CSG.Polygon([a, c, d]));
    }
    var field = CSG.fromPolygons(polygons);`, context);
  const began = process.hrtime.bigint();
  const blob = await vm.runInContext('RAMU3D["3mf"].exportCSG(field, { name: "field" })', context);
  const ms = Number(process.hrtime.bigint() - began) / 1e6;
  console.log(`${'3MF'.padEnd(12)} ${ms.toFixed(0).padStart(6)} ms  ${2 * context.side * context.side} triangles, ${blob.size} bytes`);
}

run().then(() => largeThreeMF(4000000));
