'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { stlAddonContext, boxTriangles, base64Of } = require('../../support/stl-addons');
const { admeshCheck } = require('../../support/admesh');

const SPLITTER = 'addons/import_STLsplitter/splitter.js';
// Values made in the vm context, as plain values of this one.
const plain = (value) => JSON.parse(JSON.stringify(value));
const box = (x, y, z, s = 1) => boxTriangles([x, y, z], [x + s, y + s, z + s]);
const stl = (triangles, filename = 'bracket.STL') => ({ vid: 'v1', filetype: 'model/stl', filename, content: base64Of(triangles) });

test('edge-connected bodies', async (t) => {
  const context = stlAddonContext([SPLITTER]);
  const api = context.RAMU3Daddons.import_STLsplitter.api;
  const twelve = [];
  for (let k = 0; k < 12; k++) twelve.push(...box(3 * k, 0, 0));
  // A second box sharing the first one's edge from (1,0,0) to (1,0,1) along x = 1, y = 0.
  const edgeShared = box(0, 0, 0).concat(boxTriangles([1, -1, 0], [2, 0, 1]));
  const cases = [
    { name: 'apart', triangles: box(0, 0, 0).concat(box(5, 0, 0)), bodies: 2 },
    { name: 'touching at a corner', triangles: box(0, 0, 0).concat(box(1, 1, 1)), bodies: 2 },
    { name: 'sharing an edge', triangles: edgeShared, bodies: 1 },
    { name: 'corners that round to one weld point', triangles: box(0, 0, 0).concat(box(1.000002, 0, 0)), bodies: 1 },
    { name: 'twelve bodies', triangles: twelve, bodies: 12 },
  ];
  for (const { name, triangles, bodies } of cases) {
    await t.test(name, async () => {
      const parts = await api.splitStlAttachment(stl(triangles));
      assert.strictEqual(parts.length, bodies);
      assert.strictEqual(parts.reduce((sum, part) => sum + part.triCount, 0), triangles.length);
      if (bodies === 12) assert.deepStrictEqual(plain(parts.map((p) => p.filename).slice(0, 2).concat(parts[11].filename)), ['part_01.stl', 'part_02.stl', 'part_12.stl']);
    });
  }

  await t.test('each part of the api is a closed body that admesh reads', async () => {
    const parts = await api.splitStlAttachment(stl(box(0, 0, 0, 2).concat(box(5, 0, 0, 3))));
    const reports = plain(parts).map((part) => admeshCheck(Buffer.from(part.base64, 'base64')));
    assert.deepStrictEqual(reports.map((r) => [r.facets, r.parts, r.disconnected, r.backwards, r.normalsFixed]), [[12, 1, 0, 0, 0], [12, 1, 0, 0, 0]]);
    assert.deepStrictEqual(reports.map((r) => r.volume), [8, 27]);
  });

  await t.test('ASCII parts restate the normals from the corners', async () => {
    const [part] = await api.splitStlAttachment(stl(box(0, 0, 0)), { format: 'ascii', asciiName: 'x' });
    assert.match(part.content, /^solid x\nfacet normal 0\.000000e\+0 0\.000000e\+0 -1\.000000e\+0\n  outer loop\n    vertex 0\.000000e\+0 /);
    assert.ok(part.content.endsWith('endfacet\nendsolid x\n'));
    assert.strictEqual(Buffer.from(part.base64, 'base64').toString('utf8'), part.content);
  });

  await t.test('refusals name their cause', async () => {
    await assert.rejects(api.splitStlAttachment({ content: 5 }), { message: 'splitStlAttachment: attachment.content (base64) required' });
    await assert.rejects(api.splitStlAttachment(stl(box(0, 0, 0)), { format: 'obj' }), { message: 'splitStlAttachment: format must be "binary" or "ascii"' });
    await assert.rejects(api.splitStlAttachment({ content: '%%%' }), /^Error: splitStlAttachment: parse\/segment failed: /);
    assert.deepStrictEqual(plain(await api.splitStlAttachment({ content: '' })), []);
  });
});

test('the split hook', async (t) => {
  const context = stlAddonContext([SPLITTER]);
  const prepared = [];
  context.RAMU3D.prepareStlAttachment = (attachment) => { prepared.push(attachment.filename); return Promise.resolve(attachment); };
  const split = (attachment) => context.RAMU3D.splitStlAttachment(attachment);

  await t.test('names pieces after the upload and prepares each', async () => {
    const names = [['bracket.STL', ['bracket_1.STL', 'bracket_2.STL']], ['scan', ['scan_1.stl', 'scan_2.stl']], ['', ['split_1.stl', 'split_2.stl']]];
    for (const [filename, expected] of names) {
      prepared.length = 0;
      const upload = stl(box(0, 0, 0).concat(box(5, 0, 0)), filename);
      if (!filename) delete upload.filename;
      const pieces = await split(upload);
      assert.deepStrictEqual(plain(pieces.map((p) => p.filename)), expected);
      assert.deepStrictEqual(prepared, expected);
      assert.deepStrictEqual(plain(Object.keys(pieces[0]).sort()), ['content', 'filename', 'filetype', 'triCount', 'vid']);
      assert.match(pieces[0].vid, /^vid\d+_[0-9a-z]{9}$/);
      assert.notStrictEqual(pieces[0].vid, pieces[1].vid);
    }
  });

  await t.test('passes one body, other filetypes and unreadable content through unchanged', async () => {
    const one = stl(box(0, 0, 0));
    const sla = { ...stl(box(0, 0, 0).concat(box(5, 0, 0))), filetype: 'application/sla' };
    const broken = { filetype: 'model/stl', content: '%%%' };
    for (const attachment of [one, sla, broken]) {
      const result = await split(attachment);
      assert.strictEqual(result.length, 1);
      assert.strictEqual(result[0], attachment);
    }
    assert.match(context.warnings.at(-1), /^\[import_STLsplitter\] split fehlgeschlagen, Original durchgereicht:/);
  });
});
