'use strict';
// Contours, 3MF model text and imported meshes from the shipped geometry tool.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const vm = require('node:vm');
const { spawnSync } = require('node:child_process');
const JSZip = require('jszip');
const { run, call, callLogged, decodeMesh, measure } = require('../../support/torvane-cli.js');
const { binaryStl, cubeStl, cubeTriangles, asciiCubeStl } = require('../../support/stl-fixtures.js');
const { createEngineContext } = require('../../support/engine-context');

const rect = (vid, x, y, more = {}) => ({ vid, type: 'rectangle', size: { x, y }, ...more });
const circle = (vid, diameter, x = 0, y = 0) => ({ vid, type: 'circle', size: { diameter }, move: { x, y } });

test('cross sections answer the rings of 2D objects', () => {
  const objects = [
    rect('r', 20, 10), circle('c', 20), circle('h', 8, 10, 5),
    { vid: 'hole', type: 'merge2d', union: ['c'], subtract: ['h2'] }, circle('h2', 8),
    { vid: 'plate', type: 'plate', outershell: 'r', size: { depth: 3 }, innercuts: [{ vid: 'h', depth: 0 }] },
    { vid: 'cut', type: 'slice', outershell: 'plate', size: { z: 1.5 } },
    { vid: 'cube', type: 'cube' },
  ];
  const jsonStr = JSON.stringify({ objects });
  const rows = [
    { vid: 'r', rings: 1, points: [4] },
    { vid: 'hole', rings: 2, points: [24, 24] },
    // The cut walls of the hole are split where the boolean met them: more points, the same circle.
    { vid: 'cut', rings: 2 },
  ];
  for (const row of rows) {
    const reply = call('cross_section', { jsonStr, vid: row.vid, segments: 24 });
    assert.strictEqual(reply.rings.length, row.rings, row.vid);
    if (row.points) assert.deepStrictEqual(reply.rings.map((r) => r.length / 2).sort((a, b) => a - b), row.points, row.vid);
  }
  assert.deepStrictEqual(call('cross_section', { jsonStr, vid: 'r', segments: 24 }).rings[0].slice().sort((a, b) => a - b),
    [0, 0, 0, 0, 10, 10, 20, 20]);
  for (const vid of ['cube', 'missing']) assert.deepStrictEqual(call('cross_section', { jsonStr, vid, segments: 24 }), { empty: true });
});

test('imported STL meshes build, and the reader logs only to standard error', () => {
  const attachments = [
    { vid: 'bin', filetype: 'model/stl', content: cubeStl(10).toString('base64') },
    { vid: 'txt', filetype: 'model/stl', content: Buffer.from(asciiCubeStl(2)).toString('base64') },
    { vid: 'solid', filetype: 'model/stl', content: cubeStl(10, 'solid cube, binary').toString('base64') },
  ];
  const rows = [
    { vids: ['bin'], volume: 1000, log: /^\[Torvane STL\] OK: 12 tris -> 8 verts \(dedup\) -> manifold\n$/ },
    { vids: ['solid'], volume: 1000, log: /^\[Torvane STL\] OK: 12 tris -> 8 verts \(dedup\) -> manifold\n$/ },
    { vids: ['txt'], volume: 8, log: /^\[Torvane STL\] OK \(ASCII\): 12 tris, 8 verts \(dedup\) -> manifold\n$/ },
  ];
  for (const row of rows) {
    const jsonStr = JSON.stringify({ attachments, objects: [{ vid: 'm', type: 'polygons', attachmentVids: row.vids }] });
    const { reply, log } = callLogged('build', { jsonStr, vid: 'm', segments: 96 });
    assert.match(log, row.log);
    assert.ok(Math.abs(measure(decodeMesh(reply)).volume - row.volume) < 1e-6, row.vids.join());
  }
});

test('a build\'s document may come as JSON of its own: the replies are those of the same document as text', () => {
  const document = {
    attachments: [{ vid: 'bin', filetype: 'model/stl', content: cubeStl(10).toString('base64') }],
    objects: [
      { vid: 'm', type: 'polygons', attachmentVids: ['bin'], move: { x: 5 } },
      { vid: 'ball', type: 'sphere', size: { diameter: '= 2 * 6' }, color: { color: '#ff0000' } },
      { vid: 'cut', type: 'subtract', baseObjects: ['m'], subtractObjects: ['ball'] },
    ],
  };
  const jsonStr = JSON.stringify(document);
  const rows = [
    { op: 'build', payload: { vid: 'm', segments: 96 } },
    { op: 'build', payload: { vid: 'cut', segments: 96, wantColors: true } },
    // Past the triangle bound an export is built again with fewer segments.
    { op: 'build', payload: { vid: 'ball', segments: 30000, fitSegments: true } },
    { op: 'build_xml', payload: { vid: 'cut', segments: 48, name: 'Teil' } },
  ];
  for (const row of rows) {
    const asText = callLogged(row.op, { jsonStr, ...row.payload });
    assert.ok(!asText.reply.empty, `${row.op} ${row.payload.vid}: something built`);
    assert.deepStrictEqual(callLogged(row.op, { document, ...row.payload }), asText, `${row.op} ${row.payload.vid}`);
  }
});

