'use strict';
// Subsets a font file to the characters of the built-in text font and writes it anew (OpenType with CFF
// outlines, no kerning and no substitutions), so the page carries only the glyphs it can set. The subset is a
// modified version under the font's licence: it keeps the copyright and licence texts but takes a family
// name of its own, since reserved font names must not be carried by modified versions.
const fs = require('fs');
const FAMILY_NAME = 'Nudo Engrave';
const opentype = require('opentype.js');

// Printable ASCII without the circumflex accent, a few Latin-1 signs, spaces, dashes, quotes and ligatures.
const BUILT_IN_RANGES = [
  [0x20, 0x5d], [0x5f, 0x7e], [0xa0, 0xa0], [0xa2, 0xa3], [0xad, 0xad], [0xb4, 0xb4], [0x2000, 0x200a],
  [0x2010, 0x2014], [0x2018, 0x2019], [0x201c, 0x201d], [0x2022, 0x2022], [0x2026, 0x2026], [0x202f, 0x202f],
  [0x205f, 0x205f], [0x20ac, 0x20ac], [0x2122, 0x2122], [0xe000, 0xe000], [0xfb01, 0xfb04],
];

function codePointsOf(ranges) {
  const points = [];
  for (const [first, last] of ranges) for (let c = first; c <= last; c++) points.push(c);
  return points;
}

// The font's glyphs for the given characters, each once with all of its characters; glyph 0 is an empty
// glyph without advance, so characters the font lacks take no room.
function subsetFont(bytes, codePoints) {
  const source = opentype.parse(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
  const glyphs = [new opentype.Glyph({ name: '.notdef', unicode: undefined, advanceWidth: 0, path: new opentype.Path() })];
  const byIndex = new Map();
  for (const code of codePoints) {
    const index = source.charToGlyphIndex(String.fromCodePoint(code));
    if (!index) continue;
    if (!byIndex.has(index)) {
      const glyph = source.glyphs.get(index);
      const copy = new opentype.Glyph({ name: glyph.name || `g${index}`, advanceWidth: glyph.advanceWidth, path: glyph.path });
      copy.unicodes = [];
      byIndex.set(index, copy);
      glyphs.push(copy);
    }
    const copy = byIndex.get(index);
    copy.unicodes.push(code);
    copy.unicode = copy.unicodes[0];
  }
  const english = (key) => (source.names[key] ? source.names[key].en : undefined);
  const font = new opentype.Font({
    familyName: FAMILY_NAME,
    styleName: english('fontSubfamily') || 'Regular',
    unitsPerEm: source.unitsPerEm,
    ascender: source.ascender,
    descender: source.descender,
    copyright: english('copyright'),
    license: english('license'),
    licenseURL: english('licenseURL'),
    version: english('version'),
    glyphs,
  });
  return Buffer.from(font.toArrayBuffer());
}

function builtInFontBase64(path) {
  return subsetFont(fs.readFileSync(path), codePointsOf(BUILT_IN_RANGES)).toString('base64');
}

module.exports = { builtInFontBase64 };
