'use strict';
const test = require('node:test');
const assert = require('node:assert');
const v8 = require('node:v8');
const vm = require('node:vm');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

v8.setFlagsFromString('--expose-gc');
const collectGarbage = vm.runInNewContext('gc');

const chosenFile = loadScripts(createPageContext({ File }), ['app/core/next-turn.js', 'app/files/chosen-file.js']).RAMU3D.chosenFile;

const utf16 = (text, littleEndian) => {
  const bytes = Buffer.from(text, 'utf16le');
  if (!littleEndian) bytes.swap16();
  return Buffer.concat([Buffer.from(littleEndian ? [0xff, 0xfe] : [0xfe, 0xff]), bytes]);
};

const rows = [
  { name: 'UTF-8 without a byte order mark', bytes: Buffer.from('{"name":"Größe ∅ 😀"}'), text: '{"name":"Größe ∅ 😀"}' },
  { name: 'UTF-8 with its byte order mark', bytes: Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from('{"ä":1}')]), text: '{"ä":1}' },
  { name: 'UTF-16, little end first', bytes: utf16('{"ö":"€"}', true), text: '{"ö":"€"}' },
  { name: 'UTF-16, big end first', bytes: utf16('{"ö":"€"}', false), text: '{"ö":"€"}' },
  { name: 'a broken sequence', bytes: Buffer.from([0x61, 0xc3, 0x62]), text: 'a\ufffdb' },
  { name: 'empty', bytes: Buffer.alloc(0), text: '' },
];

test('a chosen file\'s text is decoded the same from the bytes kept for it as from the file itself', async () => {
  for (const row of rows) {
    const bytes = new Uint8Array(row.bytes);
    const kept = new File([bytes], 'a.nudo');
    chosenFile.keep(kept, [bytes]);
    assert.strictEqual(await chosenFile.text(kept), row.text, `${row.name}, kept bytes`);
    assert.strictEqual(await chosenFile.text(new File([bytes], 'b.nudo')), row.text, `${row.name}, read from the file`);
  }
});

test('a file\'s text comes from the bytes kept for it, not from a second read of the file', async () => {
  const file = new File([Buffer.from('{"aus":"Datei"}')], 'a.nudo');
  file.arrayBuffer = () => Promise.reject(new Error('read again'));
  chosenFile.keep(file, [new Uint8Array(Buffer.from('{"aus":"Dialog"}'))]);
  assert.strictEqual(await chosenFile.text(file), '{"aus":"Dialog"}');
});

test('a file kept as the pieces it was read in decodes whole, also where a piece ends inside a character', async () => {
  for (const row of rows) {
    for (let cut = 0; cut <= row.bytes.length; cut++) {
      const pieces = [row.bytes.subarray(0, cut), row.bytes.subarray(cut)].map((piece) => new Uint8Array(piece));
      const file = new File(pieces, 'a.nudo');
      chosenFile.keep(file, pieces);
      assert.strictEqual(await chosenFile.text(file), row.text, `${row.name}, cut after byte ${cut}`);
    }
    const bytewise = Array.from(row.bytes, (byte) => new Uint8Array([byte]));
    const file = new File(bytewise, 'b.nudo');
    chosenFile.keep(file, bytewise);
    assert.strictEqual(await chosenFile.text(file), row.text, `${row.name}, a byte a piece`);
  }
});

test('the text of a large file is decoded over several turns, so that the page answers between them', async () => {
  const piece = new Uint8Array(8 << 20).fill(0x61);
  const pieces = [piece, piece, piece, piece, piece, new Uint8Array(Buffer.from('ß'))];
  const file = new File(pieces, 'gross.nudo');
  chosenFile.keep(file, pieces);
  const events = [];
  const text = chosenFile.text(file).then((decoded) => { events.push('text'); return decoded; });
  // Queued behind the decode's first turn: it runs while the decode goes on.
  setTimeout(() => events.push('timer'), 0);
  const decoded = await text;
  assert.deepStrictEqual(events, ['timer', 'text']);
  assert.strictEqual(decoded.length, 5 * (8 << 20) + 1);
  assert.strictEqual(decoded.slice(-2), 'aß');
});

test('the bytes kept for a file are let go once its text is decoded, and the file is still read whole after', async () => {
  const file = new File([Buffer.from('{"aus":"Datei"}')], 'a.nudo');
  let pieces = [new Uint8Array(Buffer.from('{"aus":"Dialog"}'))];
  const piece = new WeakRef(pieces[0]);
  chosenFile.keep(file, pieces);
  pieces = null;
  assert.strictEqual(await chosenFile.text(file), '{"aus":"Dialog"}');
  await new Promise((resolve) => setImmediate(resolve));
  collectGarbage();
  assert.strictEqual(piece.deref(), undefined, 'the decoded bytes are still held beside the file');
  assert.strictEqual(await chosenFile.text(file), '{"aus":"Datei"}');
});
