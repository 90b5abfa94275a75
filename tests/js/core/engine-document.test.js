'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadDocumentModel, plain } = require('../../support/document-model');

const { RAMU3D } = loadDocumentModel();

const attachment = (vid, filetype = 'model/stl') => ({ vid, filetype, filename: `${vid}.stl`, content: `${vid}-content` });
const parameter = (vid, value) => ({ vid, type: 'parameter', value: { value } });

// Every way a build reaches an attachment, and the attachments it never reads.
const DOCUMENT = {
  vid: 'doc',
  name: 'Teil',
  objects: [
    { vid: 'cube', type: 'cube', size: { x: 2 } },
    { vid: 'mesh', type: 'polygons', attachmentVids: ['m1'] },
    { vid: 'both', type: 'polygons', attachmentVids: ['m1', 'm2'] },
    { vid: 'union', type: 'union', baseObjects: ['cube', 'mesh'] },
    { vid: 'cut', type: 'plate', outershell: 'cube', innercuts: [{ vid: 'mesh', depth: 1 }] },
    { vid: 'label', type: 'text', fontVid: 'font', text: { content: 'A' } },
    { vid: 'part', type: 'includepart', attachmentVid: 'inc' },
    parameter('which', '= {{pick|2}} + 1'),
    { vid: 'pick', type: 'parameter', value: { value: 1 }, note: 'm2' },
    { vid: 'sized', type: 'cube', size: { x: '= {{which}} * 2' } },
    { vid: 'hidden', type: 'polygons', visible: false, attachmentVids: ['m3'] },
  ],
  attachments: [attachment('m1'), attachment('m2'), attachment('m3'), attachment('font', 'font/ttf'),
    { vid: 'inc', filetype: 'ramu', content: { objects: [{ vid: 'x', type: 'polygons', attachmentVids: ['own'] }], attachments: [attachment('own')] } },
    attachment('unused')],
};

const keptFor = (vids) => {
  const built = RAMU3D.engineDocument.forBuild(DOCUMENT, vids);
  return built.attachments.map((a) => a.vid);
};

test('a build gets every object but only the attachments it can read', () => {
  const rows = [
    { vids: ['cube'], kept: [] },
    { vids: ['mesh'], kept: ['m1'] },
    { vids: ['both'], kept: ['m1', 'm2'] },
    { vids: ['union'], kept: ['m1'], why: 'through a reference' },
    { vids: ['cut'], kept: ['m1'], why: 'through a record of a list' },
    { vids: ['label'], kept: ['font'] },
    { vids: ['part'], kept: ['inc'], why: 'an included part comes whole, with its own attachments' },
    { vids: ['sized'], kept: ['m2'], why: 'through the placeholders of expressions, to any text of the parameter' },
    { vids: ['cube', 'mesh'], kept: ['m1'] },
    { vids: ['missing'], kept: [] },
    { vids: ['_all_'], kept: ['m1', 'm2', 'm3', 'font', 'inc'], why: 'every object, the hidden one too' },
  ];
  for (const row of rows) assert.deepStrictEqual(keptFor(row.vids), row.kept, row.why || row.vids.join());
  const built = RAMU3D.engineDocument.forBuild(DOCUMENT, ['mesh']);
  assert.deepStrictEqual(plain({ ...built, attachments: [] }), plain({ ...DOCUMENT, attachments: [] }), 'all else is the document');
  assert.strictEqual(built.objects, DOCUMENT.objects);
  assert.strictEqual(built.attachments[0], DOCUMENT.attachments[0], 'attachments are shared, not copied');
});

test('a document whose every attachment the build reads goes as it is', () => {
  const file = { objects: [{ vid: 'm', type: 'polygons', attachmentVids: ['a'] }], attachments: [attachment('a')] };
  assert.strictEqual(RAMU3D.engineDocument.forBuild(file, ['m']), file);
  const bare = { objects: [{ vid: 'c', type: 'cube' }] };
  assert.strictEqual(RAMU3D.engineDocument.forBuild(bare, ['c']), bare);
});

test('references through each other end, and odd entries are skipped', () => {
  const file = {
    objects: [{ vid: 'a', type: 'union', baseObjects: ['b'] }, { vid: 'b', type: 'union', baseObjects: ['a', 'm'] }, null, 7,
      { vid: 'm', type: 'polygons', attachmentVids: ['s', null, 3] }],
    attachments: [attachment('s'), null, attachment('t')],
  };
  assert.deepStrictEqual(RAMU3D.engineDocument.forBuild(file, ['a']).attachments.map((a) => a.vid), ['s']);
});
