'use strict';
// The module's free profile, sweep and thread operations on small cases with known areas, bounds and volumes.
const { test, before } = require('node:test');
const assert = require('node:assert');
const { loadTorvane, scope, points, contours, profiles, ringsOf, measureRings, measureSolid } = require('../../support/torvane-wasm.js');

let m;
before(async () => {
  m = await loadTorvane();
});

// Area of a regular n-gon inscribed in a circle of radius 1.
const ngon = (n) => n / 2 * Math.sin(2 * Math.PI / n);

// Each value of `expected` compared with what was measured; areas and volumes within tol (relative).
function check(got, expected, name, tol = 1e-9) {
  for (const [key, value] of Object.entries(expected)) {
    if (key === 'area' || key === 'volume') {
      const [low, high] = Array.isArray(value) ? value : [value - tol * Math.abs(value), value + tol * Math.abs(value)];
      assert.ok(got[key] >= low - 1e-9 && got[key] <= high + 1e-9, `${name}: ${key} ${got[key]} not in [${low}, ${high}]`);
    } else {
      got[key].forEach((v, k) => assert.ok(Math.abs(v - value[k]) < 1e-6, `${name}: ${key} ${got[key]} against ${value}`));
    }
  }
}

test('profile operations give regions of the expected area and extent', () => {
  const s = scope();
  const keep = (p) => s.keep(p);
  const square = (size) => keep(m._ramuRectangle(size, size, 0, 0));
  const ccw = (x0, y0, x1, y1) => [[x0, y0], [x1, y0], [x1, y1], [x0, y1]];
  const rows = [
    { name: 'rectangle centred', make: () => keep(m._ramuRectangle(20, 10, 0, 0)),
      expected: { rings: 1, area: 200, min: [-10, -5], max: [10, 5] } },
    { name: 'rounded rectangle', make: () => keep(m._ramuRectangle(20, 10, 2, 64)),
      expected: { rings: 1, area: 200 - 16 + 4 * ngon(64), min: [-10, -5], max: [10, 5] } },
    { name: 'circle of 16 segments', make: () => keep(m._ramuCircle(10, 16)),
      expected: { rings: 1, area: 25 * ngon(16), min: [-5, -5], max: [5, 5] } },
    { name: 'triangle', make: () => keep(m._ramuTriangle2D(10, 5, 0)), expected: { area: 25, min: [0, 0], max: [10, 5] } },
    { name: 'triangle with a top width', make: () => keep(m._ramuTriangle2D(10, 5, 4)), expected: { area: 35 } },
    { name: 'polygon running clockwise', make: () => keep(m._ramuPolygon2D(keep(points(m, ccw(0, 0, 10, 10).reverse())))),
      expected: { rings: 1, area: 100, min: [0, 0], max: [10, 10] } },
    { name: 'union of overlapping squares', make: () => keep(m._ramuUnion2D(keep(profiles(m, [square(10), m._ramuTranslate2D(square(10), 5, 0)])))),
      expected: { rings: 1, area: 150, min: [-5, -5], max: [10, 5] } },
    { name: 'union of nothing', make: () => keep(m._ramuUnion2D(keep(profiles(m, [])))), expected: { rings: 0 } },
    { name: 'difference cuts a hole', make: () => keep(m._ramuDifference2D(square(20), keep(profiles(m, [square(10)])))),
      expected: { rings: 2, area: 300 } },
    { name: 'difference of nothing', make: () => keep(m._ramuDifference2D(square(20), keep(profiles(m, [])))),
      expected: { rings: 1, area: 400 } },
    { name: 'intersection', make: () => keep(m._ramuIntersection2D(square(10), keep(m._ramuTranslate2D(square(10), 5, 5)))),
      expected: { rings: 1, area: 25, min: [0, 0], max: [5, 5] } },
    { name: 'scale', make: () => keep(m._ramuScale2D(square(10), 2, 3)), expected: { area: 600, min: [-10, -15], max: [10, 15] } },
    { name: 'rotate', make: () => keep(m._ramuRotate2D(keep(m._ramuRectangle(20, 10, 0, 0)), 90)),
      expected: { area: 200, min: [-5, -10], max: [5, 10] } },
    // A square of 10 grown by 1: the four corners decide the area.
    { name: 'offset, square join', make: () => keep(m._ramuOffset2D(square(10), 1, 0, 2, 64)), expected: { area: 140 + 4 * (2 * Math.SQRT2 - 2) } },
    { name: 'offset, round join', make: () => keep(m._ramuOffset2D(square(10), 1, 1, 2, 64)), expected: { area: 140 + ngon(64) } },
    { name: 'offset, miter join', make: () => keep(m._ramuOffset2D(square(10), 1, 2, 2, 64)), expected: { area: 144, min: [-6, -6] } },
    { name: 'offset, bevel join', make: () => keep(m._ramuOffset2D(square(10), 1, 3, 2, 64)), expected: { area: 142 } },
    { name: 'offset, unknown join is round', make: () => keep(m._ramuOffset2D(square(10), 1, 7, 2, 64)), expected: { area: 140 + ngon(64) } },
    { name: 'offset inwards', make: () => keep(m._ramuOffset2D(square(10), -1, 1, 2, 64)), expected: { area: 64 } },
    { name: 'text contours: hole by winding, short contour and short point dropped',
      make: () => keep(m._ramuTextToCrossSection(keep(contours(m, [[...ccw(0, 0, 10, 10), [5]], ccw(2, 2, 8, 8).reverse(), [[0, 0], [1, 1]]])))),
      expected: { rings: 2, area: 64, min: [0, 0], max: [10, 10] } },
    { name: 'text without contours', make: () => keep(m._ramuTextToCrossSection(keep(contours(m, [])))), expected: { rings: 0 } },
    { name: 'SVG scaled', make: () => keep(m._ramuSvgToCrossSection(keep(contours(m, [ccw(0, 0, 10, 10)])), 2)),
      expected: { area: 400, max: [20, 20] } },
    { name: 'slice of a cube', make: () => keep(m._ramuSliceToCrossSection(keep(m._ramuCube(10, 10, 10, 0, false, 0)), 5)),
      expected: { rings: 1, area: 100, min: [0, 0], max: [10, 10] } },
    { name: 'slice above a cube', make: () => keep(m._ramuSliceToCrossSection(keep(m._ramuCube(10, 10, 10, 0, false, 0)), 20)),
      expected: { rings: 0 } },
  ];
  for (const row of rows) {
    const got = measureRings(ringsOf(m, row.make()));
    const { rings, ...rest } = row.expected;
    if (rings !== undefined) assert.strictEqual(got.rings, rings, `${row.name}: rings`);
    check(got, rest, row.name);
  }
  s.free();
});

