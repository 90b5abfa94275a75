'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createBuilder, outlineCounts, shapeBounds, bounds, area, assertClose, assertBounds } = require('../../support/family-builder');

const { build, solid, RAMU3D } = createBuilder();

const shape2d = (objects, vid = 'm', resolution = 32) => build({ objects }, vid, resolution, '2d');
const rect = (vid, x, y, move = {}, corners = 0) => ({ vid, type: 'rectangle', size: { x, y, corners }, move });

const plainShapes = [
  { name: 'a rectangle 10 x 4 with corners 5 gets a radius of 1.998, 8 steps a corner', object: rect('m', 10, 4, {}, 5), area: 40 - 4 * 1.998 ** 2 + 16 * 1.998 ** 2 * Math.sin(Math.PI / 16) },
  { name: 'a corner radius of 0.005 stays sharp', object: rect('m', 10, 4, {}, 0.005), area: 40 },
  { name: 'a rectangle of width 0 is empty', object: rect('m', 0, 4), area: 0 },
  { name: 'a circle with 6 segments is a hexagon', object: { vid: 'm', type: 'circle', size: { diameter: 10, segments: 6 } }, area: 1.5 * Math.sqrt(3) * 25, min: [-5, -5 * Math.sin(Math.PI / 3)] },
  { name: 'a triangle2d with width equal to x is a rectangle', object: { vid: 'm', type: 'triangle2d', size: { x: 8, y: 3, width: 8 } }, area: 24, min: [0, 0] },
  { name: 'placement turns first, then moves', object: rect('m', 10, 4, { x: 5, y: 1, rotate: 90 }), area: 40, min: [1, 1] },
];

test('plain 2D shapes', async (t) => {
  for (const row of plainShapes) {
    await t.test(row.name, () => {
      const shape = shape2d([row.object]);
      assertClose(assert, shape.sides ? area(shape) : 0, row.area, 1e-9, 'area');
      if (row.min) row.min.forEach((value, i) => assertClose(assert, shapeBounds(shape).min[i], value, 1e-9, `min[${i}]`));
    });
  }
});

const merges = [
  { name: 'a union minus a hole', merge: { union: ['a', 'b'], subtract: ['hole'] }, area: 100 + 100 - 25 - 4, counts: { outlines: 1, holes: [1] } },
  { name: 'only a subtract list gives the union of its shapes', merge: { subtract: ['a', 'b'] }, area: 175, counts: { outlines: 1, holes: [0] } },
  { name: 'only an intersect list gives the union of its shapes', merge: { intersect: ['a', 'b'] }, area: 175, counts: { outlines: 1, holes: [0] } },
  { name: 'a union intersected with another shape', merge: { union: ['a'], intersect: ['b'] }, area: 25, counts: { outlines: 1, holes: [0] } },
  { name: 'listing itself loses that entry', merge: { union: ['a', 'm'] }, area: 100, counts: { outlines: 1, holes: [0] } },
  { name: 'a negative offset shrinks beyond the shape to nothing', merge: { union: ['hole'], size: { offset: -2 } }, area: 0, counts: { outlines: 0, holes: [] } },
  { name: 'scale -100 mirrors about the Y axis', merge: { union: ['hole'], size: { scalex: -100, scaley: 0 } }, area: 4, min: [-4, 2] },
  { name: 'mirror y turns y over', merge: { union: ['hole'], size: { mirror: '|none|x|*y' } }, area: 4, min: [2, -4] },
  { name: 'radial copies over 90 degrees stand at 0, 30, 60 and 90 degrees', merge: { union: ['far'], size: { copies: 'radial', copiesCount: 4, copiesDegree: 90 } }, counts: { outlines: 4, holes: [0, 0, 0, 0] }, min: [-2, 0], max: [12, 12] },
  { name: 'hex copies shift the odd rows by half a pitch', merge: { union: ['hole'], size: { copies: 'hex', copiesRows: 2, copiesColumns: 2, copiesX: 10, copiesY: 8 } }, area: 16, min: [2, 2], max: [19, 12] },
];

test('2D booleans, offsets, stretch, mirror and copies', async (t) => {
  for (const row of merges) {
    await t.test(row.name, () => {
      const objects = [rect('a', 10, 10), rect('b', 10, 10, { x: 5, y: 5 }), rect('hole', 2, 2, { x: 2, y: 2 }), rect('far', 2, 2, { x: 10 }), { vid: 'm', type: 'merge2d', size: {}, ...row.merge }];
      const shape = shape2d(objects);
      const empty = !shape.sides || !shape.sides.length;
      if (row.area !== undefined) assertClose(assert, empty ? 0 : area(shape), row.area, 1e-6, 'area');
      if (row.counts) assert.deepStrictEqual(empty ? { outlines: 0, holes: [] } : outlineCounts(RAMU3D, shape), row.counts);
      if (row.min) assertBounds(assert, shapeBounds(shape), { min: row.min, max: row.max || shapeBounds(shape).max }, 1e-9);
    });
  }
});

