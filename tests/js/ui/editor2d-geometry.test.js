'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

const { RAMU3D } = loadScripts(createPageContext(), ['app/ui/editor2d/geometry.js']);
const geo = RAMU3D.editor2dGeometry;
const plain = (value) => JSON.parse(JSON.stringify(value));
const near = (a, b, what) => assert.ok(Math.abs(a - b) < 1e-9, `${what}: ${a} != ${b}`);

// A contour as csg.js shapes it: sides with start and end vertices.
function contour(points) {
  return { sides: points.map((p, i) => ({ vertex0: { pos: { x: p[0], y: p[1] } }, vertex1: { pos: { x: points[(i + 1) % points.length][0], y: points[(i + 1) % points.length][1] } } })) };
}

test('ruler and grid steps are the first of 1, 2, 5, 10 times a power of ten spanning the pixels', () => {
  const rows = [
    { pixels: 50, scale: 1, expected: 50 },
    { pixels: 50, scale: 2, expected: 50 },
    { pixels: 50, scale: 3, expected: 20 },
    { pixels: 50, scale: 10, expected: 5 },
    { pixels: 50, scale: 0.05, expected: 1000 },
    { pixels: 10, scale: 50, expected: 0.2 },
    { pixels: 10, scale: 4, expected: 5 },
    { pixels: 10, scale: 1, expected: 10 },
    { pixels: 10, scale: 0.9, expected: 20 },
  ];
  for (const { pixels, scale, expected } of rows) near(geo.niceStep(pixels, scale), expected, `${pixels} px at ${scale}`);
});

test('a guide snaps onto a vertex under 8 px away, else to a whole mm within 0.05, else to 0.1 mm', () => {
  const rows = [
    { pos: 12.3, vertices: [15], scale: 2, expected: 15, why: 'vertex 5.4 px away' },
    { pos: 12.3, vertices: [17, 15], scale: 2, expected: 15, why: 'nearest vertex' },
    { pos: 12.3, vertices: [16.4], scale: 2, expected: 12.3, why: 'vertex 8.2 px away' },
    { pos: 12.3, vertices: [16.3], scale: 2, expected: 12.3, why: 'exactly 8 px is too far' },
    { pos: 3.04, vertices: [], scale: 1, expected: 3, why: 'whole mm within 0.05' },
    { pos: 2.96, vertices: [], scale: 1, expected: 3, why: 'whole mm from below' },
    { pos: 3.06, vertices: [], scale: 1, expected: 3.1, why: 'tenth beyond 0.05' },
    { pos: -0.02, vertices: [], scale: 1, expected: 0, why: 'minus zero' },
    { pos: -7.44, vertices: [], scale: 1, expected: -7.4, why: 'negative tenth' },
  ];
  for (const { pos, vertices, scale, expected, why } of rows) near(geo.snapGuide(pos, vertices, scale), expected, why);
  near(geo.snapGuide(10.1, [10.12345], 50), 10.123, 'a vertex position is rounded to 0.001 mm');
});

test('a dragged object snaps its nearest edge to a guide under 8 px away', () => {
  const box = { minX: 21.5, minY: 0, maxX: 41.5, maxY: 10 };
  const vertical = { axis: 'x', pos: 50 };
  const horizontal = { axis: 'y', pos: 13 };
  const leftGuide = { axis: 'x', pos: 20 };
  const rows = [
    { name: 'right edge onto x = 50', dx: 8.3, dy: 0, guides: [vertical], axis: null, scale: 1, expected: { dx: 8.5, dy: 0, guide: vertical } },
    { name: 'too far at 1 px/mm', dx: 0, dy: 0, guides: [vertical], axis: null, scale: 1, expected: { dx: 0, dy: 0, guide: null } },
    { name: '8.5 mm at 0.9 px/mm is 7.65 px', dx: 0, dy: 0, guides: [vertical], axis: null, scale: 0.9, expected: { dx: 8.5, dy: 0, guide: vertical } },
    { name: 'left edge onto x = 20', dx: -1, dy: 0, guides: [leftGuide], axis: null, scale: 1, expected: { dx: -1.5, dy: 0, guide: leftGuide } },
    { name: 'axis y ignores vertical guides', dx: 8.3, dy: 2, guides: [vertical], axis: 'y', scale: 1, expected: { dx: 8.3, dy: 2, guide: null } },
    { name: 'both snap, the horizontal guide is the highlighted one', dx: 8.3, dy: 2, guides: [vertical, horizontal], axis: null, scale: 1, expected: { dx: 8.5, dy: 3, guide: horizontal } },
    { name: 'axis x ignores horizontal guides', dx: 8.3, dy: 2, guides: [vertical, horizontal], axis: 'x', scale: 1, expected: { dx: 8.5, dy: 2, guide: vertical } },
  ];
  for (const { name, dx, dy, guides, axis, scale, expected } of rows) {
    const result = geo.snapEdges(box, dx, dy, guides, axis, scale);
    near(result.dx, expected.dx, `${name} dx`);
    near(result.dy, expected.dy, `${name} dy`);
    assert.strictEqual(result.guide, expected.guide, `${name} guide`);
  }
});

