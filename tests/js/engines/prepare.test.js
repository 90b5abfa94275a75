'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadHelpers } = require('../../support/engine-addon');
const { plain } = require('../../support/document-model');

const context = loadHelpers();
const { prepare } = context.RAMU3Daddons.VER_aviradazuruv;

function greyImage(width, height, pixel) {
  const bytes = Buffer.alloc(width * height);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) bytes[y * width + x] = pixel(x, y);
  return { vid: 'img', filetype: 'image/png', grayBase64: bytes.toString('base64'), grayWidth: width, grayHeight: height };
}

function reliefDocument(type, image, size, extra = []) {
  return { objects: [...extra, { vid: 'r', type, imageVid: 'img', size }], attachments: image ? [image] : [] };
}

function heightmapOf(document) {
  prepare.prepareHeightmaps(document);
  const relief = document.objects.find((o) => o.vid === 'r');
  return { width: relief._heightmapWidth, height: relief._heightmapHeight, cells: relief._heightmap };
}

const parameter = (vid, value) => ({ vid, type: 'parameter', name: vid, value: { value, min: 0, max: 100 } });

test('relief grids: cell counts, block means, limits, expressions, cylinders and inversion', () => {
  // Each 3 x 2 block of this picture averages to 40.
  const blocks = greyImage(300, 200, (x, y) => (x % 3) * 10 + (y % 2) * 60);
  const small = greyImage(50, 40, (x, y) => (x * 5 + y) % 256);
  const rows = [
    { name: 'default grid', doc: reliefDocument('bumpmesh', blocks, {}), width: 100, height: 100, every: 40 },
    { name: 'grid above the picture', doc: reliefDocument('bumpmesh', small, { grid: 100 }), width: 50, height: 40,
      cells: Array.from(Buffer.from(small.grayBase64, 'base64')) },
    { name: 'grid 1', doc: reliefDocument('bumpmesh', small, { grid: 1 }), width: 2, height: 2 },
    { name: 'grid 500', doc: reliefDocument('bumpmesh', blocks, { grid: 500 }), width: 200, height: 200 },
    { name: 'grid as expression', doc: reliefDocument('bumpmesh', blocks, { grid: '= {{p}}' }, [parameter('p', 10)]), width: 10, height: 10 },
    { name: 'cylinder without segments', doc: reliefDocument('bumpmeshCylinder', greyImage(20, 10, () => 7), {}), width: 32, height: 10, every: 7 },
    { name: 'inverted white', doc: reliefDocument('bumpmesh', greyImage(8, 8, () => 255), { invert: 'on' }), width: 8, height: 8, every: 0 },
  ];
  for (const row of rows) {
    const map = heightmapOf(row.doc);
    assert.strictEqual(map.width, row.width, row.name);
    assert.strictEqual(map.height, row.height, row.name);
    assert.strictEqual(map.cells.length, row.width * row.height, row.name);
    if (row.every !== undefined) assert.ok(map.cells.every((v) => v === row.every), row.name);
    if (row.cells) assert.deepStrictEqual(plain(map.cells), row.cells, row.name);
  }
});

test('reliefs without usable grey data get no heightmap keys', () => {
  const short = { ...greyImage(4, 4, () => 1), grayWidth: 10 };
  for (const image of [null, { vid: 'img', filetype: 'image/png' }, short, { ...greyImage(4, 4, () => 1), filetype: 'image/jpeg' }]) {
    const map = heightmapOf(reliefDocument('bumpmesh', image, {}));
    assert.strictEqual(map.cells, undefined);
  }
});

test('an included part is prepared with its own attachments', () => {
  const part = reliefDocument('bumpmesh', greyImage(4, 4, () => 9), { grid: 4 });
  const document = { objects: [{ vid: 'inc', type: 'includepart', attachmentVid: 'part' }], attachments: [{ vid: 'part', filetype: 'ramu', content: part }] };
  const working = prepare.cloneForEngine(document);
  assert.notStrictEqual(working, document);
  prepare.prepareHeightmaps(working);
  assert.deepStrictEqual(plain(working.attachments[0].content.objects[0]._heightmap), Array(16).fill(9));
  assert.strictEqual(document.attachments[0].content.objects[0]._heightmap, undefined, 'the caller\'s document stays unchanged');
});

