'use strict';
// Counts, copies through nested patterns and included parts, triangles, segments, outline points, thread turns and include depth past their bounds fail the object with an error that names
// the field, instead of exhausting the memory of the page's engine.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { createBuilder, volume } = require('../../support/family-builder');

const { build, solid } = createBuilder();

const cube = { vid: 'c', type: 'cube', size: { x: 1, y: 1, z: 1 } };
const square = { vid: 'sq', type: 'rectangle', size: { x: 4, y: 4 } };

// An included part holding an included part ... levels deep, a cube at the bottom; the attachments' vids
// start with tag, so no built part of another test is taken from the engine's part cache.
function nestedIncludes(levels, tag) {
  let file = { objects: [cube] };
  for (let i = 0; i < levels; i++) {
    file = { attachments: [{ vid: `${tag}${i}`, filetype: 'ramu', content: file }], objects: [{ vid: 'part', type: 'includepart', attachmentVid: `${tag}${i}` }] };
  }
  return file;
}

test('objects past a bound fail naming the field', () => {
  const rows = [
    { object: { type: 'grid', baseObjects: ['c'], grid: { rows: 1e5, columns: 1e5, x: 2, y: 2 } }, message: /^grid\.rows x grid\.columns: 10000000000 ist mehr als 10000$/ },
    { object: { type: 'hexagonalGrid', baseObjects: ['c'], grid: { rows: 101, columns: 100 } }, message: /^grid\.rows x grid\.columns: 10100 ist mehr als 10000$/ },
    { object: { type: 'radialArray', baseObjects: ['c'], grid: { count: 1e6 } }, message: /^grid\.count: 1000000 ist mehr als 10000$/ },
    { object: { type: 'cylinder', size: { diameter: 4, height: 2, segments: 1e7 } }, message: /^size\.segments: 10000000 ist mehr als 100000$/ },
    { object: { type: 'circle', size: { diameter: 4, segments: 100001 } }, message: /^size\.segments: 100001 ist mehr als 100000$/ },
    { object: { type: 'lathe', outcut: ['sq'], size: { segments: 1e7 } }, message: /^size\.segments: 10000000 ist mehr als 100000$/ },
    { object: { type: 'extrudetwist', baseObjects: ['sq'], size: { twist: 90, slices: 1e6 } }, message: /^size\.slices: 1000000 ist mehr als 1000$/ },
    { object: { type: 'merge2d', union: ['sq'], size: { copies: 'radial', copiesCount: 1e6 } }, message: /^size\.copiesCount: 1000000 ist mehr als 10000$/ },
    { object: { type: 'merge2d', union: ['sq'], size: { copies: 'grid', copiesRows: 1e3, copiesColumns: 1e3 } }, message: /^size\.copiesRows x size\.copiesColumns: 1000000 ist mehr als 10000$/ },
    { object: { type: 'thread', size: { diameter: 10, screw: 1e-9, height: 20 } }, message: /^size\.screw: Steigung 1e-9 mm ergibt auf 23 mm mehr als 1000 Umdrehungen$/ },
    { object: { type: 'text', text: { content: 'a'.repeat(1001) } }, message: /^text\.content: 1001 ist mehr als 1000$/ },
    // Characters count, not UTF-16 units: 1,000 characters outside the basic plane are 2,000 units.
    { object: { type: 'text', text: { content: '\u{1D11E}'.repeat(1000) + '\n' } }, message: /^text\.content: 1001 ist mehr als 1000$/ },
    { object: { type: 'merge2d', union: ['long'] }, message: /^text\.content: 5242880 ist mehr als 1000$/ },
  ];
  const long = { vid: 'long', type: 'text', text: { content: 'x'.repeat(5 << 20) } };
  for (const row of rows) {
    const file = { objects: [cube, square, long, { vid: 'x', ...row.object }] };
    assert.throws(() => build(file, 'x', 32), (error) => row.message.test(error.message), row.object.type);
  }
});

