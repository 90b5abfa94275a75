'use strict';
// Glyphs of the installed fonts engrave as FreeType fills them: composite glyphs whose parts overlap keep
// letter and accent, and curves are divided finely enough for small text. Each glyph's outline at 10 mm is
// within 3 % of the area FreeType (through Pillow) renders for it.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const { createBuilder } = require('../../support/family-builder');
const { glyphAreas } = require('../../support/svg-reference');

const { build } = createBuilder();
const FONT_SIZE = 10;

// TrueType (quadratic) and CFF (cubic) outlines, upright and italic, from the Debian font packages.
const FONTS = [
  '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf',
  '/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf',
  '/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf',
  '/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf',
  '/usr/share/fonts/truetype/noto/NotoSerif-Italic.ttf',
  '/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf',
  '/usr/share/fonts/opentype/urw-base35/NimbusRoman-Italic.otf',
  '/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf',
];
const CHARACTERS = [...'ABGOQRSWagcemosxy0289@&%çęşţŲĄőñéåÆœßØ'];

function outlineArea(fontBase64, character) {
  const file = {
    objects: [{ vid: 't', type: 'text', fontVid: 'f', text: { content: character, fontSize: FONT_SIZE } }],
    attachments: [{ vid: 'f', filetype: 'font/ttf', content: fontBase64 }],
  };
  const outline = build(file, 't', 32, '2d');
  return outline.sides && outline.sides.length ? outline.area() / FONT_SIZE ** 2 : 0;
}

test('glyphs engrave with the area FreeType renders for them', async (t) => {
  for (const font of FONTS) {
    const expected = glyphAreas(font, CHARACTERS);
    const base64 = fs.readFileSync(font).toString('base64');
    await t.test(font.split('/').pop(), () => {
      const wrong = CHARACTERS.filter((character) => {
        const area = outlineArea(base64, character);
        return Math.abs(area - expected[character]) > 0.03 * expected[character];
      });
      assert.deepStrictEqual(wrong, [], 'glyphs more than 3 % off');
    });
  }
});
