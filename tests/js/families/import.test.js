'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createBuilder, bounds, volume, assertClose, assertBounds } = require('../../support/family-builder');

const { solid, run, RAMU3D, logged } = createBuilder();
const plain = (value) => JSON.parse(JSON.stringify(value));

// A tetrahedron with its right angle at the origin and legs of 6 mm, as ASCII STL.
const TETRAHEDRON = [
  [[0, 0, 0], [0, 6, 0], [6, 0, 0]],
  [[0, 0, 0], [6, 0, 0], [0, 0, 6]],
  [[0, 0, 0], [0, 0, 6], [0, 6, 0]],
  [[6, 0, 0], [0, 6, 0], [0, 0, 6]],
];
const stl = (facets, shift = 0) => Buffer.from(
  `solid t\n${facets.map((f) => `facet normal 0 0 0\nouter loop\n${f.map((p) => `vertex ${p[0] + shift} ${p[1]} ${p[2]}`).join('\n')}\nendloop\nendfacet`).join('\n')}\nendsolid t\n`,
).toString('base64');

test('STL attachments are united as they stand', () => {
  const file = {
    objects: [{ vid: 'mesh', type: 'polygons', attachmentVids: ['b', 'a', 'bad', 'sla'] }],
    attachments: [
      { vid: 'a', filetype: 'model/stl', content: stl(TETRAHEDRON) },
      { vid: 'bad', filetype: 'model/stl', content: '***' },
      { vid: 'b', filetype: 'model/stl', content: stl(TETRAHEDRON, 10) },
      { vid: 'sla', filetype: 'application/sla', content: stl(TETRAHEDRON, 20) },
    ],
  };
  const { result, logs } = logged(() => solid(file, 'mesh'));
  assertClose(assert, volume(result), 2 * 36, 1e-9, 'volume');
  assertBounds(assert, bounds(result), { min: [0, 0, 0], max: [16, 6, 6] }, 1e-9);
  assert.deepStrictEqual(logs.map((line) => line[1].split(' ').slice(0, 6).join(' ')), ['STL parse error for vid bad']);
});

// An included box whose width is its most important parameter; its other parameter sets the depth.
function includedDocument(lastmodify = 1) {
  return {
    vid: 'inner',
    lastmodify,
    name: 'Box',
    objects: [
      { vid: 'depth', type: 'parameter', info: { isimportant: 1 }, value: { value: 4 } },
      { vid: 'width', type: 'parameter', info: { isimportant: 2 }, value: { value: 10 } },
      { vid: 'part', type: 'cube', size: { x: '={{width}}', y: '={{depth}}', z: 2 } },
      { vid: 'helper', type: 'cube', visible: false, size: { x: 100, y: 100, z: 100 } },
    ],
    attachments: [],
  };
}

function includingDocument(part) {
  return {
    objects: [
      { vid: 'outer', type: 'parameter', value: { value: 7 } },
      { vid: 'part', type: 'includepart', attachmentVid: 'box', color: { color: '#ff000000' }, move: { x: 100, y: 0, z: 0 }, ...part },
    ],
    attachments: [{ vid: 'box', filetype: 'ramu', filename: 'box.nudo', content: includedDocument() }],
  };
}

const overrides = [
  { name: 'without overrides the part keeps its own values', part: {}, max: [110, 4, 2] },
  { name: 'overrides by position, in descending importance', part: { partvalues: [25, null] }, max: [125, 4, 2] },
  { name: 'overrides by id follow their parameter', part: { partvalues: [6, 30], partvalueVids: ['depth', 'width'] }, max: [130, 6, 2] },
  { name: 'an override may be an expression over the including document', part: { partvalues: [null, '={{outer}}*2'] }, max: [110, 14, 2] },
  { name: 'an override of a parameter that is no longer important is dropped', part: { partvalues: [6], partvalueVids: ['gone'] }, max: [110, 4, 2] },
];

test('an included document is built as one part with its important parameters overridden', async (t) => {
  for (const row of overrides) {
    await t.test(row.name, () => {
      assertBounds(assert, bounds(solid(includingDocument(row.part), 'part')), { min: [100, 0, 0], max: row.max }, 1e-9);
    });
  }
});

