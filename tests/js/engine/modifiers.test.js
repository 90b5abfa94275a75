'use strict';
const test = require('node:test');
const assert = require('node:assert');
const vm = require('vm');
const { createEngineContext, withConsole, bounds, volume } = require('../../support/engine-context');

const context = createEngineContext();
const build = (file, vid, resolution) => {
  context.args = [file, vid, resolution];
  return vm.runInContext('RAMU3D.csgOps.apply(null, args)', context);
};

const cube = (vid, size, move) => ({ vid, type: 'cube', size: { x: size, y: size, z: size }, move: move || {} });

// Mesh pieces: the polygons grouped into connected parts by shared corner positions, each part by its lowest
// corner, sorted.
function pieces(solid) {
  const key = (p) => [p.x, p.y, p.z].map((n) => n.toFixed(4)).join(',');
  const parent = new Map();
  const find = (k) => (parent.get(k) === k ? k : find(parent.get(k)));
  for (const polygon of solid.polygons) {
    const keys = polygon.vertices.map((v) => key(v.pos));
    keys.forEach((k) => parent.has(k) || parent.set(k, k));
    keys.forEach((k) => parent.set(find(k), find(keys[0])));
  }
  const lows = new Map();
  for (const k of parent.keys()) {
    const root = find(k);
    const p = k.split(',').map(Number);
    const low = lows.get(root);
    if (!low || p[0] + p[1] + p[2] < low[0] + low[1] + low[2]) lows.set(root, p);
  }
  return [...lows.values()].map((p) => p.map((n) => Math.round(n * 1000) / 1000 + 0)).sort((a, b) => a[0] - b[0] || a[1] - b[1] || a[2] - b[2]);
}

const sorted = (list) => list.slice().sort((a, b) => a[0] - b[0] || a[1] - b[1] || a[2] - b[2]);

const patterns = [
  {
    name: 'rectangularGrid rows 2, columns 3, x 15, y 20 makes six copies towards +X and +Y',
    modifier: { type: 'rectangularGrid', grid: { rows: 2, columns: 3, x: 15, y: 20 } },
    copies: [[0, 0, 0], [15, 0, 0], [30, 0, 0], [0, 20, 0], [15, 20, 0], [30, 20, 0]],
  },
  {
    name: 'rectangularGrid reads width and length where x and y are missing',
    modifier: { type: 'rectangularGrid', grid: { rows: 2, columns: 2, width: 7, length: 3 } },
    copies: [[0, 0, 0], [7, 0, 0], [0, 3, 0], [7, 3, 0]],
  },
  {
    name: 'a pitch x of 0 stays 0 beside a width',
    modifier: { type: 'rectangularGrid', grid: { rows: 1, columns: 2, x: 0, width: 7 } },
    copies: [[0, 0, 0]],
  },
  {
    name: 'a fractional count is cut to its whole part',
    modifier: { type: 'rectangularGrid', grid: { rows: 1, columns: 2.5, x: 10, y: 10 } },
    copies: [[0, 0, 0], [10, 0, 0]],
  },
  {
    name: 'a grid without a grid record is 3 by 3 at a pitch of 10',
    modifier: { type: 'rectangularGrid' },
    copies: [0, 10, 20].flatMap((y) => [[0, y, 0], [10, y, 0], [20, y, 0]]),
  },
  {
    name: 'the older grid reads as rectangularGrid',
    modifier: { type: 'grid', grid: { rows: 2, columns: 1, length: 9 } },
    copies: [[0, 0, 0], [0, 9, 0]],
  },
  {
    name: 'hexagonalGrid shifts the odd rows by half a pitch',
    modifier: { type: 'hexagonalGrid', grid: { rows: 3, columns: 2, x: 10, y: 10 } },
    copies: [[0, 0, 0], [10, 0, 0], [5, 10, 0], [15, 10, 0], [0, 20, 0], [10, 20, 0]],
  },
  {
    name: 'the older array moves copies onto a circle without turning them',
    modifier: { type: 'array', array: { count: 3, angle: 180, radius: 10 } },
    copies: [[-10, 0, 0], [0, 10, 0], [10, 0, 0]],
  },
  {
    name: 'an older array with a grid record is a radial array',
    modifier: { type: 'array', grid: { count: 2, angle: 180, radius: 10 } },
    copies: [[-11, -1, 0], [10, 0, 0]],
  },
  {
    name: 'a grid with no rows is empty',
    modifier: { type: 'rectangularGrid', grid: { rows: 0, columns: 3, x: 10, y: 10 } },
    copies: [],
  },
];

test('copy patterns place their copies', async (t) => {
  for (const row of patterns) {
    await t.test(row.name, () => {
      const file = { objects: [cube('s', 1), { vid: 'm', baseObjects: ['s'], ...row.modifier }] };
      assert.deepStrictEqual(pieces(build(file, 'm')), sorted(row.copies));
    });
  }
});

