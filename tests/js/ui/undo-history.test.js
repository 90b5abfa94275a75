'use strict';
const test = require('node:test');
const assert = require('node:assert');
const vm = require('vm');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

const context = loadScripts(createPageContext(), ['app/core/namespace.js', 'app/ui/undo/history.js']);
const { undoHistory } = context.RAMU3D;
const plain = (value) => JSON.parse(JSON.stringify(value));

test('a hunk replaces one span of code units and rebuilds the exact next text', () => {
  const history = undoHistory.create();
  const rows = [
    { name: 'insert at the start', prev: 'abcdef', next: 'XYabcdef', hunk: { s: 0, e: 0, t: 'XY' } },
    { name: 'insert at the end', prev: 'abcdef', next: 'abcdefXY', hunk: { s: 6, e: 6, t: 'XY' } },
    { name: 'insert in the middle', prev: 'abcdef', next: 'abcXYdef', hunk: { s: 3, e: 3, t: 'XY' } },
    { name: 'replace in the middle', prev: '{"a":12,"b":3}', next: '{"a":7,"b":3}', hunk: { s: 5, e: 7, t: '7' } },
    { name: 'pure deletion', prev: 'abcdef', next: 'abef', hunk: { s: 2, e: 4, t: '' } },
    { name: 'texts that differ only in length', prev: 'aaaa', next: 'aaaaaa', hunk: { s: 4, e: 4, t: 'aa' } },
    { name: 'everything replaced', prev: 'abc', next: 'xyz', hunk: { s: 0, e: 3, t: 'xyz' } },
    { name: 'from empty', prev: '', next: 'abc', hunk: { s: 0, e: 0, t: 'abc' } },
    // Positions count UTF-16 code units: a changed character outside the basic plane changes one unit of its pair.
    { name: 'surrogate pair changed in its low half', prev: 'a\u{1F600}b', next: 'a\u{1F601}b', hunk: { s: 2, e: 3, t: '\uDE01' } },
    { name: 'surrogate pair inserted', prev: 'ab', next: 'a\u{1F600}b', hunk: { s: 1, e: 1, t: '\u{1F600}' } },
    { name: 'surrogate pair removed', prev: 'Grüße 😀!', next: 'Grüße !', hunk: { s: 6, e: 8, t: '' } },
  ];
  for (const { name, prev, next, hunk } of rows) {
    const found = history.hunk(prev, next);
    assert.deepStrictEqual(plain(found), hunk, name);
    assert.strictEqual(history.applyHunk(prev, found), next, name);
  }
  assert.strictEqual(history.hunk('same', 'same'), null, 'equal texts give no hunk');
});

test('the history keeps its limits: whole entries at the checkpoint spacing, the oldest dropped, memory bounded', () => {
  const history = undoHistory.create();
  history.reset('{"objects":[]}');
  const stored = () => history.entries.reduce((sum, e) => sum + (e.full !== undefined ? e.full.length : e.h.t.length), 0);
  let most = 0;
  for (let i = 1; i <= 400; i++) {
    history.commit(`{"objects":[{"vid":"v","n":${i},"pad":"${'x'.repeat(2000)}"}]}`);
    most = Math.max(most, stored());
    const fulls = history.entries.map((e, k) => (e.full !== undefined ? k : -1)).filter((k) => k >= 0);
    assert.strictEqual(fulls[0], 0, 'entry 0 is whole');
    for (let k = 1; k < fulls.length; k++) assert.ok(fulls[k] - fulls[k - 1] <= 20, `whole entries at most 20 apart (commit ${i})`);
    assert.ok(fulls.length <= 120 / 20 + 2, `commit ${i}: ${fulls.length} whole entries`);
  }
  assert.strictEqual(history.entries.length, 120);
  assert.strictEqual(history.index, 119);
  // 120 copies of a 2 kB document would be 240 kB; the checkpoints keep about eight.
  assert.ok(most < 9 * 2100, `at most ${most} characters stored`);
  assert.match(history.fullAt(0), /"n":281,/, 'the oldest kept entry is the 281st commit');
  for (let k = 0; k < 120; k++) assert.match(history.fullAt(k), new RegExp(`"n":${281 + k},`), `entry ${k} rebuilds its commit`);
});

test('the 121st entry drops the oldest and turns the new oldest into a whole entry', () => {
  const history = undoHistory.create();
  history.reset('start');
  for (let i = 1; i <= 119; i++) history.commit(`state ${i}`);
  assert.strictEqual(history.entries.length, 120);
  assert.strictEqual(history.entries[1].h !== undefined, true, 'entry 1 is a hunk before the drop');
  history.commit('state 120');
  assert.strictEqual(history.entries.length, 120);
  assert.deepStrictEqual(plain(history.entries[0]), { full: 'state 1' });
  assert.strictEqual(history.fullAt(119), 'state 120');
});

