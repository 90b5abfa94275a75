'use strict';
// The shipped tool and the page's built-in engine build the same document into the same solid: volumes and
// bounds agree within what their different ways of dividing curves allow.
const test = require('node:test');
const assert = require('node:assert');
const { call, decodeMesh, measure } = require('../../support/torvane-cli.js');
const { createBuilder, bounds, volume } = require('../../support/family-builder');

const { solid } = createBuilder();
const rect = (vid, x, y, more = {}) => ({ vid, type: 'rectangle', visible: false, size: { x, y, corners: 0 }, ...more });
const circle = (vid, diameter, x = 0, y = 0) => ({ vid, type: 'circle', visible: false, size: { diameter }, move: { x, y } });

// Curved solids differ by the segment rule of each engine: a relative volume tolerance and one in millimetres.
const rows = [
  { name: 'cube minus cylinder', volume: 0.02, mm: 0.05, objects: [
    { vid: 'box', type: 'cube', size: { x: 20, y: 20, z: 10 } },
    { vid: 'bore', type: 'cylinder', visible: false, size: { diameter: 8, height: 30 }, move: { x: 0, y: 0, z: -10 } },
    { vid: 'target', type: 'subtract', baseObjects: ['box'], subtractObjects: ['bore'] }] },
  { name: 'plate with a through hole', volume: 0.02, mm: 0.05, objects: [
    rect('outline', 40, 30), circle('hole', 10, 10, 10),
    { vid: 'target', type: 'plate', outershell: 'outline', innercuts: [{ vid: 'hole', depth: 0 }], size: { depth: 4 } }] },
  { name: 'lathe part of a rectangle', volume: 0.03, mm: 0.3, objects: [
    rect('wall', 5, 20, { move: { x: 5 } }),
    { vid: 'target', type: 'lathe', outcut: ['wall'], size: { segments: 48 } }] },
  { name: 'twisted extrusion of a rectangle', volume: 0.02, mm: 0.3, objects: [
    rect('base', 10, 10),
    { vid: 'target', type: 'extrudetwist', baseObjects: ['base'], size: { height: 20, twist: 45, slices: 20 } }] },
];

test('the shipped tool and the built-in engine agree on volume and bounds', () => {
  for (const row of rows) {
    const file = { objects: row.objects, attachments: [] };
    const builtIn = solid(file, 'target', 64);
    const reply = call('build', { jsonStr: JSON.stringify(file), vid: 'target', segments: 64 });
    const native = measure(decodeMesh(reply));
    assert.ok(native.closed, `${row.name}: the tool's mesh is closed`);
    const expected = volume(builtIn);
    assert.ok(expected > 0, `${row.name}: the built-in engine builds a solid`);
    const relative = Math.abs(native.volume - expected) / expected;
    assert.ok(relative <= row.volume, `${row.name}: volumes ${native.volume} and ${expected} differ by ${relative}`);
    const box = bounds(builtIn);
    for (const end of ['min', 'max']) {
      box[end].forEach((value, k) => {
        assert.ok(Math.abs(native[end][k] - value) <= row.mm, `${row.name}: ${end}[${k}] ${native[end][k]} vs ${value}`);
      });
    }
  }
});
