'use strict';
const test = require('node:test');
const assert = require('node:assert');
const vm = require('node:vm');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

// The queue in a page context of its own, with a recording engine and the test's mocked timers.
function setUp(t) {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const logs = [];
  const context = createPageContext({
    setTimeout: globalThis.setTimeout,
    clearTimeout: globalThis.clearTimeout,
    console: { ...console, warn: (...a) => logs.push(a.map(String).join(' ')), error: (...a) => logs.push(a.map(String).join(' ')) },
  });
  loadScripts(context, ['app/core/namespace.js', 'app/core/view-queue.js']);
  const calls = [];
  context.RAMU3D.async.generate = (file, vid, aim, resolution) => calls.push({ file: file.name, vid, aim, resolution });
  return { context, queue: context.RAMU3D.async.viewQueue, async: context.RAMU3D.async, calls, logs };
}

const doc = (name) => ({ name, objects: [] });

test('a burst of requests runs the first and keeps only the newest waiting', (t) => {
  const { async, queue, calls } = setUp(t);
  async.requestView(doc('A'), 'x', 32);
  async.requestView(doc('B'), 'x', 32);
  async.requestView(doc('C'), 'x');
  assert.deepStrictEqual(calls, [{ file: 'A', vid: 'x', aim: 'threem', resolution: 32 }]);
  queue.notifyDone('x');
  assert.deepStrictEqual(calls.map((c) => c.file), ['A', 'C']);
  queue.notifyDone('x');
  assert.strictEqual(calls.length, 2);
  assert.strictEqual(queue.inFlight.size, 0);
});

test('a missing or zero resolution counts as 32', (t) => {
  const { async, queue, calls } = setUp(t);
  async.requestView(doc('A'), 'x', 0);
  async.requestView(doc('B'), 'x');
  assert.strictEqual(queue.pending.get('x').resolution, 32);
  async.requestView(doc('C'), 'y');
  assert.deepStrictEqual(calls.map((c) => c.resolution), [32, 32]);
});

test('the stall guard releases an object after 15000 ms and dispatches its waiting request', (t) => {
  const { async, calls, logs } = setUp(t);
  async.requestView(doc('A'), 'x');
  async.requestView(doc('B'), 'x');
  t.mock.timers.tick(14999);
  assert.strictEqual(calls.length, 1);
  t.mock.timers.tick(1);
  assert.deepStrictEqual(logs, ['[RAMU3D.async] Stall-Guard fuer x - Generierung gilt als abgeschlossen.']);
  assert.deepStrictEqual(calls.map((c) => c.file), ['A', 'B']);
});

test('notifyDone, forget and clear', async (t) => {
  await t.test('notifyDone for an idle id changes nothing', (t2) => {
    const { queue } = setUp(t2);
    queue.notifyDone('nothing');
    assert.strictEqual(queue.inFlight.size + queue.pending.size + queue.stall.size, 0);
  });
  await t.test('forget drops the waiting request but the object stays in flight', (t2) => {
    const { async, queue, calls } = setUp(t2);
    async.requestView(doc('A'), 'x');
    async.requestView(doc('B'), 'x');
    queue.forget('x');
    async.requestView(doc('C'), 'x');
    queue.notifyDone('x');
    assert.deepStrictEqual(calls.map((c) => c.file), ['A', 'C']);
  });
  await t.test('after clear a new request is dispatched at once', (t2) => {
    const { async, queue, calls } = setUp(t2);
    async.requestView(doc('A'), 'x');
    async.requestView(doc('B'), 'x');
    queue.clear();
    assert.strictEqual(queue.stall.size, 0);
    async.requestView(doc('C'), 'x');
    assert.deepStrictEqual(calls.map((c) => c.file), ['A', 'C']);
  });
});

test('an engine call that raises is logged and finishes the object at once', (t) => {
  const { context, async, queue, logs } = setUp(t);
  context.RAMU3D.async.generate = () => {
    throw new Error('kein Dokument');
  };
  async.requestView(doc('A'), 'x');
  assert.strictEqual(queue.inFlight.size, 0);
  assert.strictEqual(queue.stall.size, 0);
  assert.deepStrictEqual(logs, ['[RAMU3D.async] requestView dispatch error: Error: kein Dokument']);
});

