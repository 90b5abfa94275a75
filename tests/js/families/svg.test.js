'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createBuilder, outlineCounts, shapeBounds, bounds, assertBounds, assertClose } = require('../../support/family-builder');

const { run, build, solid, RAMU3D } = createBuilder();
const engrave = RAMU3D.engrave;
const plain = (value) => JSON.parse(JSON.stringify(value));

function svgFile(markup, size = {}, encoding = 'utf8') {
  return {
    objects: [{ vid: 's', type: 'svg', svgVid: 'a', size: { z: 2, ...size } }],
    attachments: [{ vid: 'a', filetype: 'image/svg+xml', filename: 'a.svg', content: Buffer.from(markup, encoding).toString('base64') }],
  };
}

const outlineOf = (file) => build(file, 's', 32, '2d');

// Two half-circle arcs of radius 10 about the origin, moved to the middle of the viewBox and scaled by 2.5.
const ARC_CIRCLE = '<svg viewBox="0 0 100 50"><g transform="translate(50 25) scale(2.5)"><path d="M -10 0 A 10 10 0 1 1 10 0 A 10 10 0 1 1 -10 0 Z"/></g></svg>';

const boxes = [
  { name: 'a path of arcs under a transform fits its box', markup: ARC_CIRCLE, size: { x: 200, y: 100 }, min: [50, 0], max: [150, 100] },
  { name: 'keepRatio maps the wider viewBox onto the width', markup: '<svg viewBox="0 0 200 100"><rect width="200" height="100"/></svg>', size: { x: 100, y: 100 }, min: [0, 0], max: [100, 50] },
  { name: 'without keepRatio the viewBox fills the size', markup: '<svg viewBox="0 0 200 100"><rect width="200" height="100"/></svg>', size: { x: 100, y: 100, keepRatio: false }, min: [0, 0], max: [100, 100] },
  { name: 'width and height in mm make the viewBox', markup: '<svg width="50mm" height="20mm"><rect x="10" width="40" height="20"/></svg>', size: { x: 50, y: 20 }, min: [10, 0], max: [50, 20] },
  { name: 'a viewBox of three numbers is ignored', markup: '<svg viewBox="0 0 10" width="20" height="20"><rect width="10" height="10"/></svg>', size: { x: 20, y: 20 }, min: [0, 10], max: [10, 20] },
  { name: 'the y axis is turned upward', markup: '<svg viewBox="0 0 10 10"><polygon points="0,0 4,0 0,4"/></svg>', size: { x: 10, y: 10 }, min: [0, 6], max: [4, 10] },
  { name: 'matrix(0 1 -1 0 0 0) turns by 90 degrees', markup: '<svg viewBox="-10 -10 20 20"><rect transform="matrix(0,1,-1,0,0,0)" x="0" y="0" width="4" height="2"/></svg>', size: { x: 20, y: 20 }, min: [8, 6], max: [10, 10] },
  { name: 'rotate(90 10 10) turns about (10, 10)', markup: '<svg viewBox="0 0 20 20"><rect transform="rotate(90 10 10)" x="10" y="10" width="4" height="2"/></svg>', size: { x: 20, y: 20 }, min: [8, 6], max: [10, 10] },
  { name: 'scale with one argument scales both axes', markup: '<svg viewBox="0 0 20 20"><rect transform="scale(2)" width="4" height="2"/></svg>', size: { x: 20, y: 20 }, min: [0, 16], max: [8, 20] },
];

test('drawings are mapped onto the object size', async (t) => {
  for (const row of boxes) {
    await t.test(row.name, () => {
      assertBounds(assert, shapeBounds(outlineOf(svgFile(row.markup, row.size))), { min: row.min, max: row.max }, 1e-9);
    });
  }
});

