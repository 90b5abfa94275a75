'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createBuilder, bounds, volume, assertClose, assertBounds } = require('../../support/family-builder');

const { build, solid } = createBuilder();

const square = (vid, side, move = {}) => ({ vid, type: 'rectangle', visible: false, size: { x: side, y: side, corners: 0 }, move });
const plate = (size, innercuts = [], outershell = 'outline') => ({ vid: 'plate', type: 'plate', outershell, innercuts, size });

// A 20 x 20 plate with a 4 x 4 cut at (2, 2) and a 6 x 6 cut at (10, 10).
function document(size, depths, extra = []) {
  return {
    objects: [
      square('outline', 20),
      square('small', 4, { x: 2, y: 2 }),
      square('large', 6, { x: 10, y: 10 }),
      plate(size, [{ vid: 'small', depth: depths[0] }, { vid: 'large', depth: depths[1] }]),
      ...extra,
    ],
  };
}

const flatCases = [
  { name: 'a depth of 0 cuts through and a depth of 1 leaves a floor', size: { depth: 3 }, depths: [0, 1], volume: 1200 - 16 * 3 - 36 * 1 },
  { name: 'a depth beyond the plate is clamped to the plate', size: { depth: 3 }, depths: [5, 2], volume: 1200 - 16 * 3 - 36 * 2 },
  { name: 'a missing thickness is 3 mm', size: {}, depths: [0, 0], volume: 1200 - 52 * 3 },
  { name: 'a negative offset shrinks the outline', size: { depth: 3, offset: -2 }, depths: [0, 0], volume: 16 * 16 * 3 - 16 * 3 - 36 * 3, min: [2, 2, 0], max: [18, 18, 3] },
];

test('a flat plate with a through cut and a pocket', async (t) => {
  for (const row of flatCases) {
    await t.test(row.name, () => {
      const result = solid(document(row.size, row.depths), 'plate');
      assertClose(assert, volume(result), row.volume, 1e-6, 'volume');
      assertBounds(assert, bounds(result), { min: row.min || [0, 0, 0], max: row.max || [20, 20, row.size.depth || 3] }, 1e-9);
    });
  }
});

// A frustum ring of height c removed from the outer top edge, or a cone widening a cut to the top face.
const bevel = (side, c) => side * side * c - (c / 3) * (side * side + (side - 2 * c) ** 2 + side * (side - 2 * c));

const chamferCases = [
  { name: 'an outer chamfer of 1 bevels the top edge', size: { depth: 3, faseTopOuter: 1 }, cuts: false, volume: 1200 - bevel(20, 1) },
  { name: 'an outer chamfer beyond the thickness is clamped to it', size: { depth: 3, faseTopOuter: 5 }, cuts: false, volume: 1200 - bevel(20, 3) },
];

test('chamfers and countersinks are clamped to the material and the cut', async (t) => {
  for (const row of chamferCases) {
    await t.test(row.name, () => {
      const file = document(row.size, row.depths || [0, 0]);
      if (row.cuts === false) file.objects[3].innercuts = [];
      const result = solid(file, 'plate');
      assertClose(assert, volume(result), row.volume, 1e-6, 'volume');
      assertBounds(assert, bounds(result), { min: [0, 0, 0], max: [20, 20, 3] }, 1e-9);
    });
  }
});

test('a countersink deeper than its cut is clamped to the cut', () => {
  const removed = (inner) => 1200 - volume(solid(document({ depth: 3, faseTopInner: inner }, [1, 1]), 'plate'));
  const through = 16 + 36;
  assertClose(assert, removed(2), removed(1), 1e-6, 'countersink 2 on a 1 mm cut');
  assert.ok(removed(1) > removed(0.5) && removed(0.5) > through, 'a countersink widens the cut');
});

