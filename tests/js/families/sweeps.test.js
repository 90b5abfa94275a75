'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createBuilder, bounds, volume, assertClose, assertBounds } = require('../../support/family-builder');

const { solid } = createBuilder();

const rectangle = (vid, x, y, move = {}) => ({ vid, type: 'rectangle', visible: false, size: { x, y, corners: 0 }, move });
const polygonArea = (n, r) => (n / 2) * r * r * Math.sin((2 * Math.PI) / n);

const latheCases = [
  {
    name: 'a rectangle from (5, 0) to (10, 20) turns into a tube; segments 3 give 6 sides',
    lathe: { outcut: ['wall'], size: { segments: 3 } },
    volume: 20 * (polygonArea(6, 10) - polygonArea(6, 5)),
    max: [10, 10 * Math.sin(Math.PI / 3), 20],
  },
  {
    name: 'a fractional segment count is floored',
    lathe: { outcut: ['wall'], size: { segments: 3.7 } },
    volume: 20 * (polygonArea(6, 10) - polygonArea(6, 5)),
    max: [10, 10 * Math.sin(Math.PI / 3), 20],
  },
  {
    name: 'inner cuts as plain ids bore the core',
    lathe: { outcut: ['core'], innercuts: ['bore'], size: { segments: 4 } },
    volume: 20 * polygonArea(8, 10) - 5 * polygonArea(8, 2),
    max: [10, 10, 20],
  },
  {
    name: 'inner cuts as {vid, depth} records bore the core the same way',
    lathe: { outcut: ['core'], innercuts: [{ vid: 'bore', depth: 0 }], size: { segments: 4 } },
    volume: 20 * polygonArea(8, 10) - 5 * polygonArea(8, 2),
    max: [10, 10, 20],
  },
  {
    name: 'a lathe part that lists itself ignores that entry',
    lathe: { outcut: ['core', 'part'], size: { segments: 4 } },
    volume: 20 * polygonArea(8, 10),
    max: [10, 10, 20],
  },
];

test('lathe parts revolve their profiles about the Z axis', async (t) => {
  for (const row of latheCases) {
    await t.test(row.name, () => {
      const file = { objects: [rectangle('wall', 5, 20, { x: 5 }), rectangle('core', 10, 20), rectangle('bore', 2, 5), { vid: 'part', type: 'lathe', ...row.lathe }] };
      const result = solid(file, 'part');
      assertClose(assert, volume(result), row.volume, 1e-6, 'volume');
      assertBounds(assert, bounds(result), { min: [-row.max[0], -row.max[1], 0], max: row.max }, 1e-6);
    });
  }
});

test('a loft joins a square at the bottom with a circle at the top', () => {
  const file = {
    objects: [
      { vid: 'square', type: 'rectangle', visible: false, size: { x: 10, y: 10, corners: 0 }, move: { x: -5, y: -5 } },
      { vid: 'round', type: 'circle', visible: false, size: { diameter: 6, segments: 32 } },
      { vid: 'loft', type: 'loft', bottom: ['square'], top: ['round'], size: { height: 10 } },
    ],
  };
  const result = solid(file, 'loft');
  assertBounds(assert, bounds(result), { min: [-5, -5, 0], max: [5, 5, 10] }, 1e-9);
  // Between the frustum of the inscribed square and the square prism.
  const v = volume(result);
  assert.ok(v > (10 / 3) * (100 + 18 + Math.sqrt(1800)) && v < 1000, `volume ${v}`);
  const top = result.polygons.flatMap((p) => p.vertices).filter((vertex) => Math.abs(vertex.pos.z - 10) < 1e-9);
  top.forEach((vertex) => assertClose(assert, Math.hypot(vertex.pos.x, vertex.pos.y), 3, 1e-9, 'top radius'));
});

test('a loft with a wall is a tube open at both ends', () => {
  const file = {
    objects: [
      { vid: 'bottom', type: 'rectangle', visible: false, size: { x: 10, y: 10, corners: 0 }, move: { x: -5, y: -5 } },
      { vid: 'top', type: 'rectangle', visible: false, size: { x: 6, y: 6, corners: 0 }, move: { x: -3, y: -3 } },
      { vid: 'loft', type: 'loft', bottom: ['bottom'], top: ['top'], size: { height: 10, wall: 1 } },
    ],
  };
  const frustum = (a, b) => (10 / 3) * (a * a + b * b + a * b);
  assertClose(assert, volume(solid(file, 'loft')), frustum(10, 6) - frustum(8, 4), 1e-6, 'volume');
});

const twistCases = [
  { name: 'a twist of 90 degrees turns the top face', size: { height: 10, twist: 90, slices: 8 }, topCorner: [-1, 2] },
  { name: 'no twist is a straight extrusion', size: { height: 10, twist: 0, slices: 8 }, topCorner: [2, 1], volume: 20 },
];

test('twisted extrusions', async (t) => {
  for (const row of twistCases) {
    await t.test(row.name, () => {
      const file = { objects: [rectangle('bar', 2, 1), { vid: 'twist', type: 'extrudetwist', baseObjects: ['bar'], size: row.size }] };
      const result = solid(file, 'twist');
      if (row.volume) assertClose(assert, volume(result), row.volume, 1e-6, 'volume');
      const top = result.polygons.flatMap((p) => p.vertices).filter((v) => Math.abs(v.pos.z - 10) < 1e-9);
      assert.ok(top.some((v) => Math.abs(v.pos.x - row.topCorner[0]) < 1e-9 && Math.abs(v.pos.y - row.topCorner[1]) < 1e-9), 'top corner');
    });
  }
});

const sliceCounts = [
  { slices: 0, steps: 20 },
  { slices: -3, steps: 1 },
  { slices: 4.9, steps: 4 },
];

test('the number of twist steps', async (t) => {
  for (const row of sliceCounts) {
    await t.test(`slices ${row.slices} give ${row.steps} steps`, () => {
      const file = { objects: [rectangle('bar', 2, 1), { vid: 'twist', type: 'extrudetwist', baseObjects: ['bar'], size: { height: 10, twist: 45, slices: row.slices } }] };
      const heights = new Set(solid(file, 'twist').polygons.flatMap((p) => p.vertices).map((v) => v.pos.z.toFixed(6)));
      assert.strictEqual(heights.size, row.steps + 1);
    });
  }
});
