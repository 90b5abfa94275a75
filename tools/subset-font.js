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

// The built-in font's em and vertical metrics; the outlines are scaled to the em, so capitals and lower-case
// letters keep their share of it.
const UNITS_PER_EM = 2048;
const ASCENDER = 1536;
const DESCENDER = -512;

// Characters the font may lack. Spaces: their typographic width in ems, or the character whose advance
// they take (figure and punctuation space).
const SPACE_WIDTHS = {
  0x2000: 1 / 2, 0x2001: 1, 0x2002: 1 / 2, 0x2003: 1, 0x2004: 1 / 3, 0x2005: 1 / 4, 0x2006: 1 / 6,
  0x2007: '0', 0x2008: '.', 0x2009: 1 / 5, 0x200a: 1 / 10, 0x202f: 1 / 5, 0x205f: 4 / 18,
};
// Soft hyphen, hyphen and non-breaking hyphen look like the hyphen-minus.
const SAME_AS = { 0xad: '-', 0x2010: '-', 0x2011: '-' };
// Glyphs made of the font's own: the parts set side by side at a scale, their tops at the capital height
// when raised, centred in the advance of `width` when given.
const COMPOSED = {
  0x2012: { parts: '\u2013', width: '0' },
  0x2122: { parts: 'TM', scale: 0.4, raised: true },
  0xe000: { parts: 'N3D', scale: 0.4, raised: true },
  0xfb01: { parts: 'fi' },
  0xfb02: { parts: 'fl' },
  0xfb03: { parts: 'ffi' },
  0xfb04: { parts: 'ffl' },
};

function codePointsOf(ranges) {
  const points = [];
  for (const [first, last] of ranges) for (let c = first; c <= last; c++) points.push(c);
  return points;
}

const hex = (code) => code.toString(16).toUpperCase().padStart(4, '0');

function advanceOf(source, char) {
  return source.charToGlyph(char).advanceWidth;
}

// The path with every point (x, y) moved to place(x, y).
function mappedPath(path, place) {
  const out = new opentype.Path();
  for (const command of path.commands) {
    const moved = { ...command };
    for (const [x, y] of [['x', 'y'], ['x1', 'y1'], ['x2', 'y2']]) {
      if (x in command) [moved[x], moved[y]] = place(command[x], command[y]);
    }
    out.commands.push(moved);
  }
  return out;
}

function composed(source, { parts, scale = 1, raised = false, width }) {
  const path = new opentype.Path();
  const rise = raised ? source.tables.os2.sCapHeight * (1 - scale) : 0;
  let pen = 0;
  for (const char of parts) {
    const glyph = source.charToGlyph(char);
    const at = pen;
    path.extend(mappedPath(glyph.path, (x, y) => [at + x * scale, rise + y * scale]));
    pen += glyph.advanceWidth * scale;
  }
  if (width === undefined) return { path, advanceWidth: pen };
  const advanceWidth = advanceOf(source, width);
  const dx = (advanceWidth - pen) / 2;
  return { path: mappedPath(path, (x, y) => [x + dx, y]), advanceWidth };
}

// A character's glyph in the source font's units: its own, the one it looks like, or one made for it; null
// when the font offers none. Glyphs with the same key are one glyph.
function sourceGlyph(source, code) {
  const own = source.charToGlyphIndex(String.fromCodePoint(code)) || (SAME_AS[code] && source.charToGlyphIndex(SAME_AS[code]));
  if (own) {
    const glyph = source.glyphs.get(own);
    return { key: own, name: glyph.name || `g${own}`, advanceWidth: glyph.advanceWidth, path: glyph.path };
  }
  const name = `uni${hex(code)}`;
  if (code in SPACE_WIDTHS) {
    const width = SPACE_WIDTHS[code];
    const advanceWidth = typeof width === 'number' ? width * source.unitsPerEm : advanceOf(source, width);
    return { key: name, name, advanceWidth, path: new opentype.Path() };
  }
  if (code in COMPOSED) return { key: name, name, ...composed(source, COMPOSED[code]) };
  return null;
}

// The font's glyphs for the given characters, each once with all of its characters, scaled to the built-in
// em; glyph 0 is an empty glyph without advance, so characters the font lacks take no room.
function subsetFont(bytes, codePoints) {
  const source = opentype.parse(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
  const scale = UNITS_PER_EM / source.unitsPerEm;
  const glyphs = [new opentype.Glyph({ name: '.notdef', unicode: undefined, advanceWidth: 0, path: new opentype.Path() })];
  const byKey = new Map();
  for (const code of codePoints) {
    const found = sourceGlyph(source, code);
    if (!found) continue;
    if (!byKey.has(found.key)) {
      const copy = new opentype.Glyph({ name: found.name, advanceWidth: Math.round(found.advanceWidth * scale), path: mappedPath(found.path, (x, y) => [Math.round(x * scale), Math.round(y * scale)]) });
      copy.unicodes = [];
      byKey.set(found.key, copy);
      glyphs.push(copy);
    }
    const copy = byKey.get(found.key);
    copy.unicodes.push(code);
    copy.unicode = copy.unicodes[0];
  }
  const english = (key) => (source.names[key] ? source.names[key].en : undefined);
  const font = new opentype.Font({
    familyName: FAMILY_NAME,
    styleName: english('fontSubfamily') || 'Regular',
    unitsPerEm: UNITS_PER_EM,
    ascender: ASCENDER,
    descender: DESCENDER,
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
