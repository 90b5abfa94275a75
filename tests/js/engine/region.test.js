'use strict';
// The region step: rings that touch, cross or overlap become the region their fill rule encloses, as rings
// that neither cross nor overlap, outer rings counter-clockwise and holes clockwise.
const test = require('node:test');
const assert = require('node:assert');
const { createBuilder } = require('../../support/family-builder');

const { run, RAMU3D } = createBuilder();
const region = RAMU3D.region;
const plain = (value) => JSON.parse(JSON.stringify(value));
const fill = (rings, rule, budget) => plain(run('RAMU3D.region.fill(rings, rule, budget)', { rings, rule, budget }));

function signedArea(ring) {
  let sum = 0;
  ring.forEach((p, i) => {
    const q = ring[(i + 1) % ring.length];
    sum += p[0] * q[1] - q[0] * p[1];
  });
  return sum / 2;
}
const totalArea = (rings) => rings.reduce((sum, ring) => sum + signedArea(ring), 0);

const square = (x, y, side, clockwise = false) => {
  const ring = [[x, y], [x + side, y], [x + side, y + side], [x, y + side]];
  return clockwise ? ring.reverse() : ring;
};
const rectangle = (x0, y0, x1, y1) => [[x0, y0], [x1, y0], [x1, y1], [x0, y1]];
const star = [0, 1, 2, 3, 4].map((k) => [Math.cos((4 * Math.PI * k) / 5 + Math.PI / 2), Math.sin((4 * Math.PI * k) / 5 + Math.PI / 2)]);
// The pentagram of radius 1: five tips around a pentagon of circumradius r.
const pentagonRadius = Math.cos((2 * Math.PI) / 5) / Math.cos(Math.PI / 5);
const pentagon = (5 / 2) * pentagonRadius ** 2 * Math.sin((2 * Math.PI) / 5);
const tips = 5 * pentagonRadius * Math.sin(Math.PI / 5) * (1 - pentagonRadius * Math.cos(Math.PI / 5));

const CASES = [
  { name: 'two overlapping squares are one area under nonzero', rings: [square(0, 0, 2), square(1, 1, 2)], rule: 'nonzero', area: 7, count: 1 },
  { name: 'their overlap is a hole under evenodd', rings: [square(0, 0, 2), square(1, 1, 2)], rule: 'evenodd', area: 6, count: 2 },
  { name: 'a ring the other way round inside another is a hole under nonzero', rings: [square(0, 0, 4), square(1, 1, 2, true)], rule: 'nonzero', area: 12, count: 2 },
  { name: 'a ring the same way round inside another is filled under nonzero', rings: [square(0, 0, 4), square(1, 1, 2)], rule: 'nonzero', area: 16, count: 1 },
  { name: 'and a hole under evenodd, whichever comes first', rings: [square(1, 1, 2), square(0, 0, 4)], rule: 'evenodd', area: 12, count: 2 },
  { name: 'squares touching at a corner stay two rings', rings: [square(0, 0, 1), square(1, 1, 1)], rule: 'nonzero', area: 2, count: 2 },
  { name: 'squares sharing a side become one ring', rings: [square(0, 0, 1), square(1, 0, 1)], rule: 'nonzero', area: 2, count: 1 },
  { name: 'a thousand copies of one square are that square', rings: Array.from({ length: 1000 }, () => square(0, 0, 1)), rule: 'nonzero', area: 1, count: 1 },
  { name: 'rectangles overlapping along their sides', rings: [rectangle(0, 0, 3, 1), rectangle(1, 0, 4, 1), rectangle(2, 0, 5, 1)], rule: 'nonzero', area: 5, count: 1 },
  { name: 'a corner on the side of another shape touches it there', rings: [square(0, 0, 2), [[2, 1], [3, 0.5], [3, 1.5]]], rule: 'nonzero', area: 4.5, count: 2 },
  { name: 'three bars crossing in one point', rings: [rectangle(-2, -0.5, 2, 0.5), rectangle(-0.5, -2, 0.5, 2), [[-2, -1.5], [-1.5, -2], [2, 1.5], [1.5, 2]]], rule: 'nonzero', count: 1 },
  { name: 'a bow tie is two triangles', rings: [[[0, 0], [2, 2], [2, 0], [0, 2]]], rule: 'nonzero', area: 2, count: 2 },
  { name: 'a pentagram is filled under nonzero', rings: [star], rule: 'nonzero', area: pentagon + tips, count: 1 },
  { name: 'and its five tips under evenodd', rings: [star], rule: 'evenodd', area: tips, count: 5 },
  { name: 'rings without area give nothing', rings: [[[0, 0], [1, 1], [2, 2]], [[0, 0], [1, 0]], [[3, 3], [3, 3], [3, 3]]], rule: 'nonzero', area: 0, count: 0 },
  { name: 'points that are no numbers are left out', rings: [[[0, 0], [NaN, 5], [1, 0], [1, 1], [Infinity, 0], [0, 1]]], rule: 'nonzero', area: 1, count: 1 },
];

