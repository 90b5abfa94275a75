'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

const context = loadScripts(createPageContext(), ['app/core/namespace.js', 'app/files/attachment-files.js', 'app/ui/undo/content-refs.js']);
const { undoContents, attachmentFiles } = context.RAMU3D;

const LARGE = 'A'.repeat(1 << 20);
const OTHER = 'B'.repeat(1 << 20);
const SMALL = 'c'.repeat(attachmentFiles.OWN_FILE_CHARS - 1);
const docWith = (attachments) => ({ vid: 'vidDoc', objects: [{ vid: 'o', size: { x: 1 } }], attachments });

test('a snapshot names each large content by one number and fills back the very same string in its place', () => {
  const rows = [
    { name: 'one large content', attachments: [{ vid: 'a', filetype: 'stl', content: LARGE, filename: 'a.stl' }], refs: 1 },
    { name: 'the same content twice', attachments: [{ vid: 'a', content: LARGE }, { vid: 'b', content: LARGE }], refs: 1 },
    { name: 'two contents beside a small one', attachments: [{ vid: 'a', content: LARGE }, { vid: 's', content: SMALL }, { vid: 'b', content: OTHER }], refs: 2 },
    { name: 'only small contents and an included document', attachments: [{ vid: 's', content: SMALL }, { vid: 'n', content: { objects: [] } }], refs: 0 },
  ];
  for (const { name, attachments, refs } of rows) {
    const store = undoContents.create();
    const doc = docWith(attachments);
    const snapshot = store.snapshot(doc);
    assert.strictEqual(snapshot.refs.length, refs, name);
    const large = attachments.filter((a) => typeof a.content === 'string' && a.content.length >= 1 << 20).length;
    assert.ok(snapshot.text.length <= JSON.stringify(doc).length - large * ((1 << 20) - 100), `${name}: ${snapshot.text.length} characters`);
    assert.deepStrictEqual(doc.attachments, attachments, `${name}: the document itself is left alone`);
    const parsed = JSON.parse(snapshot.text);
    assert.strictEqual(store.fill(parsed), true, name);
    assert.strictEqual(JSON.stringify(parsed), JSON.stringify(doc), `${name}: the document as it was, keys in their order`);
    parsed.attachments.forEach((a, i) => {
      if (typeof a.content === 'string') assert.strictEqual(a.content, attachments[i].content, `${name}: content ${i}`);
    });
    assert.strictEqual(store.snapshot(parsed).text, snapshot.text, `${name}: the filled document gives the same snapshot`);
  }
});

test('contents no entry names are let go once the history has seen the messages that named them', () => {
  const rows = [
    { name: 'the first held, the second in a message not seen yet', held: [1], seen: 1, kept: 2 },
    { name: 'neither held, the second in a message not seen yet', held: [], seen: 1, kept: 1 },
    { name: 'the second held, every message seen', held: [2], seen: 2, kept: 1 },
    { name: 'both held', held: [1, 2], seen: 2, kept: 2 },
    { name: 'neither held, every message seen', held: [], seen: 2, kept: 0 },
  ];
  for (const { name, held, seen, kept } of rows) {
    const store = undoContents.create();
    const first = store.snapshot(docWith([{ vid: 'a', content: LARGE }]));
    assert.strictEqual(store.send(), 1, name);
    const second = store.snapshot(docWith([{ vid: 'a', content: OTHER }]));
    assert.strictEqual(store.send(), 2, name);
    assert.deepStrictEqual([...first.refs, ...second.refs], [1, 2], name);
    store.keepOnly(held, seen);
    assert.strictEqual(store.size(), kept, name);
    assert.strictEqual(store.fill(JSON.parse(first.text)), held.includes(1), `${name}: the first content`);
    assert.strictEqual(store.fill(JSON.parse(second.text)), held.includes(2) || seen < 2, `${name}: the second content`);
  }
});

test('a content let go gets a new number when a document holds it again, so no old entry names it', () => {
  const store = undoContents.create();
  const first = store.snapshot(docWith([{ vid: 'a', content: LARGE }]));
  store.keepOnly([], store.send());
  const again = store.snapshot(docWith([{ vid: 'a', content: LARGE }]));
  assert.notDeepStrictEqual(again.refs, first.refs);
  assert.strictEqual(store.fill(JSON.parse(first.text)), false);
  assert.strictEqual(store.fill(JSON.parse(again.text)), true);
});