test('radialArray turns and raises its copies, both ends of the angle occupied', async (t) => {
  const rows = [
    { name: '4 copies over 90 degrees rising 30', grid: { instanceCount: 4, degree: 90, height: 30 }, angles: [0, 30, 60, 90], rises: [0, 10, 20, 30] },
    { name: 'count and angle win over instanceCount and degree', grid: { count: 2, instanceCount: 9, angle: 180, degree: 5 }, angles: [0, 180], rises: [0, 0] },
    { name: 'one copy stays in place', grid: { instanceCount: 1, degree: 90 }, angles: [0], rises: [0] },
    { name: '8 copies over 360 degrees: the last lies on the first', grid: { instanceCount: 8, degree: 360 }, angles: [0, 1, 2, 3, 4, 5, 6].map((i) => (360 / 7) * i), rises: [0, 0, 0, 0, 0, 0, 0] },
    { name: 'a count of 0 makes 6 copies', grid: { instanceCount: 0, degree: 90 }, angles: [0, 18, 36, 54, 72, 90], rises: [0, 0, 0, 0, 0, 0] },
    { name: 'without an angle the copies go round 360 degrees', grid: { count: 4 }, angles: [0, 120, 240], rises: [0, 0, 0] },
    { name: 'the radius sets each copy out from the axis in its direction', grid: { count: 3, angle: 180, radius: 10 }, angles: [0, 90, 180], rises: [0, 0, 0], reach: 30 },
  ];
  // A 1 mm cube at (20, 0, 0): a copy turned by a about Z has its corner (20, 0, 0) at 20 (cos a, sin a).
  for (const row of rows) {
    await t.test(row.name, () => {
      const file = { objects: [cube('s', 1, { x: 20 }), { vid: 'm', type: 'radialArray', baseObjects: ['s'], grid: row.grid }] };
      const solid = build(file, 'm');
      const reach = row.reach || 20;
      const expected = row.angles.map((a, i) => [reach * Math.cos((a * Math.PI) / 180), reach * Math.sin((a * Math.PI) / 180), row.rises[i]]);
      const found = solid.polygons.flatMap((p) => p.vertices.map((v) => v.pos));
      for (const e of expected) assert.ok(found.some((p) => Math.hypot(p.x - e[0], p.y - e[1], p.z - e[2]) < 1e-6), `corner ${e}`);
      assert.strictEqual(pieces(solid).length, row.angles.length);
    });
  }
});

test('stretch and mirror', async (t) => {
  const rows = [
    { name: 'stretch 100/100/200 doubles a cube along Z', modifier: { type: 'stretch', scale: { x: 100, y: 100, z: 200 } }, min: [0, 0, 0], max: [10, 10, 20] },
    { name: 'stretch without z scales only X and Y', modifier: { type: 'stretch', scale: { x: 50, y: 300 } }, min: [0, 0, 0], max: [5, 30, 10] },
    { name: 'stretch without a scale record leaves the source', modifier: { type: 'stretch' }, min: [0, 0, 0], max: [10, 10, 10] },
    { name: 'a negative percentage mirrors along that axis', modifier: { type: 'stretch', scale: { x: -100, y: 100, z: 100 } }, min: [-10, 0, 0], max: [0, 10, 10] },
    { name: 'mirror axis Y in capitals maps y to -y', modifier: { type: 'mirror', mirror: { axis: 'Y' } }, min: [0, -10, 0], max: [10, 0, 10] },
    { name: 'mirror without an axis mirrors X', modifier: { type: 'mirror', mirror: { axis: '' } }, min: [-10, 0, 0], max: [0, 10, 10] },
    { name: 'mirror axis z', modifier: { type: 'mirror', mirror: { axis: 'z', offset: 5 } }, min: [0, 0, -10], max: [10, 10, 0] },
    { name: 'mirror with an axis that is no text mirrors X', modifier: { type: 'mirror', mirror: { axis: 2 } }, min: [-10, 0, 0], max: [0, 10, 10] },
    { name: 'stretch reads a scale that holds no number as 100', modifier: { type: 'stretch', scale: { x: null, y: 'abc', z: 50 } }, min: [0, 0, 0], max: [10, 10, 5] },
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      const solid = build({ objects: [cube('s', 10), { vid: 'm', baseObjects: ['s'], ...row.modifier }] }, 'm');
      const b = bounds(solid);
      for (let i = 0; i < 3; i++) {
        assert.ok(Math.abs(b.min[i] - row.min[i]) < 1e-9 && Math.abs(b.max[i] - row.max[i]) < 1e-9, `axis ${i}: ${JSON.stringify(b)}`);
      }
      assert.ok(volume(solid) > 0, 'faces point outwards');
    });
  }
  await t.test('an unknown mirror axis warns and mirrors X', () => {
    const file = { objects: [cube('s', 10), { vid: 'm', type: 'mirror', baseObjects: ['s'], mirror: { axis: 'w' } }] };
    const { result, logs } = withConsole(context, () => build(file, 'm'));
    assert.deepStrictEqual(bounds(result), { min: [-10, 0, 0], max: [0, 10, 10] });
    assert.deepStrictEqual(logs, [['warn', 'Invalid mirror axis: w']]);
  });
  await t.test('a stretch by 0 percent along an axis gives the empty solid', () => {
    const file = { objects: [cube('s', 10), { vid: 'm', type: 'stretch', baseObjects: ['s'], scale: { x: 100, y: 0, z: 100 } }] };
    assert.strictEqual(build(file, 'm').polygons.length, 0);
  });
});

