'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

const context = loadScripts(createPageContext(), [
  'app/core/namespace.js', 'app/core/utils.js', 'app/core/nesting.js', 'app/core/docrefs.js', 'app/files/document-load.js',
  'app/core/next-turn.js', 'app/ui/menu.js', 'app/ui/menu-merge.js',
]);
const { RAMU3D } = context;
const menu = RAMU3D.menu;
const plain = (value) => JSON.parse(JSON.stringify(value));

// An open document whose objects use every reference field, placeholder form and attachment field.
function documentText() {
  return JSON.stringify({
    fileformat: 'nudo3d', vid: 'doc', name: 'Teile',
    objects: [
      { vid: 'p', type: 'parameter', value: { value: 4 } },
      { vid: 'a', type: 'cube', size: { x: '={{p}}*2', y: '={{p|3}}+{{p}}', z: '={{pp}}' }, note: ['{{p|12}}', { deep: '{{a}}' }] },
      { vid: 'b', type: 'cube', size: { x: 1 } },
      { vid: 'u', type: 'union', baseObjects: ['a'], subtractObjects: ['b'], intersectObjects: ['a', 'x'], union: ['a'], subtract: ['b'],
        intersect: ['a'], outcut: ['b'], bottom: ['a'], top: ['b'], plates: ['a'], drehteile: ['b'] },
      { vid: 's', type: 'plate', outershell: 'a', drillbit: 'b', drillbitInner: 'a', drillbitChamfer: 'b', drillbitThread: 'a', toolbit: 'b',
        slicer: 'u', innercuts: ['a', { vid: 'b', depth: 2 }, { vid: 'x', depth: 1 }] },
      { vid: 't', type: 'text', fontVid: 'f', svgVid: 'g', imageVid: 'f', attachmentVid: 'g', attachmentVids: ['f', 'g', 'h'] },
      'not a record',
    ],
    attachments: [
      { vid: 'f', filetype: 'font/ttf', content: '' },
      { vid: 'g', filetype: 'ramu', content: { vid: 'inner', objects: [{ vid: 'a', type: 'cube' }] } },
      7,
    ],
  });
}

test('merging a document into itself doubles every object and attachment, the copies referring to each other', () => {
  const target = JSON.parse(documentText());
  menu.mergeDocument(target, documentText());
  const original = JSON.parse(documentText());
  assert.strictEqual(target.objects.length, 7 + 6, 'the non-record is not appended');
  assert.strictEqual(target.attachments.length, 3 + 2);
  assert.deepStrictEqual(plain(target.objects.slice(0, 7)), original.objects, 'the open objects stay as they were');
  const copies = target.objects.slice(7);
  const ids = new Map(original.objects.filter((o) => typeof o === 'object').map((o, i) => [o.vid, copies[i].vid]));
  const files = new Map(original.attachments.slice(0, 2).map((a, i) => [a.vid, target.attachments[3 + i].vid]));
  for (const [old, fresh] of [...ids, ...files]) assert.notStrictEqual(fresh, old);
  assert.strictEqual(new Set([...ids.values(), ...files.values(), ...original.objects.map((o) => o.vid)]).size, 6 + 2 + 7);
  const id = (old) => ids.get(old) || old;
  const file = (old) => files.get(old) || old;
  const [p, a, b, u, s, t] = copies;
  assert.deepStrictEqual(plain(p), { ...original.objects[0], vid: id('p') });
  assert.deepStrictEqual(plain(a.size), { x: `={{${id('p')}}}*2`, y: `={{${id('p')}|3}}+{{${id('p')}}}`, z: '={{pp}}' }, 'both placeholder forms; a longer id is not touched');
  assert.deepStrictEqual(plain(a.note), [`{{${id('p')}|12}}`, { deep: `{{${id('a')}}}` }], 'texts anywhere in the object');
  assert.deepStrictEqual(plain(b.size), { x: 1 });
  for (const key of ['baseObjects', 'subtractObjects', 'union', 'subtract', 'intersect', 'outcut', 'bottom', 'top', 'plates', 'drehteile']) {
    assert.deepStrictEqual(plain(u[key]), original.objects[3][key].map(id), key);
  }
  assert.deepStrictEqual(plain(u.intersectObjects), [id('a'), 'x'], 'an id that is neither replaced nor incoming stays');
  for (const key of ['outershell', 'drillbit', 'drillbitInner', 'drillbitChamfer', 'drillbitThread', 'toolbit', 'slicer']) {
    assert.strictEqual(s[key], id(original.objects[4][key]), key);
  }
  assert.deepStrictEqual(plain(s.innercuts), [id('a'), { vid: id('b'), depth: 2 }, { vid: 'x', depth: 1 }]);
  assert.deepStrictEqual(plain(t), { vid: id('t'), type: 'text', fontVid: file('f'), svgVid: file('g'), imageVid: file('f'), attachmentVid: file('g'),
    attachmentVids: [file('f'), file('g'), 'h'] });
  assert.deepStrictEqual(plain(target.attachments[4].content), original.attachments[1].content, 'an embedded document keeps its inner ids');
});

