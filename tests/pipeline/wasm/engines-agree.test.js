'use strict';
// The three engines build the same document into the same solid. The shipped tool and the WebAssembly build
// run one pipeline and give the very same mesh, bit for bit. The page's built-in engine reads every field as
// the pipeline does, with its fall-backs, so a build that falls back to it shows the same solid: equal volume
// and bounds within what its own way of dividing curves allows.
const test = require('node:test');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const assert = require('node:assert');
const { run, decodeMesh, measure } = require('../../support/torvane-cli.js');
const { createBuilder, bounds, volume } = require('../../support/family-builder');
const { loadTorvane, measureSolid } = require('../../support/torvane-wasm.js');
const { measureReply } = require('../../support/mesh-measure.js');
const { seeds } = require('../fuzz/seeds.js');

const { solid: builtInSolid } = createBuilder();
const rect = (vid, x, y, more = {}) => ({ vid, type: 'rectangle', visible: false, size: { x, y, corners: 0 }, ...more });
const circle = (vid, diameter, x = 0, y = 0) => ({ vid, type: 'circle', visible: false, size: { diameter }, move: { x, y } });
const cube = (vid, size, move = {}) => ({ vid, type: 'cube', visible: false, size: { x: size, y: size, z: size }, move });
const target = (type, fields) => ({ vid: 'target', type, ...fields });
const pattern = (type, fields, source = cube('s', 2)) => [source, target(type, { baseObjects: ['s'], ...fields })];

// A plate cut one hole at a time: each subtract takes the one before it as its base.
function chainOfHoles(n) {
  const objects = [{ vid: 'plate', type: 'cube', size: { x: 8 * n, y: 10, z: 4 } }];
  for (let i = 0; i < n; i++) {
    objects.push({ vid: `h${i}`, type: 'cylinder', size: { diameter: 3, height: 6 }, move: { x: 4 + 8 * i, y: 5, z: -1 } },
      { vid: i === n - 1 ? 'target' : `s${i}`, type: 'subtract', baseObjects: [i ? `s${i - 1}` : 'plate'], subtractObjects: [`h${i}`] });
  }
  return objects;
}

// Tolerances: for flat faces what the reply's 32-bit floats round; curved solids differ by the segment
// rule of each engine, as a relative volume and in millimetres.
const FLAT = { volume: 1e-6, mm: 1e-5 };
const ROUND = { volume: 0.02, mm: 0.05 };
const THREAD = { volume: 0.03, mm: 0.05 };

