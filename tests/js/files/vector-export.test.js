'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createExportContext, runExport, fixtureDocument } = require('../../support/export-fixture');
const { readDxf, readPdf } = require('../../support/export-readers');

const context = createExportContext(['EXPORT_vector']);

function open(file) {
  context.RAMU3D.tabs.tab1.file = file;
}

const count = (entities, type, layer) => entities.filter((e) => e[0] === type && e[1] === layer).length;

test('the Export menu gains DXF and PDF', () => {
  context.RAMU3D.ui.shown.length = 0;
  context.RAMU3D.menu.exportMenu(null);
  assert.deepStrictEqual(context.RAMU3D.ui.shown, [[['STL', '3MF', 'HTML', 'DXF', 'PDF']]]);
});

test('ezdxf reads the R12 drawing without audit errors: polylines, circles and one layer per item', async () => {
  open(fixtureDocument());
  const dxf = await runExport(context, 'RAMU3D.doc.exportVectorDXF()');
  assert.deepStrictEqual([dxf.name, dxf.type], ['Halter_2.dxf', 'application/dxf']);
  const drawing = readDxf(dxf.bytes);
  assert.deepStrictEqual([drawing.version, drawing.errors], ['AC1009', 0]);
  // The cube cut at z 5 is its 20 x 30 rectangle, the cylinder of 32 sides a circle of radius 5.
  assert.deepStrictEqual(drawing.entities.filter((e) => e[1] !== 'Schrift'), [['POLYLINE', 'W_rfel', 4], ['CIRCLE', 'Rolle', 5], ['POLYLINE', 'Platte', 4]]);
  assert.ok(count(drawing.entities, 'POLYLINE', 'Schrift') >= 2);
  assert.deepStrictEqual(drawing.layers.slice(0, 5), ['0', 'W_rfel', 'Rolle', 'Platte', 'Schrift']);
});

test('a deliberate octagon stays a polygon, a circle object is a circle, equal names get their own layers', async () => {
  open({
    name: 'Teile',
    objects: [
      { vid: 'o', type: 'circle', name: 'Rund', size: { diameter: 20, segments: 8 }, color: { color: '#00ff00' } },
      { vid: 'c', type: 'circle', name: 'Rund', size: { diameter: 50 }, move: { x: 60, y: 0, rotate: 0 }, color: { color: '#ff00ff' } },
      { vid: 'z', type: 'rectangle', name: '0', size: { x: 5, y: 5 } },
    ],
  });
  const drawing = readDxf((await runExport(context, 'RAMU3D.doc.exportVectorDXF()')).bytes);
  assert.strictEqual(drawing.errors, 0);
  assert.deepStrictEqual(drawing.entities, [['POLYLINE', 'Rund', 8], ['CIRCLE', 'Rund_2', 25], ['POLYLINE', '0_2', 4]]);
  const text = Buffer.from((await runExport(context, 'RAMU3D.doc.exportVectorDXF()')).bytes).toString('utf8');
  assert.match(text, /\n2\nRund\n70\n0\n62\n3\n/);
  assert.match(text, /\n2\nRund_2\n70\n0\n62\n6\n/);
});

test('qpdf passes the PDF; pdftotext finds names and dimensions; strokes are thin', async () => {
  open(fixtureDocument());
  const pdf = await runExport(context, 'RAMU3D.doc.exportVectorPDF()');
  assert.deepStrictEqual([pdf.name, pdf.type], ['Halter_2.pdf', 'application/pdf']);
  const read = readPdf(pdf.bytes);
  assert.strictEqual(read.checkStatus, 0, read.checkOutput);
  assert.doesNotMatch(read.checkOutput, /WARNING/);
  assert.match(read.text, /Würfel\nBreite: 20\.00 mm\s+Hoehe: 30\.00 mm\s+\(Slice z=5\.00\)/);
  assert.match(read.text, /Rolle\nBreite: 10\.00 mm\s+Hoehe: 10\.00 mm\s+\(Slice z=5\.00\)/);
  assert.match(read.text, /Platte\nBreite: 12\.00 mm\s+Hoehe: 8\.00 mm\n/);
  const source = Buffer.from(pdf.bytes).toString('latin1');
  assert.match(source, /\/CreationDate \(D:\d{14}Z\)/);
  assert.match(source, /\n\(W\xfcrfel\) Tj\n/);
  // The cube's page at 72 dpi: the outline's left edge is a line of one or two dark pixels, not a 12 pt band.
  const { width, pixels } = read.page;
  const row = pixels.subarray(400 * width, 401 * width);
  const dark = [...row].map((v, x) => (v < 128 ? x : -1)).filter((x) => x > 50 && x < 300);
  assert.ok(dark.length >= 1 && dark.length <= 4, `dark pixels in row 400: ${dark}`);
});