test('fitting centres the contours with the origin and 60 px margins; zoom keeps the point under the pointer', () => {
  const empty = geo.fit(geo.contoursBox([]), 1000, 600);
  near(empty.scale, 480 / 200, 'empty scale');
  assert.deepStrictEqual(plain(geo.toScreen(empty, -100, -100)), { x: 260, y: 540 });
  assert.deepStrictEqual(plain(geo.toScreen(empty, 100, 100)), { x: 740, y: 60 });

  const box = geo.contoursBox([contour([[10, 10], [50, 10], [50, 30], [10, 30]])]);
  assert.deepStrictEqual(plain(box), { minX: 0, minY: 0, maxX: 50, maxY: 30 });
  const view = geo.fit(box, 620, 420);
  near(view.scale, 10, 'scale');
  assert.deepStrictEqual(plain(geo.toScreen(view, 0, 0)), { x: 60, y: 360 });

  const rows = [
    { scale: 1, factor: geo.wheelFactor(-3), expected: 1.1 },
    { scale: 1, factor: geo.wheelFactor(3), expected: 0.9 },
    { scale: 1, factor: geo.wheelFactor(0), expected: 1 },
    { scale: 49, factor: 1.1, expected: 50 },
    { scale: 0.051, factor: 0.9, expected: 0.05 },
  ];
  for (const { scale, factor, expected } of rows) {
    const before = { scale, originX: 100, originY: 300 };
    const world = geo.toWorld(before, 333, 77);
    const after = geo.zoomAbout(before, factor, 333, 77);
    near(after.scale, expected, `scale from ${scale}`);
    const back = geo.toScreen(after, world.x, world.y);
    near(back.x, 333, 'x fixed');
    near(back.y, 77, 'y fixed');
  }
});

test('dark mode darkens hex fills by 0.85 and keeps alpha digits; other texts stay', () => {
  const rows = [['#ff0000', '#d90000'], ['#ff000080', '#d9000080'], ['#fff', '#d9d9d9'], ['#102030', '#0e1b29'], ['red', 'red'], ['#12345', '#12345']];
  for (const [input, expected] of rows) assert.strictEqual(geo.darkColor(input), expected, input);
});

test('fallback outlines of circles and rectangles as SVG path text', () => {
  const rows = [
    { object: { type: 'circle', size: { diameter: 20 }, move: { x: 5, y: '=1' } }, expected: 'M 15 0 A 10 10 0 0 1 -5 0 A 10 10 0 0 1 15 0 Z' },
    { object: { type: 'circle', size: { diameter: 0 } }, expected: null },
    { object: { type: 'rectangle', size: { x: 30, y: 20 }, move: { x: 1, y: 2 } }, expected: 'M 1 2 L 31 2 L 31 22 L 1 22 Z' },
    { object: { type: 'rectangle', size: { width: 3, height: 1.123456 } }, expected: 'M 0 0 L 3 0 L 3 1.12346 L 0 1.12346 Z' },
    { object: { type: 'triangle2d', size: { x: 3 } }, expected: null },
  ];
  for (const { object, expected } of rows) assert.strictEqual(geo.fallbackPath(object), expected, JSON.stringify(object));
  const rounded = geo.fallbackPath({ type: 'rectangle', size: { x: 10, y: 4, corners: 5 } });
  assert.strictEqual(rounded.match(/A 2 2 0 0 1 /g).length, 4, rounded);
  assert.ok(rounded.startsWith('M 2 0 L 8 0 A 2 2 0 0 1 10 2 L 10 2 A'), rounded);

  const flags = [
    { points: [{ x: 1, y: 0 }, { x: 0, y: 1 }, { x: -1, y: 0 }], expected: { large: 0, sweep: 1 } },
    { points: [{ x: 1, y: 0 }, { x: 0, y: -1 }, { x: -1, y: 0 }], expected: { large: 0, sweep: 0 } },
    { points: [{ x: 1, y: 0 }, { x: -1, y: 0 }, { x: 0, y: -1 }], expected: { large: 1, sweep: 1 } },
    { points: [{ x: 0, y: 0 }, { x: 1, y: 1 }, { x: 2, y: 2 }], expected: { large: 0, sweep: 0 } },
  ];
  for (const { points, expected } of flags) assert.deepStrictEqual(plain(geo.arcFlags(...points)), expected, JSON.stringify(points));
});

test('hit test by the even-odd rule, and which ruler a point lies on', () => {
  const ring = contour([[0, 0], [10, 0], [10, 10], [0, 10]]);
  ring.sides.push(...contour([[3, 3], [3, 7], [7, 7], [7, 3]]).sides);
  const rows = [[1, 1, true], [5, 5, false], [8, 5, true], [11, 5, false], [-1, 5, false]];
  for (const [x, y, expected] of rows) assert.strictEqual(geo.containsPoint(ring, x, y), expected, `${x},${y}`);

  const rulers = [[100, 590, 'y'], [10, 300, 'x'], [10, 590, null], [100, 300, null], [22, 100, 'x'], [100, 578, 'y']];
  for (const [x, y, expected] of rulers) assert.strictEqual(geo.rulerAxis(x, y, 800, 600), expected, `${x},${y}`);
});
