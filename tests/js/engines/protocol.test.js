'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadHelpers, base64Words, readStl } = require('../../support/engine-addon');

const { mesh } = loadHelpers().RAMU3Daddons.VER_aviradazuruv;

// One triangle in the xy plane, counter-clockwise seen from +z.
const TRIANGLE = [0, 0, 0, 1, 0, 0, 0, 1, 0];

test('a build reply decodes its Base64 arrays into floats and indices', () => {
  const reply = mesh.decodeMeshReply({ numTri: 1, numProp: 3, vp: base64Words(TRIANGLE, 'float'), tv: base64Words([0, 1, 2]) });
  assert.deepStrictEqual(Array.from(reply.vertProperties), TRIANGLE);
  assert.deepStrictEqual(Array.from(reply.triVerts), [0, 1, 2]);
  assert.ok(reply.vertProperties instanceof Float32Array || reply.vertProperties.constructor.name === 'Float32Array');
  assert.strictEqual(reply.vp, undefined);
  assert.strictEqual(reply.tv, undefined);
});

test('empty replies pass unchanged and broken Base64 fails the decoding', () => {
  for (const reply of [null, { empty: true }, { numTri: 0, vp: '!!' }, { vp: 'AAAA' }]) {
    assert.strictEqual(mesh.decodeMeshReply(reply), reply);
  }
  for (const vp of ['not base64!', Buffer.from([1, 2, 3]).toString('base64')]) {
    assert.throws(() => mesh.decodeMeshReply({ numTri: 1, vp, tv: base64Words([0, 1, 2]) }));
  }
});

test('the stride is numProp when usable, else 3, and 3 when the floats do not fit it', () => {
  const rows = [
    { numProp: 3, floats: 9, expected: 3 },
    { numProp: 6, floats: 18, expected: 6 },
    { numProp: 6, floats: 9, expected: 3 },
    { numProp: 2, floats: 9, expected: 3 },
    { numProp: undefined, floats: 9, expected: 3 },
    { numProp: '6', floats: 18, expected: 3 },
  ];
  for (const row of rows) {
    assert.strictEqual(mesh.meshStride({ numProp: row.numProp, vertProperties: new Float32Array(row.floats) }), row.expected, JSON.stringify(row));
  }
});

test('the binary STL swaps the second and third corner when flipping, with the normal turned', () => {
  const triangle = { vertProperties: new Float32Array(TRIANGLE), triVerts: new Uint32Array([0, 1, 2]) };
  const plain = readStl(mesh.writeBinaryStl(triangle, 1, 3, false, ''));
  const flipped = readStl(mesh.writeBinaryStl(triangle, 1, 3, true, ''));
  assert.strictEqual(plain.length, 84 + 50);
  assert.deepStrictEqual(plain.facets[0].normal, [0, 0, 1]);
  assert.deepStrictEqual(flipped.facets[0].normal, [0, 0, -1]);
  assert.deepStrictEqual(flipped.facets[0].corners, [[0, 0, 0], [0, 1, 0], [1, 0, 0]]);
});

test('coloured vertices are read with their stride and a zero-area triangle gets a zero normal', () => {
  const coloured = {
    vertProperties: new Float32Array([0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 4, 0, 0, 0, 0, 1]),
    triVerts: new Uint32Array([0, 1, 2]),
    numProp: 6,
  };
  const { facets } = readStl(mesh.writeBinaryStl(coloured, 1, 6, false, ''));
  assert.deepStrictEqual(facets[0].corners, [[0, 0, 0], [2, 0, 0], [4, 0, 0]]);
  assert.deepStrictEqual(facets[0].normal, [0, 0, 0]);
});

test('contour rings drop lists under 6 numbers and rings under 3 points, in order', () => {
  const rows = [
    { input: [[0, 0, 1, 0]], expected: [] },
    { input: [[0, 0, 1, 0, 1, 1]], expected: [[[0, 0], [1, 0], [1, 1]]] },
    { input: [[0, 0, 1, 0, 1, 1, 9], [5, 5], [2, 2, 3, 2, 3, 3, 2, 3]], expected: [[[0, 0], [1, 0], [1, 1]], [[2, 2], [3, 2], [3, 3], [2, 3]]] },
    { input: [], expected: [] },
  ];
  for (const row of rows) assert.deepStrictEqual(JSON.parse(JSON.stringify(mesh.ringPoints(row.input))), row.expected);
});