// Every field the engines read differently once, with the pipeline's reading; volume where it is plain.
const rows = [
  { name: 'a cube without size is a 10 mm cube', objects: [target('cube', {})], volume: 1000 },
  { name: 'a cube of size {width: 30} is 30 wide', objects: [target('cube', { size: { width: 30 } })], volume: 3000 },
  { name: 'x at its default gives way to width', objects: [target('cube', { size: { x: 10, width: 30, y: 2, z: 2 } })], volume: 120 },
  { name: 'a bare number as size is every side of a cube', objects: [target('cube', { size: 25 })], volume: 15625 },
  { name: 'a side that holds no number takes the default, a flag counts 1', objects: [target('cube', { size: { x: 'abc', y: true, z: '4mm' } })], volume: 40 },
  { name: 'a tapered cube', objects: [target('cube', { size: { x: 10, y: 20, z: 5, offset: 2 } })], volume: (5 / 6) * (200 + 96 + 4 * 144) },
  { name: 'a cylinder without size is 10 wide and 20 high', objects: [target('cylinder', {})], tolerance: ROUND },
  { name: 'a bare number as size is diameter, height and segments of a cylinder', objects: [target('cylinder', { size: 12 })], volume: 12 * 6 * 36 * Math.sin(Math.PI / 6) },
  { name: 'a segment count is a whole number', objects: [target('cylinder', { size: { diameter: 10, height: 5, segments: '7.9' } })], volume: 5 * 3.5 * 25 * Math.sin((2 * Math.PI) / 7) },
  { name: 'a cone reads its segments', objects: [target('cone', { size: { diameter: 20, height: 30, segments: 6 } })], volume: 10 * 1.5 * Math.sqrt(3) * 100 },
  { name: 'a cone without size', objects: [target('cone', {})], tolerance: ROUND },
  { name: 'a sphere without size has diameter 10', objects: [target('sphere', {})], tolerance: ROUND },
  { name: 'a torus without size', objects: [target('torus', {})], tolerance: ROUND },
  { name: 'a triangle without size has legs of 10', objects: [target('triangle', {})], volume: 500 },
  { name: 'a flag in a move counts 1', objects: [target('cube', { size: 2, move: { x: true, y: 'abc' } })], volume: 8 },
  { name: 'stretch reads a scale that holds no number as 100', objects: pattern('stretch', { scale: { x: 'abc', y: null, z: 50 } }, cube('s', 10)), volume: 500 },
  { name: 'stretch by 0 percent leaves nothing', objects: pattern('stretch', { scale: { x: 0 } }), volume: 0 },
  { name: 'mirror with an unknown axis mirrors x', objects: pattern('mirror', { mirror: { axis: 'w' } }), volume: 8 },
  { name: 'mirror with an axis that is no text mirrors x', objects: pattern('mirror', { mirror: { axis: 2 } }), volume: 8 },
  { name: 'rectangularGrid without a grid record is 3 by 3 at 10 mm', objects: pattern('rectangularGrid', {}), volume: 72 },
  { name: 'hexagonalGrid without a grid record is 4 by 4 at 10 mm', objects: pattern('hexagonalGrid', {}), volume: 128 },
  { name: 'grid reads as rectangularGrid, width and length too', objects: pattern('grid', { grid: { rows: 2, columns: 2, width: 5, length: 6 } }), volume: 32 },
  { name: 'a pitch x of 0 stays 0 beside a width', objects: pattern('rectangularGrid', { grid: { rows: 1, columns: 3, x: 0, width: 5 } }), volume: 8 },
  { name: 'fractional rows and columns are cut to whole numbers', objects: pattern('rectangularGrid', { grid: { rows: 1.5, columns: 2.9, x: 5, y: 5 } }), volume: 16 },
  { name: 'radialArray with radius 20 sets its copies out on the circle', objects: pattern('radialArray', { grid: { count: 4, angle: 270, radius: 20 } }), volume: 32 },
  { name: 'radialArray with instanceCount 4 and no angle goes round 360 degrees', objects: pattern('radialArray', { grid: { instanceCount: 4 } }, cube('s', 10)), volume: 3000 },
  { name: 'radialArray without a grid record makes 6 copies', objects: pattern('radialArray', {}, cube('s', 2, { x: 20 })), volume: 40 },
  { name: 'a count of 0 is a count: 6 copies, instanceCount unread', objects: pattern('radialArray', { grid: { count: 0, instanceCount: 2, radius: 20 } }), volume: 40 },
  { name: 'an angle of 0 stays 0 beside a degree', objects: pattern('radialArray', { grid: { count: 3, angle: 0, degree: 90, radius: 20 } }), volume: 8 },
  { name: 'radialArray rises by its height', objects: pattern('radialArray', { grid: { count: 3, angle: 90, height: 10, radius: 5 } }), volume: 24 },
  { name: 'array with a grid record is a radial array', objects: pattern('array', { grid: { count: 4, angle: 270, radius: 20 } }), volume: 32 },
  { name: 'array with its own record moves its copies onto the circle unturned', objects: pattern('array', { array: { count: 3, angle: 180, radius: 10 } }), volume: 24 },
  { name: 'array with its own record and no count has no copies', objects: pattern('array', { array: { angle: 180, radius: 10 } }), volume: 0 },
  { name: 'cube minus cylinder', tolerance: ROUND, objects: [
    { vid: 'box', type: 'cube', size: { x: 20, y: 20, z: 10 } },
    { vid: 'bore', type: 'cylinder', visible: false, size: { diameter: 8, height: 30 }, move: { x: 0, y: 0, z: -10 } },
    target('subtract', { baseObjects: ['box'], subtractObjects: ['bore'] })] },
  { name: 'plate cut hole by hole by ten chained subtracts', tolerance: ROUND, objects: chainOfHoles(10) },
  { name: 'plate with a through hole', tolerance: ROUND, objects: [
    rect('outline', 40, 30), circle('hole', 10, 10, 10),
    target('plate', { outershell: 'outline', innercuts: [{ vid: 'hole', depth: 0 }], size: { depth: 4 } })] },
  { name: 'lathe part of a rectangle', tolerance: { volume: 0.03, mm: 0.3 }, objects: [
    rect('wall', 5, 20, { move: { x: 5 } }), target('lathe', { outcut: ['wall'], size: { segments: 48 } })] },
  { name: 'twisted extrusion of a rectangle', tolerance: { volume: 0.02, mm: 0.3 }, objects: [
    rect('base', 10, 10), target('extrudetwist', { baseObjects: ['base'], size: { height: 20, twist: 45, slices: 20 } })] },
  { name: 'M8 threaded rod of 20 mm', tolerance: THREAD, objects: [target('thread', { size: { standard: 'M8', height: 20 } })] },
  { name: 'a thread without size is M10 x 1, 20 long', tolerance: THREAD, objects: [target('thread', {})] },
  { name: 'a bare number as size is diameter, length and pitch of a thread', tolerance: ROUND, objects: [target('thread', { size: 6 })] },
  { name: 'a threaded hole without diameter and pitch is an M5', tolerance: THREAD, objects: [
    rect('outline', 20, 20), { vid: 'hole', type: 'thread', visible: false, size: {}, move: { x: 10, y: 10 } },
    target('plate', { outershell: 'outline', innercuts: [{ vid: 'hole', depth: 0 }], size: { depth: 5 } })] },
];