// The tool's payloads of the hostile corpus, as documents.
function corpusDocument(name, vid) {
  const bytes = fs.readFileSync(path.join(__dirname, '../../pipeline/hostile', name));
  const payload = JSON.parse(name.endsWith('.gz') ? zlib.gunzipSync(bytes) : bytes);
  return { file: JSON.parse(payload.jsonStr), vid: vid || payload.vid };
}

// An svg object of a drawing.
function svgObject(drawing) {
  return {
    objects: [{ vid: 's', type: 'svg', svgVid: 'd', size: { x: 100, y: 100, z: 2 } }],
    attachments: [{ vid: 'd', filetype: 'image/svg+xml', content: Buffer.from(drawing).toString('base64') }],
  };
}

// An svg object drawing one polygon of n points.
function svgPolygon(n) {
  const points = Array.from({ length: n }, (_, i) => `${50 + 50 * Math.cos((2 * Math.PI * i) / n)},${50 + 50 * Math.sin((2 * Math.PI * i) / n)}`);
  return svgObject(`<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><polygon points="${points.join(' ')}"/></svg>`);
}

// A drawing whose square sits inside groups nested levels deep (the svg element being the first level).
function nestedGroups(levels) {
  return svgObject(`<svg viewBox="0 0 10 10">${'<g>'.repeat(levels - 2)}<rect width="5" height="5"/>${'</g>'.repeat(levels - 2)}</svg>`);
}

// Symbols that each draw the one before twice, levels deep: 2^levels copies of the first one's content.
function doublingUses(levels, content) {
  const symbols = Array.from({ length: levels }, (_, i) => `<symbol id="s${i + 1}"><use href="#s${i}"/><use href="#s${i}" x="0.001"/></symbol>`);
  return svgObject(`<svg viewBox="0 0 10 10"><symbol id="s0">${content}</symbol>${symbols.join('')}<use href="#s${levels}"/></svg>`);
}

const hostileDrawing = (name) => svgObject(zlib.gunzipSync(fs.readFileSync(path.join(__dirname, '../../pipeline/hostile', name))).toString('utf8'));

test('a drawing nested 256 levels deep is drawn', () => {
  assert.ok(Math.abs(volume(solid(nestedGroups(256), 's', 32)) - 2 * 50 * 50) < 1e-6);
});

test('a text at the bound of characters is laid out', () => {
  const text = { vid: 't', type: 'text', text: { content: ' '.repeat(999) + '\u{1D11E}' } };
  assert.doesNotThrow(() => build({ objects: [text] }, 't', 32));
});