test('a stacked plate cuts its pockets into the base plate from below', () => {
  const file = document({ depth: 4 }, [0, 0]);
  file.objects.push({ vid: 'top', type: 'plate', outershell: 'plate', innercuts: [{ vid: 'hole', depth: 2 }, { vid: 'small', depth: 0 }], size: {} });
  file.objects.push(square('hole', 2, { x: 15, y: 2 }));
  const result = solid(file, 'top');
  assertClose(assert, volume(result), 1600 - 52 * 4 - 4 * 2, 1e-6, 'volume');
});

test('a plate on a plate on a plate is empty', () => {
  const file = document({ depth: 4 }, [0, 0]);
  file.objects.push({ vid: 'second', type: 'plate', outershell: 'plate', size: {} }, { vid: 'third', type: 'plate', outershell: 'second', size: {} });
  assert.strictEqual(solid(file, 'third').polygons.length, 0);
  assert.ok(solid(file, 'second').polygons.length > 0);
});

test('a plate on a lathe part cuts from the top face down', () => {
  const file = {
    objects: [
      { vid: 'profile', type: 'rectangle', visible: false, size: { x: 10, y: 20, corners: 0 } },
      { vid: 'turned', type: 'lathe', outcut: ['profile'], size: { segments: 8 } },
      { vid: 'hole', type: 'circle', visible: false, size: { diameter: 4, segments: 8 } },
      { vid: 'plate', type: 'plate', outershell: 'turned', innercuts: [{ vid: 'hole', depth: 5 }], size: { faseTopOuter: 3 } },
    ],
  };
  const turned = solid(file, 'turned');
  const cut = solid(file, 'plate');
  const octagon = (d) => 2 * Math.SQRT2 * (d / 2) ** 2;
  assertClose(assert, volume(turned) - volume(cut), octagon(4) * 5, 1e-6, 'removed volume');
  assertBounds(assert, bounds(cut), bounds(turned), 1e-9);
});

test('a thread cut in a plate takes the thread tool out of the material', () => {
  const file = {
    objects: [
      square('outline', 20),
      { vid: 'm5', type: 'thread', visible: false, size: { standard: '|custom|M3|M4|*M5|M6', height: 20 }, move: { x: 10, y: 10 } },
      plate({ depth: 10, faseTopInner: 0.5 }, [{ vid: 'm5', depth: 6 }]),
    ],
  };
  const result = solid(file, 'plate');
  const removed = 4000 - volume(result);
  // More than the minor-diameter bore and the countersink, less than the major-diameter bore and countersink.
  const minor = (5 - 1.0825317547305482 * 0.8) / 2;
  const cone = (r0, r1) => (Math.PI * 0.5 * (r0 * r0 + r1 * r1 + r0 * r1)) / 3;
  assert.ok(removed > Math.PI * minor * minor * 6 * 0.95, `removed ${removed}`);
  assert.ok(removed < Math.PI * 2.5 * 2.5 * 6 + cone(2.5, 3), `removed ${removed}`);
  assertBounds(assert, bounds(result), { min: [0, 0, 0], max: [20, 20, 10] }, 1e-9);
});

test('a plate whose outline is a slice of itself is an error for that plate, not an endless recursion', () => {
  const file = {
    objects: [
      { vid: 'cut', type: 'slice', visible: false, outershell: 'plate', size: { z: 1 } },
      { vid: 'plate', type: 'plate', outershell: 'cut', size: { depth: 3 } },
    ],
  };
  assert.throws(() => build(file, 'plate'), /Zirkelbezug/);
  assert.throws(() => build(file, 'cut'), /Zirkelbezug/);
});

test('cut entries that are not records, name nothing or name a solid are skipped', () => {
  const file = document({ depth: 3 }, [0, 0]);
  file.objects.push({ vid: 'box', type: 'cube', size: { x: 1, y: 1, z: 1 } });
  file.objects[3].innercuts = ['small', { vid: 'missing', depth: 0 }, { vid: 'box', depth: 0 }, { depth: 1 }];
  assertClose(assert, volume(solid(file, 'plate')), 1200, 1e-6, 'volume');
});
