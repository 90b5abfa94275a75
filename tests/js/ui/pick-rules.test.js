'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

const { RAMU3D } = loadScripts(createPageContext(), ['app/ui/view/pick-rules.js']);
const rules = RAMU3D.viewPickRules;
// Records made in the page context, compared as plain values.
const plain = (value) => JSON.parse(JSON.stringify(value));

test('a click selects the nearest object, or the one behind when the nearest is already selected', () => {
  const rows = [
    { uids: [], selected: null, expected: null },
    { uids: [null, null], selected: 'a', expected: null },
    { uids: ['a', 'a', 'b'], selected: null, expected: 'a' },
    { uids: ['a', 'a', 'b'], selected: 'a', expected: 'b' },
    { uids: [null, 'a', 'b', 'c'], selected: 'b', expected: 'a' },
    { uids: ['a'], selected: 'a', expected: 'a' },
    { uids: ['a', 'b', 'c'], selected: 'c', expected: 'a' },
  ];
  for (const { uids, selected, expected } of rows) assert.strictEqual(rules.pickVid(uids, selected), expected, JSON.stringify(uids));

  // Three objects under one spot: repeated clicks alternate between the first two.
  let selected = null;
  const seen = [];
  for (let i = 0; i < 4; i++) seen.push((selected = rules.pickVid(['a', 'b', 'c'], selected)));
  assert.deepStrictEqual(seen, ['a', 'b', 'a', 'b']);
});

test('two taps are a double tap when under 300 ms and 20 px apart on the same object or both on none', () => {
  const last = { time: 1000, x: 100, y: 100, uid: 'a' };
  const rows = [
    { tap: { time: 1250, x: 110, y: 100, uid: 'a' }, expected: true },
    { tap: { time: 1350, x: 100, y: 100, uid: 'a' }, expected: false },
    { tap: { time: 1100, x: 112, y: 116, uid: 'a' }, expected: false },
    { tap: { time: 1100, x: 100, y: 100, uid: 'b' }, expected: false },
    { tap: { time: 1100, x: 100, y: 100, uid: null }, expected: false },
  ];
  for (const { tap, expected } of rows) assert.strictEqual(rules.isDoubleTap(last, tap), expected, JSON.stringify(tap));
  assert.strictEqual(rules.isDoubleTap({ time: 1000, x: 0, y: 0, uid: null }, { time: 1200, x: 5, y: 5, uid: null }), true);
  assert.strictEqual(rules.isDoubleTap({ time: 0, x: 0, y: 0, uid: null }, { time: 100, x: 0, y: 0, uid: null }), false);
});

test('held keys lock the drag: x to x, y or z to y', () => {
  const rows = [[[], null], [['x'], 'x'], [['y'], 'y'], [['z'], 'y'], [['x', 'y'], 'x'], [['z', 'y'], 'y']];
  for (const [keys, expected] of rows) assert.strictEqual(rules.heldLock(new Set(keys)), expected, keys.join());
});

test('a drag chooses z mode and its lock, and never moves an axis held by an expression', () => {
  const free = { x: false, y: false, z: false };
  const rows = [
    { name: 'ctrl drag in the plane', o: { shift: false, armed: false, axis: null, held: null, expressions: free }, expected: { zMode: false, lock: null } },
    { name: 'shift moves along z', o: { shift: true, armed: false, axis: null, held: 'x', expressions: free }, expected: { zMode: true, lock: null } },
    { name: 'armed on z', o: { shift: false, armed: true, axis: 'z', held: null, expressions: free }, expected: { zMode: true, lock: null } },
    { name: 'axis z without arming is no z mode', o: { shift: false, armed: false, axis: 'z', held: null, expressions: free }, expected: { zMode: false, lock: null } },
    { name: 'armed on x locks x, held keys ignored', o: { shift: false, armed: true, axis: 'x', held: 'y', expressions: free }, expected: { zMode: false, lock: 'x' } },
    { name: 'armed on xy is free', o: { shift: false, armed: true, axis: 'xy', held: 'x', expressions: free }, expected: { zMode: false, lock: null } },
    { name: 'held lock without arming', o: { shift: false, armed: false, axis: 'x', held: 'y', expressions: free }, expected: { zMode: false, lock: 'y' } },
    { name: 'z expression refuses z mode', o: { shift: true, armed: false, axis: null, held: null, expressions: { x: false, y: false, z: true } }, expected: null },
    { name: 'x expression under lock x refuses', o: { shift: false, armed: true, axis: 'x', held: null, expressions: { x: true, y: false, z: false } }, expected: null },
    { name: 'y expression under lock y refuses', o: { shift: false, armed: false, axis: null, held: 'y', expressions: { x: false, y: true, z: false } }, expected: null },
    { name: 'x expression restricts to y', o: { shift: false, armed: false, axis: null, held: null, expressions: { x: true, y: false, z: false } }, expected: { zMode: false, lock: 'y' } },
    { name: 'y expression restricts to x', o: { shift: false, armed: true, axis: 'xy', held: null, expressions: { x: false, y: true, z: false } }, expected: { zMode: false, lock: 'x' } },
    { name: 'both expressions refuse', o: { shift: false, armed: false, axis: null, held: null, expressions: { x: true, y: true, z: false } }, expected: null },
    { name: 'z expression does not hinder a plane drag', o: { shift: false, armed: false, axis: null, held: null, expressions: { x: false, y: false, z: true } }, expected: { zMode: false, lock: null } },
  ];
  for (const { name, o, expected } of rows) assert.deepStrictEqual(plain(rules.dragMode(o)), expected, name);
  assert.strictEqual(rules.isExpression('=2*{{p}}'), true);
  assert.strictEqual(rules.isExpression('12'), false);
  assert.strictEqual(rules.isExpression(12), false);
});

test('the drag plane is the x-y plane, or in z mode upright through kz and facing the camera', () => {
  // View coordinates: the document's z axis is the view's y axis.
  const kz = { x: 0, y: 1, z: 0 };
  const hit = { x: 10, y: 5, z: 0 };
  const rows = [
    { zMode: false, camera: { x: 0, y: 100, z: 0 }, expected: { x: 0, y: 1, z: 0 } },
    { zMode: true, camera: { x: 10, y: 50, z: -40 }, expected: { x: 0, y: 0, z: 1 } },
    { zMode: true, camera: { x: -20, y: 80, z: 0 }, expected: { x: 1, y: 0, z: 0 } },
    { zMode: true, camera: { x: 7, y: 9, z: 4 }, expected: { x: 0.6, y: 0, z: -0.8 } },
    // Camera straight above the hit: no horizontal part left, a fixed upright plane.
    { zMode: true, camera: { x: 10, y: 90, z: 0 }, expected: { x: 1, y: 0, z: 0 } },
  ];
  for (const { zMode, camera, expected } of rows) {
    const n = rules.planeNormal(zMode, camera, hit, kz);
    for (const k of ['x', 'y', 'z']) assert.ok(Math.abs(n[k] - expected[k]) < 1e-9, `${JSON.stringify(camera)} ${k}: ${n[k]}`);
  }
});