test('an STL attachment that holds no closed mesh fails the build, saying what is wrong with it', () => {
  const nan = cubeStl(10);
  nan.writeFloatLE(NaN, 84 + 50 * 3 + 12 + 4);
  const claimed = cubeStl(1);
  claimed.writeUInt32LE(0xffffffff, 80);
  const rows = [
    { name: 'a count past its size', bytes: cubeStl(1).subarray(0, 83 + 50 * 12), message: 'binary size mismatch (683 < 684 expected for 12 tris)' },
    { name: 'a count of 0xFFFFFFFF', bytes: claimed, message: 'binary size mismatch (684 < 214748364834 expected for 4294967295 tris)' },
    { name: 'garbage', bytes: Buffer.alloc(300, 'x'), message: 'binary size mismatch (300 < 101058054084 expected for 2021161080 tris)' },
    { name: 'a header and no triangles', bytes: binaryStl([]), message: 'an STL file without triangles' },
    { name: 'text without vertices', bytes: Buffer.from(`solid nothing\n${'x'.repeat(100)}\nendsolid\n`), message: 'an STL file without triangles' },
    { name: 'shorter than a header', bytes: Buffer.from('solid x'), message: 'an STL file of 7 bytes is shorter than its 84-byte header' },
    { name: 'a corner that is not a number', bytes: nan, message: 'triangle 3: a corner is no finite number' },
    { name: 'an open mesh', bytes: binaryStl(cubeTriangles(10).slice(1)), message: 'no closed mesh: Manifold status=2 (NotManifold), numVert=8, numTri=11' },
  ];
  for (const row of rows) {
    const attachments = [{ vid: 'a', filetype: 'model/stl', content: row.bytes.toString('base64') }];
    const jsonStr = JSON.stringify({ attachments, objects: [{ vid: 'm', type: 'polygons', attachmentVids: ['a'] }] });
    const r = run(['build'], JSON.stringify({ jsonStr, vid: 'm', segments: 96 }));
    assert.deepStrictEqual([r.status, r.stdout, r.stderr], [1, '', `torvane-cli: build failed: object "m": attachment "a": ${row.message}\n`], row.name);
  }
});

const CONTENT_TYPES = '<?xml version="1.0" encoding="UTF-8"?>\n<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">\n'
  + '  <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>\n'
  + '  <Default Extension="model" ContentType="application/vnd.ms-package.3dmanufacturing-3dmodel+xml"/>\n</Types>\n';
const RELS = '<?xml version="1.0" encoding="UTF-8"?>\n<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">\n'
  + '  <Relationship Target="/3D/3dmodel.model" Id="rel-1" Type="http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel"/>\n</Relationships>\n';

// A 3MF package read by lib3mf in strict mode.
function readPackageWithLib3mf(bytes) {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'model-xml-')), 'model.3mf');
  fs.writeFileSync(file, bytes);
  const r = spawnSync(process.env.READ_3MF, [file], { encoding: 'utf8' });
  fs.rmSync(path.dirname(file), { recursive: true });
  assert.strictEqual(r.status, 0, r.stderr);
  return JSON.parse(r.stdout);
}

// The model text packed as the page packs it, then read by lib3mf in strict mode.
async function readWithLib3mf(xml) {
  const zip = new JSZip();
  zip.file('[Content_Types].xml', CONTENT_TYPES);
  zip.file('_rels/.rels', RELS);
  zip.file('3D/3dmodel.model', xml);
  return readPackageWithLib3mf(await zip.generateAsync({ type: 'nodebuffer', compression: 'DEFLATE' }));
}

const idsOf = (xml) => [...xml.matchAll(/<(?:object|m:colorgroup) id="(\d+)"/g)].map((m) => Number(m[1]));

const colourDoc = JSON.stringify({
  objects: [
    { vid: 'red', type: 'cube', color: { color: '#ff0000' } },
    { vid: 'blue', type: 'sphere', size: { diameter: 8 }, move: { x: 10, y: 5, z: 5 }, color: { color: '#0000ff' } },
    { vid: 'both', type: 'union', baseObjects: ['red', 'blue'], color: { color: '#12345600' } },
  ],
});