test('a document without reliefs, text or SVG goes out uncopied', () => {
  const document = { objects: [{ vid: 'c', type: 'cube' }] };
  assert.strictEqual(prepare.cloneForEngine(document), document);
});

const side = (x0, y0, x1, y1) => ({ vertex0: { pos: { x: x0, y: y0 } }, vertex1: { pos: { x: x1, y: y1 } } });

test('contour sides are joined into rings', () => {
  const rows = [
    { name: 'square of four sides', sides: [side(0, 0, 1, 0), side(1, 0, 1, 1), side(1, 1, 0, 1), side(0, 1, 0, 0)],
      expected: [[[0, 0], [1, 0], [1, 1], [0, 1]]] },
    { name: 'sides out of order', sides: [side(1, 1, 0, 1), side(0, 0, 1, 0), side(0, 1, 0, 0), side(1, 0, 1, 1)],
      expected: [[[1, 1], [0, 1], [0, 0], [1, 0]]] },
    { name: 'open chain ends where no side continues', sides: [side(0, 0, 1, 0), side(1, 0, 1, 1), side(1, 1, 2, 2)],
      expected: [[[0, 0], [1, 0], [1, 1], [2, 2]]] },
    { name: 'lone sides are dropped', sides: [side(0, 0, 1, 0), side(5, 5, 6, 6)], expected: [] },
    { name: 'a start within 1e-9 of the end continues the ring, across the grid of starts too',
      sides: [side(0, 0, 1e-6 - 4e-10, 0), side(1e-6 + 4e-10, 0, 1, 1), side(1, 1 + 5e-10, 0, 0)],
      expected: [[[0, 0], [1e-6 - 4e-10, 0], [1, 1]]] },
    { name: 'of two sides that start at the end, the first in side order continues, wherever its start lies',
      sides: [side(0, 0, 1e-6 - 2e-10, 0), side(1e-6 + 2e-10, 0, 3, 3), side(1e-6 - 3e-10, 0, 2, 2), side(2, 2, 0, 0), side(3, 3, 0, 0)],
      expected: [[[0, 0], [1e-6 - 2e-10, 0], [3, 3]]] },
    { name: 'no sides', sides: [], expected: [] },
    { name: 'a start within 1e-9 of the end continues the ring, the first such side in side order',
      sides: [side(0, 0, 1, 0), side(1 + 8e-10, 0, 5, 5), side(1, -8e-10, 1, 1), side(1, 1, 0, 0), side(5, 5, 1, 0)],
      expected: [[[0, 0], [1, 0], [5, 5], [1, 0], [1, 1]]] },
  ];
  for (const row of rows) assert.deepStrictEqual(plain(prepare.cagToPolygons({ sides: row.sides })), row.expected, row.name);
});

test('text and SVG objects get their outlines from the engraving module, with the right document', () => {
  const calls = [];
  context.RAMU3D.engrave = {
    textToCAG: (object, document, number) => {
      calls.push({ vid: object.vid, document, height: number('= {{h}}', document) });
      return { sides: [side(0, 0, 2, 0), side(2, 0, 2, 2), side(2, 2, 0, 0)] };
    },
    svgToCAG: () => ({ sides: [] }),
  };
  const part = { objects: [parameter('h', 7), { vid: 't2', type: 'text', text: 'B' }] };
  const document = {
    objects: [parameter('h', 3), { vid: 't1', type: 'text', text: 'A' }, { vid: 's', type: 'svg' }],
    attachments: [{ vid: 'part', filetype: 'ramu', content: part }],
  };
  const working = prepare.cloneForEngine(document);
  prepare.preprocessEngraving(working);
  delete context.RAMU3D.engrave;
  assert.deepStrictEqual(calls.map((c) => [c.vid, c.height]), [['t1', 3], ['t2', 7]]);
  assert.deepStrictEqual(plain(working.objects[1]._polygons), [[[0, 0], [2, 0], [2, 2]]]);
  assert.deepStrictEqual(plain(working.attachments[0].content.objects[1]._polygons), [[[0, 0], [2, 0], [2, 2]]]);
  assert.strictEqual(working.objects[2]._polygons, undefined, 'an outline without sides adds no key');
  assert.ok(context.lines.some(([level, text]) => level === 'warn' && text.startsWith('[VER_aviradazuruv] engrave: no sides for vid=s')));
});