test('booleans', async (t) => {
  const rows = [
    { name: 'a union with a missing source equals the other source', modifier: { type: 'union', baseObjects: ['a', 'missing'] }, volume: 1000, logs: [['warn', 'Object not found: missing']] },
    { name: 'a union of two overlapping cubes', modifier: { type: 'union', baseObjects: ['a', 'b'] }, volume: 1875 },
    { name: 'a union without sources is empty', modifier: { type: 'union', baseObjects: [] }, volume: 0 },
    { name: 'list items that are no texts are left out', modifier: { type: 'union', baseObjects: ['a', 7, null] }, volume: 1000 },
    { name: 'a subtract cuts the cutters from the bases', modifier: { type: 'subtract', baseObjects: ['a'], subtractObjects: ['b'] }, volume: 875 },
    { name: 'a subtract without cutters gives its bases', modifier: { type: 'subtract', baseObjects: ['a'] }, volume: 1000 },
    { name: 'a subtract without bases is empty', modifier: { type: 'subtract', subtractObjects: ['a'] }, volume: 0 },
    { name: 'an intersect keeps the common part', modifier: { type: 'intersect', baseObjects: ['a'], intersectObjects: ['b'] }, volume: 125 },
    { name: 'an intersect with an empty second list keeps the bases', modifier: { type: 'intersect', baseObjects: ['a'], intersectObjects: [] }, volume: 1000 },
    { name: 'an intersect without bases is empty', modifier: { type: 'intersect', intersectObjects: ['a'] }, volume: 0 },
    { name: 'an intersect of disjoint cubes is empty', modifier: { type: 'intersect', baseObjects: ['a'], intersectObjects: ['far'] }, volume: 0 },
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      const file = { objects: [cube('a', 10), cube('b', 10, { x: 5, y: 5, z: 5 }), cube('far', 1, { x: 50 }), cube(7, 1, { x: 60 }), { vid: 'm', ...row.modifier }] };
      const { result, logs } = withConsole(context, () => build(file, 'm'));
      assert.ok(Math.abs(volume(result) - row.volume) < 1e-6, `volume ${volume(result)}`);
      assert.deepStrictEqual(logs, row.logs || []);
    });
  }
});

test('a modifier with alpha 00 keeps the colours of its sources, an opaque one paints them', async (t) => {
  const red = { ...cube('r', 1), color: { color: '#ff0000' } };
  const blue = { ...cube('b', 1, { x: 3 }), color: { color: '#0000ffff' } };
  const rows = [
    { name: 'alpha 00', color: '#17d7e800', expected: ['0,0,1,1', '1,0,0,1'] },
    { name: 'opaque', color: '#ffffffff', expected: ['1,1,1,1'] },
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      const solid = build({ objects: [red, blue, { vid: 'u', type: 'union', baseObjects: ['r', 'b'], color: { color: row.color } }] }, 'u');
      const seen = new Set(solid.polygons.map((p) => [...p.shared.color].join(',')));
      assert.deepStrictEqual([...seen].sort(), row.expected);
    });
  }
});

test('a reference cycle gives an error for the object instead of endless recursion', async (t) => {
  const rows = [
    { name: 'a union containing itself', objects: [{ vid: 'u', type: 'union', baseObjects: ['u'] }], vid: 'u', message: /Zirkelbezug: u -> u/ },
    {
      name: 'a cycle through two modifiers',
      objects: [cube('c', 1), { vid: 'u', type: 'union', baseObjects: ['c', 'g'] }, { vid: 'g', type: 'rectangularGrid', baseObjects: ['u'], grid: { rows: 1, columns: 1 } }],
      vid: 'g',
      message: /Zirkelbezug: g -> u -> g/,
    },
    { name: 'a source naming the whole document', objects: [{ vid: 'u', type: 'union', baseObjects: ['_all_'] }], vid: '_all_', message: /Zirkelbezug: _all_ -> u -> _all_/ },
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      assert.throws(() => build({ objects: row.objects }, row.vid), row.message);
    });
  }
  await t.test('a source used twice is no cycle', () => {
    const file = { objects: [cube('c', 1), { vid: 'u', type: 'union', baseObjects: ['c', 'c'] }, { vid: 'v', type: 'union', baseObjects: ['u', 'c'] }] };
    assert.ok(Math.abs(volume(build(file, 'v')) - 1) < 1e-9);
  });
});
