'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

const textBytes = loadScripts(createPageContext(), ['app/core/next-turn.js', 'app/core/text-bytes.js']).RAMU3D.textBytes;
const PIECE = 16 << 20;

// Long texts whose pieces end at every kind of character: a pair of surrogates across the end of the first
// piece, one at its very end, a lone high surrogate there, and characters of two and three bytes; and a text of
// a byte a character.
const rows = [
  { name: 'short, of every width', text: 'aä€😀' },
  { name: 'empty', text: '' },
  { name: 'a pair across the end of a piece', text: 'a'.repeat(PIECE - 1) + '😀' + 'b'.repeat(10) },
  { name: 'a pair ending a piece', text: 'a'.repeat(PIECE - 2) + '😀' + 'ß' },
  { name: 'a lone high surrogate ending a piece', text: 'a'.repeat(PIECE - 1) + '\ud83d' + 'xyz' },
  { name: 'two pieces of ASCII', text: 'ab'.repeat(PIECE / 2 + 7) },
  { name: 'three pieces of wide characters', text: '€ß😀'.repeat(Math.ceil((2 * PIECE + 5) / 4)) },
];

test('a text\'s bytes made a piece at a time are its UTF-8 byte for byte', async () => {
  for (const row of rows) {
    const bytes = await textBytes.utf8(row.text);
    assert.strictEqual(bytes.constructor.name, 'Uint8Array', row.name);
    assert.ok(Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length).equals(Buffer.from(row.text, 'utf8')), row.name);
  }
});

test('a text of up to a piece, as a 10 MB STL\'s build request, has its bytes before any other task runs', async () => {
  const text = '{"document":"' + 'QUJD'.repeat((13 << 20) / 4) + '"}';
  let turned = false;
  const made = textBytes.utf8(text).then((bytes) => [turned, bytes.length]);
  setTimeout(() => { turned = true; }, 0);
  assert.deepStrictEqual(await made, [false, text.length]);
});
