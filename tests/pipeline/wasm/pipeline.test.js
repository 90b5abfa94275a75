'use strict';
// The WebAssembly module's pipeline class and list classes as the page uses them.
const { test, before } = require('node:test');
const assert = require('node:assert');
const { loadTorvane, scope, doubles, points, profiles, ringsOf, measureRings, measureSolid } = require('../../support/torvane-wasm.js');

let m;
before(async () => {
  m = await loadTorvane();
});

const doc = (...objects) => JSON.stringify({ objects });
const cylinderAndCircle = doc(
  { vid: 'cyl', type: 'cylinder', size: { diameter: 10, height: 5 } },
  { vid: 'ring', type: 'circle', size: { diameter: 10 } });

test('a new pipeline divides circles into 64 segments until told another count', () => {
  const rows = [{ set: null, segments: 64 }, { set: 96, segments: 96 }, { set: 12, segments: 12 }];
  for (const row of rows) {
    const s = scope();
    const pipe = s.keep(new m.RamuPipeline());
    if (row.set !== null) pipe.setDefaultCircularSegments(row.set);
    // A cylinder's n-gon: n side quads and two caps of n - 2 triangles.
    assert.strictEqual(s.keep(pipe.build(cylinderAndCircle, 'cyl')).getMesh().numTri, 4 * row.segments - 4, `${row.set}`);
    const [ring] = ringsOf(m, s.keep(pipe.resolve2DCrossSection(cylinderAndCircle, 'ring')));
    assert.strictEqual(ring.length, 2 * row.segments, `${row.set}`);
    s.free();
  }
});

test('a file built within the triangle bound lowers its segments to the largest count under it, on this build only', () => {
  const s = scope();
  const pipe = s.keep(new m.RamuPipeline());
  pipe.setDefaultCircularSegments(3 * 8192);
  const torus = doc({ vid: 't', type: 'torus' });
  assert.strictEqual(s.keep(pipe.buildWithinTriangles(torus, 't')).getMesh().numTri, 2 * 1414 * 1414);
  assert.strictEqual(pipe.segmentsBuilt(), 1414);
  assert.throws(() => pipe.build(torus, 't'), /a torus of 24576 segments makes 1207959552 triangles, more than 4000000/);
  assert.strictEqual(pipe.segmentsBuilt(), 3 * 8192);
  s.free();
});

test('documents that are not JSON or lead nowhere give empty results without an error', () => {
  const rows = [
    { name: 'not JSON', text: '{not json', vid: 'a' },
    { name: 'empty text', text: '', vid: 'a' },
    { name: 'no objects', text: '{}', vid: 'a' },
    { name: 'missing vid', text: cylinderAndCircle, vid: 'none' },
    { name: 'reference cycle', vid: 'a', text: doc(
      { vid: 'a', type: 'union', baseObjects: ['b'] }, { vid: 'b', type: 'merge2d', union: ['a'] }) },
  ];
  const s = scope();
  const pipe = s.keep(new m.RamuPipeline());
  for (const row of rows) {
    assert.strictEqual(s.keep(pipe.build(row.text, row.vid)).isEmpty(), true, row.name);
    assert.strictEqual(s.keep(pipe.resolve2DCrossSection(row.text, row.vid)).isEmpty(), true, row.name);
  }
  s.free();
});

test('a failure in the pipeline reaches JavaScript as an Error with its message, and the module goes on', () => {
  const notARecord = doc({ vid: 'a', type: 'rectangle', size: { x: '= {{q}}', y: 5 } }, 42);
  const vidNumber = doc({ vid: 3, type: 'parameter' }, { vid: 'a', type: 'cube', size: { x: '= {{q}}' } });
  const rows = [
    { name: 'build, entry not a record', call: (pipe) => pipe.build(notARecord, 'a'), message: /not a record/ },
    { name: 'cross-section, entry not a record', call: (pipe) => pipe.resolve2DCrossSection(notARecord, 'a'), message: /not a record/ },
    { name: 'build, vid not a text', call: (pipe) => pipe.build(vidNumber, 'a'), message: /must be string/ },
    { name: 'multi-object model, item not a text', call: () => m._ramuMultiObjectXML(doc(), [['a', 5]]), message: /must be texts/ },
    { name: 'multi-object model, resolving fails', call: () => m._ramuMultiObjectXML(notARecord, [['a']]), message: /not a record/ },
  ];
  const s = scope();
  const pipe = s.keep(new m.RamuPipeline());
  for (const row of rows) {
    assert.throws(() => row.call(pipe), (e) => e instanceof Error && row.message.test(e.message), row.name);
    assert.strictEqual(measureSolid(s.keep(pipe.build(cylinderAndCircle, 'cyl'))).triangles, 252, `after ${row.name}`);
  }
  s.free();
});

