'use strict';
const test = require('node:test');
const assert = require('node:assert');
const vm = require('vm');
const { createEngineContext } = require('../../support/engine-context');

const context = createEngineContext({ blocks: ['three', 'geometry-engine'] });
const run = (script) => vm.runInContext(script, context);

const triangulations = [
  { name: 'a triangle is taken as it is', points: [[0, 0, 0], [1, 0, 0], [0, 1, 0]], expected: [[0, 1, 2]] },
  { name: 'fewer than three corners give nothing', points: [[0, 0, 0], [1, 0, 0]], expected: [] },
  { name: 'the unit square facing +Z', points: [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]], expected: [[3, 0, 1], [1, 2, 3]] },
  { name: 'the unit square facing -Z becomes a fan', points: [[0, 0, 0], [0, 1, 0], [1, 1, 0], [1, 0, 0]], expected: [[0, 1, 2], [0, 2, 3]] },
  {
    name: 'an extra corner between collinear neighbours is dropped first',
    points: [[0.5, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0], [0, 0, 0]],
    expected: [[4, 1, 2], [2, 3, 4]],
  },
  {
    name: 'the same square listed from (0, 0) clips around the extra corner',
    points: [[0, 0, 0], [0.5, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]].map((p, i, all) => all[(i + 4) % 5]),
    expected: [[4, 0, 1], [4, 1, 2], [2, 3, 4]],
  },
  { name: 'corners on one line shrink to one degenerate triangle', points: [[0, 0, 0], [1, 0, 0], [2, 0, 0], [3, 0, 0]], expected: [[1, 2, 3]] },
  { name: 'a square in the YZ plane projects on Y and Z', points: [[0, 0, 0], [0, 1, 0], [0, 1, 1], [0, 0, 1]], expected: [[3, 0, 1], [1, 2, 3]] },
];

test('polygon triangulation', async (t) => {
  for (const row of triangulations) {
    await t.test(row.name, () => {
      context.points = row.points;
      assert.deepStrictEqual(JSON.parse(JSON.stringify(run('triangulatePolygonIndices(points)'))), row.expected);
    });
  }
  assert.strictEqual(run('THREE.CSG.triangulatePolygonIndices === triangulatePolygonIndices'), true);
});

// Builds a solid of triangles with the given alphas (null: no colour) and converts it.
function convert(alphas, closeFirst = false) {
  context.alphas = alphas;
  context.closeFirst = closeFirst;
  return JSON.parse(run(`(function () {
    var polygons = alphas.map(function (alpha, i) {
      var points = [[i, 0, 0], [i + 1, 0, 0], [i + 1, 1, 0]];
      if (closeFirst) points.push(points[0]);
      var vertices = points.map(function (p) { return new CSG.Vertex(new CSG.Vector3D(p)); });
      var shared = alpha === null ? undefined : new CSG.Polygon.Shared([0.2, 0.4, 0.6, alpha]);
      return new CSG.Polygon(vertices, shared);
    });
    var mesh = THREE.CSG.fromCSG(CSG.fromPolygons(polygons)).colorMesh;
    var g = mesh.geometry;
    return JSON.stringify({
      positions: g.getAttribute('position').count,
      colors: Array.from(g.getAttribute('color').array),
      normals: Array.from(g.getAttribute('normal').array.slice(0, 3)),
      index: g.index ? Array.from(g.index.array) : [],
      groups: g.groups,
      opacities: mesh.material.map(function (m) { return m.opacity; }),
      sphere: g.boundingSphere !== null,
    });
  })()`));
}

test('solids become view meshes with one material per alpha', async (t) => {
  await t.test('alphas 1, 0.5, 1 give two materials and three groups', () => {
    const mesh = convert([1, 0.5, 1]);
    assert.deepStrictEqual(mesh.opacities, [1, 0.5]);
    assert.deepStrictEqual(mesh.groups, [
      { start: 0, count: 3, materialIndex: 0 },
      { start: 3, count: 3, materialIndex: 1 },
      { start: 6, count: 3, materialIndex: 0 },
    ]);
    assert.deepStrictEqual(mesh.index, [0, 1, 2, 3, 4, 5, 6, 7, 8]);
    assert.deepStrictEqual(mesh.normals, [0, 0, 1]);
    assert.ok(mesh.sphere);
  });
  await t.test('alpha 0 gives a material of opacity 1 of its own', () => {
    assert.deepStrictEqual(convert([0, 1]).opacities, [1, 1]);
  });
  await t.test('polygons without colour are pure green', () => {
    assert.deepStrictEqual(convert([null]).colors, [0, 1, 0, 0, 1, 0, 0, 1, 0]);
  });
  await t.test('a repeated first corner at the end is not used', () => {
    const mesh = convert([1], true);
    assert.strictEqual(mesh.positions, 3);
    assert.deepStrictEqual(mesh.index, [0, 1, 2]);
  });
  await t.test('an empty solid gives an empty mesh', () => {
    const mesh = convert([]);
    assert.deepStrictEqual([mesh.positions, mesh.index, mesh.groups, mesh.opacities], [0, [], [], []]);
  });
});
