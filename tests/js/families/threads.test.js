'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createBuilder, bounds, volume, unpairedEdges, assertClose, assertBounds } = require('../../support/family-builder');

const { solid, run } = createBuilder();

test('an M5 rod of 20 mm stands from z 0 to 20 within the major diameter', () => {
  const file = { objects: [{ vid: 'rod', type: 'thread', size: { standard: '|custom|M3|M4|*M5|M6|M8', diameter: 1, screw: 3, height: 20 } }] };
  const b = bounds(solid(file, 'rod'));
  assertBounds(assert, b, { min: [-2.5, -2.5, 0], max: [2.5, 2.5, 20] }, 0.01);
  const radii = solid(file, 'rod').polygons.flatMap((p) => p.vertices).map((v) => Math.hypot(v.pos.x, v.pos.y));
  assert.ok(Math.max(...radii) <= 2.5 + 1e-9);
});

// Ridge and core as one body: π times the mean squared radius of the profile over a pitch (flanks of 5P/16
// each from the minor to the major radius, crest P/8, root P/4) times the length, on a polygon of `steps` sides.
function rodVolume(diameter, length, pitch, steps) {
  const major = diameter / 2;
  const minor = (diameter - 1.0825317547305482 * pitch) / 2;
  const flank = (minor * minor + minor * major + major * major) / 3;
  const meanSquare = (5 / 8) * flank + major * major / 8 + minor * minor / 4;
  return meanSquare * length * (steps / 2) * Math.sin((2 * Math.PI) / steps);
}

const solidRods = [
  { name: 'M8 of 20 mm at 32 steps per turn', args: [8, 20, 1.25, 32] },
  { name: 'M5 of 20 mm at 64 steps per turn', args: [5, 20, 0.8, 64] },
  { name: 'M20 of 7 mm, run-in 2.5 mm', args: [20, 7, 2.5, 32] },
  { name: 'a pitch above the 5 mm run-in', args: [30, 4, 6, 16] },
];

test('the rod is one closed solid of its profile, ridge and core not counted twice', async (t) => {
  for (const row of solidRods) {
    await t.test(row.name, () => {
      const rod = run('CSG.threadMetric.apply(CSG, args)', { args: row.args });
      const [diameter, length, pitch, steps] = row.args;
      const expected = rodVolume(diameter, length, pitch, steps);
      assert.ok(Math.abs(volume(rod) - expected) <= 0.002 * expected, `volume ${volume(rod)} against ${expected}`);
      assert.strictEqual(unpairedEdges(rod), 0);
      const b = bounds(rod);
      assertClose(assert, b.min[2], 0, 1e-9, 'bottom');
      assertClose(assert, b.max[2], length, 1e-9, 'top');
    });
  }
});

const specs = [
  { name: 'a table size replaces diameter and pitch', size: { standard: 'M8', diameter: 5, screw: 0.8 }, expected: { diameter: 8, pitch: 1.25 } },
  { name: 'custom takes the two fields', size: { standard: 'custom', diameter: '6.5mm', screw: 0.75 }, expected: { diameter: 6.5, pitch: 0.75 } },
  { name: 'an unknown size leaves the fields in force', size: { standard: 'constructor', diameter: 4, screw: 0.5 }, expected: { diameter: 4, pitch: 0.5 } },
  { name: 'expressions are solved', size: { diameter: '={{d}}*2', screw: 1 }, expected: { diameter: 6, pitch: 1 } },
];

test('thread sizes', async (t) => {
  for (const row of specs) {
    await t.test(row.name, () => {
      const file = { objects: [{ vid: 'd', type: 'parameter', value: { value: 3 } }, { vid: 't', type: 'thread', size: row.size }] };
      const spec = run('RAMU3D.threadSpec(file.objects[1], file)', { file });
      assert.deepStrictEqual({ ...spec }, row.expected);
    });
  }
});

const rods = [
  { name: 'a pitch so coarse that no ridge remains gives a plain cylinder', args: [1, 5, 1, 16], volume: 5 * 8 * 0.25 * Math.sin(Math.PI / 8), max: [0.5, 0.5, 5] },
  { name: 'a missing height gives the empty rod', args: [5, 0, 0.8, 32], empty: true },
  { name: 'a missing pitch gives the empty rod', args: [5, 10, 0, 32], empty: true },
];

test('rods without a ridge', async (t) => {
  for (const row of rods) {
    await t.test(row.name, () => {
      const rod = run('RAMU3D.createMetricScrew.apply(null, args)', { args: row.args });
      if (row.empty) return assert.strictEqual(rod.polygons.length, 0);
      assertClose(assert, volume(rod), row.volume, 1e-9, 'volume');
      assertBounds(assert, bounds(rod), { min: [-0.5, -0.5, 0], max: row.max }, 1e-9);
    });
  }
});

test('the cutting tool is a closed solid between the minor and the major diameter', () => {
  const tool = run('RAMU3D.threadSolid(5, 6.02, 0.8, 32)');
  const minor = (5 - 1.0825317547305482 * 0.8) / 2;
  const v = volume(tool);
  assert.ok(v > Math.PI * minor * minor * 6.02 * 0.98 && v < Math.PI * 2.5 * 2.5 * 6.8, `volume ${v}`);
  const b = bounds(tool);
  assertClose(assert, b.min[2], 0, 1e-9, 'bottom');
  // The last section stands at floor(6.02 / 0.8 * 32) steps; its crest reaches 3P/4 above it.
  assertClose(assert, b.max[2], (Math.floor((6.02 / 0.8) * 32) * 0.8) / 32 + 0.6, 1e-9, 'top');
});

test('the rod reads the builder resolution as steps per turn, 64 below 8', () => {
  const turns = (resolution) => run('CSG.threadMetric(5, 1, 0.8, r)', { r: resolution }).polygons.length;
  assert.ok(turns(4) === turns(64) && turns(32) < turns(64));
});
