'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

const { RAMU3D } = loadScripts(createPageContext(), ['app/ui/view/theme.js', 'app/ui/view/depth.js', 'app/ui/view/camera.js']);

const rgb = (c) => [(c >> 16) & 255, (c >> 8) & 255, c & 255];

test('object colours are pulled toward the theme grey, halves rounded up', () => {
  const rows = [
    { color: 0x000000, theme: 'gray', expected: [101, 103, 105] },
    { color: 0xffffff, theme: 'gray', expected: [228, 230, 232] },
    { color: 0xff0000, theme: 'light', expected: [242, 51, 52] },
    { color: 0x000000, theme: 'dark', expected: [42, 43, 45] },
    { color: 0x808080, theme: 'blue', expected: [146, 147, 148] },
  ];
  for (const { color, theme, expected } of rows) assert.deepStrictEqual(rgb(RAMU3D.viewTheme.mapColor(color, theme)), expected, `${color} ${theme}`);
});

test('vertex colours map from the kept copy without rounding', () => {
  const source = new Float32Array([0, 0, 0, 1, 1, 1]);
  const mapped = RAMU3D.viewTheme.mapVertexColors(source, new Float32Array(6), 'light');
  const expected = [0.19706, 0.20098, 0.2049, 0.94706, 0.95098, 0.9549];
  expected.forEach((v, i) => assert.ok(Math.abs(mapped[i] - v) < 1e-6, `channel ${i}`));
  assert.deepStrictEqual(Array.from(source), [0, 0, 0, 1, 1, 1]);
});

test('grid and edge colours follow the theme, the dark theme the accent colour', () => {
  const rows = [
    { theme: 'light', accent: 0x0071e3, grid: 0x2d5f00 },
    { theme: 'gray', accent: 0x0071e3, grid: 0xbcbcc0 },
    { theme: 'dark', accent: 0x123456, grid: 0x123456 },
    { theme: 'nonsense', accent: 0x123456, grid: 0x2d5f00 },
  ];
  for (const { theme, accent, grid } of rows) {
    assert.strictEqual(RAMU3D.viewTheme.gridColor(theme, accent), grid, theme);
    const edge = RAMU3D.viewTheme.edgeColor(theme, accent);
    assert.ok(Math.abs(edge.r - (((grid >> 16) & 255) / 255) * 0.8) < 1e-9, theme);
  }
  assert.strictEqual(RAMU3D.viewTheme.parseAccent(' #ff8000cc'), 0xff8000);
  assert.strictEqual(RAMU3D.viewTheme.parseAccent('not a colour'), 0x0071e3);
});

// Boxes as three.js-like records.
function box(x0, y0, z0, x1, y1, z1) {
  return { min: { x: x0, y: y0, z: z0 }, max: { x: x1, y: y1, z: z1 } };
}

test('overlapping objects share a depth group, touching ones do not', () => {
  const rows = [
    { name: 'touching cubes', boxes: [box(0, 0, 0, 10, 10, 10), box(10, 0, 0, 20, 10, 10)], sizes: [1, 1] },
    { name: 'overlapping cubes', boxes: [box(0, 0, 0, 10, 10, 10), box(5, 0, 0, 15, 10, 10)], sizes: [2, 2] },
    { name: 'chain through a middle box', boxes: [box(0, 0, 0, 10, 10, 10), box(8, 0, 0, 18, 10, 10), box(16, 0, 0, 26, 10, 10)], sizes: [3, 3, 3] },
    { name: 'empty box', boxes: [box(0, 0, 0, 10, 10, 10), box(1, 1, 1, 0, 0, 0)], sizes: [1, 1] },
    { name: 'a long box listed last joins the boxes it spans', boxes: [box(10, 0, 0, 12, 5, 5), box(80, 0, 0, 82, 5, 5), box(0, 0, 0, 100, 5, 5)], sizes: [3, 3, 3] },
    { name: 'a box between two that lie apart', boxes: [box(0, 0, 0, 10, 10, 10), box(20, 0, 0, 30, 10, 10), box(5, 0, 0, 25, 10, 10)], sizes: [3, 3, 3] },
    { name: 'side by side along x, apart in y', boxes: [box(0, 0, 0, 10, 10, 10), box(2, 20, 0, 12, 30, 10), box(4, 40, 0, 14, 50, 10)], sizes: [1, 1, 1] },
    { name: 'apart, then one overlapping the first', boxes: [box(0, 0, 0, 10, 10, 10), box(50, 0, 0, 60, 10, 10), box(9, 0, 0, 19, 10, 10)], sizes: [2, 1, 2] },
  ];
  for (const { name, boxes, sizes } of rows) {
    const vids = boxes.map((_, i) => `v${i}`);
    const groups = RAMU3D.viewDepth.groups(vids, new Map(vids.map((v, i) => [v, boxes[i]])));
    assert.deepStrictEqual(vids.map((v) => groups.get(v).length), sizes, name);
    vids.forEach((v) => assert.ok(groups.get(v).every((m) => vids.includes(m)), name));
  }
  const overlapping = RAMU3D.viewDepth.groups(['a', 'b'], new Map([['a', box(0, 0, 0, 10, 10, 10)], ['b', box(5, 0, 0, 15, 10, 10)]]));
  assert.deepStrictEqual(Array.from(overlapping.get('b')), ['a', 'b']);
});

