'use strict';
const test = require('node:test');
const assert = require('node:assert');
const vm = require('vm');
const { createEngineContext, withConsole, bounds, volume } = require('../../support/engine-context');

const context = createEngineContext();
const build = (file, vid, ...rest) => {
  context.args = [file, vid, ...rest];
  return vm.runInContext('RAMU3D.csgOps.apply(null, args)', context);
};

function assertClose(actual, expected, tolerance, label) {
  assert.ok(Math.abs(actual - expected) <= tolerance, `${label}: ${actual} is not within ${tolerance} of ${expected}`);
}

function assertBounds(solid, expected) {
  const b = bounds(solid);
  for (let i = 0; i < 3; i++) {
    assertClose(b.min[i], expected.min[i], 1e-6, `min[${i}]`);
    assertClose(b.max[i], expected.max[i], 1e-6, `max[${i}]`);
  }
}

// Distinct vertex positions of a solid, rounded, as "x,y,z" texts.
function corners(solid) {
  const set = new Set();
  for (const polygon of solid.polygons) {
    for (const v of polygon.vertices) set.add([v.pos.x, v.pos.y, v.pos.z].map((n) => Math.round(n * 1e6) / 1e6 + 0).join(','));
  }
  return [...set].sort();
}

const r = (d, n) => (d / 2) * Math.cos(Math.PI / n);

const primitives = [
  { name: 'a plain cube spans the origin to its size', object: { type: 'cube', size: { x: 10, y: 20, z: 5 } }, min: [0, 0, 0], max: [10, 20, 5], volume: 1000 },
  { name: 'a cube without size is a 10 mm cube at the origin', object: { type: 'cube' }, min: [0, 0, 0], max: [10, 10, 10], volume: 1000 },
  { name: 'a cube reads width, length and height where x, y and z are missing', object: { type: 'cube', size: { width: 30, length: 4, height: 2 } }, min: [0, 0, 0], max: [30, 4, 2], volume: 240 },
  { name: 'a bare number as size is every side of the cube', object: { type: 'cube', size: 25 }, min: [0, 0, 0], max: [25, 25, 25], volume: 15625 },
  { name: 'an unreadable side takes the default and 0 the least side', object: { type: 'cube', size: { x: 'abc', y: 0, z: true } }, min: [0, 0, 0], max: [10, 0.0001, 1], volume: 0.001 },
  { name: 'a cube with offset 2 is a frustum with its top inset by 2', object: { type: 'cube', size: { x: 10, y: 20, z: 5, offset: 2 } }, min: [0, 0, 0], max: [10, 20, 5], volume: (5 / 6) * (200 + 96 + 4 * 144) },
  { name: 'a cube with offset 6 keeps a top face 0.004 mm wide', object: { type: 'cube', size: { x: 10, y: 20, z: 5, offset: 6 } }, min: [0, 0, 0], max: [10, 20, 5], volume: (5 / 6) * (200 + 0.004 * 10.004 + 4 * 5.002 * 15.002) },
  { name: 'a cube with a negative offset is the plain box', object: { type: 'cube', size: { x: 10, y: 20, z: 5, offset: -3 } }, min: [0, 0, 0], max: [10, 20, 5], volume: 1000 },
  { name: 'a cylinder stands on the origin with 32 sides by default', object: { type: 'cylinder', size: { diameter: 10, height: 40 } }, min: [-5, -5, 0], max: [5, 5, 40], volume: 40 * 16 * 25 * Math.sin(Math.PI / 16), sides: 32 },
  { name: 'a cylinder with segments 6 is a hexagonal prism', object: { type: 'cylinder', size: { diameter: 10, height: 2, segments: 6 } }, min: [-5, -r(10, 6), 0], max: [5, r(10, 6), 2], volume: 2 * 1.5 * Math.sqrt(3) * 25, sides: 6 },
  { name: 'a cylinder with segments 2 is round at the resolution', object: { type: 'cylinder', size: { diameter: 10, height: 2, segments: 2 } }, resolution: 12, min: [-5, -5, 0], max: [5, 5, 2], volume: 2 * 6 * 25 * Math.sin(Math.PI / 6), sides: 12 },
  { name: 'tapering -10 widens the top to diameter 20', object: { type: 'cylinder', size: { diameter: 10, height: 10, tapering: -10 } }, min: [-10, -10, 0], max: [10, 10, 10] },
  { name: 'tapering beyond the diameter makes a cone', object: { type: 'cylinder', size: { diameter: 10, height: 10, tapering: 12 } }, min: [-5, -5, 0], max: [5, 5, 10], volume: (10 / 3) * 16 * 25 * Math.sin(Math.PI / 16) },
  { name: 'a sphere is centred on the origin', object: { type: 'sphere', size: { diameter: 30 } }, min: [-15, -15, -15], max: [15, 15, 15] },
  { name: 'a cone has its apex on +Z', object: { type: 'cone', size: { diameter: 20, height: 30 } }, min: [-10, -10, 0], max: [10, 10, 30], volume: 10 * 16 * 100 * Math.sin(Math.PI / 16) },
  { name: 'a cone with segments 6 is a hexagonal pyramid', object: { type: 'cone', size: { diameter: 20, height: 30, segments: 6 } }, min: [-10, -r(20, 6), 0], max: [10, r(20, 6), 30], volume: 10 * 1.5 * Math.sqrt(3) * 100 },
  { name: 'round primitives without size', object: { type: 'cylinder' }, min: [-5, -5, 0], max: [5, 5, 20], volume: 20 * 16 * 25 * Math.sin(Math.PI / 16) },
  { name: 'a torus lies in the plane z = 0', object: { type: 'torus', size: { majorDiameter: 40, tubeDiameter: 10 } }, min: [-25, -25, -5], max: [25, 25, 5] },
  { name: 'a triangle has its right angle on the Y axis', object: { type: 'triangle', size: { width: 30, height: 30, depth: 20 } }, min: [0, 0, 0], max: [30, 20, 30], volume: 9000, corners: ['0,0,0', '0,0,30', '0,20,0', '0,20,30', '30,0,0', '30,20,0'] },
];

