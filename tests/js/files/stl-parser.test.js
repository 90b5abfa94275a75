'use strict';
const test = require('node:test');
const assert = require('node:assert');
const vm = require('vm');
const { createEngineContext, withConsole, volume } = require('../../support/engine-context');

const context = createEngineContext();
const parse = (base64) => {
  context.input = base64;
  return vm.runInContext('RAMU3D.parseStlFromBase64(input)', context);
};

// Binary STL of the given triangles ([normal, a, b, c], each [x, y, z]); count overrides the header count.
function binaryStl(triangles, { header = '', count = triangles.length, extra = 0 } = {}) {
  const bytes = Buffer.alloc(84 + 50 * triangles.length + extra);
  bytes.write(header, 0, 'latin1');
  bytes.writeUInt32LE(count, 80);
  triangles.forEach((tri, i) => tri.flat().forEach((v, k) => bytes.writeFloatLE(v, 84 + 50 * i + 4 * k)));
  return bytes;
}

const N = [0, 0, 1];
const tetrahedron = [
  [N, [0, 0, 0], [0, 1, 0], [1, 0, 0]],
  [N, [0, 0, 0], [1, 0, 0], [0, 0, 1]],
  [N, [0, 0, 0], [0, 0, 1], [0, 1, 0]],
  [N, [1, 0, 0], [0, 1, 0], [0, 0, 1]],
];
const line = [N, [0, 0, 0], [1, 1, 1], [2, 2, 2]];

const ASCII_TETRAHEDRON = `solid tetra
  FACET NORMAL 0 0 -1
    OUTER LOOP
      VERTEX 0 0 0
      VERTEX 0 1E+0 0
      VERTEX 1.0E0 0 0
    ENDLOOP
  ENDFACET
  facet normal 0 -1 0
    outer loop
      vertex 0 0 0
      vertex 1 0 0
      vertex 0 0 1.0e-0
    endloop
  endfacet
  facet normal -1 0 0
    outer loop
      vertex 0 0 0
      vertex 0 0 1
      vertex 0 1 0
    endloop
  endfacet
  facet normal 1 1 1
    outer loop
      vertex 1 0 0
      vertex 0 1 0
      vertex 0 0 1
    endloop
  endfacet
endsolid tetra
`;

const b64 = (data) => Buffer.from(data).toString('base64');

const rows = [
  { name: 'a binary tetrahedron', input: b64(binaryStl(tetrahedron)), polygons: 4, volume: 1 / 6, logs: [] },
  { name: 'an ASCII tetrahedron with upper-case keywords and exponents', input: b64(ASCII_TETRAHEDRON), polygons: 4, volume: 1 / 6, logs: [] },
  { name: 'an 84-byte file with count 0 is empty and silent', input: b64(binaryStl([])), polygons: 0, logs: [] },
  {
    name: 'a count one more than the bytes hold refuses the whole file',
    input: b64(binaryStl(tetrahedron, { count: 5 })),
    polygons: 0,
    logs: [['error', 'STL Binary: buffer too small for claimed triangle count']],
  },
  { name: 'bytes after the last record are ignored', input: b64(binaryStl(tetrahedron, { extra: 7 })), polygons: 4, logs: [] },
  {
    name: 'a NaN in a normal skips the triangle',
    input: b64(binaryStl([[[NaN, 0, 0], [0, 0, 0], [1, 0, 0], [0, 1, 0]], tetrahedron[0]])),
    polygons: 1,
    logs: [['warn', 'STL Binary: 1 Dreiecke mit NaN uebersprungen (erstes: #0)']],
  },
  {
    name: 'collinear triangles are counted with the first of them',
    input: b64(binaryStl([tetrahedron[0], line, line, tetrahedron[1], line])),
    polygons: 2,
    logs: [['warn', 'STL Binary: 3 kollineare Dreiecke uebersprungen (erstes: #1)']],
  },
  {
    name: 'a binary header beginning with "solid" and a matching size is read as binary',
    input: b64(binaryStl(tetrahedron, { header: 'solid exported by some tool' })),
    polygons: 4,
    volume: 1 / 6,
    logs: [],
  },
  {
    name: 'a "solid" header whose size does not match the count is read as text',
    input: b64(binaryStl(tetrahedron, { header: '  SOLID part', extra: 1 })),
    polygons: 0,
    logs: [['warn', 'STL Ascii: no valid data found']],
  },
  {
    name: 'four vertices per facet warn and pair the corners in running triples',
    input: b64('solid x\nfacet normal 0 0 1\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nvertex 5 5 5\nfacet normal 0 0 1\nendsolid'),
    polygons: 1,
    logs: [['warn', 'STL Ascii: expected 3 vertices per normal, got 2']],
  },
];

