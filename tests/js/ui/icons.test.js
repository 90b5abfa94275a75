'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

const { RAMU3D } = loadScripts(createPageContext(), ['app/ui/icons.js']);

const ALIASES = [
  ['baseObjects', 'union'], ['objectsToSubtract', 'subtract'], ['objectsToIntersect', 'intersect'], ['scalex', 'width', 'translateX'],
  ['scaley', 'depth', 'translateY'], ['scalez', 'translateZ'], ['offset', 'tapering'], ['cube', 'outershell'], ['diameter', 'majorDiameter'],
  ['tubeDiameter', 'SliceFillType'], ['degree', 'rotateZ'], ['link', 'attachmentVids', 'polygons'], ['rectangularGrid', 'grid'],
  ['slicer', 'sliceHeight'], ['firstLayerFillRate', 'outputFeedrate'], ['firstLayerRate', 'feed'], ['lathe', 'drehteile'],
  ['y', 'length'],
];

test('the icon set has 172 names, 157 of them offered to parameters', () => {
  const names = Object.keys(RAMU3D.icons);
  assert.strictEqual(names.length, 172);
  assert.strictEqual(RAMU3D.iconsHidden.length, 15);
  assert.ok(RAMU3D.iconsHidden.every((name) => names.includes(name)));
  assert.strictEqual(names.filter((name) => !RAMU3D.iconsHidden.includes(name)).length, 157);
});

test('drawings keep the common form: one path on the 960 grid filled with the text colour', () => {
  const letters = ['x', 'y', 'z', 'length', 'height', 'value', 'min', 'max'];
  for (const [name, markup] of Object.entries(RAMU3D.icons)) {
    assert.ok(markup.includes('fill="currentColor"'), name);
    if (letters.includes(name)) {
      assert.ok(/viewBox="0 0 36 36"/.test(markup) && /<text /.test(markup), name);
    } else if (name === 'settings') {
      assert.ok(markup.includes('viewBox="0 0 24 24"'), name);
    } else {
      assert.ok(markup.includes('viewBox="0 -960 960 960"') && markup.includes('width="20px"') && markup.includes('height="20px"'), name);
      assert.strictEqual((markup.match(/<path /g) || []).length, 1, name);
      assert.ok(!/NaN|undefined/.test(markup), name);
    }
  }
  assert.ok(RAMU3D.icons.height.includes('width="36"') && RAMU3D.icons.z.includes('width="32"'));
});

test('names of one drawing share it and every other name has its own', () => {
  const shared = new Set();
  for (const group of ALIASES) {
    group.forEach((name) => {
      assert.strictEqual(RAMU3D.icons[name], RAMU3D.icons[group[0]], name);
      shared.add(name);
    });
  }
  const owners = new Map();
  for (const [name, markup] of Object.entries(RAMU3D.icons)) {
    const group = ALIASES.find((g) => g.includes(name));
    const key = group ? group[0] : name;
    if (owners.has(markup)) assert.strictEqual(owners.get(markup), key, `${name} repeats ${owners.get(markup)}`);
    owners.set(markup, key);
  }
});

test('unknown names give the empty text', () => {
  const rows = ['', 'nothing', 'toString', '__proto__', undefined];
  for (const name of rows) assert.strictEqual(RAMU3D.icon(name), '', String(name));
  assert.strictEqual(RAMU3D.icon('cube'), RAMU3D.icons.cube);
});

test('an icon is drawn when it is first asked for, once, not when the icon set is loaded', () => {
  // The drawings measure their strokes with Math.sqrt: its calls show when a drawing is made.
  let measured = 0;
  const counting = Object.create(Math, { sqrt: { value: (value) => { measured += 1; return Math.sqrt(value); } } });
  const { RAMU3D: counted } = loadScripts(createPageContext({ Math: counting }), ['app/ui/icons.js']);
  assert.strictEqual(measured, 0);
  const first = counted.icon('delete');
  const drawing = measured;
  assert.ok(drawing > 0);
  assert.strictEqual(counted.icon('delete'), first);
  assert.strictEqual(measured, drawing);
  assert.strictEqual(first, RAMU3D.icon('delete'));
});