test('each primitive has its bounds and volume', async (t) => {
  for (const row of primitives) {
    await t.test(row.name, () => {
      const solid = build({ objects: [{ vid: 'p', ...row.object }] }, 'p', row.resolution);
      assertBounds(solid, row);
      if (row.volume !== undefined) assertClose(volume(solid), row.volume, row.tolerance || 1e-6 * Math.max(1, row.volume), 'volume');
      if (row.sides) assert.strictEqual(solid.polygons.filter((p) => Math.abs(p.plane.normal.z) < 1e-9).length, row.sides);
      if (row.corners) assert.deepStrictEqual(corners(solid), row.corners);
    });
  }
});

test('the tapered cube keeps its top face at the clamped inset', () => {
  const solid = build({ objects: [{ vid: 'p', type: 'cube', size: { x: 10, y: 20, z: 5, offset: 2 } }] }, 'p');
  const top = corners(solid).filter((c) => c.endsWith(',5'));
  assert.deepStrictEqual(top, ['2,18,5', '2,2,5', '8,18,5', '8,2,5']);
});

const colours = [
  { name: '#ff000080 gives alpha 0.502 on every polygon', color: { color: '#ff000080' }, expected: [1, 0, 0, 128 / 255] },
  { name: '#abc reads as #aabbccff', color: { color: '#abc' }, expected: [0xaa / 255, 0xbb / 255, 0xcc / 255, 1] },
  { name: 'a five-digit colour is opaque white', color: { color: '#12345' }, expected: [1, 1, 1, 1] },
  { name: 'alpha 00 sets no colour', color: { color: '#ff000000' }, expected: null },
  { name: 'no colour record sets no colour', color: undefined, expected: null },
  { name: 'an empty colour text sets no colour', color: { color: '' }, expected: null },
];

test('the colour rule', async (t) => {
  for (const row of colours) {
    await t.test(row.name, () => {
      const solid = build({ objects: [{ vid: 'p', type: 'sphere', size: { diameter: 2 }, color: row.color }] }, 'p', 8);
      for (const polygon of solid.polygons) {
        const colour = polygon.shared.color;
        if (row.expected === null) assert.ok(!colour);
        else row.expected.forEach((c, i) => assertClose(colour[i], c, 1e-9, `component ${i}`));
      }
    });
  }
});

