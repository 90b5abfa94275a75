'use strict';
const test = require('node:test');
const assert = require('node:assert');
const vm = require('vm');
const JSZip = require('jszip');
const { createEngineContext } = require('../../support/engine-context');

const context = createEngineContext({ blocks: ['jszip', 'export-mesh', 'threemf-writer'], globals: { Blob } });
const run = (script) => vm.runInContext(script, context);

// A solid from polygons given as corner lists, each with an optional colour.
function solid(polygons) {
  // Parsed inside the context: the library reads only arrays of its own realm as vectors ("-0" keeps its sign).
  context.polygonSpecs = JSON.stringify(polygons);
  return run(`CSG.fromPolygons(JSON.parse(polygonSpecs).map(function (spec) {
    var vertices = spec.points.map(function (p) { return new CSG.Vertex(new CSG.Vector3D(p.map(Number))); });
    return new CSG.Polygon(vertices, spec.color ? new CSG.Polygon.Shared(spec.color) : undefined);
  }))`);
}

async function exportModel(target, options) {
  context.target = target;
  context.options = options;
  const blob = await run('RAMU3D["3mf"].exportCSG(target, options)');
  const zip = await JSZip.loadAsync(await blob.arrayBuffer());
  return { blob, zip, model: await zip.file('3D/3dmodel.model').async('string') };
}

const attributes = (text, tag) => [...text.matchAll(new RegExp(`<${tag} ([^/]*)/>`, 'g'))].map((m) => Object.fromEntries([...m[1].matchAll(/(\S+)="([^"]*)"/g)].map((a) => [a[1], a[2]])));

const cube = (color) => run(`CSG.cube({ center: [5, 5, 5], radius: [5, 5, 5] })${color ? `.setColor(${JSON.stringify(color)})` : ''}`);

test('the package holds its three parts in order, zipped with folder entries', async () => {
  const { blob, zip } = await exportModel(cube(), {});
  assert.strictEqual(blob.type, 'application/zip');
  assert.deepStrictEqual(Object.keys(zip.files), ['[Content_Types].xml', '_rels/', '_rels/.rels', '3D/', '3D/3dmodel.model']);
  assert.strictEqual(
    await zip.file('_rels/.rels').async('string'),
    '<?xml version="1.0" encoding="UTF-8"?>\n<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">\n' +
      '  <Relationship Target="/3D/3dmodel.model" Id="rel-1" Type="http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel"/>\n</Relationships>\n',
  );
  assert.match(await zip.file('[Content_Types].xml').async('string'), /^<\?xml[^\n]*\n<Types xmlns="http:\/\/schemas.openxmlformats.org\/package\/2006\/content-types">\n  <Default Extension="rels"/);
});

test('object ids follow the colour groups', async (t) => {
  const rows = [
    { name: 'a coloured cube: one group, object 2', target: () => cube([0.2, 0.6, 0.8, 1]), groups: [{ id: '1', color: '#3399ccff' }], objectId: '2', pid: '1', property: ' pid="1" pindex="0"' },
    { name: 'a cube without colour: no group, object 1', target: () => cube(), groups: [], objectId: '1', pid: undefined, property: '' },
    {
      name: 'colours differing in alpha: two groups, object 3',
      target: () => solid([
        { points: [[0, 0, 0], [1, 0, 0], [0, 1, 0]], color: [0.2, 0.6, 0.8, 1] },
        { points: [[0, 0, 1], [1, 0, 1], [0, 1, 1]], color: [0.2, 0.6, 0.8, 0.5] },
      ]),
      groups: [{ id: '1', color: '#3399ccff' }, { id: '2', color: '#3399cc80' }],
      objectId: '3',
      pid: '1',
      property: ' pid="1" pindex="0"',
    },
    {
      name: 'an uncoloured triangle first: the object takes the first coloured one',
      target: () => solid([
        { points: [[0, 0, 0], [1, 0, 0], [0, 1, 0]] },
        { points: [[0, 0, 1], [1, 0, 1], [0, 1, 1]], color: [0.2, 0.6, 0.8, 0.5] },
      ]),
      groups: [{ id: '1', color: '#3399cc80' }],
      objectId: '2',
      pid: undefined,
      property: ' pid="1" pindex="0"',
    },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      const { model } = await exportModel(row.target(), { unit: 'millimeter', name: 'Teil' });
      assert.deepStrictEqual(attributes(model, 'm:color').map((c) => c.color), row.groups.map((g) => g.color));
      assert.deepStrictEqual([...model.matchAll(/<m:colorgroup id="(\d+)">/g)].map((m) => m[1]), row.groups.map((g) => g.id));
      assert.ok(model.includes(`<object id="${row.objectId}" name="Teil" type="model"${row.property}>`), model.slice(0, 500));
      assert.deepStrictEqual(attributes(model, 'item'), [{ objectid: row.objectId }]);
      assert.strictEqual(attributes(model, 'triangle')[0].pid, row.pid);
    });
  }
});

test('the cube mesh shares its 8 corners among 12 triangles', async () => {
  const { model } = await exportModel(cube([0.2, 0.6, 0.8, 1]), {});
  assert.strictEqual(attributes(model, 'vertex').length, 8);
  const triangles = attributes(model, 'triangle');
  assert.strictEqual(triangles.length, 12);
  assert.ok(triangles.every((tri) => tri.p1 === '0' && tri.pid === '1'));
  assert.match(model, /^<\?xml version="1.0" encoding="UTF-8"\?>\n<model unit="millimeter" xmlns="http:\/\/schemas.microsoft.com\/3dmanufacturing\/core\/2015\/02" xmlns:m="http:\/\/schemas.microsoft.com\/3dmanufacturing\/material\/2015\/02">\n  <resources>\n/);
  assert.ok(model.endsWith('  <build>\n    <item objectid="2"/>\n  </build>\n</model>\n'));
});