test('commits and steps: redo entries are cut, unchanged texts add nothing, steps past either end are refused', () => {
  const history = undoHistory.create();
  history.reset('a');
  assert.deepStrictEqual(plain(history.state()), { canUndo: false, canRedo: false });
  history.commit('ab');
  history.commit('abc');
  history.commit('abc');
  assert.strictEqual(history.entries.length, 3);
  assert.strictEqual(history.step(-1), 'ab');
  assert.strictEqual(history.step(-1), 'a');
  assert.strictEqual(history.step(-1), null);
  assert.deepStrictEqual(plain(history.state()), { canUndo: false, canRedo: true });
  assert.strictEqual(history.step(1), 'ab');
  history.commit('abX');
  assert.deepStrictEqual(plain(history.state()), { canUndo: true, canRedo: false });
  assert.strictEqual(history.step(1), null);
  assert.strictEqual(history.step(-1), 'ab');
  history.commit('ab');
  assert.strictEqual(history.entries.length, 3, 'the text of the current entry adds nothing');
});

test('the limits take only numbers above 0', () => {
  const history = undoHistory.create();
  const rows = [[5, 7, 5, 7], [0, -1, 20, 120], ['200', '3', 20, 120], [undefined, 200, 20, 200]];
  for (const [fullEvery, maxEntries, wantFull, wantMax] of rows) {
    history.configure(fullEvery, maxEntries);
    assert.deepStrictEqual([history.fullEvery, history.maxEntries], [wantFull, wantMax], `${fullEvery}, ${maxEntries}`);
  }
});

// The worker program in a context of its own: what it posts, and a function that sends it a message.
function historyWorker() {
  const posted = [];
  const worker = vm.createContext({ postMessage: (m) => posted.push(plain(m)) });
  vm.runInContext('var self = this;', worker);
  vm.runInContext(undoHistory.workerSource(), worker);
  return { posted, send: (data) => worker.onmessage({ data }) };
}

test('the worker program answers state after every message, applied or denied for steps, and ignores unknown ones', () => {
  const { posted, send } = historyWorker();
  send({ type: 'conf', fullEvery: 2, maxEntries: 3 });
  send({ type: 'reset', raw: 'one' });
  send({ type: 'commit', raw: 'two' });
  send({ type: 'commit', raw: 'three' });
  send({ type: 'commit', raw: 'four' });
  send({ type: 'step', delta: -1 });
  send({ type: 'step', delta: -1 });
  send({ type: 'step', delta: -1 });
  send({ type: 'hello' });
  const state = (canUndo, canRedo) => ({ type: 'state', canUndo, canRedo });
  assert.deepStrictEqual(posted, [
    state(false, false), state(false, false), state(true, false), state(true, false), state(true, false),
    { type: 'applied', raw: 'three' }, state(true, true),
    { type: 'applied', raw: 'two' }, state(false, true),
    { type: 'denied' }, state(false, true),
  ]);
});

test('the worker reports the contents its entries still name after every numbered reset or commit', () => {
  const { posted, send } = historyWorker();
  send({ type: 'conf', fullEvery: 5, maxEntries: 2 });
  const rows = [
    { message: { type: 'reset', raw: '{"r":1}', refs: [1], seq: 1 }, held: [1] },
    { message: { type: 'commit', raw: '{"r":2}', refs: [2], seq: 2 }, held: [1, 2] },
    { message: { type: 'commit', raw: '{"r":2,"x":1}', refs: [2], seq: 3 }, held: [2], why: 'the oldest entry dropped' },
    { message: { type: 'commit', raw: '{"r":3}', refs: [3], seq: 4 }, held: [2, 3], why: 'a hunk made whole keeps its contents' },
    { message: { type: 'commit', raw: '{"r":3}', refs: [3], seq: 5 }, held: [2, 3], why: 'an unchanged text' },
    { message: { type: 'reset', raw: '{}', refs: [], seq: 6 }, held: [], why: 'a new document' },
  ];
  for (const { message, held, why } of rows) {
    posted.length = 0;
    send(message);
    assert.deepStrictEqual(posted[0], { type: 'held', refs: held, seen: message.seq }, why || message.raw);
  }
  send({ type: 'step', delta: -1 });
  assert.deepStrictEqual(posted.slice(-2), [{ type: 'denied' }, { type: 'state', canUndo: false, canRedo: false }]);
});

