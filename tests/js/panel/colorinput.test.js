'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

const { RAMU3D } = loadScripts(createPageContext(), ['app/core/namespace.js', 'app/core/utils.js', 'app/ui/colorinput.js']);
const { hexToColor, colorToHex, generate } = RAMU3D.colorinput;

test('colour codes read as whole degrees and percents', () => {
  const rows = [
    { code: '#3498db', expected: { h: 204, l: 53, s: 70, a: 1 } },
    { code: '#FFF', expected: { h: 0, l: 100, s: 0, a: 1 } },
    { code: '#ff000080', expected: { h: 0, l: 50, s: 100, a: 128 / 255 } },
    { code: '#f008', expected: { h: 0, l: 50, s: 100, a: 136 / 255 } },
    { code: '#12', expected: { h: 0, l: 0, s: 0, a: 1 } },
    { code: '#gg0000', expected: { h: 0, l: 0, s: 0, a: 1 } },
  ];
  for (const { code, expected } of rows) assert.deepStrictEqual({ ...hexToColor(code) }, expected, code);
});

test('colours are written as codes, with an alpha pair only when not opaque', () => {
  const rows = [
    { hlas: [204, 53, 1, 70], expected: '#3398db' },
    { hlas: [0, 50, 128 / 255, 100], expected: '#ff000080' },
    { hlas: [0, 50, 1, 100], expected: '#ff0000' },
    { hlas: [120, 50, 1], expected: '#00ff00' },
    { hlas: [300, 40, 1, 0], expected: '#666666' },
    { hlas: [360, 50, 1, 100], expected: '#ff0000' },
  ];
  for (const { hlas, expected } of rows) assert.strictEqual(colorToHex(...hlas), expected, hlas.join(','));
  const read = hexToColor('#3498db');
  assert.strictEqual(colorToHex(read.h, read.l, read.a, read.s), '#3398db');
});

test('the control escapes document text and routes through the handler text it is given', () => {
  const html = generate('color.color', '#"><img src=x>', 'Farbe', 'v"1', 'RAMU3D.pagecolorsetter.set(this);');
  assert.doesNotMatch(html, /<img/);
  assert.match(html, /data-vid="v&quot;1"/);
  assert.match(html, /onclick="RAMU3D\.pagecolorsetter\.set\(this\);"/);
  assert.match(generate('color.color', '#ff0000', 'F', 'v'), /onclick="RAMU3D\.panel\.oninput\(this\);"/);
});