test('mesh data details', async (t) => {
  const rows = [
    {
      name: 'a five-sided polygon fans from its first corner',
      polygons: [{ points: [[0, 0, 0], [2, 0, 0], [3, 1, 0], [1, 3, 0], [-1, 1, 0]] }],
      triangles: [['0', '1', '2'], ['0', '2', '3'], ['0', '3', '4']],
    },
    {
      name: '0 and -0 share a vertex, 0.0000001 is another written the same',
      polygons: [{ points: [[0, 0, 0], [1, 0, 0], [0, 1, 0]] }, { points: [['-0', 0, 0], [1, 0, 1e-7], [0, 1, 0]] }],
      vertices: ['0.000000,0.000000,0.000000', '1.000000,0.000000,0.000000', '0.000000,1.000000,0.000000', '1.000000,0.000000,0.000000'],
    },
    { name: 'six decimals, rounded', polygons: [{ points: [[12.3456789, 0, 0], [1, 0, 0], [0, -0.5, 0]] }], vertices: ['12.345679,0.000000,0.000000', '1.000000,0.000000,0.000000', '0.000000,-0.500000,0.000000'] },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      const { model } = await exportModel(solid(row.polygons), {});
      if (row.triangles) assert.deepStrictEqual(attributes(model, 'triangle').map((tri) => [tri.v1, tri.v2, tri.v3]), row.triangles);
      if (row.vertices) assert.deepStrictEqual(attributes(model, 'vertex').map((v) => [v.x, v.y, v.z].join(',')), row.vertices);
    });
  }
});

test('names are escaped, empty options fall back, non-ASCII names stay UTF-8', async (t) => {
  const rows = [
    { options: { name: 'A&B <1>' }, name: 'A&amp;B &lt;1&gt;', unit: 'millimeter' },
    { options: { name: '', unit: '' }, name: 'model', unit: 'millimeter' },
    { options: { name: 'Würfel "1"', unit: 'inch' }, name: 'Würfel &quot;1&quot;', unit: 'inch' },
  ];
  for (const row of rows) {
    await t.test(JSON.stringify(row.options), async () => {
      const { model } = await exportModel(cube(), row.options);
      assert.ok(model.includes(`<object id="1" name="${row.name}" type="model">`), model.slice(0, 400));
      assert.ok(model.includes(`<model unit="${row.unit}"`));
    });
  }
});

test('an empty solid is refused', async () => {
  context.empty = run('new CSG()');
  await assert.rejects(run('RAMU3D["3mf"].exportCSG(empty, {})'), /No triangles to export/);
});

test('a whole document exports under its name, built at the given resolution', async () => {
  context.doc = { name: 'Platte', objects: [{ vid: 'a', type: 'cube', size: { x: 1, y: 1, z: 1 } }, { vid: 'b', type: 'cube', visible: false }] };
  const blob = await run('RAMU3D["3mf"].exportFromFile(doc)');
  const model = await (await JSZip.loadAsync(await blob.arrayBuffer())).file('3D/3dmodel.model').async('string');
  assert.ok(model.includes('<object id="1" name="Platte" type="model">'));
  assert.strictEqual(attributes(model, 'triangle').length, 12);
});

// The whole document's package: one object per export mesh, named, each in the build; a triangle's colour is
// its own, else its object's; the groups are shared, the objects numbered after them. lib3mf reads such a
// package in strict mode (tests/browser/document-exports.test.js).
test('export meshes become objects of one model sharing its colour groups', async () => {
  context.parts = [
    { name: 'Rot & Blau', color: [1, 0, 0, 0.5], colors: [-1, -1, -1, 0, 0, 1] },
    { name: 'Ohne', color: null, colors: null },
    { name: 'Grün', color: [0, 1, 0, 1], colors: null },
  ];
  const blob = await run(`RAMU3D['3mf'].exportMeshes(parts.map(function (part) {
    var mesh = { positions: new Float64Array([0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1]), triangles: new Uint32Array([0, 2, 1, 0, 1, 3]),
      colors: part.colors && new Float32Array(part.colors) };
    return { name: part.name, mesh: mesh, color: part.color };
  }))`);
  const model = await (await JSZip.loadAsync(await blob.arrayBuffer())).file('3D/3dmodel.model').async('string');
  assert.match(model, /<model unit="millimeter" /);
  assert.deepStrictEqual(attributes(model, 'm:color').map((c) => c.color), ['#ff000080', '#0000ffff', '#00ff00ff']);
  assert.deepStrictEqual([...model.matchAll(/<object ([^>]*)>/g)].map((m) => m[1]), [
    'id="4" name="Rot &amp; Blau" type="model" pid="1" pindex="0"', 'id="5" name="Ohne" type="model"', 'id="6" name="Grün" type="model" pid="3" pindex="0"',
  ]);
  assert.deepStrictEqual(attributes(model, 'triangle').map((t) => t.pid || ''), ['1', '2', '', '', '3', '3']);
  assert.deepStrictEqual(attributes(model, 'item').map((i) => i.objectid), ['4', '5', '6']);
  assert.strictEqual(attributes(model, 'vertex').length, 12);
  await assert.rejects(run("RAMU3D['3mf'].exportMeshes([])"), /No triangles to export/);
});
