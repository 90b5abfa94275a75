'use strict';
// The page's estimate of the triangles a build makes, before anything is built: each type by its segments,
// outline points or mesh, an object built from others by the sum of theirs, and the resolution an export is
// lowered to so that the sum fits the bound.
const test = require('node:test');
const assert = require('node:assert');
const vm = require('vm');
const { createEngineContext } = require('../../support/engine-context');
const { sphereUnion } = require('../../support/export-documents');

const context = createEngineContext();
const run = (script, values) => {
  Object.assign(context, values);
  return vm.runInContext(script, context);
};
const estimate = (file, vid, segments) => run('RAMU3D.csgOps.estimate.triangles(file, vid, segments)', { file, vid, segments });

const hidden = (object) => ({ ...object, visible: false });
const sphere = (vid) => hidden({ vid, type: 'sphere', size: { diameter: 10 } });
const square = hidden({ vid: 'sq', type: 'rectangle', size: { x: 4, y: 4 } });
const disc = hidden({ vid: 'disc', type: 'circle', size: { diameter: 4 } });

// A binary STL of n triangles, in Base64 (only its header and length count).
function stlBase64(n) {
  const bytes = Buffer.alloc(84 + 50 * n);
  bytes.writeUInt32LE(n, 80);
  return bytes.toString('base64');
}

test('each type\'s triangles follow from its segments, outline points or mesh, summed through what it is built from', () => {
  const n = 100;
  const rows = [
    { name: 'a cube', objects: [{ vid: 't', type: 'cube' }], triangles: 12 },
    { name: 'a sphere: n x n', objects: [{ vid: 't', type: 'sphere' }], triangles: n * n },
    { name: 'a torus: 2 n x n', objects: [{ vid: 't', type: 'torus' }], triangles: 2 * n * n },
    { name: 'a cylinder of its own segments', objects: [{ vid: 't', type: 'cylinder', size: { diameter: 5, height: 3, segments: 7 } }], triangles: 28 },
    { name: 'a union of 50 spheres: their sum', objects: sphereUnion(50).objects.map((o) => (o.type === 'union' ? { ...o, vid: 't' } : o)), triangles: 50 * n * n },
    { name: 'a subtract: base and tools', objects: [sphere('a'), sphere('b'), { vid: 't', type: 'subtract', baseObjects: ['a'], subtractObjects: ['b'] }], triangles: 2 * n * n },
    { name: 'a grid of 3 x 4 spheres', objects: [sphere('a'), { vid: 't', type: 'grid', baseObjects: ['a'], grid: { rows: 3, columns: 4 } }], triangles: 12 * n * n },
    { name: 'a plate: its outline and its cuts', objects: [square, disc, { vid: 't', type: 'plate', outershell: 'sq', innercuts: [{ vid: 'disc', depth: 0 }] }], triangles: 4 * 4 + 4 * n },
    { name: 'a lathe: its profile turned in twice the segments', objects: [square, { vid: 't', type: 'lathe', outcut: ['sq'], innercuts: [] }], triangles: 2 * (2 * n) * 4 },
    { name: 'a twisted extrusion: its outline in its slices', objects: [disc, { vid: 't', type: 'extrudetwist', baseObjects: ['disc'], size: { slices: 10 } }], triangles: 2 * n * 10 + 4 * n },
    { name: 'an M8 thread of 20 mm', objects: [{ vid: 't', type: 'thread', size: { standard: 'M8', height: 20 } }], triangles: 8 * Math.ceil(((20 + 2 * 1.25 + 2.25 * 1.25) / 1.25) * n) + 6 * n },
    { name: 'a text laid out: its outline points', objects: [{ vid: 't', type: 'text', _polygons: [[0, 0, 1, 0, 1, 1], [[2, 2], [3, 2], [3, 3], [2, 3]]] }], triangles: 4 * 7 },
    { name: 'an imported mesh: the triangles its STL says', objects: [{ vid: 't', type: 'polygons', attachmentVids: ['m'] }], attachments: [{ vid: 'm', filetype: 'model/stl', content: stlBase64(1234) }], triangles: 1234 },
    { name: 'an included part: its document\'s shown objects', objects: [{ vid: 't', type: 'includepart', attachmentVid: 'd' }],
      attachments: [{ vid: 'd', filetype: 'ramu', content: { objects: [{ vid: 's', type: 'sphere' }, sphere('h'), { vid: 'p', type: 'parameter' }] } }], triangles: n * n },
    { name: 'a reference cycle counts once and ends', objects: [{ vid: 't', type: 'union', baseObjects: ['u'] }, { vid: 'u', type: 'union', baseObjects: ['t', 'a'] }, sphere('a')], triangles: n * n },
    { name: 'the whole document: its shown objects', vid: '_all_', objects: [sphere('a'), { vid: 'b', type: 'sphere' }, { vid: 'c', type: 'cube' }, { vid: 'p', type: 'parameter' }], triangles: n * n + 12 },
  ];
  for (const row of rows) {
    const file = { objects: row.objects, attachments: row.attachments || [] };
    assert.strictEqual(estimate(file, row.vid || 't', n), row.triangles, row.name);
  }
});

// The union of 50 spheres of the issue, at the finest level the menus offer (8192, which the tool builds with
// three times as many segments): 50 x 24576 x 24576 triangles, lowered to 3 x 94 segments (50 x 282 x 282 =
// 3,976,200), and so never built past the bound. Counts that do not follow the segments are refused at once.
test('an export\'s resolution is the largest whose estimate fits the bound; a count no lowering helps is refused', () => {
  const union = sphereUnion(50);
  const rows = [
    { name: 'the union on the tool, three segments a step', file: union, vids: ['union'], times: 3, resolution: 94 },
    { name: 'the union on the built-in engine', file: union, vids: ['union'], times: 1, resolution: 282 },
    { name: 'the whole document alike', file: union, vids: ['_all_'], times: 3, resolution: 94 },
    { name: 'its 50 spheres as objects of their own together', file: { objects: union.objects.map((o) => ({ ...o, visible: o.type === 'sphere' })) },
      vids: union.objects.filter((o) => o.type === 'sphere').map((o) => o.vid), times: 3, resolution: 94 },
    { name: 'an object within the bound keeps its level', file: union, vids: ['s0'], times: 3, asked: 666, resolution: 666 },
    { name: 'a grid of 10,000 cylinders of 101 segments of their own', file: { objects: [hidden({ vid: 'c', type: 'cylinder', size: { segments: 101 } }), { vid: 'g', type: 'grid', baseObjects: ['c'], grid: { rows: 100, columns: 100 } }] },
      vids: ['g'], times: 3, error: 'das Objekt g ergibt 4040000 Dreiecke, mehr als 4000000' },
  ];
  for (const row of rows) {
    const fit = () => run('RAMU3D.csgOps.estimate.fittingResolution(file, vids, asked, function (r) { return times * r; })',
      { file: row.file, vids: row.vids, asked: row.asked || 8192, times: row.times });
    if (row.error) assert.throws(fit, (error) => error.message === row.error && error.bound === true, row.name);
    else assert.strictEqual(fit(), row.resolution, row.name);
  }
});
