'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

const textBytes = loadScripts(createPageContext(), ['app/core/next-turn.js', 'app/core/text-bytes.js']).RAMU3D.textBytes;
const PIECE = 8 << 20;
// Texts of up to two pieces are encoded at once; before the rows' piece ends stand two pieces of filling.
const FILL = 'x'.repeat(2 * PIECE);

// Long texts whose pieces end at every kind of character: a pair of surrogates across the end of a piece, one
// at its very end, a lone high surrogate there, and characters of two and three bytes; a text of a byte a
// character; and texts made of parts, short and long, whose bytes follow one another.
const rows = [
  { name: 'short, of every width', text: 'aä€😀' },
  { name: 'empty', text: '' },
  { name: 'a pair across the end of a piece', text: FILL + 'a'.repeat(PIECE - 1) + '😀' + 'b'.repeat(10) },
  { name: 'a pair ending a piece', text: FILL + 'a'.repeat(PIECE - 2) + '😀' + 'ß' },
  { name: 'a lone high surrogate ending a piece', text: FILL + 'a'.repeat(PIECE - 1) + '\ud83d' + 'xyz' },
  { name: 'three pieces of ASCII and a bit', text: 'ab'.repeat(3 * PIECE / 2 + 7) },
  { name: 'five pieces of wide characters', text: '€ß😀'.repeat(Math.ceil((4 * PIECE + 5) / 4)) },
  { name: 'short parts', text: ['{"document":', 'äö', '}'] },
  { name: 'a long part between short ones', text: ['{"document":"', FILL + '€'.repeat(PIECE + 3), '","vid":"ü"}'] },
  { name: 'long parts, a pair ending one of them', text: [FILL + 'a'.repeat(PIECE - 2) + '😀', 'ß'.repeat(PIECE + 1), ''] },
];

test('a text\'s bytes made a piece at a time are its UTF-8 byte for byte', async () => {
  for (const row of rows) {
    const bytes = await textBytes.utf8(row.text);
    const whole = typeof row.text === 'string' ? row.text : row.text.join('');
    assert.strictEqual(bytes.constructor.name, 'Uint8Array', row.name);
    assert.ok(Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length).equals(Buffer.from(whole, 'utf8')), row.name);
  }
});

test('a text of up to a piece, as a 10 MB STL\'s build request, has its bytes before any other task runs', async () => {
  const text = '{"document":"' + 'QUJD'.repeat((13 << 20) / 4) + '"}';
  let turned = false;
  const made = textBytes.utf8(text).then((bytes) => [turned, bytes.length]);
  setTimeout(() => { turned = true; }, 0);
  assert.deepStrictEqual(await made, [false, text.length]);
});

test('a long text gives the page a turn after every piece of 8 Mi characters', async () => {
  const text = 'QUJD'.repeat(6 * PIECE / 4);
  let turns = 0;
  let done = false;
  const tick = () => { if (!done) { turns++; setTimeout(tick, 0); } };
  setTimeout(tick, 0);
  const bytes = await textBytes.utf8(text);
  done = true;
  assert.strictEqual(bytes.length, text.length);
  assert.ok(turns >= 6, `${turns} turns of the page while ${text.length} characters were encoded`);
});
