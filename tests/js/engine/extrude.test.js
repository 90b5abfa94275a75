'use strict';
const test = require('node:test');
const assert = require('node:assert');
const vm = require('vm');
const { createEngineContext, bounds, volume, unpairedEdges } = require('../../support/engine-context');
const { isClosedOnce } = require('../../support/mesh-measure');

const context = createEngineContext();
const run = (script) => vm.runInContext(`(function () { ${script} })()`, context);

const loops = (solid) => solid.polygons.map((polygon) => polygon.vertices.map((v) => [v.pos.x, v.pos.y, v.pos.z]));
// The area of a regular n-gon of circumradius r, the cross-section of a revolved point's circle.
const ngonArea = (n, r) => (n / 2) * r * r * Math.sin((2 * Math.PI) / n);

const RING = 'CAG.rectangle({ radius: [10, 10] }).subtract(CAG.rectangle({ center: [1, 2], radius: [2, 3] }))';
const SIDE_POINTS = 'CAG.fromPoints([[0, 0], [1, 0], [2, 0], [2, 1], [2, 2], [1, 2], [0, 2]])';
const TOUCHING = 'CAG.rectangle({ corner1: [0, 0], corner2: [2, 2] }).union(CAG.rectangle({ corner1: [2, 2], corner2: [4, 4] }))';
const BAR = (x0, x1) => `CAG.rectangle({ corner1: [${x0}, 0], corner2: [${x1}, 5] })`;

test('extrusions are closed, every edge used once each way, with the volume and bounds of the library', async (t) => {
  const rows = [
    { name: 'a ring with a hole', shape: RING, call: 'RAMU3D.extrudeShape', library: 'extrude', options: '{ offset: [0, 0, 3] }', volume: (400 - 24) * 3 },
    { name: 'a ring with a hole, twisted and shifted', shape: RING, call: 'RAMU3D.extrudeShape', library: 'extrude', options: '{ offset: [1, -2, 3], twistangle: 90, twiststeps: 4 }' },
    { name: 'a square with points on its sides', shape: SIDE_POINTS, call: 'RAMU3D.extrudeShape', library: 'extrude', options: '{ offset: [0, 0, 2] }', volume: 8 },
    // The shared corner's wall edge has four faces: each edge is paired, not used once each way.
    { name: 'two squares touching at a corner', shape: TOUCHING, call: 'RAMU3D.extrudeShape', library: 'extrude', options: '{ offset: [0, 0, 1] }', volume: 8, pinched: true },
    { name: 'a bar off the axis, revolved', shape: BAR(1, 3), call: 'RAMU3D.revolveShape', library: 'rotateExtrude', options: '{ resolution: 16, angle: 360 }', volume: (ngonArea(16, 3) - ngonArea(16, 1)) * 5 },
    { name: 'a bar on the axis, revolved', shape: BAR(0, 2), call: 'RAMU3D.revolveShape', library: 'rotateExtrude', options: '{ resolution: 12, angle: 360 }', volume: ngonArea(12, 2) * 5 },
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      const solid = run(`return ${row.call}(${row.shape}, ${row.options});`);
      const library = run(`return (${row.shape}).${row.library}(${row.options});`);
      assert.strictEqual(unpairedEdges(solid), 0, 'unpaired edges');
      if (!row.pinched) assert.ok(isClosedOnce(loops(solid)), 'every edge used once each way');
      if (row.volume !== undefined) assert.ok(Math.abs(volume(solid) - row.volume) < 1e-9 * row.volume, `volume ${volume(solid)}`);
      assert.ok(Math.abs(volume(solid) - volume(library)) < 1e-9 * volume(library), `volume ${volume(solid)} against ${volume(library)}`);
      const [mine, theirs] = [bounds(solid), bounds(library)];
      for (const end of ['min', 'max']) mine[end].forEach((v, k) => assert.ok(Math.abs(v - theirs[end][k]) < 1e-9, `${end}[${k}] ${v} against ${theirs[end][k]}`));
    });
  }
});