test('3MF model text of two objects reads back in a real 3MF reader, ids never clashing', async () => {
  const { xml } = call('multi_xml', { partsJson: colourDoc, parts: [['red', 'Red \u0001cube & co', '#ff0000'], ['both', 'Both']] });
  assert.doesNotMatch(xml, /&#x/);
  const ids = idsOf(xml);
  assert.strictEqual(new Set(ids).size, ids.length, xml.slice(0, 600));
  const model = await readWithLib3mf(xml);
  assert.strictEqual(model.warnings, 0);
  assert.deepStrictEqual(model.objects.map((o) => [o.name, o.colours]), [
    ['Red cube & co', ['#FF0000']],
    ['Both', ['#0000FF', '#FF0000']],
  ]);
  assert.deepStrictEqual(model.items, model.objects.map((o) => o.id));
  assert.ok(model.objects.every((o) => o.triangles > 0 && o.vertices > 0));
});

test('3MF model text of one object carries its colour; an uncoloured one none', async () => {
  const rows = [
    { vid: 'red', colours: ['#FF0000'], group: true },
    { vid: 'both', colours: ['#0000FF', '#FF0000'], group: true },
  ];
  for (const row of rows) {
    const { xml } = call('build_xml', { jsonStr: colourDoc, vid: row.vid, segments: 48, name: 'model' });
    const model = await readWithLib3mf(xml);
    assert.deepStrictEqual(model.objects.map((o) => o.colours), [row.colours], row.vid);
    assert.deepStrictEqual(idsOf(xml), [1, 2]);
  }
});

test("the page's 3MF download of a document carries the colours the tool's carries into lib3mf", async () => {
  const page = createEngineContext({ blocks: ['jszip', 'export-mesh', 'threemf-writer'], globals: { Blob } });
  const rows = [
    { vid: 'red', colours: ['#FF0000'] },
    { vid: 'both', colours: ['#0000FF', '#FF0000'] },
  ];
  for (const row of rows) {
    const { xml } = call('build_xml', { jsonStr: colourDoc, vid: row.vid, segments: 48, name: 'model' });
    const tool = await readWithLib3mf(xml);
    Object.assign(page, { file: JSON.parse(colourDoc), vid: row.vid });
    const blob = await vm.runInContext('RAMU3D["3mf"].exportFromFile(file, vid, 48)', page);
    const model = readPackageWithLib3mf(Buffer.from(await blob.arrayBuffer()));
    assert.strictEqual(model.warnings, 0, row.vid);
    assert.deepStrictEqual(model.objects.map((o) => o.colours), [row.colours], `${row.vid}: the page's package`);
    assert.deepStrictEqual(tool.objects.map((o) => o.colours), [row.colours], `${row.vid}: the tool's model`);
  }
});

test('colours survive a union of two coloured parts', () => {
  const reply = call('build', { jsonStr: colourDoc, vid: 'both', segments: 48, wantColors: true });
  const { vp } = decodeMesh(reply);
  const colours = new Set();
  for (let i = 0; i < vp.length; i += 6) colours.add(vp.slice(i + 3, i + 6).join());
  assert.deepStrictEqual([...colours].sort(), ['0,0,1', '1,0,0']);
});

test("the page's 3MF of a height field of 100 x 100 squares shares each of its 10,201 corners once, read by lib3mf", async () => {
  const page = createEngineContext({ blocks: ['jszip', 'export-mesh', 'threemf-writer'], globals: { Blob } });
  const blob = await vm.runInContext(`(function () {
    var corners = [];
    for (var j = 0; j <= 100; j++) for (var i = 0; i <= 100; i++) corners.push([i / 10, j / 10, Math.sin(i / 7) * Math.cos(j / 9)]);
    var at = function (i, j) { return new CSG.Vertex(new CSG.Vector3D(corners[j * 101 + i])); };
    var polygons = [];
    for (var j = 0; j < 100; j++) for (var i = 0; i < 100; i++) {
      polygons.push(new CSG.Polygon([at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)]));
    }
    return RAMU3D["3mf"].exportCSG(CSG.fromPolygons(polygons), { name: 'field' });
  })()`, page);
  const model = readPackageWithLib3mf(Buffer.from(await blob.arrayBuffer()));
  assert.strictEqual(model.warnings, 0);
  assert.deepStrictEqual(model.objects.map(({ vertices, triangles, name }) => ({ vertices, triangles, name })), [{ vertices: 10201, triangles: 20000, name: 'field' }]);
});
