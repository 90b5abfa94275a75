'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

const { RAMU3D } = loadScripts(createPageContext(), ['app/core/floating-menu.js']);
const { place } = RAMU3D.utils.openFloatingMenu;

const options = (placement) => ({ placement, pad: 6, offset: 4 });
const anchor = (left, top, width, height) => ({ left, top, width, height, right: left + width, bottom: top + height });

test('floating menus sit next to their anchor and stay inside the window', () => {
  const rows = [
    { name: 'below-start', rect: anchor(100, 100, 40, 20), w: 200, h: 100, placement: 'below-start', expected: { top: 124, left: 100, width: null, height: null } },
    { name: 'below-end', rect: anchor(300, 100, 40, 20), w: 200, h: 100, placement: 'below-end', expected: { top: 124, left: 140, width: null, height: null } },
    { name: 'below-center', rect: anchor(300, 100, 40, 20), w: 200, h: 100, placement: 'below-center', expected: { top: 124, left: 220, width: null, height: null } },
    { name: 'too wide', rect: anchor(100, 100, 40, 20), w: 2000, h: 100, placement: 'below-start', expected: { top: 124, left: 6, width: 988, height: null } },
    { name: 'flips above near the bottom', rect: anchor(100, 900, 40, 20), w: 200, h: 300, placement: 'below-start', expected: { top: 596, left: 100, width: null, height: null } },
    { name: 'taller than the window: as high as the window, never above the top margin', rect: anchor(100, 200, 40, 20), w: 200, h: 995, placement: 'below-start', expected: { top: 6, left: 100, width: null, height: 988 } },
    { name: 'pinned to the bottom edge', rect: anchor(100, 500, 40, 20), w: 200, h: 600, placement: 'below-start', expected: { top: 394, left: 100, width: null, height: null } },
    { name: 'above-center near the top is pushed down, not flipped', rect: anchor(400, 30, 40, 20), w: 260, h: 200, placement: 'above-center', expected: { top: 6, left: 290, width: null, height: null } },
    { name: 'right edge', rect: anchor(900, 100, 40, 20), w: 200, h: 100, placement: 'below-start', expected: { top: 124, left: 794, width: null, height: null } },
    { name: 'other text: above, left aligned', rect: anchor(100, 500, 40, 20), w: 200, h: 100, placement: 'side', expected: { top: 396, left: 100, width: null, height: null } },
  ];
  for (const { name, rect, w, h, placement, expected } of rows) {
    assert.deepStrictEqual({ ...place(rect, w, h, 1000, 1000, options(placement)) }, expected, name);
  }
});

test('a missing menu or anchor opens nothing', () => {
  assert.strictEqual(RAMU3D.utils.openFloatingMenu(null, {}), null);
  assert.strictEqual(RAMU3D.utils.openFloatingMenu({}, null), null);
});
