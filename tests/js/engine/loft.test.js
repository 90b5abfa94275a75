'use strict';
const test = require('node:test');
const assert = require('node:assert');
const vm = require('vm');
const { createEngineContext, volume, unpairedEdges } = require('../../support/engine-context');

// The engine as the worker and the page load it (earcut caps), and without earcut (flat caps).
function withoutEarcut() {
  const context = createEngineContext();
  vm.runInContext('delete this.earcut', context);
  return context;
}
const contexts = { engine: createEngineContext(), flat: withoutEarcut() };

function loft(context, script) {
  return vm.runInContext(`(function () { ${script} })()`, context);
}

const square = (half, cx = 0, cy = 0) => `CAG.rectangle({ center: [${cx}, ${cy}], radius: [${half}, ${half}] })`;
const ngon = (n, radius) => `CAG.circle({ center: [0, 0], radius: ${radius}, resolution: ${n} })`;

// Triangles whose corners all lie at one height and those that span heights (walls).
function census(solid) {
  const triangles = solid.polygons.filter((p) => p.vertices.length === 3);
  const flat = (p, z) => p.vertices.every((v) => Math.abs(v.pos.z - z) < 1e-9);
  return {
    polygons: solid.polygons.length,
    bottom: solid.polygons.filter((p) => flat(p, 0)).length,
    walls: triangles.filter((p) => !p.vertices.every((v) => Math.abs(v.pos.z - p.vertices[0].pos.z) < 1e-9)).length,
  };
}

test('a 10 x 10 square lofted to a centred 6 x 6 square over height 2 is a frustum', async (t) => {
  const expectedVolume = (2 / 6) * (100 + 36 + 4 * 64);
  const rows = [
    { context: 'engine', polygons: 12, bottom: 2 },
    { context: 'flat', polygons: 10, bottom: 1 },
  ];
  for (const row of rows) {
    await t.test(`with ${row.context === 'engine' ? 'earcut' : 'flat'} caps`, () => {
      const solid = loft(contexts[row.context], `return ${square(5)}.loft(${square(3)}, { height: 2 });`);
      const counts = census(solid);
      assert.strictEqual(counts.walls, 8);
      assert.strictEqual(counts.polygons, row.polygons);
      assert.strictEqual(counts.bottom, row.bottom);
      assert.ok(Math.abs(volume(solid) - expectedVolume) < 1e-9, `volume ${volume(solid)}`);
    });
  }
});

// closed: the caps meet the walls edge for edge.
test('ring pairing', async (t) => {
  const rows = [
    {
      name: 'a square to a 32-gon splits each square edge into 8 parts and keeps the top corners',
      script: `return ${square(5)}.loft(${ngon(32, 4)}, { height: 3 });`,
      walls: 64,
      closed: true,
      check: (solid) => {
        const bottom = new Set(solid.polygons.flatMap((p) => p.vertices.filter((v) => v.pos.z === 0).map((v) => `${v.pos.x.toFixed(4)},${v.pos.y.toFixed(4)}`)));
        for (let i = 0; i < 8; i++) assert.ok(bottom.has(`5.0000,${(-5 + (10 * i) / 8).toFixed(4)}`), `point ${i} of the right edge`);
      },
    },
    {
      name: 'a 7-gon to a 300-gon needs more than 2048 points, so both are resampled to 512',
      script: `return ${ngon(7, 5)}.loft(${ngon(300, 5)}, { height: 3 });`,
      walls: 1024,
    },
    {
      name: 'a ring with a hole lofted to a disc fans the hole to the disc centre',
      script: `return ${square(10)}.subtract(${square(2)}).loft(${ngon(16, 8)}, { height: 4 });`,
      walls: 16 * 2 + 4,
      closed: true,
      check: (solid) => {
        const apexes = solid.polygons.filter((p) => p.vertices.some((v) => Math.abs(v.pos.z - 4) < 1e-9 && Math.hypot(v.pos.x, v.pos.y) < 1e-9));
        assert.strictEqual(apexes.length, 4);
      },
    },
    {
      name: 'a top running the other way is reversed and the wall does not twist',
      script: `return ${square(5)}.loft(CAG.fromPointsNoCheck([[-5, -5], [-5, 5], [5, 5], [5, -5]]), { height: 2 });`,
      walls: 8,
      closed: true,
      check: (solid) => assert.ok(Math.abs(volume(solid) - 200) < 1e-9, `volume ${volume(solid)}`),
    },
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      const solid = loft(contexts.engine, row.script);
      assert.strictEqual(census(solid).walls, row.walls);
      if (row.closed) assert.strictEqual(unpairedEdges(solid), 0);
      if (row.check) row.check(solid);
    });
  }
});

