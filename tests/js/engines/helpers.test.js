'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadHelpers, importRamumanifold, readStl } = require('../../support/engine-addon');
const { plain } = require('../../support/document-model');

const context = loadHelpers();
const helpers = importRamumanifold(context);

// A unit cube as 8 corners and 12 outward triangles; without its top two it is an open box.
const CORNERS = [0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1];
const BOTTOM = [0, 2, 1, 0, 3, 2];
const SIDES = [0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7];
const TOP = [4, 5, 6, 4, 6, 7];
const meshOf = (indices, vertProperties = CORNERS, numProp = 3) =>
  ({ numProp, vertProperties: new Float32Array(vertProperties), triVerts: new Uint32Array(indices) });

test('closure analysis counts open, over-shared and degenerate parts of a mesh', async () => {
  const { analyzeMeshClosure } = await helpers;
  const rows = [
    { name: 'closed cube', mesh: meshOf([...BOTTOM, ...SIDES, ...TOP]), expected: { tris: 12, degenerateTris: 0, boundaryEdges: 0, nonManifoldEdges: 0 } },
    { name: 'open box without lid', mesh: meshOf([...BOTTOM, ...SIDES]), expected: { tris: 10, degenerateTris: 0, boundaryEdges: 4, nonManifoldEdges: 0 } },
    { name: 'triangle with two equal corners', mesh: meshOf([0, 0, 1]), expected: { tris: 1, degenerateTris: 1, boundaryEdges: 0, nonManifoldEdges: 0 } },
    // The same cube twice: every edge occurs twice in each direction.
    { name: 'doubled cube', mesh: meshOf([...BOTTOM, ...SIDES, ...TOP, ...BOTTOM, ...SIDES, ...TOP]), expected: { tris: 24, degenerateTris: 0, boundaryEdges: 0, nonManifoldEdges: 36 } },
    // Split vertices at equal positions are welded before counting.
    { name: 'cube with unshared corners', mesh: meshOf([...BOTTOM, ...SIDES, ...TOP].map((_, i) => i),
      [...BOTTOM, ...SIDES, ...TOP].flatMap((v) => CORNERS.slice(3 * v, 3 * v + 3))), expected: { tris: 12, degenerateTris: 0, boundaryEdges: 0, nonManifoldEdges: 0 } },
  ];
  for (const row of rows) assert.deepStrictEqual(analyzeMeshClosure(row.mesh), row.expected, row.name);
});

test('the binary STL has its name in the header and one facet per triangle', async () => {
  const { meshGLToSTL } = await helpers;
  const bytes = meshGLToSTL(meshOf([...BOTTOM, ...SIDES, ...TOP]), false);
  assert.strictEqual(Buffer.from(bytes.slice(0, 13)).toString('latin1'), 'RAMU Manifold');
  assert.ok(bytes.slice(13, 80).every((b) => b === 0));
  const stl = readStl(bytes);
  assert.strictEqual(stl.count, 12);
  assert.strictEqual(stl.length, 84 + 50 * 12);
  assert.deepStrictEqual(stl.facets[0].normal, [0, 0, -1]);
  assert.deepStrictEqual(readStl(meshGLToSTL(meshOf([0, 0, 1]), false)).facets[0].normal, [0, 0, 0]);
});

test('the ASCII STL writes fixed six-decimal numbers and flips on request', async () => {
  const { meshGLToSTLASCII } = await helpers;
  const text = meshGLToSTLASCII(meshOf([0, 1, 2]), true);
  assert.strictEqual(text, [
    'solid RAMU Manifold',
    '  facet normal 0.000000 0.000000 -1.000000',
    '    outer loop',
    '      vertex 0.000000 0.000000 0.000000',
    '      vertex 1.000000 1.000000 0.000000',
    '      vertex 1.000000 0.000000 0.000000',
    '    endloop',
    '  endfacet',
    'endsolid RAMU Manifold',
  ].join('\n'));
});

// A module's list as embind hands it out: size, get, delete.
function moduleList(items, released) {
  return { size: () => items.length, get: (i) => items[i], delete: () => released.push(items) };
}