// Each shape is resolved under its own fill rule, then the shapes are united.
const SQUARE_WITH = (rule, inner) => `<svg viewBox="0 0 40 40"><path fill-rule="${rule}" d="M5 5h30v30H5z ${inner}"/></svg>`;
const fills = [
  { name: 'concentric circles of two shapes are one disc', markup: '<svg viewBox="0 0 40 40"><circle cx="20" cy="20" r="15"/><circle cx="20" cy="20" r="5"/></svg>', counts: { outlines: 1, holes: [0] } },
  { name: 'a ring drawn the other way round is a hole under nonzero', markup: SQUARE_WITH('nonzero', 'M15 15v10h10v-10z'), counts: { outlines: 1, holes: [1] } },
  { name: 'a ring drawn the same way round is filled under nonzero', markup: SQUARE_WITH('nonzero', 'M15 15h10v10h-10z'), counts: { outlines: 1, holes: [0] } },
  { name: 'a ring drawn the same way round is a hole under evenodd', markup: SQUARE_WITH('evenodd', 'M15 15h10v10h-10z'), counts: { outlines: 1, holes: [1] } },
  { name: 'a path without Z is filled as if closed', markup: '<svg viewBox="0 0 40 40"><path d="M0 0 L10 0 L10 10"/></svg>', counts: { outlines: 1, holes: [0] } },
  { name: 'fill none without a stroke and definitions add nothing', markup: '<svg viewBox="0 0 40 40"><rect fill="none" width="40" height="40"/><defs><rect width="4" height="4"/></defs></svg>', counts: { outlines: 0, holes: [] } },
  { name: 'comments, CDATA and prefixed elements are skipped', markup: '<?xml version="1.0"?><!-- <rect width="9" height="9"/> --><svg viewBox="0 0 40 40"><![CDATA[<rect width="9" height="9"/>]]><x:rect width="9" height="9"/><RECT __proto__="x" width="4" height="4"/></svg>', counts: { outlines: 1, holes: [0] } },
  { name: 'an element without the drawing gives nothing', markup: '<html><rect width="4" height="4"/></html>', counts: { outlines: 0, holes: [] } },
];

test('what a drawing fills', async (t) => {
  for (const row of fills) {
    await t.test(row.name, () => {
      const outline = outlineOf(svgFile(row.markup, { x: 40, y: 40 }));
      // Without an outline the 2D mode, too, answers with the empty solid.
      const counts = outline.sides ? outlineCounts(RAMU3D, outline) : { outlines: 0, holes: [] };
      assert.deepStrictEqual(counts, row.counts);
    });
  }
});

const paths = [
  { name: 'a drawing command after Z starts at the closed start point', d: 'M0 0 L10 0 L10 10 Z L0 10 L-10 10 Z', expected: [[[0, 0], [10, 0], [10, 10]], [[0, 0], [0, 10], [-10, 10]]] },
  { name: 'numbers after Z end the reading', d: 'M0 0 L10 0 L10 10 Z 5 5 L 3 3', expected: [[[0, 0], [10, 0], [10, 10]]] },
  { name: 'a line before any moveto gives nothing', d: 'L10 0 L10 10 Z', expected: [] },
  { name: 'signs and points separate numbers', d: 'm1.5.5 10-5h-1v2z', expected: [[[1.5, 0.5], [11.5, -4.5], [10.5, -4.5], [10.5, -2.5]]] },
];

test('path data', async (t) => {
  for (const row of paths) {
    await t.test(row.name, () => {
      const subpaths = plain(engrave._parsePathD(row.d, 0.01)).filter((sub) => sub.closed).map((sub) => sub.points);
      assert.deepStrictEqual(subpaths, row.expected);
    });
  }
});

// Where each subpath of the path data ends, and whether a closepath ended it.
const ends = [
  { name: 'an arc flag is one character, the next number follows at once', d: 'M0 0a2 2 0 00.3 2.7', ends: [[[0.3, 2.7], false]] },
  { name: 'flags written together and a number starting with a point', d: 'M1 1a1 1 0 1 1 2 0A1 1 0 01.5.5z', ends: [[[0.5, 0.5], true]] },
  { name: 'open subpaths are kept beside closed ones', d: 'M0 0h4v4M10 10h2v2zM5 5l1 1', ends: [[[4, 4], false], [[12, 12], true], [[6, 6], false]] },
  { name: 'a subpath of one point is kept when a command drew it', d: 'M3 3zM7 7l0 0M9 9', ends: [[[3, 3], true], [[7, 7], false]] },
  { name: 'a flag that is no 0 or 1 ends the reading', d: 'M0 0h2M0 0a1 1 0 2 1 2 2', ends: [[[2, 0], false]] },
];

test('path data keeps open subpaths and reads the flags of arcs', async (t) => {
  for (const row of ends) {
    await t.test(row.name, () => {
      const subpaths = plain(engrave._parsePathD(row.d, 0.01));
      const found = subpaths.map((sub) => [sub.points[sub.points.length - 1].map((v) => Math.round(v * 1e9) / 1e9), sub.closed]);
      assert.deepStrictEqual(found, row.ends);
    });
  }
});

// A radius not given is the other one as given, and each is held to half its side: rx 30 on a rectangle 20
// wide and 100 high gives radii of 10 along x and 30 along y.
const corners = [
  { name: 'rx alone', rx: 30, ry: 0, meets: [[10, 0], [20, 30], [20, 70], [10, 100], [0, 70], [0, 30]] },
  { name: 'ry alone', rx: 0, ry: 8, meets: [[8, 0], [20, 8], [20, 92], [12, 100], [0, 92], [0, 8]] },
  { name: 'both past half the sides', rx: 30, ry: 60, meets: [[10, 0], [20, 50], [10, 100], [0, 50]] },
];