// The winding number of the rings about (x, y).
function winding(rings, x, y) {
  let w = 0;
  for (const ring of rings) {
    ring.forEach((a, i) => {
      const b = ring[(i + 1) % ring.length];
      const side = (b[0] - a[0]) * (y - a[1]) - (x - a[0]) * (b[1] - a[1]);
      if (a[1] <= y && b[1] > y && side > 0) w++;
      else if (a[1] > y && b[1] <= y && side < 0) w--;
    });
  }
  return w;
}

// Whether every side of the result has the rule's inside just to its left and its outside just to its right.
function sidesBorderTheInside(input, rule, result) {
  const inside = (w) => (rule === 'nonzero' ? w !== 0 : w % 2 !== 0);
  return result.every((ring) => ring.every((p, i) => {
    const q = ring[(i + 1) % ring.length];
    const length = Math.hypot(q[0] - p[0], q[1] - p[1]);
    if (length < 1e-3) return true;
    const [nx, ny] = [-(q[1] - p[1]) / length, (q[0] - p[0]) / length];
    const [mx, my] = [(p[0] + q[0]) / 2, (p[1] + q[1]) / 2];
    // Further out than the grid moves points.
    const e = 2e-5;
    return inside(winding(input, mx + nx * e, my + ny * e)) && !inside(winding(input, mx - nx * e, my - ny * e));
  }));
}

test('rings become the region their fill rule encloses', async (t) => {
  for (const row of CASES) {
    await t.test(row.name, () => {
      const result = fill(row.rings, row.rule);
      assert.strictEqual(result.length, row.count, 'rings');
      if (row.area !== undefined) assert.ok(Math.abs(totalArea(result) - row.area) < 1e-6, `area ${totalArea(result)}`);
      const finite = row.rings.map((ring) => ring.filter((p) => p.every(Number.isFinite)));
      assert.ok(sidesBorderTheInside(finite, row.rule, result), 'each side has the inside to its left');
    });
  }
});

// A pseudo-random sequence of a fixed seed.
function random(seed) {
  let state = seed;
  return () => (state = (state * 16807) % 2147483647) / 2147483647;
}

test('random rings, on a grid and off it, give non-overlapping rings bordering the inside', async (t) => {
  const next = random(7);
  for (let trial = 0; trial < 40; trial++) {
    const rings = Array.from({ length: 1 + Math.floor(next() * 4) }, () => {
      const onGrid = next() < 0.5;
      return Array.from({ length: 3 + Math.floor(next() * 12) }, () => (onGrid ? [Math.round(next() * 10), Math.round(next() * 10)] : [next() * 10, next() * 10]));
    });
    for (const rule of ['nonzero', 'evenodd']) {
      await t.test(`rings ${trial}, ${rule}`, () => {
        const result = fill(rings, rule);
        assert.ok(sidesBorderTheInside(rings, rule, result), 'each side has the inside to its left');
        // Rings that neither overlap nor cross cover the same under both rules.
        const area = totalArea(result);
        assert.ok(Math.abs(totalArea(fill(result, 'evenodd')) - area) < 1e-6, 'the result does not overlap itself');
        assert.ok(Math.abs(totalArea(fill(result, 'nonzero')) - area) < 1e-6, 'the result does not cross itself');
      });
    }
  }
});

test('rings meeting more often than the budget allows fail naming _polygons', () => {
  const next = random(3);
  const tangle = Array.from({ length: 200 }, () => [next() * 100, next() * 100]);
  assert.throws(() => fill([tangle], 'nonzero', { limit: 500, left: 500 }), (error) => error.bound && /^_polygons: die Umrisse treffen sich mehr als 500 Mal$/.test(error.message));
  assert.doesNotThrow(() => fill([square(0, 0, 1), square(0.5, 0.5, 1)], 'nonzero', { limit: 2, left: 2 }));
});

test('points closer than a distance are moved onto one another', () => {
  const rings = [[[0, 0], [1, 0], [1 + 1e-6, 1e-6], [1, 1], [0, 1]], [[1, 1 + 5e-6], [2, 1], [2, 2]]];
  const kept = plain(region.separated(rings, 1e-5));
  assert.deepStrictEqual(kept, [[[0, 0], [1, 0], [1, 1], [0, 1]], [[1, 1], [2, 1], [2, 2]]]);
});