test('list classes give undefined and false for indices out of range and change nothing', () => {
  const rows = [
    { name: 'Vector_double', make: () => doubles(m, [1, 2]), item: () => 7, read: (v) => v,
      before: [1, 2], after: [1, 7] },
    { name: 'Vector2_double', make: () => points(m, [[1, 2], [3, 4]]), item: () => doubles(m, [9]),
      read: (v) => Array.from({ length: v.size() }, (_, k) => v.get(k)), before: [[1, 2], [3, 4]], after: [[1, 2], [9]] },
    { name: 'Vector_crossSection', make: (s) => profiles(m, [1, 2].map((size) => s.keep(m._ramuRectangle(size, size, 0, 0)))),
      item: () => m._ramuRectangle(3, 3, 0, 0), read: (p) => measureRings(ringsOf(m, p)).area, before: [1, 4], after: [1, 9] },
  ];
  for (const row of rows) {
    const s = scope();
    const list = s.keep(row.make(s));
    const item = row.item();
    const contents = () => Array.from({ length: list.size() }, (_, i) => {
      const value = list.get(i);
      const read = row.read(value);
      if (typeof value === 'object') value.delete();
      return read;
    });
    for (const index of [2, 5]) {
      assert.strictEqual(list.get(index), undefined, `${row.name} get(${index})`);
      assert.strictEqual(list.set(index, item), false, `${row.name} set(${index})`);
    }
    assert.deepStrictEqual(contents(), row.before, row.name);
    assert.strictEqual(list.set(1, item), true, row.name);
    assert.deepStrictEqual(contents(), row.after, row.name);
    if (typeof item === 'object') item.delete();
    s.free();
  }
});

test('cross-sections of 2D objects come out as one flat ring per contour', () => {
  const rows = [
    { name: 'rectangle 20 x 10', vid: 'r', expected: { rings: 1, points: [4], area: 200, min: [0, 0], max: [20, 10] } },
    { name: 'placed rectangle', vid: 'moved', expected: { rings: 1, area: 200, min: [5, -5], max: [25, 5] } },
    { name: 'circle with a hole', vid: 'holed', expected: { rings: 2, points: [64, 64], min: [-10, -10], max: [10, 10],
      area: 32 * Math.sin(2 * Math.PI / 64) * (100 - 25) } },
    { name: 'a solid has no contour', vid: 'box', expected: { rings: 0 } },
    { name: 'no such object', vid: 'none', expected: { rings: 0 } },
  ];
  const text = doc(
    { vid: 'r', type: 'rectangle', size: { x: 20, y: 10 } },
    { vid: 'moved', type: 'rectangle', size: { x: 20, y: 10 }, move: { x: 5, y: -5 } },
    { vid: 'big', type: 'circle', size: { diameter: 20 } },
    { vid: 'small', type: 'circle', size: { diameter: 10 } },
    { vid: 'holed', type: 'merge2d', union: ['big'], subtract: ['small'] },
    { vid: 'box', type: 'cube', size: { x: 5, y: 5, z: 5 } });
  const s = scope();
  const pipe = s.keep(new m.RamuPipeline());
  for (const row of rows) {
    const rings = ringsOf(m, s.keep(pipe.resolve2DCrossSection(text, row.vid)));
    const got = { ...measureRings(rings), points: rings.map((r) => r.length / 2) };
    for (const [key, value] of Object.entries(row.expected)) {
      if (key === 'area') assert.ok(Math.abs(got.area - value) < 1e-6, `${row.name}: area ${got.area}`);
      else assert.deepStrictEqual(got[key], value, `${row.name}: ${key}`);
    }
  }
  s.free();
});

test('the 2D plate thickness sets the height of flat objects from the next build on', () => {
  const text = doc({ vid: 'r', type: 'rectangle', size: { x: 20, y: 10 } });
  // The first flat object of a document lies one layer step (0.05) up.
  const rows = [{ set: null, thickness: 0.001 }, { set: 2, thickness: 2 }, { set: 0.5, thickness: 0.5 }];
  for (const row of rows) {
    const s = scope();
    const pipe = s.keep(new m.RamuPipeline());
    if (row.set !== null) pipe.set2DPlateThickness(row.set);
    const got = measureSolid(s.keep(pipe.build(text, 'r')));
    assert.ok(Math.abs(got.min[2] - 0.05) < 1e-6 && Math.abs(got.max[2] - (0.05 + row.thickness)) < 1e-6, `${row.set}: z ${got.min[2]}..${got.max[2]}`);
    assert.ok(Math.abs(got.volume - 200 * row.thickness) < 1e-3 * row.thickness, `${row.set}: volume ${got.volume}`);
    s.free();
  }
});