test('polygon-offset units push earlier objects back and the priority object forward', () => {
  const rows = [
    { n: 1, k: 0, priority: false, units: 128 },
    { n: 2, k: 0, priority: false, units: 128 },
    { n: 2, k: 1, priority: false, units: 120 },
    { n: 2, k: 0, priority: true, units: 104 },
    { n: 17, k: 15, priority: false, units: 8 },
    { n: 17, k: 16, priority: false, units: 8 },
    { n: 200, k: 3, priority: true, units: 8 },
  ];
  for (const { n, k, priority, units } of rows) assert.strictEqual(RAMU3D.viewDepth.units(n, k, priority), units, `${n}/${k}/${priority}`);
});

test('the fit distance frames the bounding sphere with the wider of both view angles', () => {
  const rows = [
    { radius: 1, fov: 75, aspect: 1.5, min: 5, expected: 5 },
    { radius: 100, fov: 75, aspect: 1, expected: 100 / Math.sin((37.5 * Math.PI) / 180) },
    { radius: 100, fov: 75, aspect: 0.5, expected: 100 / Math.sin(Math.atan(Math.tan((37.5 * Math.PI) / 180) * 0.5)) },
    { radius: 5000, fov: 75, aspect: 2, expected: 5000 / Math.sin((37.5 * Math.PI) / 180) },
  ];
  for (const { radius, fov, aspect, min, expected } of rows) {
    assert.ok(Math.abs(RAMU3D.viewCamera.fitDistance(radius, fov, aspect, min || 0) - expected) < 1e-6, `${radius} ${aspect}`);
  }
});

test('animations ease out and rotation speeds come in steps of 0 to 10', () => {
  assert.deepStrictEqual([0, 0.5, 1].map(RAMU3D.viewCamera.ease), [0, 0.875, 1]);
  const rows = [
    { step: '0', speed: 0 },
    { step: '6', speed: 0.0015 },
    { step: '10', speed: 0.0025 },
    { step: '11', speed: null },
    { step: 'abc', speed: null },
    { step: null, speed: null },
    { step: '-1', speed: null },
  ];
  for (const { step, speed } of rows) {
    const got = RAMU3D.viewCamera.speedForStep(step);
    if (speed === null) assert.strictEqual(got, null, String(step));
    else assert.ok(Math.abs(got - speed) < 1e-12, String(step));
  }
});

// Random boxes from a seed: cubes and slabs of many sizes, some inside others, some only touching.
function randomBoxes(seed, n) {
  let state = seed;
  const next = () => ((state = (state * 1103515245 + 12345) % 2147483648) / 2147483648);
  return Array.from({ length: n }, () => {
    const x = Math.floor(next() * 40) * 2.5, y = Math.floor(next() * 40) * 2.5, z = Math.floor(next() * 4) * 2.5;
    const w = 2.5 * (1 + Math.floor(next() * 6)), d = 2.5 * (1 + Math.floor(next() * 6)), h = next() < 0.2 ? 0 : 2.5;
    return box(x, y, z, x + w, y + d, z + h);
  });
}

// Groups by every pair: two objects share a group when a chain of overlapping shrunk boxes joins them.
function pairwiseGroups(boxes) {
  const shrunk = boxes.map((b) => (RAMU3D.viewDepth.isEmpty(b) ? null : RAMU3D.viewDepth.shrink(b)));
  const usable = shrunk.map((b) => b && !RAMU3D.viewDepth.isEmpty(b));
  const meet = (a, b) => ['x', 'y', 'z'].every((k) => a.max[k] >= b.min[k] && a.min[k] <= b.max[k]);
  const group = boxes.map((_, i) => i);
  const rootOf = (i) => (group[i] === i ? i : rootOf(group[i]));
  for (let i = 0; i < boxes.length; i++) {
    for (let j = i + 1; j < boxes.length; j++) {
      if (usable[i] && usable[j] && meet(shrunk[i], shrunk[j])) group[rootOf(i)] = rootOf(j);
    }
  }
  return boxes.map((_, i) => boxes.map((__, j) => j).filter((j) => rootOf(j) === rootOf(i)));
}

test('the depth groups of many objects are those of every pair', () => {
  for (const seed of [1, 7, 42, 1234, 99991]) {
    const boxes = randomBoxes(seed, 300);
    const vids = boxes.map((_, i) => `v${i}`);
    const groups = RAMU3D.viewDepth.groups(vids, new Map(vids.map((v, i) => [v, boxes[i]])));
    const expected = pairwiseGroups(boxes).map((members) => members.map((i) => vids[i]));
    assert.deepStrictEqual(vids.map((v) => Array.from(groups.get(v))), expected, `seed ${seed}`);
  }
});