test('a text the engraving module refuses gets no outline and is not written out whole in the console', () => {
  context.RAMU3D.engrave = {
    textToCAG: (object) => { throw new Error(`text.content: ${object.text.content.length} ist mehr als 1000`); },
    svgToCAG: () => null,
  };
  const document = { objects: [{ vid: 'long', type: 'text', text: { content: 'x'.repeat(5 << 20) } }] };
  const before = context.lines.length;
  prepare.preprocessEngraving(document);
  delete context.RAMU3D.engrave;
  const lines = context.lines.slice(before);
  assert.strictEqual(document.objects[0]._polygons, undefined);
  assert.ok(lines.some(([level, text]) => level === 'error' && text.includes('text.content: 5242880 ist mehr als 1000')));
  assert.ok(lines.every(([, text]) => text.length < 2000), 'each line names the text shortly');
});

const cube = (vid, color) => ({ vid, type: 'cube', ...(color ? { color: { color } } : {}) });
const union = (vid, color, sources) => ({ vid, type: 'union', color: { color }, baseObjects: sources });

test('view builds ask for colours only when an object without a visible colour takes them from its sources', () => {
  const rows = [
    { name: 'hidden-coloured union over red and blue', objects: [cube('a', '#ff0000'), cube('b', '#0000ff'), union('u', '#ffffff00', ['a', 'b'])], vid: 'u', expected: true },
    { name: 'visible union over visible sources', objects: [cube('a', '#ff0000'), cube('b', '#0000ff'), union('u', '#00ff00', ['a', 'b'])], vid: 'u', expected: false },
    { name: 'visible object over a hidden-coloured union', objects: [cube('a', '#ff0000'), union('inner', '#12345600', ['a']), union('outer', '#00ff00ff', ['inner'])], vid: 'outer', expected: true },
    { name: 'lone cube with a hidden colour', objects: [cube('a', '#ff000000')], vid: 'a', expected: false },
    { name: 'three-digit colour counts as not visible', objects: [cube('a', '#ff0000'), union('u', '#f00', ['a'])], vid: 'u', expected: true },
    { name: 'sources without colours', objects: [cube('a'), union('u', '#00000000', ['a'])], vid: 'u', expected: false },
    { name: 'unknown object', objects: [cube('a', '#ff0000')], vid: 'nope', expected: false },
    { name: 'colours of an included part', objects: [{ vid: 'inc', type: 'includepart', attachmentVid: 'p' }], vid: 'inc', expected: true,
      attachments: [{ vid: 'p', filetype: 'ramu', content: { objects: [cube('x', '#00ff00')] } }] },
  ];
  for (const row of rows) {
    const document = { objects: row.objects, attachments: row.attachments || [] };
    assert.strictEqual(prepare.needsSourceColors(document, row.vid), row.expected, row.name);
  }
});

test('numbers of an object are read leniently', () => {
  const document = { objects: [parameter('p', 4)] };
  const rows = [[5, 5], ['  12.5mm', 12.5], ['= {{p}} * 2', 8], ['abc', undefined], [null, undefined], ['= {{missing}} +', undefined]];
  for (const [input, expected] of rows) assert.strictEqual(prepare.resolveNumber(input, document), expected, String(input));
});

