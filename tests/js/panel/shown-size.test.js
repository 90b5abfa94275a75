'use strict';
// The object panel shows a size field the object lacks with the value the solid is built with: for every type
// the German record holds a default size of, and every plain field of that size, the built-in engine builds the
// object without the field and with the value the panel shows for it, and both must give the same solid.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { REPO, createPageContext, loadScripts } = require('../../support/page-scripts');
const { createBuilder } = require('../../support/family-builder');

const record = JSON.parse(fs.readFileSync(path.join(REPO, 'app/ui/locale-vintral-de.json'), 'utf8'));
const panel = loadScripts(createPageContext({ navigator: { userAgent: 'X11' } }), [
  'app/core/namespace.js', 'app/core/utils.js', 'app/core/size-fallbacks.js', 'app/ui/locale.js', 'app/ui/icons.js', 'app/ui/view/materials.js',
  'app/ui/panel/object.js',
]).RAMU3D;
panel.locale.data = record;
const { solid } = createBuilder();

// A 4 x 3 grey picture for the reliefs, rows from the top.
const GREY = { vid: 'png', filetype: 'image/png', grayWidth: 4, grayHeight: 3, grayBase64: Buffer.from([255, 0, 40, 0, 90, 0, 0, 200, 0, 30, 0, 128]).toString('base64') };
const SVG = { vid: 'drawing', filetype: 'image/svg+xml', filename: 'a.svg', content: Buffer.from('<svg viewBox="0 0 40 20"><rect x="5" width="30" height="20"/></svg>').toString('base64') };
// Outlines off the origin, so that mirrors, turns and copies move them.
const OUTLINE = { vid: 'outline', type: 'rectangle', visible: false, size: { x: 20, y: 10 }, move: { x: 5, y: 3, rotate: 0 } };
const HOLE = { vid: 'hole', type: 'circle', visible: false, size: { diameter: 6 }, move: { x: 12, y: 6, rotate: 0 } };
// A block through the plane z = 0, so that a slice at any height near it cuts it.
const BLOCK = { vid: 'block', type: 'cube', visible: false, size: { x: 20, y: 10, z: 6 }, move: { x: 0, y: 0, z: -3 } };

// What each type's object holds besides its size (references, attachments, texts), and the size fields it
// holds itself: a field only matters where the others choose it (a radial copy's count, an alias).
const ROWS = [
  { type: 'cube' },
  { type: 'cube', size: { width: 25, length: 15, height: 5 } },
  { type: 'cylinder' }, { type: 'sphere' }, { type: 'triangle' }, { type: 'cone' }, { type: 'torus' },
  { type: 'rectangle' },
  { type: 'rectangle', size: { width: 30, height: 20 } },
  { type: 'circle' }, { type: 'triangle2d' },
  { type: 'merge2d', holds: { union: ['outline'] } },
  { type: 'merge2d', holds: { union: ['outline'] }, size: { copies: '|none|*radial|grid|hex' } },
  { type: 'merge2d', holds: { union: ['outline'] }, size: { copies: '|none|radial|*grid|hex' } },
  { type: 'merge2d', holds: { union: ['outline'] }, size: { copies: '|none|radial|grid|*hex' } },
  { type: 'plate', holds: { outershell: 'outline', innercuts: [{ vid: 'hole', depth: 0 }] } },
  { type: 'lathe', holds: { outcut: ['outline'] } },
  { type: 'loft', holds: { bottom: ['outline'], top: ['hole'] } },
  { type: 'extrudetwist', holds: { baseObjects: ['outline'] } },
  { type: 'text', holds: { fontVid: '', text: { content: 'Ab', fontSize: 10 } } },
  { type: 'svg', holds: { svgVid: 'drawing' } },
  { type: 'bumpmesh', holds: { imageVid: 'png' } },
  { type: 'bumpmeshCylinder', holds: { imageVid: 'png' } },
  { type: 'slice', holds: { outershell: 'block' } },
  { type: 'thread' },
];

const defaultSize = (type) => record.defaults.find((entry) => entry.type === type && !entry.variant).size;
const plainFields = (size) => Object.keys(size).filter((field) => size[field] === null || typeof size[field] !== 'object');

function documentOf(object) {
  return { objects: [OUTLINE, HOLE, BLOCK, object], attachments: [GREY, SVG] };
}

// The solid's corners in order, as exact numbers.
function corners(type, size, holds) {
  const built = solid(documentOf({ vid: 'o', type, ...holds, size }), 'o', 32);
  return JSON.stringify(built.polygons.map((polygon) => polygon.vertices.map((v) => [v.pos.x, v.pos.y, v.pos.z])));
}

test('every type with a default size is covered by a row', () => {
  const typed = record.defaults.filter((entry) => entry.size && typeof entry.size === 'object').map((entry) => entry.type);
  assert.deepStrictEqual([...new Set(typed)].filter((type) => !ROWS.some((row) => row.type === type)), []);
});

test('a size field the object lacks shows the value its solid is built with', async (t) => {
  for (const { type, holds = {}, size = {} } of ROWS) {
    await t.test(`${type} holding ${JSON.stringify(size)}`, () => {
      const missing = plainFields(defaultSize(type)).filter((field) => !(field in size));
      const shown = panel.panel.object.shownObject({ vid: 'o', type, ...holds, size: { ...size } }).size;
      const built = corners(type, size, holds);
      assert.notStrictEqual(built, '[]', 'the object builds a solid');
      for (const field of missing) {
        assert.strictEqual(corners(type, { ...size, [field]: shown[field] }, holds), built,
          `size.${field} shows ${JSON.stringify(shown[field])}, which builds another solid than the field's absence`);
      }
    });
  }
});