test('lathe, loft, twisted extrusion and screw give solids of the expected volume and extent', () => {
  const s = scope();
  const keep = (p) => s.keep(p);
  // A rectangle spanning [x0, x1] by [y0, y1].
  const box = (x0, y0, x1, y1) => keep(m._ramuTranslate2D(keep(m._ramuRectangle(x1 - x0, y1 - y0, 0, 0)), (x0 + x1) / 2, (y0 + y1) / 2));
  const square = (size) => keep(m._ramuRectangle(size, size, 0, 0));
  const rows = [
    { name: 'lathe of a rectangle is a tube', make: () => m._ramuLathe(keep(profiles(m, [box(5, 0, 10, 20)])), keep(profiles(m, [])), 32),
      expected: { volume: ngon(32) * (100 - 25) * 20, min: [-10, -10, 0], max: [10, 10, 20] } },
    { name: 'lathe with an inner cut', make: () => m._ramuLathe(keep(profiles(m, [box(0, 0, 10, 20)])), keep(profiles(m, [box(0, 5, 5, 15)])), 32),
      expected: { volume: ngon(32) * (100 * 20 - 25 * 10), min: [-10, -10, 0], max: [10, 10, 20] } },
    { name: 'loft with a shifted top', make: () => m._ramuLoft(square(10), square(10), 10, 5, 0, 0, 32),
      expected: { volume: 1000, min: [-5, -5, 0], max: [10, 5, 10] } },
    { name: 'loft of zero height', make: () => m._ramuLoft(square(10), square(10), 0, 0, 0, 0, 32), expected: { triangles: 0 } },
    // The top square stands turned by 45 degrees, corner on the axes; the twisted walls sag inwards between
    // the divisions, so the volume is a little under the prism's.
    { name: 'twisted extrusion', make: () => m._ramuExtrudeTwist(square(10), 10, 45, 20, 0),
      expected: { volume: [980, 1000], min: [-5 * Math.SQRT2, -5 * Math.SQRT2, 0], max: [5 * Math.SQRT2, 5 * Math.SQRT2, 10] } },
    { name: 'metric screw M10 x 1.5', make: () => m._ramuMetricScrew(10, 20, 1.5, 32),
      expected: { volume: [Math.PI * ((10 - 1.0825317547305482 * 1.5) / 2) ** 2 * 20, Math.PI * 25 * 20], min: [null, null, 0], max: [null, null, 20] } },
    { name: 'screw without a diameter', make: () => m._ramuMetricScrew(0, 20, 1.5, 32), expected: { triangles: 0 } },
  ];
  for (const row of rows) {
    const solid = keep(row.make());
    const got = measureSolid(solid);
    const { triangles, min, max, ...rest } = row.expected;
    if (triangles !== undefined) {
      assert.strictEqual(got.triangles, triangles, row.name);
      assert.strictEqual(solid.isEmpty(), triangles === 0, row.name);
      continue;
    }
    check(got, rest, row.name, 1e-6);
    // Bounds: a number is exact, a pair a range, null not checked.
    for (const [end, want] of [['min', min], ['max', max]]) {
      want.forEach((v, k) => {
        if (v === null) return;
        const [low, high] = Array.isArray(v) ? v : [v, v];
        assert.ok(got[end][k] >= low - 1e-4 && got[end][k] <= high + 1e-4, `${row.name}: ${end}[${k}] ${got[end][k]}`);
      });
    }
  }
  s.free();
});
