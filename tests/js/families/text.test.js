'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createBuilder, outlineCounts, shapeBounds, bounds, assertClose } = require('../../support/family-builder');

const { run, build, solid, RAMU3D, logged } = createBuilder();

const textObject = (text, extra = {}) => ({ vid: 't', type: 'text', fontVid: '', text, size: { z: 2 }, ...extra });
const outline = (text, file = {}) => run('RAMU3D.engrave.textToCAG(object, file, rule)', { object: textObject(text), file, rule: (v) => (typeof v === 'number' ? v : 0) });

const letters = [
  { content: 'O', outlines: 1, holes: [1] },
  { content: 'B', outlines: 1, holes: [2] },
  { content: 'OB', outlines: 2, holes: [1, 2] },
  { content: '', outlines: 0, holes: [] },
  { content: ' ', outlines: 0, holes: [] },
];

test('letters become outlines with their counters as holes', async (t) => {
  for (const row of letters) {
    await t.test(JSON.stringify(row.content), () => {
      assert.deepStrictEqual(outlineCounts(RAMU3D, outline({ content: row.content, fontSize: 10 })), { outlines: row.outlines, holes: row.holes });
    });
  }
});

// The built-in font: 2048 units per em, ascender 1536 (0.75 em), capitals 1475 units tall.
test('the text frame grows downward from the first ascender line', () => {
  const b = shapeBounds(outline({ content: 'H', fontSize: 10 }));
  assertClose(assert, b.max[1], 7.5, 1e-6, 'baseline');
  assertClose(assert, b.min[1], 7.5 - (1475 / 2048) * 10, 1e-6, 'cap height');
});

const codePoints = (first, last = first) => Array.from({ length: last - first + 1 }, (_, i) => first + i);
const BUILT_IN_CHARACTERS = [
  [0x20, 0x5d], [0x5f, 0x7e], [0xa0], [0xa2, 0xa3], [0xad], [0xb4], [0x2000, 0x200a], [0x2010, 0x2014], [0x2018, 0x2019],
  [0x201c, 0x201d], [0x2022], [0x2026], [0x202f], [0x205f], [0x20ac], [0x2122], [0xe000], [0xfb01, 0xfb04],
].flatMap((range) => codePoints(...range));

test('the built-in font has its metrics and a glyph for every character it lists', () => {
  const font = run('RAMU3D.engrave._parseFont(RAMU3D.engrave.defaultFontBase64)');
  assert.deepStrictEqual([font.unitsPerEm, font.ascender, font.descender], [2048, 1536, -512]);
  const height = (char) => font.charToGlyph(char).getBoundingBox().y2;
  assert.deepStrictEqual([height('H'), height('x')], [1475, 1188]);
  const missing = BUILT_IN_CHARACTERS.filter((code) => !font.charToGlyphIndex(String.fromCodePoint(code)));
  assert.deepStrictEqual(missing.map((code) => code.toString(16)), []);
  assert.strictEqual(font.charToGlyphIndex('\u00e4'), 0);
});

// Where the B of A, space, B ends against AB: the width the space takes at size 10.
const spaceWidth = (space) => shapeBounds(outline({ content: `A${space}B`, fontSize: 10 })).max[0] - shapeBounds(outline({ content: 'AB', fontSize: 10 })).max[0];
const spaces = [
  { name: 'em space', char: '\u2003', width: 10 },
  { name: 'en quad', char: '\u2000', width: 5 },
  { name: 'four-per-em space', char: '\u2005', width: 2.5 },
  { name: 'thin space', char: '\u2009', width: 2 },
  { name: 'narrow no-break space', char: '\u202f', width: 2 },
  { name: 'figure space, as wide as a digit', char: '\u2007', width: spaceWidth('0') },
  { name: 'punctuation space, as wide as a full stop', char: '\u2008', width: spaceWidth('.') },
];

test('special spaces take their typographic width', async (t) => {
  for (const row of spaces) {
    await t.test(row.name, () => assertClose(assert, spaceWidth(row.char), row.width, 0.01, row.name));
  }
});

const composedGlyphs = [
  { name: 'the fi ligature is f and i side by side', char: '\ufb01', same: 'fi' },
  { name: 'the ffl ligature is f, f and l side by side', char: '\ufb04', same: 'ffl' },
  { name: 'the non-breaking hyphen is the hyphen', char: '\u2011', same: '-' },
];

test('glyphs composed of the font\'s own', async (t) => {
  for (const row of composedGlyphs) {
    await t.test(row.name, () => {
      const made = shapeBounds(outline({ content: row.char, fontSize: 10 }));
      const parts = shapeBounds(outline({ content: row.same, fontSize: 10 }));
      [0, 1].forEach((k) => {
        assertClose(assert, made.min[k], parts.min[k], 0.01, `min ${k}`);
        assertClose(assert, made.max[k], parts.max[k], 0.01, `max ${k}`);
      });
    });
  }
  await t.test('the trade mark sign stands small at the top of the capitals', () => {
    const mark = shapeBounds(outline({ content: '\u2122', fontSize: 10 }));
    const capital = shapeBounds(outline({ content: 'H', fontSize: 10 }));
    assertClose(assert, mark.min[1], capital.min[1], 0.01, 'top');
    assert.ok(mark.max[1] < capital.min[1] + 0.5 * (capital.max[1] - capital.min[1]), `foot ${mark.max[1]}`);
  });
});