test('two merges that list each other each lose the other', () => {
  const objects = [rect('a', 10, 10), { vid: 'm', type: 'merge2d', union: ['a', 'n'] }, { vid: 'n', type: 'merge2d', union: ['m'] }];
  assertClose(assert, area(shape2d(objects, 'm')), 100, 1e-9, 'm');
  assertClose(assert, area(shape2d(objects, 'n')), 100, 1e-9, 'n');
});

test('2D objects become thin slabs stacked by their place in the list', () => {
  const file = { objects: [{ vid: 'c', type: 'cube' }, rect('r', 4, 4), { vid: 'o', type: 'circle', size: { diameter: 2 }, color: { color: '#ff0000' } }] };
  const circle = bounds(solid(file, 'o'));
  assertClose(assert, circle.min[2], 0.1, 1e-9, 'circle slab');
  assertClose(assert, circle.max[2], 0.101, 1e-9, 'circle slab top');
  assertClose(assert, bounds(solid(file, 'r')).min[2], 0.05, 1e-9, 'rectangle slab');
  assert.deepStrictEqual(Array.from(solid(file, 'o').polygons[0].shared.color), [1, 0, 0, 1]);
});

test('a slice of a plate with a hole is an outline with a hole', () => {
  const file = {
    objects: [
      rect('outline', 20, 10),
      { vid: 'hole', type: 'circle', size: { diameter: 4, segments: 16 }, move: { x: 10, y: 5 } },
      { vid: 'plate', type: 'plate', outershell: 'outline', innercuts: [{ vid: 'hole', depth: 0 }], size: { depth: 3 }, move: { x: 1, y: 2, z: 0 } },
      { vid: 'slice', type: 'slice', outershell: 'plate', size: { z: 1.5 }, move: { x: 0, y: 0, rotate: 0 } },
      { vid: 'above', type: 'slice', outershell: 'plate', size: { z: 4 } },
      { vid: 'twice', type: 'slice', outershell: 'slice', size: { z: 0 } },
    ],
  };
  const cut = shape2d(file.objects, 'slice');
  assert.deepStrictEqual(outlineCounts(RAMU3D, cut), { outlines: 1, holes: [1] });
  assertClose(assert, area(cut), 200 - 8 * 4 * Math.sin(Math.PI / 8), 1e-6, 'area');
  assertBounds(assert, shapeBounds(cut), { min: [1, 2], max: [21, 12] }, 1e-9);
  assert.strictEqual(shape2d(file.objects, 'above').sides.length, 0);
  assert.strictEqual(shape2d(file.objects, 'twice').sides.length, 0);
});

test('a cut through a face, a vertex or nothing', () => {
  const cube = { vid: 'cube', type: 'cube', size: { x: 4, y: 4, z: 4 } };
  const cone = { vid: 'cone', type: 'cone', size: { diameter: 4, height: 4 } };
  const slice = (source, z) => ({ vid: 's', type: 'slice', outershell: source, size: { z } });
  assertClose(assert, area(shape2d([cube, slice('cube', 4)], 's')), 16, 1e-9, 'the top face');
  assert.strictEqual(shape2d([cone, slice('cone', 4)], 's').sides.length, 0);
  assert.strictEqual(shape2d([cube, slice('cube', -1)], 's').sides.length, 0);
});

const squareRing = (x, y, size) => [[x, y], [x + size, y], [x + size, y + size], [x, y + size]];

test('rings are grouped by nesting: holes go to the smallest outline around them, also inside a ring over many others', () => {
  const islands = [];
  const squares = [];
  for (let i = 0; i < 10; i++) {
    for (let j = 0; j < 10; j++) {
      islands.push(squareRing(2 * i + 0.25, 2 * j + 0.25, 0.5));
      squares.push(squareRing(2 * i, 2 * j, 1));
    }
  }
  const frame = squareRing(-1, -1, 22);
  // Islands first, the frame last: the order of the rings does not decide their parts.
  const polygons = RAMU3D._groupRings([...islands, ...squares, frame]);
  assert.strictEqual(polygons.length, 101);
  assert.deepStrictEqual(JSON.parse(JSON.stringify(polygons.slice(0, 100))), islands.map((ring) => [ring]));
  assert.deepStrictEqual(JSON.parse(JSON.stringify(polygons[100])), [frame, ...squares]);
  // e lies in b, c and d: a hole, of d, the smaller of the two outlines b and d around it.
  const [e, b, c, d] = [squareRing(3, 3, 1), squareRing(0, 0, 10), squareRing(1, 1, 4), squareRing(2, 2, 4)];
  assert.deepStrictEqual(JSON.parse(JSON.stringify(RAMU3D._groupRings([e, b, c, d]))), [[b, c], [d, e]]);
});