test('names print in WinAnsi: its upper half with Windows-1252\'s characters, "?" outside it, parentheses escaped', async () => {
  // character, its WinAnsi byte: every character of 0x80 to 0x9F, some of Latin-1, and what WinAnsi lacks.
  const rows = [
    ['€', 0x80], ['‚', 0x82], ['ƒ', 0x83], ['„', 0x84], ['…', 0x85], ['†', 0x86], ['‡', 0x87], ['ˆ', 0x88], ['‰', 0x89],
    ['Š', 0x8a], ['‹', 0x8b], ['Œ', 0x8c], ['Ž', 0x8e], ['‘', 0x91], ['’', 0x92], ['“', 0x93], ['”', 0x94], ['•', 0x95],
    ['–', 0x96], ['—', 0x97], ['˜', 0x98], ['™', 0x99], ['š', 0x9a], ['›', 0x9b], ['œ', 0x9c], ['ž', 0x9e], ['Ÿ', 0x9f],
    ['Ä', 0xc4], ['ß', 0xdf], ['é', 0xe9], ['°', 0xb0], ['©', 0xa9], ['~', 0x7e],
    ['中', 0x3f], ['\u0081', 0x3f],
  ];
  const name = rows.map(([character]) => character).join(' ') + ' Teil (A)\u0007';
  open({ name: 'x', objects: [{ vid: 'r', type: 'rectangle', name, size: { x: 5, y: 5 } }] });
  const pdf = await runExport(context, 'RAMU3D.doc.exportVectorPDF()');
  const body = rows.map(([, byte]) => String.fromCharCode(byte)).join(' ') + ' Teil \\(A\\)';
  assert.ok(Buffer.from(pdf.bytes).toString('latin1').includes(`\n(${body}) Tj\n`));
  const read = readPdf(pdf.bytes);
  assert.strictEqual(read.checkStatus, 0, read.checkOutput);
  const printed = read.text.split('\n')[0].split(' ');
  rows.forEach(([character, byte], i) => assert.strictEqual(printed[i], byte === 0x3f ? '?' : character, `${character} (${byte.toString(16)})`));
  assert.deepStrictEqual(printed.slice(rows.length), ['Teil', '(A)']);
});

test('messages', async (t) => {
  const rows = [
    { name: 'solids without a slice', file: { objects: [{ vid: 'a', type: 'cube', size: { x: 1, y: 1, z: 1 } }] }, alert: 'Keine sichtbaren 2D/slice-baren Objekte gefunden.' },
    { name: 'a hidden slice is ignored', file: { objects: [{ vid: 'a', type: 'cube' }, { vid: 's', type: 'slice', outershell: 'a', visible: false }] }, alert: 'Keine sichtbaren 2D/slice-baren Objekte gefunden.' },
    { name: 'no open document', file: null, alert: 'Kein aktives Dokument.' },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      open(row.file);
      assert.strictEqual((await runExport(context, 'RAMU3D.doc.exportVectorDXF()')).alert, row.alert);
    });
  }
});

test('of two visible slices the newer sets the height; equal ages go to the id last in text order', () => {
  const pick = (objects) => context.RAMU3D.vectorItems.sliceObject(objects).vid;
  assert.strictEqual(pick([{ vid: 'b', type: 'slice', lastmodify: 2 }, { vid: 'a', type: 'slice', lastmodify: 1 }]), 'b');
  assert.strictEqual(pick([{ vid: 'B', type: 'slice' }, { vid: 'a', type: 'slice' }]), 'a');
  assert.deepStrictEqual([5, '7.5 mm', 'x', undefined].map((z) => context.RAMU3D.vectorItems.cutHeight({ size: { z } })), [5, 7.5, 0, 0]);
});