// The same request on both roads: the tool's reply, and the WebAssembly build's mesh as the tool would send
// it; a failure as {failed: its message}, a tool's log lines (imported meshes) aside.
function bothRoads(pipeline, file, vid, segments, colours = false) {
  const text = JSON.stringify(file);
  const tool = run(['build'], JSON.stringify({ jsonStr: text, vid, segments, wantColors: colours }));
  const native = tool.status === 0 ? JSON.parse(tool.stdout) : { failed: (/torvane-cli: build failed: (.*)/.exec(tool.stderr) || [tool.stderr])[1] };
  pipeline.setDefaultCircularSegments(segments);
  pipeline.setWantColors(colours);
  let wasm = { empty: true };
  try {
    const built = pipeline.build(text, vid);
    if (!built.isEmpty()) {
      const mesh = built.getMesh();
      const base64 = (array) => Buffer.from(array.buffer, array.byteOffset, array.byteLength).toString('base64');
      wasm = { numTri: mesh.numTri, numProp: mesh.numProp, vp: base64(mesh.vertProperties), tv: base64(mesh.triVerts), flipWinding: built.volume() < 0 };
    }
    built.delete();
  } catch (e) {
    wasm = { failed: e.message };
  }
  pipeline.setWantColors(false);
  return { native, wasm };
}

function assertSameMesh(label, { native, wasm }) {
  assert.strictEqual(native.failed, undefined, `${label}: the tool fails`);
  assert.strictEqual(wasm.failed, undefined, `${label}: the WebAssembly build fails`);
  if (native.empty || wasm.empty) return assert.strictEqual(native.empty, wasm.empty, `${label}: empty on one road only`);
  assert.strictEqual(wasm.numTri, native.numTri, `${label}: triangles`);
  assert.strictEqual(wasm.numProp, native.numProp, `${label}: properties per vertex`);
  assert.strictEqual(wasm.flipWinding, native.flipWinding === true, `${label}: winding`);
  assert.ok(wasm.vp === native.vp, `${label}: vertex bytes differ`);
  assert.ok(wasm.tv === native.tv, `${label}: index bytes differ`);
}

function assertAgree(label, actual, expected, tolerance) {
  const relative = Math.abs(actual.volume - expected.volume) / Math.max(expected.volume, 1e-9);
  assert.ok(relative <= tolerance.volume, `${label}: volumes ${actual.volume} and ${expected.volume} differ by ${relative}`);
  for (const end of ['min', 'max']) {
    expected[end].forEach((value, k) => {
      assert.ok(Math.abs(actual[end][k] - value) <= tolerance.mm, `${label}: ${end}[${k}] ${actual[end][k]} vs ${value}`);
    });
  }
}

let torvane;
test.before(async () => {
  torvane = await loadTorvane();
});

test('the shipped tool, the WebAssembly build and the built-in engine agree on volume and bounds', async (t) => {
  const pipeline = new torvane.RamuPipeline();
  for (const row of rows) {
    await t.test(row.name, () => {
      const file = { objects: row.objects, attachments: [] };
      const roads = bothRoads(pipeline, file, 'target', 64);
      assertSameMesh(row.name, roads);
      const builtIn = builtInSolid(file, 'target', 64);
      if (row.volume === 0) {
        assert.ok(roads.native.empty, 'the tool builds nothing');
        return assert.strictEqual(builtIn.polygons.length, 0, 'the built-in engine builds nothing');
      }
      assert.ok(measure(decodeMesh(roads.native)).closed, 'the tool\'s mesh is closed');
      const native = measureReply(roads.native);
      if (row.volume !== undefined) assertAgree('the tool against the expected volume', native, { ...native, volume: row.volume }, FLAT);
      const box = bounds(builtIn);
      assertAgree('the built-in engine', native, { volume: volume(builtIn), min: box.min, max: box.max }, row.tolerance || FLAT);
    });
  }
  pipeline.delete();
});