test('the STL reader', async (t) => {
  for (const row of rows) {
    await t.test(row.name, () => {
      const { result, logs } = withConsole(context, () => parse(row.input));
      assert.strictEqual(result.polygons.length, row.polygons);
      if (row.volume !== undefined) assert.ok(Math.abs(volume(result) - row.volume) < 1e-6);
      assert.deepStrictEqual(logs, row.logs);
      assert.ok(result.polygons.every((p) => !p.shared.color), 'no colour');
    });
  }
});

test('the STL reader raises on input it cannot read at all', async (t) => {
  await t.test('text that is not Base64', () => assert.throws(() => parse('not*base64')));
  await t.test('binary data shorter than 84 bytes', () => assert.throws(() => parse(b64(Buffer.alloc(40)))));
});

// What keeps a file from being imported, as the import roads ask before they add anything.
test('a file that holds no readable mesh is told apart by what is wrong with it', () => {
  const fault = (bytes) => {
    context.bytes = new Uint8Array(bytes);
    return JSON.parse(vm.runInContext('JSON.stringify(RAMU3D.stlFault(bytes))', context));
  };
  const rows = [
    { name: 'a binary tetrahedron', bytes: binaryStl(tetrahedron), fault: null },
    { name: 'an ASCII tetrahedron', bytes: Buffer.from(ASCII_TETRAHEDRON), fault: null },
    { name: 'a NaN in a normal only', bytes: binaryStl([[[NaN, 0, 0], ...tetrahedron[0].slice(1)], ...tetrahedron.slice(1)]), fault: null },
    { name: 'fewer bytes than a header', bytes: Buffer.alloc(40), fault: { kind: 'short', size: 40 } },
    { name: 'a header with a count of 0', bytes: binaryStl([]), fault: { kind: 'empty' } },
    { name: 'a count of 0xFFFFFFFF', bytes: binaryStl(tetrahedron, { count: 0xffffffff }), fault: { kind: 'incomplete', count: 0xffffffff, held: 4 } },
    { name: 'a file cut short', bytes: binaryStl(tetrahedron).subarray(0, 84 + 50 * 2 + 20), fault: { kind: 'incomplete', count: 4, held: 2 } },
    { name: 'garbage', bytes: Buffer.alloc(300, 'x'), fault: { kind: 'incomplete', count: 0x78787878, held: 4 } },
    { name: 'a NaN corner', bytes: binaryStl([[N, [0, NaN, 0], [1, 0, 0], [0, 1, 0]], ...tetrahedron.slice(1)]), fault: { kind: 'notNumbers', count: 1 } },
    { name: 'an infinite corner', bytes: binaryStl([tetrahedron[0], [N, [0, 0, Infinity], [1, 0, 0], [0, 1, 0]]]), fault: { kind: 'notNumbers', count: 1 } },
    { name: 'text without vertices', bytes: Buffer.from(`solid nothing\n${'x'.repeat(100)}\nendsolid\n`), fault: { kind: 'empty' } },
    { name: 'text with a nan corner', bytes: Buffer.from(ASCII_TETRAHEDRON.replace('vertex 1 0 0', 'vertex nan 0 0')), fault: { kind: 'notNumbers', count: 1 } },
  ];
  for (const row of rows) assert.deepStrictEqual(fault(row.bytes), row.fault, row.name);
});

test('the default import hooks pass attachments through unchanged', async () => {
  const attachment = { vid: 'vid1', filetype: 'model/stl', filename: 'a.stl', content: 'AAAA' };
  context.attachment = attachment;
  const split = await vm.runInContext('RAMU3D.splitStlAttachment(attachment)', context);
  const prepared = await vm.runInContext('RAMU3D.prepareStlAttachment(attachment)', context);
  assert.strictEqual(split.length, 1);
  assert.strictEqual(split[0], attachment);
  assert.strictEqual(prepared, attachment);
  assert.deepStrictEqual(attachment, { vid: 'vid1', filetype: 'model/stl', filename: 'a.stl', content: 'AAAA' });
});

test('the binary writer and the reader agree', () => {
  const solid = vm.runInContext('CSG.cube({ center: [1, 2, 3], radius: [1, 2, 3] })', context);
  const bytes = Buffer.from(solid.toStlBinary());
  assert.strictEqual(bytes.length, 84 + 50 * 12);
  assert.strictEqual(bytes.readUInt32LE(80), 12);
  assert.ok(bytes.subarray(0, 80).every((b) => b === 0));
  const back = parse(bytes.toString('base64'));
  assert.strictEqual(back.polygons.length, 12);
  assert.ok(Math.abs(volume(back) - 48) < 1e-4);
  // The first triangle's stored normal is its face's outward normal.
  const n = [bytes.readFloatLE(84), bytes.readFloatLE(88), bytes.readFloatLE(92)];
  assert.strictEqual(Math.hypot(...n).toFixed(6), '1.000000');
});
