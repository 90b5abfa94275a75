'use strict';
// The mesh worker with the built WebAssembly module, driven through its message protocol.
const test = require('node:test');
const assert = require('node:assert');
const { startMeshfixWorker } = require('../../support/meshfix-worker.js');
const { admeshCheck } = require('../../support/admesh.js');
const { cubeStl, cubeTriangles, binaryStl } = require('../../support/stl-fixtures.js');

const bufferOf = (bytes) => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);

async function started() {
  const worker = startMeshfixWorker();
  assert.strictEqual(await worker.request('init', { coreUrl: 'meshfix-core.js', wasmUrl: 'meshfix-core.wasm' }), true);
  return worker;
}

test('requests before init and unknown methods are answered with errors', async () => {
  const worker = startMeshfixWorker();
  assert.match((await worker.send('getStats', {})).error.message, /Unknown method: getStats/);
  assert.ok((await worker.send('analyzeTestShape', { name: 'torus' })).error.message);
  assert.strictEqual(await worker.request('init', { coreUrl: 'meshfix-core.js', wasmUrl: 'meshfix-core.wasm' }), true);
  assert.strictEqual((await worker.send('fixNormals', {})).error.message, 'No mesh loaded');
  assert.strictEqual((await worker.send('analyzeTestShape', { name: 'cube' })).error.message, 'Unknown shape: cube');
  assert.strictEqual((await worker.send('analyze', { format: 'pmp' }, new ArrayBuffer(4))).error.message, 'Could not find reader for /tmp/input.pmp');
  assert.strictEqual(await worker.request('dispose'), null);
  assert.ok((await worker.send('analyzeTestShape', { name: 'torus' })).error);
});

test('test shapes give their analysis and render data', async () => {
  const worker = await started();
  const tetrahedron = await worker.request('analyzeTestShapeDetailed', { name: 'tetrahedron' });
  assert.deepStrictEqual([tetrahedron.isWatertight, tetrahedron.eulerCharacteristic, tetrahedron.genus], [true, 2, 0]);
  assert.strictEqual((await worker.request('toRenderData')).buffer.byteLength, 156);
  const bowtie = await worker.request('analyzeTestShapeDetailed', { name: 'bowtie' });
  assert.deepStrictEqual([bowtie.vertexCount, bowtie.nonManifoldVertexCount, bowtie.connectedComponents, bowtie.genus], [7, 1, 2, -1]);
  assert.deepStrictEqual(Object.keys(await worker.request('splitVertices')), [
    'verticesBefore', 'verticesAfter', 'nonManifoldVerticesFound', 'verticesAdded', 'facesBefore', 'facesAfter', 'skippedFaces',
  ]);
  assert.strictEqual((await worker.request('reanalyze')).analysis.vertexCount, 8);
});

test('decimation targets: exactly one, ratios inside (0, 1), faces to vertices', async () => {
  const worker = await started();
  await worker.request('analyzeTestShape', { name: 'icosphere5' });
  const cases = [
    [{ targetFaces: 1000, targetRatio: 0.5 }, 'Exactly one of targetVertices, targetFaces, or targetRatio must be provided'],
    [{ targetVertices: null, targetFaces: 1000 }, 'Exactly one of targetVertices, targetFaces, or targetRatio must be provided'],
    [{}, 'Exactly one of targetVertices, targetFaces, or targetRatio must be provided'],
    [{ targetRatio: 1 }, 'targetRatio must be in (0, 1)'],
    [{ targetVertices: 3 }, 'Target vertex count must be at least 4'],
  ];
  for (const [params, message] of cases) assert.strictEqual((await worker.send('decimate', params)).error.message, message, JSON.stringify(params));
  const byFaces = await worker.request('decimate', { targetFaces: 4000 });
  assert.deepStrictEqual({ ...byFaces }, { verticesBefore: 10242, verticesAfter: 2002, facesBefore: 20480, facesAfter: 4000, reachedTarget: true });
  const byRatio = await worker.request('decimate', { targetRatio: 0.5 });
  assert.strictEqual(byRatio.verticesAfter, 1001);
});

