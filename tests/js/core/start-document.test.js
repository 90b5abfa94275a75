'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { REPO } = require('../../support/page-scripts');
const { loadDocumentModel, plain, readStartDocumentText } = require('../../support/document-model');
const { buildPage } = require('../../../tools/build-page');

const OBJECTS = [
  ['cube', 'Würfel 1', true],
  ['cylinder', 'Zylinder 2', true],
  ['sphere', 'Ball 3', true],
  ['triangle', 'Dreieck 4', true],
  ['cone', 'Kegel 5', true],
  ['torus', 'Donut 6', true],
  ['cylinder', 'Zylinder 2 Copy', true],
  ['union', 'Vereinigung 8', true],
  ['subtract', 'Abzug 9', true],
  ['intersect', 'Schnitt 10', true],
  ['stretch', 'Streckung 11', true],
  ['mirror', 'Spiegelung 12', true],
  ['rectangle', 'Rechteck 13', false],
  ['circle', 'Kreis 14', false],
  ['circle', 'Kreis 15', false],
  ['circle', 'Kreis 15 Copy', false],
  ['circle', 'Kreis 14 Copy', false],
  ['plate', 'Platte 18', true],
  ['triangle2d', 'Dreieck 19', false],
  ['triangle2d', 'Dreieck 19 Copy', false],
  ['rectangle', 'Rechteck 21', false],
  ['lathe', 'Drehteil 22', true],
  ['loft', 'Loft 23', true],
  ['extrudetwist', 'Verdrehung 24', true],
  ['text', 'Text 25', true],
  ['svg', 'SVG 26', true],
  ['cylinder', 'Zylinder 28', false],
  ['hexagonalGrid', 'Wabe 29', true],
];

function startDocument() {
  return JSON.parse(readStartDocumentText());
}

test('the start document holds its 28 objects in order', () => {
  const file = startDocument();
  assert.deepStrictEqual(
    { vid: typeof file.vid, fileformat: file.fileformat, name: file.name, visible: file.visible },
    { vid: 'string', fileformat: 'nudo3d', name: 'Neues Projekt', visible: true },
  );
  assert.deepStrictEqual(file.objects.map((o) => [o.type, o.name, o.visible]), OBJECTS);
  const ids = file.objects.map((o) => o.vid);
  assert.strictEqual(new Set(ids).size, ids.length);
  for (const id of ids) assert.match(id, /^vid\d{13}_[0-9a-z]{9}$/);
  const colours = file.objects.map((o) => o.color.color);
  for (const colour of colours) assert.match(colour, /^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/);
  assert.ok(colours.some((c) => c.length === 7) && colours.some((c) => c.length === 9));
});

test('the start document objects use each other as described', () => {
  const file = startDocument();
  const o = (n) => file.objects[n - 1];
  const ids = (...ns) => ns.map((n) => o(n).vid);
  const rows = [
    [o(8).baseObjects, ids(1, 4)],
    [[o(9).baseObjects, o(9).subtractObjects], [ids(3), ids(6)]],
    [[o(10).baseObjects, o(10).intersectObjects], [ids(3), ids(6)]],
    [[o(11).baseObjects, o(11).scale], [ids(9), { x: 210, y: 100, z: 60 }]],
    [[o(12).baseObjects, o(12).mirror.axis], [ids(8), 'x']],
    [[o(18).outershell, o(18).innercuts, o(18).size.faseTopOuter], [o(13).vid, ids(14, 15, 16, 17).map((vid) => ({ vid, depth: 0 })), 2]],
    [o(22).outcut, ids(21, 20, 19)],
    [[o(23).bottom, o(23).top, o(23).size.rotate, o(23).size.wall], [ids(17), ids(13), 0, 1]],
    [o(24).baseObjects, ids(14)],
    [[o(25).text.content, o(25).fontVid], ['NUDO3D', '']],
    [o(26).svgVid, file.attachments[0].vid],
    [[o(7).size.segments, o(27).size.segments], [7, 6]],
    [[o(28).baseObjects, o(28).grid.rows, o(28).grid.columns], [ids(27), 15, 5]],
  ];
  rows.forEach(([actual, expected], i) => assert.deepStrictEqual(actual, expected, `row ${i}`));
  assert.ok(o(7).size.tapering > 0 && o(27).size.tapering > 0);
});

test('the start document carries one SVG icon of 40 by 40 pixels with a single path', () => {
  const { attachments } = startDocument();
  assert.strictEqual(attachments.length, 1);
  const [icon] = attachments;
  assert.deepStrictEqual({ ...icon, content: undefined }, { vid: 'vid1786989077557', filetype: 'image/svg+xml', filename: 'factory.svg', content: undefined });
  const svg = Buffer.from(icon.content, 'base64').toString('utf8');
  assert.strictEqual(Buffer.from(svg).toString('base64'), icon.content);
  assert.match(svg, /^<svg [^>]*width="40" height="40" viewBox="0 0 40 40"/);
  assert.strictEqual(svg.match(/<path /g).length, 1);
});

test('the start document loads, cleans and saves back unchanged, guides included', () => {
  const { RAMU3D } = loadDocumentModel();
  const text = readStartDocumentText();
  const file = RAMU3D.utils.sanitizeFile(JSON.parse(text));
  assert.strictEqual(`${JSON.stringify(file, null, 2)}\n`, text);

  file.guides = [{ axis: 'x', pos: 50 }, { axis: 'y', pos: -12.5 }];
  const saved = JSON.stringify(RAMU3D.utils.sanitizeFile(JSON.parse(JSON.stringify(file, null, 2))), null, 2);
  assert.deepStrictEqual(JSON.parse(saved).guides, file.guides);
  assert.deepStrictEqual(plain(RAMU3D.parameter.solveAllObjects(file)).guides, file.guides);
});

test('the page carries the start document as it is stored', () => {
  const page = buildPage(REPO);
  const statement = page.split('window.RAMU3DtemplateJson = ')[1];
  assert.deepStrictEqual(JSON.parse(statement.slice(0, statement.indexOf(';\n'))), startDocument());
});

test('the solved start document has plain numbers and chosen options', () => {
  const { RAMU3D } = loadDocumentModel();
  const solved = RAMU3D.utils.resolveDropdowns(RAMU3D.parameter.solveAllObjects(startDocument()));
  const text = solved.objects[24];
  assert.strictEqual(text.text.align, 'left');
  for (const object of solved.objects) {
    for (const value of Object.values(object.size || {})) assert.ok(typeof value === 'number' || typeof value === 'boolean', `${object.name}: ${value}`);
  }
});
