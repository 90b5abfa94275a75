'use strict';
// Drawings of every kind an icon set holds engrave as librsvg renders them: the solid the built-in engine builds
// is closed and its area (volume over height) within 3 % of the area rsvg-convert paints.
const test = require('node:test');
const assert = require('node:assert');
const { createBuilder, volume, unpairedEdges } = require('../../support/family-builder');
const { renderedArea } = require('../../support/svg-reference');
const { DRAWINGS, viewBoxOf, engravingOf } = require('../../support/svg-drawings');

const { solid } = createBuilder();
const WIDTH = 50;
const HEIGHT = 1;

test('drawings engrave with the area a reference renderer paints', async (t) => {
  for (const row of DRAWINGS) {
    await t.test(row.name, () => {
      const box = viewBoxOf(row.markup);
      const millimetresPerUnit = WIDTH / Math.max(box.w, box.h);
      const expected = renderedArea(row.markup, box, 480 / Math.max(box.w, box.h));
      const built = solid(engravingOf(row.markup, WIDTH, HEIGHT), 's');
      assert.strictEqual(unpairedEdges(built), 0, 'the solid is closed');
      const area = volume(built) / HEIGHT / millimetresPerUnit ** 2;
      assert.ok(Math.abs(area - expected) <= 0.03 * expected, `area ${area} against ${expected} painted`);
    });
  }
});