test('shapes the outlines cannot build go the library way', async (t) => {
  const rows = [
    { name: 'sides that do not close', shape: 'CAG.fromSides([[0, 0, 2, 0], [2, 0, 2, 2]].map(function (s) { return new CAG.Side(new CAG.Vertex(new CSG.Vector2D(s[0], s[1])), new CAG.Vertex(new CSG.Vector2D(s[2], s[3]))); }))', call: 'RAMU3D.extrudeShape', library: 'extrude', options: '{ offset: [0, 0, 1] }' },
    { name: 'a hole without an outer ring', shape: `${SIDE_POINTS}.flipped()`, call: 'RAMU3D.extrudeShape', library: 'extrude', options: '{ offset: [0, 0, 1] }' },
    { name: 'an extrusion downwards', shape: RING, call: 'RAMU3D.extrudeShape', library: 'extrude', options: '{ offset: [0, 0, -2] }' },
    { name: 'a half turn', shape: BAR(1, 3), call: 'RAMU3D.revolveShape', library: 'rotateExtrude', options: '{ resolution: 8, angle: 180 }' },
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      const solid = run(`return ${row.call}(${row.shape}, ${row.options});`);
      const library = run(`return (${row.shape}).${row.library}(${row.options});`);
      assert.ok(solid.polygons.length > 0, 'the library builds something');
      assert.deepStrictEqual(loops(solid), loops(library));
    });
  }
});

test('outlines are traced into rings of indices, outer rings counter-clockwise and holes clockwise', () => {
  const traced = JSON.parse(run(`return JSON.stringify(RAMU3D.outlineRings(${RING}));`));
  const turn = (ring) => ring.reduce((sum, index, i) => {
    const p = traced.points[index];
    const q = traced.points[ring[(i + 1) % ring.length]];
    return sum + p[0] * q[1] - q[0] * p[1];
  }, 0) / 2;
  assert.deepStrictEqual(traced.rings.map(turn).sort((a, b) => a - b), [-24, 400]);
  assert.strictEqual(run('return RAMU3D.outlineRings(new CAG());'), null);
});

// A w x h sheet of 4 mm cells, each with a hole of an 8-gon of radius 1 in its middle.
const SHEET = (w, h) => `(function () {
  var holes = [];
  for (var i = 0; i < ${w * h}; i++) holes.push(CAG.circle({ center: [2 + 4 * (i % ${w}), 2 + 4 * Math.floor(i / ${w})], radius: 1, resolution: 8 }).flipped());
  return CAG.fromSides(holes.reduce(function (sides, hole) { return sides.concat(hole.sides); }, CAG.rectangle({ corner1: [0, 0], corner2: [${4 * w}, ${4 * h}] }).sides));
})()`;

test('a region of many holes is capped in bands that close against the walls', async (t) => {
  const rows = [
    { name: 'a sheet of 15 x 15 holes', w: 15, h: 15 },
    { name: 'a row of 300 holes', w: 300, h: 1 },
    { name: 'a column of 300 holes', w: 1, h: 300 },
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      const area = 16 * row.w * row.h - row.w * row.h * ngonArea(8, 1);
      const bands = JSON.parse(run(`var o = RAMU3D.outlineRings(${SHEET(row.w, row.h)}); var bands = RAMU3D.capBands(o.points, o.rings);
        return JSON.stringify(bands.map(function (band) { return band.reduce(function (sum, ring) {
          for (var i = 0; i < ring.length; i++) { var p = o.points[ring[i]], q = o.points[ring[(i + 1) % ring.length]]; sum += (p[0] * q[1] - q[0] * p[1]) / 2; }
          return sum; }, 0); }));`));
      assert.ok(bands.length > 1, `${bands.length} bands`);
      const banded = bands.reduce((sum, a) => sum + a, 0);
      assert.ok(Math.abs(banded - area) < 1e-9 * area, `bands cover ${banded} of ${area}`);
      const solid = run(`return RAMU3D.extrudeShape(${SHEET(row.w, row.h)}, { offset: [0, 0, 2] });`);
      assert.ok(isClosedOnce(loops(solid)), 'every edge used once each way');
      assert.ok(Math.abs(volume(solid) - 2 * area) < 1e-9 * area, `volume ${volume(solid)} against ${2 * area}`);
    });
  }
});
