'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createBuilder, bounds, volume, assertClose, assertBounds } = require('../../support/family-builder');

const { solid, logged } = createBuilder();

// A 4 x 3 grey picture, rows from the top: white in the top-left corner, mid grey in the bottom-right one.
const PICTURE = [255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128];

function reliefFile(type, size, pixels = PICTURE, width = 4, height = 3) {
  return {
    objects: [{ vid: 'r', type, imageVid: 'png', size }],
    attachments: [{ vid: 'png', filetype: 'image/png', grayWidth: width, grayHeight: height, grayBase64: Buffer.from(pixels).toString('base64') }],
  };
}

function heightAt(result, x, y) {
  const tops = result.polygons.flatMap((p) => p.vertices).filter((v) => Math.abs(v.pos.x - x) < 1e-9 && Math.abs(v.pos.y - y) < 1e-9);
  return Math.max(...tops.map((v) => v.pos.z));
}

const distinct = (values) => new Set(values.map((v) => v.toFixed(6))).size;

test('a relief from a 4 x 3 grey picture reads unmirrored from above', () => {
  const result = solid(reliefFile('bumpmesh', { x: 30, y: 20, z: 5, base: 1, grid: 100 }), 'r');
  assertBounds(assert, bounds(result), { min: [0, 0, 0], max: [30, 20, 6] }, 1e-6);
  const corners = [[0, 20, 6], [30, 0, 1 + (128 / 255) * 5], [30, 20, 1], [0, 0, 1]];
  corners.forEach(([x, y, z]) => assertClose(assert, heightAt(result, x, y), z, 1e-6, `height at (${x}, ${y})`));
  // Every averaged cell stays and one point is inserted between neighbours: 7 x 5 surface points.
  const vertices = result.polygons.flatMap((p) => p.vertices);
  assert.strictEqual(distinct(vertices.map((v) => v.pos.x)), 7);
  assert.strictEqual(distinct(vertices.map((v) => v.pos.y)), 5);
});

const plateaus = [
  { name: 'a grey plateau', size: { x: 30, y: 20, z: 5, base: 1 }, pixels: new Array(12).fill(51), top: 2 },
  { name: 'inverted, dark is high', size: { x: 30, y: 20, z: 5, base: 1, invert: 'on' }, pixels: new Array(12).fill(51), top: 5 },
  { name: 'On with a capital letter does not invert', size: { x: 30, y: 20, z: 5, base: 1, invert: 'On' }, pixels: new Array(12).fill(51), top: 2 },
  { name: 'a missing plinth is 0.001 mm', size: { x: 30, y: 20, z: 5 }, pixels: new Array(12).fill(255), top: 5.001 },
  { name: 'smoothing keeps a plateau flat', size: { x: 30, y: 20, z: 5, base: 1, smooth: 2.5 }, pixels: new Array(12).fill(51), top: 2 },
];

test('plateaus: the closed solid holds the plinth and the relief', async (t) => {
  for (const row of plateaus) {
    await t.test(row.name, () => {
      const result = solid(reliefFile('bumpmesh', row.size, row.pixels), 'r');
      assertClose(assert, volume(result), 600 * row.top, 1e-4, 'volume (grids are 32-bit floats)');
    });
  }
});

test('a fractional grid is floored', () => {
  const vertices = solid(reliefFile('bumpmesh', { x: 30, y: 20, grid: 2.5 }), 'r').polygons.flatMap((p) => p.vertices);
  assert.strictEqual(distinct(vertices.map((v) => v.pos.x)), 3);
  assert.strictEqual(distinct(vertices.map((v) => v.pos.y)), 3);
});

test('a relief column wraps the picture around the Z axis', () => {
  const white = new Array(12).fill(255);
  const result = solid(reliefFile('bumpmeshCylinder', { diameter: 20, height: 30, base: 10, segments: 6.9 }, white), 'r');
  // Six columns (6.9 floored) give twelve corners around after upsampling.
  const hexagon = (n, r) => (n / 2) * r * r * Math.sin((2 * Math.PI) / n);
  assertClose(assert, volume(result), 30 * hexagon(12, 10), 1e-4, 'volume');
  assertBounds(assert, bounds(result), { min: [-10, -10, 0], max: [10, 10, 30] }, 1e-6);
});

test('a picture without grey data gives the empty solid and a message', () => {
  const file = reliefFile('bumpmesh', {});
  delete file.attachments[0].grayBase64;
  const { result, logs } = logged(() => solid(file, 'r'));
  assert.strictEqual(result.polygons.length, 0);
  assert.deepStrictEqual(logs, [['error', 'engrave: PNG ohne Graustufendaten (grayBase64 fehlt)']]);
  const short = reliefFile('bumpmesh', {}, [1, 2, 3]);
  assert.strictEqual(solid(short, 'r').polygons.length, 0);
});