// Every object of the fuzz's documents (every family) at the view's segment count and each whole document
// with colours; then threads and threaded holes, whose triangles the two roads once counted apart, at the
// view's and the export's segment counts.
test('the shipped tool and the WebAssembly build give the same mesh, bit for bit', async (t) => {
  const pipeline = new torvane.RamuPipeline();
  const threaded = (standard) => ({ objects: [
    rect('outline', 30, 20), { vid: 'hole', type: 'thread', visible: false, size: { standard, height: 10 }, move: { x: 10, y: 10 } },
    target('plate', { outershell: 'outline', innercuts: [{ vid: 'hole', depth: 0 }], size: { depth: 5 } }),
    { vid: 'rod', type: 'thread', size: { standard, height: 20 } }] });
  const cases = seeds.flatMap((file, d) => [
    ...file.objects.filter((o) => o.type !== 'parameter').map((o) => ({ name: `document ${d}, ${o.type} ${o.vid}`, file, vid: o.vid })),
    { name: `document ${d}, the whole with colours`, file, vid: '_all_', colours: true }]);
  for (const standard of ['M3', 'M5', 'M8', 'M12', 'M20']) {
    for (const vid of ['rod', 'target']) {
      cases.push({ name: `${standard} ${vid === 'rod' ? 'rod' : 'hole in a plate'}`, file: threaded(standard), vid, segments: [96, 192] });
    }
  }
  // Points on a fine circle are all but cocircular: which triangles their cap gets is left to the order the
  // points go in, and past about 12,900 segments the cap of the outline stretched is taken.
  const fine = { vid: 'fine', type: 'circle', visible: false, size: { diameter: 50, segments: 20000 } };
  cases.push(
    { name: 'a plate on a circle of 20,000 segments', file: { objects: [fine, target('plate', { outershell: 'fine', size: { depth: 3 } })] }, vid: 'target' },
    { name: 'a flat circle of 20,000 segments', file: { objects: [{ ...fine, visible: true }] }, vid: 'fine' });
  // Outlines that touch, cross and overlap: each region, the snapped one of shapes sharing edges up to a
  // double's step, and a union of often crossing parts joined in halves.
  const svg = (polygons) => ({ objects: [target('svg', { _polygons: polygons, size: { z: 1 } })] });
  const square = (x, y, side) => [[x, y], [x + side, y], [x + side, y + side], [x, y + side]];
  const turned = (ring, degrees, wobble) => ring.map(([x, y], i) => {
    const c = Math.cos((degrees * Math.PI) / 180), s = Math.sin((degrees * Math.PI) / 180);
    return [c * x - s * y + 3.1 + wobble * (i % 3 - 1) * Number.EPSILON, s * x + c * y + 7.7];
  });
  const touching = (file) => JSON.parse(JSON.parse(fs.readFileSync(path.join(__dirname, '../profiles', file), 'utf8')).jsonStr);
  cases.push(
    { name: 'rings touching on an edge', file: touching('touch-on-edge.json'), vid: 's' },
    { name: 'rings touching at a corner', file: touching('touch-at-vertex.json'), vid: 's' },
    { name: 'crossing rings', file: svg([square(0, 0, 10), square(5, 5, 10)]), vid: 'target' },
    { name: 'copies of one square', file: svg(Array.from({ length: 50 }, () => square(0, 0, 10))), vid: 'target' },
    { name: 'squares sharing edges up to a step, turned', vid: 'target',
      file: svg([0, 1, 2, 3].map((i) => turned(square(i % 2, Math.floor(i / 2), 1), 37.3, i))) },
    { name: 'overlapping circles along a line', vid: 'target',
      file: svg(Array.from({ length: 400 }, (_, i) => Array.from({ length: 32 }, (__, k) =>
        [i / 10 + 2 * Math.cos((k * Math.PI) / 16), 2 * Math.sin((k * Math.PI) / 16)]))) });
  for (const c of cases) {
    await t.test(c.name, () => {
      for (const segments of c.segments || [96]) assertSameMesh(`${segments} segments`, bothRoads(pipeline, c.file, c.vid, segments, c.colours));
    });
  }
  pipeline.delete();
});

test('a ring crossing itself past the bound is refused on both roads alike', () => {
  const pipeline = new torvane.RamuPipeline();
  const payload = JSON.parse(zlib.gunzipSync(fs.readFileSync(path.join(__dirname, '../hostile/svg-random-4000.build.json.gz'))));
  const { native, wasm } = bothRoads(pipeline, JSON.parse(payload.jsonStr), payload.vid, payload.segments);
  assert.match(native.failed, /_polygons: the outlines of a 2D region cross more than 500000 times/);
  assert.strictEqual(wasm.failed, native.failed);
  pipeline.delete();
});