const layouts = [
  { name: 'a missing content sets the word Text', text: { fontSize: 10 }, same: { content: 'Text', fontSize: 10 } },
  { name: 'font size 0 and line height 0 take 10 and 1.2', text: { content: 'A\nB', fontSize: 0, lineHeight: 0 }, same: { content: 'A\nB', fontSize: 10, lineHeight: 1.2 } },
  { name: 'characters the font lacks take no room', text: { content: 'Grüße', fontSize: 10 }, same: { content: 'Gre', fontSize: 10 } },
  { name: 'an unknown alignment lays out as left', text: { content: 'A\nWWW', align: 'Center', fontSize: 10 }, same: { content: 'A\nWWW', align: 'left', fontSize: 10 } },
];

test('defaults and fall-backs of the layout', async (t) => {
  for (const row of layouts) {
    await t.test(row.name, () => {
      assert.deepStrictEqual(shapeBounds(outline(row.text)), shapeBounds(outline(row.same)));
    });
  }
});

test('empty lines keep their place', () => {
  const lower = shapeBounds(outline({ content: 'A\n\nB', fontSize: 10 }));
  const single = shapeBounds(outline({ content: 'A\nB', fontSize: 10 }));
  assertClose(assert, lower.max[1] - single.max[1], 12, 1e-6, 'one more line advance');
});

// Left edge of the first line's letter A above the widest line WWW.
function firstLineStart(align) {
  const polygons = RAMU3D._toMultiPolygon(outline({ content: 'A\nWWW', fontSize: 10, align }));
  const first = Array.from(polygons).find((polygon) => polygon[0].every((p) => p[1] < 10.2));
  return Math.min(...first[0].map((p) => p[0]));
}

test('centred and right-aligned lines are shifted against the widest line', () => {
  const left = firstLineStart('left');
  const right = firstLineStart('right') - left;
  assert.ok(right > 5, `right shift ${right}`);
  assertClose(assert, firstLineStart('center') - left, right / 2, 1e-6, 'centre shift');
  assertClose(assert, shapeBounds(outline({ content: 'A\nWWW', fontSize: 10, align: 'center' })).min[0], shapeBounds(outline({ content: 'WWW', fontSize: 10 })).min[0], 1e-9, 'the widest line stays at 0');
});

test('letter spacing adds space between glyphs but not after the last', () => {
  const plain = shapeBounds(outline({ content: 'AB', fontSize: 10 }));
  const spaced = shapeBounds(outline({ content: 'AB', fontSize: 10, letterSpacing: 2 }));
  assertClose(assert, spaced.max[0] - plain.max[0], 2, 1e-6, 'B moved by 2');
  const right = shapeBounds(outline({ content: 'AB\nA', fontSize: 10, letterSpacing: 2, align: 'right' }));
  assertClose(assert, right.max[0], spaced.max[0], 1e-6, 'no trailing space in the line width');
});

test('a font attachment that cannot be read falls back to the built-in font with a message', () => {
  const file = { attachments: [{ vid: 'f', filetype: 'font/ttf', content: 'AAAA' }] };
  const { result, logs } = logged(() => run('RAMU3D.engrave.textToCAG(object, file, rule)', { object: textObject({ content: 'O' }, { fontVid: 'f' }), file, rule: () => 0 }));
  assert.deepStrictEqual(logs, [['error', 'engrave: Font-Parse-Fehler, nutze Standard-Font']]);
  assert.strictEqual(outlineCounts(RAMU3D, result).outlines, 1);
});

test('a font attachment is used for the text', () => {
  const file = { attachments: [{ vid: 'f', filetype: 'font/otf', content: RAMU3D.engrave.defaultFontBase64 }] };
  const { result, logs } = logged(() => run('RAMU3D.engrave.textToCAG(object, file, rule)', { object: textObject({ content: 'B' }, { fontVid: 'f' }), file, rule: () => 0 }));
  assert.deepStrictEqual(logs, []);
  assert.deepStrictEqual(outlineCounts(RAMU3D, result).holes, [2]);
});

test('a text object reads from above as a solid and mirrored in the 2D mode', () => {
  const file = { objects: [textObject({ content: 'AB', fontSize: 10 }, { size: { z: 2 }, move: { x: 0, y: 0, rotate: 90 } })] };
  const flat = shapeBounds(outline({ content: 'AB', fontSize: 10 }));
  const body = bounds(solid(file, 't'));
  assertClose(assert, body.min[2], 0, 1e-9, 'bottom');
  assertClose(assert, body.max[2], 2, 1e-9, 'top');
  assertClose(assert, body.min[1], -flat.max[1], 1e-6, 'lines run towards -y');
  const turned = shapeBounds(build(file, 't', 32, '2d'));
  // Mirrored (y to -y), then turned by 90 degrees: x becomes y and -y becomes x.
  assertClose(assert, turned.min[0], flat.min[1], 1e-6, 'turned x');
  assertClose(assert, turned.max[1], flat.max[0], 1e-6, 'turned y');
});
