'use strict';
// Reference areas of SVG drawings and of glyphs from independent renderers: librsvg's rsvg-convert for SVG
// (the covered share of each pixel of its rendering, summed) and FreeType through Pillow in Debian's python3
// for glyphs (tests/support/glyph-area.py).
const path = require('path');
const { execFileSync } = require('child_process');
const { decodePng } = require('../../tools/lib/png');

// The painted area of a drawing in its own user units, rendered with pixels user units to the pixel.
function renderedArea(markup, viewBox, pixels = 40) {
  const width = Math.round(viewBox.w * pixels);
  const height = Math.round(viewBox.h * pixels);
  const png = execFileSync('rsvg-convert', ['-f', 'png', '-w', String(width), '-h', String(height)], { input: markup, maxBuffer: 1 << 28 });
  const image = decodePng(png);
  let covered = 0;
  for (let i = 3; i < image.rgba.length; i += 4) covered += image.rgba[i];
  return covered / 255 / ((image.width / viewBox.w) * (image.height / viewBox.h));
}

// The areas of single characters set in the font file in units of its em squared: {character: area}.
function glyphAreas(fontFile, characters, emPixels = 1000) {
  const script = path.join(__dirname, 'glyph-area.py');
  const text = execFileSync('/usr/bin/python3', [script, fontFile, String(emPixels)], { input: JSON.stringify(characters), encoding: 'utf8' });
  return JSON.parse(text);
}

module.exports = { renderedArea, glyphAreas };