test('rounded rectangles take a missing radius from the other and clamp each to half its side', async (t) => {
  for (const row of corners) {
    await t.test(row.name, () => {
      const ring = plain(engrave._rectRing(0, 0, 20, 100, row.rx, row.ry, 0.01)).map((p) => p.map((v) => Math.round(v * 1e9) / 1e9));
      const has = (x, y) => ring.some((p) => p[0] === x && p[1] === y);
      for (const [x, y] of row.meets) assert.ok(has(x, y), `the arcs meet the sides at (${x}, ${y})`);
      assertClose(assert, Math.max(...ring.map((p) => p[0])), 20, 1e-9, 'right side');
    });
  }
});

// The chord of a step round a circle of radius r stays within the tolerance, with 8 to 1,024 points a turn.
const circles = [
  { r: 2, tolerance: 0.01 },
  { r: 100, tolerance: 0.01 },
  { r: 0.01, tolerance: 0.01, points: 8 },
  { r: 1e12, tolerance: 0.01, points: 1024 },
];

test('circles take as many points as keep their chords within the tolerance', async (t) => {
  for (const row of circles) {
    await t.test(`radius ${row.r}, tolerance ${row.tolerance}`, () => {
      const n = engrave._ellipseRing(0, 0, row.r, row.r, row.tolerance).length;
      if (row.points) return assert.strictEqual(n, row.points);
      const chordError = row.r * (1 - Math.cos(Math.PI / n));
      assert.ok(chordError <= row.tolerance && chordError > row.tolerance / 4, `${n} points: chords ${chordError} from the circle`);
    });
  }
  const outline = outlineOf(svgFile('<svg viewBox="-1e12 -1e12 2e12 2e12"><circle r="1e12"/></svg>', { x: 10, y: 10 }));
  assert.ok(outline.sides.length <= 1024);
});

test('Latin-1 content reads as its characters', () => {
  const markup = '<svg viewBox="0 0 10 10"><g id="Grüße"><rect width="5" height="5"/></g></svg>';
  const root = engrave._parseXml(Buffer.from(markup, 'latin1').toString('latin1'));
  assert.strictEqual(root.children[0].children[0].attrs.id, 'Grüße');
  assert.strictEqual(outlineCounts(RAMU3D, outlineOf(svgFile(markup, { x: 10, y: 10 }, 'latin1'))).outlines, 1);
});

test('an svg object is extruded without mirroring; without its attachment it is empty', () => {
  const file = svgFile('<svg viewBox="0 0 10 10"><polygon points="0,0 4,0 0,4"/></svg>', { x: 10, y: 10, z: 2 });
  assertBounds(assert, bounds(solid(file, 's')), { min: [0, 6, 0], max: [4, 10, 2] }, 1e-9);
  file.attachments[0].filetype = 'image/png';
  assert.strictEqual(solid(file, 's').polygons.length, 0);
  assert.strictEqual(run('RAMU3D.engrave.svgToCAG(o, f, r).sides.length', { o: { svgVid: 'x' }, f: {}, r: () => 0 }), 0);
});

// Strokes without crossings of their own: the pieces of a stroke overlap where they meet, so its outline passes
// through no point twice (rings that meet in a point would be an outline touching itself).
const strokes = [
  { name: 'a circle with miter joins', markup: '<circle cx="12" cy="12" r="8" fill="none" stroke="#000" stroke-width="2"/>' },
  { name: 'a curve with round joins and caps', markup: '<path d="M3 20C3 8 21 16 21 4" fill="none" stroke="#000" stroke-width="2" stroke-linejoin="round" stroke-linecap="round"/>' },
  { name: 'a zigzag with bevel joins', markup: '<polyline points="3 18 9 6 15 18 21 6" fill="none" stroke="#000" stroke-width="1.5" stroke-linejoin="bevel"/>' },
  { name: 'an arc with square caps', markup: '<path d="M4 12a8 8 0 0116 0" fill="none" stroke="#000" stroke-width="3" stroke-linecap="square"/>' },
  { name: 'a filled and stroked wave', markup: '<path d="M2 12q5-8 10 0t10 0v8H2z" fill="#000" stroke="#000" stroke-width="1" stroke-linejoin="round"/>' },
];

test('the outline of a stroke passes through no point twice', async (t) => {
  for (const row of strokes) {
    await t.test(row.name, () => {
      const outline = outlineOf(svgFile(`<svg viewBox="0 0 24 24">${row.markup}</svg>`, { x: 50, y: 50 }));
      const leaving = new Map();
      for (const side of outline.sides) leaving.set(side.vertex0.getTag(), (leaving.get(side.vertex0.getTag()) || 0) + 1);
      assert.ok(outline.sides.length > 0);
      assert.deepStrictEqual([...leaving.values()].filter((n) => n > 1), []);
    });
  }
});