// The page side with the history on the page (no Worker here) and a watcher that never ticks by itself; the
// start builds the interface, then the panel fills in a field, all in one task.
async function startedWithHistory(start, settings = {}) {
  const page = createPageContext({ setInterval: () => 0, ...settings });
  const built = [];
  page.document = {
    querySelector: () => null,
    getElementById: () => null,
    addEventListener: () => {},
  };
  loadScripts(page, ['app/core/namespace.js', 'app/core/utils.js', 'app/files/attachment-files.js', 'app/ui/undo/history.js', 'app/ui/undo/content-refs.js']);
  vm.runInContext('RAMU3D.ui = { init: function () {} }; RAMU3D.csg = {}; RAMU3D.panel = {};', page);
  page.RAMU3D.csg.generateChanged = (file) => built.push(plain(file));
  const create = page.RAMU3D.undoHistory.create;
  const made = [];
  page.RAMU3D.undoHistory.create = () => made[made.push(create()) - 1];
  loadScripts(page, ['app/ui/undo/undohistory.js']);
  page.RAMU3D.tabs = { tab1: { file: start } };
  page.RAMU3D.ui.init();
  start.objects[0].size.offset = 0;
  await new Promise(setImmediate);
  return { page, history: page.RAMU3Daddons.UI_undohistory, built, entries: () => made[0].entries };
}

test('the document as the start leaves it is the first state, even when it changes before the first tick', async () => {
  const start = { vid: 'vidDoc', lastmodify: 1, objects: [{ vid: 'a', size: { x: 10 } }] };
  const { page, history, built } = await startedWithHistory(start);
  const shown = JSON.stringify(start);
  assert.deepStrictEqual([history.canUndo(), history.canRedo()], [false, false]);
  start.objects[0].size.x = 45;
  start.lastmodify = 2;
  history.undo();
  assert.strictEqual(JSON.stringify(page.RAMU3D.tabs.tab1.file), shown, 'the undo returns to the document shown after the start');
  assert.deepStrictEqual(built, [JSON.parse(shown)], 'the view is rebuilt from it');
  assert.deepStrictEqual([history.canUndo(), history.canRedo()], [false, true], 'the start itself is no step');
  history.redo();
  assert.strictEqual(page.RAMU3D.tabs.tab1.file.objects[0].size.x, 45);
});

// A change the watcher sees (the stamp moves) and an undo and redo, which commit it first.
function changed(page, history, change) {
  const file = page.RAMU3D.tabs.tab1.file;
  change(file);
  file.lastmodify += 1;
  history.undo();
  history.redo();
}

const LARGE = (letter) => letter.repeat(1 << 20);

test('undo and redo across a change of a large attachment give back its content; other changes leave it out of the texts', async () => {
  const start = { vid: 'vidDoc', lastmodify: 1, objects: [{ vid: 'a', size: { x: 10 } }], attachments: [{ vid: 'm', filetype: 'stl', content: LARGE('A') }] };
  const { page, history, entries } = await startedWithHistory(start);
  const first = JSON.stringify(page.RAMU3D.tabs.tab1.file);
  changed(page, history, (file) => { file.objects[0].size.x = 20; });
  const second = JSON.stringify(page.RAMU3D.tabs.tab1.file);
  changed(page, history, (file) => { file.attachments[0].content = LARGE('B'); });
  assert.strictEqual(entries().length, 3);
  const stored = entries().map((e) => (e.full !== undefined ? e.full.length : e.h.t.length));
  assert.ok(stored.every((length) => length < 1000), `the entries hold ${stored} characters`);
  history.undo();
  assert.strictEqual(page.RAMU3D.tabs.tab1.file.attachments[0].content, LARGE('A'));
  assert.strictEqual(JSON.stringify(page.RAMU3D.tabs.tab1.file), second);
  history.undo();
  assert.strictEqual(JSON.stringify(page.RAMU3D.tabs.tab1.file), first);
  history.redo();
  history.redo();
  assert.strictEqual(page.RAMU3D.tabs.tab1.file.attachments[0].content, LARGE('B'));
  assert.deepStrictEqual([history.canUndo(), history.canRedo()], [true, false]);
});

test('contents no history entry names any more are let go: dropped entries, redo entries cut, a new document', async () => {
  const start = { vid: 'vidDoc', lastmodify: 1, objects: [{ vid: 'a', size: { x: 10 } }], attachments: [{ vid: 'm', content: LARGE('@') }] };
  const { page, history } = await startedWithHistory(start, { RAMU3D_undohistoryMax: 3 });
  const letters = 'CDEFGHIJ';
  for (const letter of letters) changed(page, history, (file) => { file.attachments[0].content = LARGE(letter); });
  assert.strictEqual(history.keptContents(), 3, 'the three entries kept, one content each');
  history.undo();
  history.undo();
  assert.strictEqual(page.RAMU3D.tabs.tab1.file.attachments[0].content, LARGE('H'));
  changed(page, history, (file) => { file.objects[0].size.x = 30; });
  assert.strictEqual(history.keptContents(), 1, 'the redo entries are cut with their contents');
  page.RAMU3D.tabs.tab1 = { file: { vid: 'vidOther', lastmodify: 1, objects: [], attachments: [] } };
  history.undo();
  assert.strictEqual(history.keptContents(), 0, 'a new document starts a history of its own');
});
