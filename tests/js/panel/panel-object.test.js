'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

const context = loadScripts(createPageContext({ navigator: { userAgent: 'X11' } }), [
  'app/core/namespace.js', 'app/core/utils.js', 'app/ui/locale.js', 'app/ui/icons.js', 'app/ui/panel/object.js', 'app/ui/panel/fields.js',
  'app/ui/panel/actions.js', 'app/ui/ui-steppers.js',
]);
const { RAMU3D } = context;
const object = RAMU3D.panel.object;
RAMU3D.locale.data = {
  paramLabels: { 'size.x': 'Breite', depth: '', height: 'Höhe' },
  dropdownLabels: { copies: { radial: 'Kreis' }, 'size.mode': { fast: 'Schnell' } },
};

test('the editor kind of a field follows the ordered tests', () => {
  const rows = [
    { key: 'name', value: '=1+2', expected: 'text' },
    { key: 'name', value: '#ff0000', expected: 'text' },
    { key: 'size.copies', value: '|*none|radial', expected: 'dropdown' },
    { key: 'size.copies', value: '|none|radial', expected: 'text' },
    { key: 'text.content', value: '=1', expected: 'textarea' },
    { key: 'size.x', value: '={{vidP}}*2', expected: 'expression' },
    { key: 'color.color', value: '#3498db', expected: 'color' },
    { key: 'size.hollow', value: true, expected: 'bool' },
    { key: 'size.hollow', value: 'false', expected: 'bool' },
    { key: 'info.icon', value: 'cube', expected: 'icon' },
    { key: 'value.inputstyle', value: 'slider', expected: 'inputstyle' },
    { key: 'info.isimportant', value: 3, expected: 'isimportant' },
    { key: 'mirror.axis', value: 'y', expected: 'axis' },
    { key: 'attachments', value: 'a', expected: 'attachments' },
    { key: 'move.rotate', value: 5, expected: 'rotation' },
    { key: 'rotate.z', value: '12', expected: 'rotation' },
    { key: 'x', value: 1, expected: 'rotation' },
    { key: 'size.x', value: 1, expected: 'number' },
    { key: 'size.x', value: '12abc', expected: 'number' },
    { key: 'size.x', value: '.5', expected: 'number' },
    { key: 'size.x', value: '', expected: 'text' },
    { key: 'size.x', value: null, expected: 'text' },
    { key: 'size.x', value: 'abc', expected: 'text' },
  ];
  for (const { key, value, expected } of rows) assert.strictEqual(object.inputKind(key, value), expected, `${key} = ${value}`);
});

test('labels come from the locale, else from the key', () => {
  const rows = [
    { fn: () => object.getParamLabel('size.x'), expected: 'Breite' },
    { fn: () => object.getParamLabel('move.height'), expected: 'Höhe' },
    { fn: () => object.getParamLabel('size.depth'), expected: 'Depth' },
    { fn: () => object.getParamLabel('size.depth', 'Tiefe'), expected: 'Tiefe' },
    { fn: () => object.getDropdownLabel('size.copies', 'radial'), expected: 'Kreis' },
    { fn: () => object.getDropdownLabel('size.mode', 'fast'), expected: 'Schnell' },
    { fn: () => object.getDropdownLabel('size.copies', 'grid'), expected: 'grid' },
    { fn: () => object.getIconKey('size.x'), expected: 'x' },
    { fn: () => object.getIconKey('scale.y'), expected: 'scaley' },
    { fn: () => object.getIconKey('value.min'), expected: 'min' },
    { fn: () => object.getIconKey('size'), expected: 'size' },
    { fn: () => context.insertSpacesBeforeCapitals('bedWidth'), expected: 'bed Width' },
    { fn: () => context.insertSpacesBeforeCapitals('XYOffset'), expected: 'X Y Offset' },
    { fn: () => context.insertSpacesBeforeCapitals('Ärger'), expected: 'Ärger' },
    { fn: () => context.insertSpacesBeforeCapitals(''), expected: '' },
  ];
  rows.forEach(({ fn, expected }, i) => assert.strictEqual(fn(), expected, `row ${i}`));
});