test('ids are given only where they clash or are missing, in each id space on its own', () => {
  const target = { objects: [{ vid: 'a', type: 'cube' }], attachments: [{ vid: 'b', content: '' }] };
  const incoming = {
    objects: [{ vid: 'b', type: 'cube', attachmentVid: 'a' }, { type: 'cube' }, { vid: 'c', type: 'cube' }, { vid: 'c', type: 'cube', baseObjects: ['c'] }],
    attachments: [{ vid: 'a', content: '' }],
  };
  menu.mergeDocument(target, JSON.stringify(incoming));
  const added = plain(target.objects.slice(1));
  assert.strictEqual(added[0].vid, 'b', 'an object may take the id of an attachment');
  assert.strictEqual(target.attachments[1].vid, 'a', 'an attachment may take the id of an object');
  assert.strictEqual(added[0].attachmentVid, 'a');
  assert.ok(typeof added[1].vid === 'string' && added[1].vid !== '', 'an object without id gets one');
  assert.strictEqual(added[2].vid, 'c');
  assert.notStrictEqual(added[3].vid, 'c', 'the second incoming "c" gets a new id');
  assert.deepStrictEqual(added[3].baseObjects, [added[3].vid], 'the later new id for the same old id wins');
});

// A document of exactly `levels` levels: its record, the object list, an object and lists inside one field.
const documentOfLevels = (levels) => `{"objects":[{"vid":"x","type":"cube","size":${'['.repeat(levels - 3)}${']'.repeat(levels - 3)}}]}`;

test('a merge that fails changes nothing in the open document', () => {
  const rows = [
    { name: 'not JSON', text: '{"objects": [' },
    { name: 'objects not a list', text: JSON.stringify({ objects: { a: 1 } }) },
    { name: 'attachments not a list', text: JSON.stringify({ objects: [{ vid: 'a', type: 'cube' }], attachments: 'x' }) },
    { name: 'an object nested past the bound', text: `{"objects":[{"vid":"x","type":"cube","size":${'['.repeat(50000)}${']'.repeat(50000)}}]}`, error: /Werte tiefer als 256 Ebenen verschachtelt/ },
    { name: 'a document past the bound', text: documentOfLevels(257), error: /^Error: Werte tiefer als 256 Ebenen verschachtelt$/ },
    // Inside an included part (two parts deep) the outermost document holds the merged objects 6 levels lower.
    {
      name: 'into an included part', depth: 2, text: documentOfLevels(251),
      error: /^Error: Werte tiefer als 250 Ebenen verschachtelt \(an dieser Stelle; ein Dokument mit allem, was es einbindet, hat höchstens 256\)$/,
    },
  ];
  for (const { name, text, error, depth = 0 } of rows) {
    RAMU3D.docnav = { getDepth: () => depth };
    const target = JSON.parse(documentText());
    const before = JSON.stringify(target);
    assert.throws(() => menu.mergeDocument(target, text), error, name);
    assert.strictEqual(JSON.stringify(target), before, name);
  }
  for (const [levels, depth] of [[256, 0], [250, 2]]) {
    RAMU3D.docnav = { getDepth: () => depth };
    const target = JSON.parse(documentText());
    const count = target.objects.length;
    menu.mergeDocument(target, documentOfLevels(levels));
    assert.strictEqual(target.objects.length, count + 1, `${levels} levels ${depth} parts deep fit`);
  }
  delete RAMU3D.docnav;
});

test('an incoming document without clashes is appended unchanged', () => {
  const target = { objects: [{ vid: 'a', type: 'cube' }] };
  const incoming = { vid: 'other', name: 'Anderes', objects: [{ vid: 'n', type: 'cube', size: { x: '={{a}}' } }], attachments: [{ vid: 'f', content: '' }] };
  menu.mergeDocument(target, JSON.stringify(incoming));
  assert.deepStrictEqual(plain(target), { objects: [{ vid: 'a', type: 'cube' }, incoming.objects[0]], attachments: incoming.attachments });
});