test('offset and tilt of the top contour', async (t) => {
  const rows = [
    { name: 'offset shifts the top', options: '{ height: 10, offsetX: 3, offsetY: -2 }', top: [[3 - 1, -2 - 1, 10], [3 + 1, -2 + 1, 10]] },
    { name: 'rotate 90 stands the top up: (x, y) lands at (x + offsetX, 0, 10 + y + offsetY)', options: '{ height: 10, rotate: 90, offsetY: 1 }', top: [[-1, 0, 10], [1, 0, 12]] },
    { name: 'numbers given as text are read', options: '{ height: "10", offsetX: "3" }', top: [[2, -1, 10], [4, 1, 10]] },
  ];
  for (const name of ['engine', 'flat']) {
    for (const row of rows) {
      await t.test(`${row.name} (${name})`, () => {
        const solid = loft(contexts[name], `return ${square(1)}.loft(${square(1)}, ${row.options});`);
        const top = solid.polygons.flatMap((p) => p.vertices.map((v) => v.pos)).filter((p) => p.z > 5);
        const min = ['x', 'y', 'z'].map((k) => Math.min(...top.map((p) => p[k])));
        const max = ['x', 'y', 'z'].map((k) => Math.max(...top.map((p) => p[k])));
        [min, max].forEach((found, i) => found.forEach((v, axis) => assert.ok(Math.abs(v - row.top[i][axis]) < 1e-9, `${i ? 'max' : 'min'} ${axis}: ${v}`)));
      });
    }
  }
});

test('empty input and bad options', async (t) => {
  const rows = [
    { name: 'an empty bottom gives the empty solid', script: `return new CAG().loft(${square(1)}, { height: 2 }).polygons.length;`, expected: 0 },
    { name: 'an empty top gives the empty solid', script: `return ${square(1)}.loft(new CAG(), {}).polygons.length;`, expected: 0 },
    { name: 'height 0 gives the empty solid', script: `return ${square(1)}.loft(${square(1)}, { height: 0 }).polygons.length;`, expected: 0 },
  ];
  for (const row of rows) await t.test(row.name, () => assert.strictEqual(loft(contexts.engine, row.script), row.expected));
  await t.test('an option that is no number fails with the option name', () => {
    assert.throws(() => loft(contexts.engine, `return ${square(1)}.loft(${square(1)}, { height: 'abc' });`), /Parameter height should be a number/);
  });
});

test('the rounded rectangle clamps its corner radius', async (t) => {
  const rows = [
    { name: 'a radius beyond half the shorter side stays 0.002 below it', radius: 50, half: [5, 2], area: 40 - (4 - Math.PI) * 1.998 * 1.998, tolerance: 0.05 },
    { name: 'a radius below 0.01 gives sharp corners', radius: 0.005, half: [5, 2], area: 40, tolerance: 1e-9 },
    { name: 'a negative radius gives sharp corners', radius: -1, half: [5, 2], area: 40, tolerance: 1e-9 },
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      const area = loft(contexts.engine, `return CAG.roundedRectangle({ center: [0, 0], radius: [${row.half}], roundradius: ${row.radius}, resolution: 64 }).area();`);
      assert.ok(Math.abs(area - row.area) <= row.tolerance, `area ${area}`);
    });
  }
});