test('work multiplied through nested patterns or fine segments fails before it is done', () => {
  const sphere = { vid: 's', type: 'sphere', size: { diameter: 1 } };
  const rows = [
    { name: 'a 100 x 100 grid of a 100 x 100 grid', ...corpusDocument('nested-grid-1e8.json'), resolution: 32,
      message: /^Kopien durch verschachtelte Muster: 100000000 ist mehr als 10000$/ },
    { name: '2 x 2 grids nested 20 deep', ...corpusDocument('nested-grid-2x2x20.json'), resolution: 32,
      message: /^Kopien durch verschachtelte Muster: 1099511627776 ist mehr als 10000$/ },
    { name: 'a sphere at the export level 7', file: { objects: [sphere] }, vid: 's', resolution: 2048,
      message: /^eine Kugel mit 2048 Segmenten ergibt 4194304 Dreiecke, mehr als 4000000$/ },
    { name: 'a torus at the export level 6', file: { objects: [{ vid: 't', type: 'torus' }] }, vid: 't', resolution: 1500,
      message: /^ein Torus mit 1500 Segmenten ergibt 4500000 Dreiecke, mehr als 4000000$/ },
    { name: '10,000 copies of a sphere', vid: 'g', resolution: 64,
      file: { objects: [sphere, { vid: 'g', type: 'grid', baseObjects: ['s'], grid: { rows: 100, columns: 100, x: 2, y: 2 } }] },
      message: /^10000 Kopien von 2048 Flächen ergibt 20480000 Dreiecke, mehr als 4000000$/ },
    { name: '10^6 cubes through includes of includes', ...corpusDocument('wide-include-10x6.build.json.gz', 'i0'), resolution: 32,
      message: /^Kopien durch eingebundene Teile: 100000 ist mehr als 10000$/ },
    { name: 'a grid of an included part of a grid', vid: 'g', resolution: 32,
      file: {
        attachments: [{ vid: 'wide-grid', filetype: 'ramu', content: { objects: [cube, { vid: 'h', type: 'grid', baseObjects: ['c'], grid: { rows: 10, columns: 10, x: 2, y: 2 } }] } }],
        objects: [{ vid: 'i', type: 'includepart', attachmentVid: 'wide-grid' }, { vid: 'g', type: 'grid', baseObjects: ['i'], grid: { rows: 10, columns: 11, x: 50, y: 50 } }],
      },
      message: /^Kopien durch verschachtelte Muster: 11110 ist mehr als 10000$/ },
    { name: 'an svg outline of 100,001 points', file: svgPolygon(100001), vid: 's', resolution: 32,
      message: /^_polygons: 100001 ist mehr als 100000$/ },
    { name: 'one self-crossing ring of 4,000 random points', file: hostileDrawing('svg-random-4000.svg.gz'), vid: 's', resolution: 32,
      message: /^_polygons: die Umrisse treffen sich mehr als 100000 Mal$/ },
    { name: 'a drawing nested 100,000 groups deep', file: nestedGroups(100000), vid: 's', resolution: 32,
      message: /^svgVid: die Zeichnung verschachtelt ihre Elemente tiefer als 256 Ebenen$/ },
    { name: 'a drawing nested 257 levels deep', file: nestedGroups(257), vid: 's', resolution: 32,
      message: /^svgVid: die Zeichnung verschachtelt ihre Elemente tiefer als 256 Ebenen$/ },
    { name: 'symbols drawing the one before twice, 40 deep, of empty groups', file: doublingUses(40, '<g/>'), vid: 's', resolution: 32,
      message: /^svgVid: die Zeichnung zeichnet mehr als 100000 Elemente$/ },
    { name: 'symbols drawing the one before twice, 40 deep, of squares', file: doublingUses(40, '<rect width="5" height="5"/>'), vid: 's', resolution: 32,
      message: /^_polygons: 100004 ist mehr als 100000$/ },
  ];
  for (const row of rows) assert.throws(() => build(row.file, row.vid, row.resolution), (error) => row.message.test(error.message), row.name);
  // Side by side, patterns do not multiply: 101 x 100 copies would pass the bound.
  const row = (vid, columns, y) => ({ vid, type: 'grid', baseObjects: ['c'], grid: { rows: 1, columns, x: 2, y: 2 }, move: { y } });
  const sideBySide = { objects: [cube, row('a', 101, 0), row('b', 100, 10), { vid: 'u', type: 'union', baseObjects: ['a', 'b'] }] };
  assert.ok(Math.abs(volume(solid(sideBySide, 'u', 8)) - 201) < 1e-6);
});

test('a threaded hole with a pitch past the bound fails the plate', () => {
  const file = { objects: [square, { vid: 't', type: 'thread', size: { diameter: 3, screw: 1e-6 }, move: { x: 2, y: 2 } },
    { vid: 'p', type: 'plate', outershell: 'sq', size: { depth: 3 }, innercuts: [{ vid: 't', depth: 0 }] }] };
  assert.throws(() => build(file, 'p', 32), /^Error: size\.screw: /);
});

test('included parts build up to 16 levels deep and fail past that', () => {
  assert.ok(Math.abs(volume(solid(nestedIncludes(16, 'a'), 'part', 32)) - 1) < 1e-9);
  assert.throws(() => build(nestedIncludes(17, 'b'), 'part', 32), /eingebundene Teile tiefer als 16 Ebenen verschachtelt/);
});
