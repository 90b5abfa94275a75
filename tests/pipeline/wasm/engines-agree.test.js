'use strict';
// The three engines build the same document into the same solid. The shipped tool and the WebAssembly build
// run one pipeline: the same triangles, volumes and bounds up to float rounding. The page's built-in engine
// agrees on volume and bounds within what its own way of dividing curves allows.
const test = require('node:test');
const assert = require('node:assert');
const { call, decodeMesh, measure } = require('../../support/torvane-cli.js');
const { createBuilder, bounds, volume } = require('../../support/family-builder');
const { loadTorvane, measureSolid } = require('../../support/torvane-wasm.js');
const { measureReply } = require('../../support/mesh-measure.js');

const { solid: builtInSolid } = createBuilder();
const rect = (vid, x, y, more = {}) => ({ vid, type: 'rectangle', visible: false, size: { x, y, corners: 0 }, ...more });
const circle = (vid, diameter, x = 0, y = 0) => ({ vid, type: 'circle', visible: false, size: { diameter }, move: { x, y } });

// A plate cut one hole at a time: each subtract takes the one before it as its base.
function chainOfHoles(n) {
  const objects = [{ vid: 'plate', type: 'cube', size: { x: 8 * n, y: 10, z: 4 } }];
  for (let i = 0; i < n; i++) {
    objects.push({ vid: `h${i}`, type: 'cylinder', size: { diameter: 3, height: 6 }, move: { x: 4 + 8 * i, y: 5, z: -1 } },
      { vid: i === n - 1 ? 'target' : `s${i}`, type: 'subtract', baseObjects: [i ? `s${i - 1}` : 'plate'], subtractObjects: [`h${i}`] });
  }
  return objects;
}

// Curved solids differ by the segment rule of each engine: a relative volume tolerance and one in millimetres.
const rows = [
  { name: 'cube minus cylinder', volume: 0.02, mm: 0.05, objects: [
    { vid: 'box', type: 'cube', size: { x: 20, y: 20, z: 10 } },
    { vid: 'bore', type: 'cylinder', visible: false, size: { diameter: 8, height: 30 }, move: { x: 0, y: 0, z: -10 } },
    { vid: 'target', type: 'subtract', baseObjects: ['box'], subtractObjects: ['bore'] }] },
  { name: 'plate cut hole by hole by ten chained subtracts', volume: 0.02, mm: 0.05, objects: chainOfHoles(10) },
  { name: 'plate with a through hole', volume: 0.02, mm: 0.05, objects: [
    rect('outline', 40, 30), circle('hole', 10, 10, 10),
    { vid: 'target', type: 'plate', outershell: 'outline', innercuts: [{ vid: 'hole', depth: 0 }], size: { depth: 4 } }] },
  { name: 'lathe part of a rectangle', volume: 0.03, mm: 0.3, objects: [
    rect('wall', 5, 20, { move: { x: 5 } }),
    { vid: 'target', type: 'lathe', outcut: ['wall'], size: { segments: 48 } }] },
  { name: 'twisted extrusion of a rectangle', volume: 0.02, mm: 0.3, objects: [
    rect('base', 10, 10),
    { vid: 'target', type: 'extrudetwist', baseObjects: ['base'], size: { height: 20, twist: 45, slices: 20 } }] },
  // The core's side lies in the teeth's foot: where the two builds round a corner apart, that shared surface is
  // split into a few triangles more or less.
  { name: 'M8 threaded rod of 20 mm', volume: 0.03, mm: 0.05, triangles: 0.01, objects: [
    { vid: 'target', type: 'thread', size: { standard: 'M8', height: 20 } }] },
];

// The two builds of the pipeline differ only where their maths libraries round differently.
const SAME_PIPELINE = { volume: 1e-6, mm: 1e-4 };

function assertAgree(label, actual, expected, tolerance) {
  const relative = Math.abs(actual.volume - expected.volume) / expected.volume;
  assert.ok(relative <= tolerance.volume, `${label}: volumes ${actual.volume} and ${expected.volume} differ by ${relative}`);
  for (const end of ['min', 'max']) {
    expected[end].forEach((value, k) => {
      assert.ok(Math.abs(actual[end][k] - value) <= tolerance.mm, `${label}: ${end}[${k}] ${actual[end][k]} vs ${value}`);
    });
  }
}

test('the shipped tool, the WebAssembly build and the built-in engine agree on volume and bounds', async () => {
  const torvane = await loadTorvane();
  const pipeline = new torvane.RamuPipeline();
  pipeline.setDefaultCircularSegments(64);
  for (const row of rows) {
    const file = { objects: row.objects, attachments: [] };
    const reply = call('build', { jsonStr: JSON.stringify(file), vid: 'target', segments: 64 });
    assert.ok(measure(decodeMesh(reply)).closed, `${row.name}: the tool's mesh is closed`);
    const native = measureReply(reply);

    const built = pipeline.build(JSON.stringify(file), 'target');
    const wasm = measureSolid(built);
    built.delete();
    const triangles = `${row.name}: triangles of both builds, ${wasm.triangles} and ${native.triangles}`;
    assert.ok(Math.abs(wasm.triangles - native.triangles) <= (row.triangles || 0) * native.triangles, triangles);
    assertAgree(`${row.name} (WebAssembly)`, wasm, native, SAME_PIPELINE);

    const builtIn = builtInSolid(file, 'target', 64);
    const box = bounds(builtIn);
    const expected = { volume: volume(builtIn), min: box.min, max: box.max };
    assert.ok(expected.volume > 0, `${row.name}: the built-in engine builds a solid`);
    assertAgree(`${row.name} (built-in)`, native, expected, row);
  }
  pipeline.delete();
});