test('a cube loads, repairs without touching its faces and exports a closed binary STL', async () => {
  const worker = await started();
  const stats = await worker.request('analyze', { format: 'stl' }, bufferOf(cubeStl(10)));
  assert.strictEqual(stats.faceCount, 12);
  assert.ok(Math.abs(stats.volume - 1000) < 1e-3);
  const repaired = await worker.request('repair', {});
  assert.strictEqual(repaired.removeDegenerates, null);  // closed: skipped
  assert.strictEqual(repaired.facesAfter, 12);
  assert.deepStrictEqual(worker.progress.map((p) => [p.step, p.stepIndex, p.totalSteps]), [
    ['weld', 0, 5], ['removeDegenerates', 1, 5], ['splitVertices', 2, 5], ['fillHoles', 3, 5], ['fixNormals', 4, 5],
  ]);
  const { buffer } = await worker.request('exportMesh', { format: 'stl' });
  assert.strictEqual(buffer.byteLength, 84 + 50 * 12);
  const report = admeshCheck(Buffer.from(buffer));
  assert.deepStrictEqual([report.facets, report.parts, report.backwards], [12, 1, 0]);
  assert.ok(Math.abs(report.volume - 1000) < 1e-3);
  assert.strictEqual((await worker.send('exportMesh', { format: 'dat' })).error.message, 'Could not find writer for /tmp/export.dat');
});

test('an open, inside-out box is closed and turned outward by the repair', async () => {
  const worker = await started();
  const s = 10;
  const c = (i) => [i & 1 ? s : 0, i & 2 ? s : 0, i & 4 ? s : 0];
  // The cube's faces without its top, each reversed.
  const faces = [[0, 1, 2], [1, 3, 2], [0, 4, 1], [1, 4, 5], [2, 3, 6], [3, 7, 6], [0, 2, 4], [2, 6, 4], [1, 5, 3], [3, 5, 7]];
  await worker.request('analyze', {}, bufferOf(binaryStl(faces.map((f) => f.map(c)))));
  const repaired = await worker.request('repair', { maxHoleEdges: 100 });
  assert.strictEqual(repaired.removeDegenerates.facesAfter, 10);
  assert.strictEqual(repaired.fillHoles.holesFilled, 1);
  assert.strictEqual(repaired.fixNormals.componentsFlipped, 1);
  const report = admeshCheck(Buffer.from((await worker.request('exportMesh', {})).buffer));
  assert.deepStrictEqual([report.facets, report.backwards], [12, 0]);
  assert.ok(Math.abs(report.volume - 1000) < 1e-3);
});

test('a triangle laid twice over the same corners is refused at load and stays single through the repair', async () => {
  const stray = [[20, 0, 0], [21, 0, 0], [20, 1, 0]];
  for (const copy of [stray, [stray[0], stray[2], stray[1]]]) {
    const worker = await started();
    const triangles = [...cubeTriangles(10), stray, copy];
    const stats = await worker.request('analyze', { format: 'stl' }, bufferOf(binaryStl(triangles)));
    assert.deepStrictEqual([stats.faceCount, stats.skippedFaces], [13, 1]);
    const repaired = await worker.request('repair', {});
    assert.notStrictEqual(repaired.removeDegenerates, null);  // open: the lone triangle has a boundary
    assert.deepStrictEqual([repaired.fillHoles.holesFound, repaired.fillHoles.holesFailed, repaired.facesAfter], [1, 1, 13]);
    const report = admeshCheck(Buffer.from((await worker.request('exportMesh', {})).buffer));
    assert.deepStrictEqual([report.facets, report.disconnected], [13, 1]);
    assert.ok(Math.abs(report.volume - 1000) < 1e-3);
  }
});