test('a long text label goes on its own line; an icon label stays beside the field', () => {
  RAMU3D.icon = (name) => (name === 'x' ? '<svg/>' : '');
  assert.deepStrictEqual({ ...object.generate.getLabelClassAndContent('size.x', 'Breite') },
    { paramClass: 'param label-left', labelContent: '<span class="param-icon"><svg/></span>' });
  assert.deepStrictEqual({ ...object.generate.getLabelClassAndContent('size.bedWidthTotal', 'bedWidthTotal') },
    { paramClass: 'param label-left label-top', labelContent: 'bed Width Total' });
  assert.deepStrictEqual({ ...object.generate.getLabelClassAndContent('size.y', '<b>') },
    { paramClass: 'param label-left', labelContent: '&lt;b&gt;' });
});

test('decimal commas become points and thousands separators go', () => {
  const rows = [
    { input: '2,5', expected: '2.5' },
    { input: '1.234,5', expected: '1234.5' },
    { input: '1,234.5', expected: '1234.5' },
    { input: '1.234.567,89', expected: '1234567.89' },
    { input: '12.5', expected: '12.5' },
  ];
  for (const { input, expected } of rows) assert.strictEqual(object.normalizeDecimalText(input), expected, input);
});

test('step sums are rounded to the decimals of their terms', () => {
  const rows = [
    { text: '0.1', step: 0.2, expected: 0.3 },
    { text: '0.30000000000000004', step: 1, expected: 1.3 },
    { text: '2.675', step: -1, expected: 1.675 },
    { text: 'abc', step: 1, expected: 1 },
    { text: '5', step: -10, expected: -5 },
  ];
  for (const { text, step, expected } of rows) assert.strictEqual(RAMU3D.ui.stepSum(text, step), expected, `${text} + ${step}`);
});

test('a dropdown stores the whole choice text with the mark moved; document text is escaped', () => {
  const html = object.generate.dropdowninput('size.copies', '|*none|radial|"><img>', 'Copies', 'vid"1');
  const options = [...html.matchAll(/<option value="([^"]*)"( selected)?>([^<]*)<\/option>/g)].map((m) => [m[1], !!m[2], m[3]]);
  assert.deepStrictEqual(options, [
    ['|*none|radial|&quot;&gt;&lt;img&gt;', true, 'none'],
    ['|none|*radial|&quot;&gt;&lt;img&gt;', false, 'Kreis'],
    ['|none|radial|*&quot;&gt;&lt;img&gt;', false, '&quot;&gt;&lt;img&gt;'],
  ]);
  assert.match(html, /data-vid="vid&quot;1"/);
  assert.doesNotMatch(object.generate.dropdowninput('k', '|a|b*c', 'K', 'v'), /selected/);
});

test('G-code lists get 8 to 30 rows', () => {
  const rows = [{ lines: [], expected: 8 }, { lines: Array(12).fill('G1'), expected: 12 }, { lines: Array(50).fill('G1'), expected: 30 }];
  for (const { lines, expected } of rows) assert.match(object.generate.gcodeinput('gcode.gcodePre', lines, 'Pre', 'v'), new RegExp(`rows="${expected}"`));
});

// A row for each of 10^5 entries made 170 MB of markup, seconds and gigabytes at every rebuild of the list.
test('a record or list panel gets a row per entry up to 1,000 entries, none beyond', () => {
  RAMU3D.locale.getDefaultForType = () => null;
  const rowsOf = (html, key) => (html.match(new RegExp(`data-key="${key}\\.`, 'g')) || []).length;
  const many = (count) => Object.fromEntries(Array.from({ length: count }, (_, i) => [`m${i}`, 1]));
  const small = object.generate({ vid: 'v', type: 'cube', name: 'x', tags: new Array(1000).fill(1), extra: many(1000) }, {});
  assert.deepStrictEqual([rowsOf(small, 'tags'), rowsOf(small, 'extra')], [1000, 1000]);
  const large = object.generate({ vid: 'v', type: 'cube', name: 'x', tags: new Array(100000).fill(1), extra: many(100000), size: { x: 1 } }, {});
  assert.deepStrictEqual([rowsOf(large, 'tags'), rowsOf(large, 'extra'), rowsOf(large, 'size')], [0, 0, 1]);
  assert.match(large, /data-sub="tags"/);
  assert.ok(large.length < 100000, `${large.length} characters of markup`);
});