test('generateAll empties the view and requests every visible object that is not a parameter', (t) => {
  const { context, calls } = setUp(t);
  const events = [];
  context.RAMU3D.threem = {
    clear: () => events.push('clear'),
    scheduleAutoFit: () => events.push('fit'),
  };
  context.RAMU3D.editor2d = { refresh: (file) => events.push(`refresh ${file.name}`) };
  const file = {
    name: 'D',
    objects: [
      { vid: 'a', type: 'cube' },
      { vid: 'b', type: 'cube', visible: false },
      { vid: 'c', type: 'parameter' },
      { vid: 'd', type: 'sphere', visible: true },
      { vid: 'e', type: 'sphere', visible: 0 },
    ],
  };
  context.RAMU3D.csg.generateAll(file);
  assert.deepStrictEqual(calls.map((c) => c.vid), ['a', 'd']);
  assert.deepStrictEqual(events, ['clear', 'fit', 'refresh D']);
});

test('generateAll sends its requests in their order a few each turn; the rest count as outstanding, and a clear or another document drops them', (t) => {
  const { context, queue, calls } = setUp(t);
  // Each request takes 30 ms of the page's clock.
  let clock = 0;
  vm.runInContext('Date', context).now = () => clock;
  context.RAMU3D.async.generate = (file, vid) => {
    calls.push(`${file.name} ${vid}`);
    clock += 30;
  };
  const file = (name) => ({ name, vid: name, objects: ['a', 'b', 'c', 'd', 'e'].map((vid) => ({ vid, type: 'cube' })) });
  const first = file('A');
  context.RAMU3D.csg.generateAll(first);
  assert.deepStrictEqual(calls, ['A a', 'A b']);
  assert.deepStrictEqual([...queue.outstanding()].sort(), ['a', 'b', 'c', 'd', 'e']);
  const woken = [];
  queue.whenIdle(() => woken.push('idle'));
  queue.notifyDone('a');
  queue.notifyDone('b');
  assert.deepStrictEqual(woken, [], 'the later requests are still to come');
  // A request for a waiting object made meanwhile goes at once and is not sent again.
  const edited = { ...first, name: 'A2' };
  context.RAMU3D.async.requestView(edited, 'd');
  t.mock.timers.tick(0);
  assert.deepStrictEqual(calls, ['A a', 'A b', 'A2 d', 'A c', 'A e']);
  ['c', 'd', 'e'].forEach((vid) => queue.notifyDone(vid));
  assert.deepStrictEqual(woken, ['idle']);

  calls.length = 0;
  context.RAMU3D.csg.generateAll(first);
  context.RAMU3D.csg.generateAll(file('B'));
  t.mock.timers.tick(0);
  t.mock.timers.tick(0);
  assert.deepStrictEqual(calls, ['A a', 'A b', 'B a', 'B b', 'B c', 'B d', 'B e']);
  calls.length = 0;
  context.RAMU3D.csg.generateAll(first);
  queue.clear();
  t.mock.timers.tick(0);
  assert.deepStrictEqual(calls, ['A a', 'A b']);
  assert.deepStrictEqual([...queue.outstanding()], []);
});

test('generateAll frames another document, not the shown one built again', (t) => {
  const { context, queue } = setUp(t);
  const fits = [];
  context.RAMU3D.threem = { clear: () => {}, scheduleAutoFit: () => fits.push(queue.shownDocument) };
  queue.shownDocument = 'start';
  const rows = [
    { file: { vid: 'start', objects: [] }, fit: false },
    { file: { vid: 'other', objects: [] }, fit: true },
    { file: { vid: 'other', objects: [] }, fit: false },
    { file: { vid: 'start', objects: [] }, fit: true },
    { file: { objects: [] }, fit: true },
  ];
  for (const { file, fit } of rows) {
    const before = fits.length;
    context.RAMU3D.csg.generateAll(file);
    assert.strictEqual(fits.length - before, fit ? 1 : 0, `${file.vid}`);
  }
});

test('whenIdle calls back once nothing is built or waits to be built, and can be cancelled', (t) => {
  const { async, queue } = setUp(t);
  const woken = [];
  queue.whenIdle(() => woken.push('at once'));
  assert.deepStrictEqual(woken, ['at once']);
  async.requestView(doc('A'), 'x');
  async.requestView(doc('B'), 'x');
  async.requestView(doc('A'), 'y');
  queue.whenIdle(() => woken.push('idle'));
  const cancel = queue.whenIdle(() => woken.push('cancelled'));
  cancel();
  assert.deepStrictEqual([...queue.outstanding()].sort(), ['x', 'y']);
  queue.notifyDone('x');
  queue.notifyDone('y');
  assert.deepStrictEqual(woken, ['at once'], 'x waits to be built again');
  queue.notifyDone('x');
  assert.deepStrictEqual(woken, ['at once', 'idle']);
  async.requestView(doc('C'), 'z');
  queue.whenIdle(() => woken.push('cleared'));
  queue.clear();
  assert.deepStrictEqual(woken, ['at once', 'idle', 'cleared']);
});
