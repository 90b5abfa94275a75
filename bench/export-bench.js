'use strict';
// Times each mesh, scene and vector export of the start document in node, the way the page runs them (the
// built-in builder on the calling thread), from the call to the finished download; the median of RUNS runs (default 1: one export of it takes the better part of a minute).
// Usage: node bench/export-bench.js
const fs = require('fs');
const path = require('path');
const { REPO } = require('../tests/support/page-scripts');
const { createExportContext, runExport } = require('../tests/support/export-fixture');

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

run();