test('built parts come from the cache until the included document changes', () => {
  run('RAMU3D.csgOps._partCache.clear(); RAMU3D.csgOps._includeCache.clear();');
  const file = includingDocument({});
  solid(file, 'part', 32);
  solid(file, 'part', 32);
  solid(file, 'part', 24);
  assert.deepStrictEqual(plain(run('[RAMU3D.csgOps._partCache.size, RAMU3D.csgOps._includeCache.size]')), [2, 1]);
  const cached = run('Array.from(RAMU3D.csgOps._partCache.keys())');
  assert.deepStrictEqual(plain(cached), ['box|1|4|32|', 'box|1|4|24|']);
  file.attachments[0].content.lastmodify = 2;
  file.attachments[0].content.objects[2].size.z = 5;
  assertClose(assert, bounds(solid(file, 'part', 32)).max[2], 5, 1e-9, 'rebuilt after an edit');
});

test('the part cache keeps the 48 most recently used parts', () => {
  run('RAMU3D.csgOps._partCache.clear()');
  const file = includingDocument({});
  for (let resolution = 8; resolution < 8 + 49; resolution++) solid(file, 'part', resolution);
  const keys = plain(run('Array.from(RAMU3D.csgOps._partCache.keys())'));
  assert.strictEqual(keys.length, 48);
  assert.ok(!keys.includes('box|1|4|8|') && keys.includes('box|1|4|9|'));
});

test('included documents have ids of their own: the same id inside and outside is no cycle', () => {
  const file = includingDocument({});
  assert.strictEqual(file.attachments[0].content.objects[2].vid, file.objects[1].vid);
  assert.ok(solid(file, 'part').polygons.length > 0);
});

test('an includepart without a document attachment is empty', () => {
  const file = includingDocument({});
  file.attachments[0].filetype = 'model/stl';
  assert.strictEqual(solid(file, 'part').polygons.length, 0);
  file.attachments[0] = { vid: 'box', filetype: 'ramu', content: { objects: [{ vid: 'x', type: 'cube', visible: false }] } };
  assert.strictEqual(solid(file, 'part').polygons.length, 0);
});

const alignments = [
  { name: 'overrides by id follow a change of importance', object: { partvalues: [5, 7], partvalueVids: ['width', 'depth'] }, important: ['depth', 'width'], expected: { values: [7, 5], vids: ['depth', 'width'], changed: true } },
  { name: 'overrides without ids are read by position', object: { partvalues: [5] }, important: ['width', 'depth'], expected: { values: [5, null], vids: ['width', 'depth'], changed: true } },
  { name: 'aligned overrides report no change', object: { partvalues: [5, null], partvalueVids: ['width', 'depth'] }, important: ['width', 'depth'], expected: { values: [5, null], vids: ['width', 'depth'], changed: false } },
  { name: 'no important parameters give empty lists', object: { partvalues: [1] }, important: [], expected: { values: [], vids: [], changed: true } },
];

test('overrides are aligned with the important parameters', async (t) => {
  for (const row of alignments) {
    await t.test(row.name, () => {
      const included = { objects: row.important.map((vid, i) => ({ vid, type: 'parameter', info: { isimportant: 10 - i }, value: { value: 1 } })) };
      assert.deepStrictEqual(plain(RAMU3D.utils.syncPartvalues(row.object, included)), row.expected);
    });
  }
});

test('an included document that includes a copy of itself under the same key is an error, not an endless recursion', () => {
  run('RAMU3D.csgOps._partCache.clear(); RAMU3D.csgOps._includeCache.clear();');
  const copy = () => ({ lastmodify: 9, objects: [{ vid: 'again', type: 'includepart', attachmentVid: 'self' }, { vid: 'c', type: 'cube' }], attachments: [] });
  const inner = copy();
  inner.attachments.push({ vid: 'self', filetype: 'ramu', content: copy() });
  const file = { objects: [{ vid: 'part', type: 'includepart', attachmentVid: 'self' }], attachments: [{ vid: 'self', filetype: 'ramu', content: inner }] };
  assert.throws(() => solid(file, 'part'), /Zirkelbezug/);
});