test('contour rings are read from the module, short rings dropped and every list released', async () => {
  const { crossSectionToPolygons } = await helpers;
  const released = [];
  const rings = [[0, 0, 4, 0, 4, 4], [1, 1, 2, 2]].map((ring) => moduleList(ring, released));
  const module = { _crossSectionToPolygons: () => moduleList(rings, released) };
  const contour = { isEmpty: () => false };
  assert.deepStrictEqual(plain(crossSectionToPolygons(module, contour)), [[[0, 0], [4, 0], [4, 4]]]);
  assert.strictEqual(released.length, 3);
  assert.deepStrictEqual(plain(crossSectionToPolygons(module, { isEmpty: () => true })), []);
  assert.throws(() => crossSectionToPolygons({}, contour), /Modul enthaelt _crossSectionToPolygons nicht\./);
});

test('bounding boxes of rings', async () => {
  const { polygonsBoundingBox } = await helpers;
  assert.deepStrictEqual(polygonsBoundingBox([]), { min: [0, 0], max: [0, 0] });
  assert.deepStrictEqual(polygonsBoundingBox([[[1, 2], [-3, 5]], [[4, -1]]]), { min: [-3, -1], max: [4, 5] });
});

test('byte lists of the module become a byte array and are released', async () => {
  const { vectorUint8ToBuffer } = await helpers;
  const released = [];
  assert.deepStrictEqual(Array.from(vectorUint8ToBuffer(moduleList([1, 2, 255], released))), [1, 2, 255]);
  assert.strictEqual(released.length, 1);
});

test('3MF packages fail without JSZip, without the model writer and without a model text', async () => {
  const { manifoldTo3MFBlob, multiObject3MFBlob } = await helpers;
  await assert.rejects(manifoldTo3MFBlob({}, {}), /_ramuModelXML nicht im Modul verfuegbar\./);
  await assert.rejects(manifoldTo3MFBlob({ _ramuModelXML: () => '<model/>' }, {}), /JSZip nicht verfuegbar/);
  globalThis.JSZip = context.JSZip = require('jszip');
  try {
    await assert.rejects(manifoldTo3MFBlob({ _ramuModelXML: () => '' }, {}), /No triangles to export/);
    await assert.rejects(multiObject3MFBlob({ _ramuMultiObjectXML: () => '' }, '{}', []), /Build3MFMultiObjectXML lieferte leeren String/);
  } finally {
    delete globalThis.JSZip;
    delete context.JSZip;
  }
});

test('a view mesh keeps the tool\'s vertices and triangles, each turned where the tool asks', () => {
  const viewContext = loadHelpers({ THREE: require('three') });
  const { meshGLToViewMesh } = viewContext.RAMU3Daddons.VER_aviradazuruv.convert;
  const coloured = CORNERS.flatMap((v, i) => (i % 3 === 2 ? [v, 0.25, 0.5, 0.75] : [v]));
  const rows = [
    { name: 'as sent', mesh: meshOf(TOP), index: TOP, colours: null },
    { name: 'flipped', mesh: { ...meshOf(TOP), flipWinding: true }, index: [4, 6, 5, 4, 7, 6], colours: null },
    { name: 'with vertex colours', mesh: meshOf(TOP, coloured, 6), index: TOP, colours: Array(24).fill(0).map((_, i) => [0.25, 0.5, 0.75][i % 3]) },
  ];
  for (const { name, mesh, index, colours } of rows) {
    const { colorMesh, wireframe } = meshGLToViewMesh(mesh, 0xff0000, 1);
    const geometry = colorMesh.geometry;
    assert.deepStrictEqual(Array.from(geometry.getAttribute('position').array), CORNERS, name);
    assert.deepStrictEqual(Array.from(geometry.index.array), index, name);
    const colour = geometry.getAttribute('color');
    assert.deepStrictEqual(colour ? Array.from(colour.array) : null, colours, name);
    assert.strictEqual(wireframe.geometry, geometry, name);
  }
});