const placements = [
  { name: 'rotate x 90, z 90 and move (1, 2, 3) carry (1, 0, 0) to (1, 2, 4)', rotate: { x: 90, y: 0, z: 90 }, move: { x: 1, y: 2, z: 3 }, point: [1, 2, 4] },
  { name: 'rotate z 90 turns +X to +Y', rotate: { z: 90 }, point: [0, 1, 0] },
  { name: 'rotate y 90 turns +X to -Z', rotate: { y: 90 }, point: [0, 0, -1] },
  { name: 'rotate x 90 leaves +X in place', rotate: { x: 90 }, point: [1, 0, 0] },
  { name: 'moves given as text are read by the number rule, a flag as 1', move: { x: '12.5mm', y: 'abc', z: true }, point: [13.5, 0, 1] },
];

test('placement turns about Z, then Y, then X, then moves', async (t) => {
  // A tiny cube at (1, 0, 0) is the marker; the union around it carries the placement under test.
  const marker = { vid: 'm', type: 'cube', size: { x: 1e-4, y: 1e-4, z: 1e-4 }, move: { x: 1 } };
  for (const row of placements) {
    await t.test(row.name, () => {
      const union = { vid: 'u', type: 'union', baseObjects: ['m'], rotate: row.rotate, move: row.move };
      const b = bounds(build({ objects: [marker, union] }, 'u'));
      for (let i = 0; i < 3; i++) assertClose(b.min[i], row.point[i], 2e-4, `axis ${i}`);
    });
  }
});

test('building an unknown id warns and returns the empty solid', () => {
  const { result, logs } = withConsole(context, () => build({ objects: [] }, 'missing'));
  assert.strictEqual(result.polygons.length, 0);
  assert.deepStrictEqual(logs, [['warn', 'Object not found: missing']]);
});

test('types without geometry', async (t) => {
  const rows = [
    { type: 'parameter', logs: [] },
    { type: 'drillbit', logs: [] },
    { type: 'slicer', logs: [['warn', 's - Unknown type: slicer']] },
  ];
  for (const row of rows) {
    await t.test(`${row.type} gives the empty solid`, () => {
      const { result, logs } = withConsole(context, () => build({ objects: [{ vid: 's', type: row.type }] }, 's'));
      assert.strictEqual(result.polygons.length, 0);
      assert.deepStrictEqual(logs, row.logs);
    });
  }
});

test('the whole document unites the visible objects that are not parameters', () => {
  const file = {
    objects: [
      { vid: 'a', type: 'cube', size: { x: 1, y: 1, z: 1 } },
      { vid: 'b', type: 'cube', size: { x: 1, y: 1, z: 1 }, move: { x: 5 } },
      { vid: 'h', type: 'cube', size: { x: 1, y: 1, z: 1 }, move: { x: -9 }, visible: false },
      { vid: 'q', type: 'parameter', value: { value: 3 } },
    ],
  };
  const solid = build(file, '_all_');
  assertBounds(solid, { min: [0, 0, 0], max: [6, 1, 1] });
  assertClose(volume(solid), 2, 1e-9, 'volume');
  assert.strictEqual(build({ objects: [file.objects[2]] }, '_all_').polygons.length, 0);
});

test('a 2D result becomes a 0.001 mm slab at its stacking offset, or stays 2D in mode "2d"', () => {
  vm.runInContext(
    `RAMU3D.csgOps.cases.testSquare = function () {
      var shape = CAG.rectangle({ corner1: [0, 0], corner2: [2, 3] });
      shape._zOffset = 0.15;
      return shape;
    };`,
    context,
  );
  const file = { objects: [{ vid: 's', type: 'testSquare', color: { color: '#0000ff' } }] };
  const slab = build(file, 's');
  assertBounds(slab, { min: [0, 0, 0.15], max: [2, 3, 0.151] });
  assert.deepStrictEqual([...slab.polygons[0].shared.color], [0, 0, 1, 1]);
  const shape = build(file, 's', 32, '2d');
  assert.ok(shape instanceof vm.runInContext('CAG', context));
  delete context.RAMU3D.csgOps.cases.testSquare;
});
