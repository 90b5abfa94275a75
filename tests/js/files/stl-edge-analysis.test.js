'use strict';
// The import's edge analyses (bodies of the splitter, overhang edges of the support wedges) against a plain
// reading of them: a Map of text keys per edge and arrays of entries, on meshes where order and ties matter.
const test = require('node:test');
const assert = require('node:assert');
const { stlAddonContext, boxTriangles, base64Of, prism, shelf } = require('../../support/stl-addons');
const { binaryStl, torusStlBytes } = require('../../support/stl-fixtures');

const plain = (value) => JSON.parse(JSON.stringify(value));
const box = (x, y, z, s = 1) => boxTriangles([x, y, z], [x + s, y + s, z + s]);
const moved = (triangles, [dx, dy, dz]) => triangles.map((tri) => tri.map(([x, y, z]) => [x + dx, y + dy, z + dz]));

// The same triangles in a fixed scrambled order, so that bodies interleave and roots are not their first triangles.
function scrambled(triangles) {
  const out = triangles.slice();
  let seed = 12345;
  for (let i = out.length - 1; i > 0; i--) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    const j = seed % (i + 1);
    [out[i], out[j]] = [out[j], out[i]];
  }
  return out;
}

function edgeLists(indices, corner, entry) {
  const edges = new Map();
  for (let t = 0; t < indices.length / 3; t++) {
    for (let e = 0; e < 3; e++) {
      const a = corner(indices[3 * t + e]), b = corner(indices[3 * t + ((e + 1) % 3)]);
      const key = `${Math.min(a, b)}_${Math.max(a, b)}`;
      if (!edges.has(key)) edges.set(key, []);
      edges.get(key).push(entry(t, e, Math.min(a, b), Math.max(a, b)));
    }
  }
  return edges;
}

function plainBodies(api, meshRecord, weldDistance) {
  const { positions, indices } = meshRecord;
  const first = api.firstAlike(positions, 1 / weldDistance);
  const count = indices.length / 3;
  const parent = [...Array(count).keys()], rank = Array(count).fill(0);
  const find = (x) => (parent[x] === x ? x : (parent[x] = find(parent[x])));
  const unite = (x, y) => {
    const rx = find(x), ry = find(y);
    if (rx === ry) return;
    if (rank[rx] < rank[ry]) parent[rx] = ry;
    else if (rank[rx] > rank[ry]) parent[ry] = rx;
    else { parent[ry] = rx; rank[rx]++; }
  };
  edgeLists(indices, (v) => first[v], (t) => t).forEach((list) => list.slice(1).forEach((t) => unite(list[0], t)));
  const bodies = new Map();
  for (let t = 0; t < count; t++) {
    if (!bodies.has(find(t))) bodies.set(find(t), []);
    bodies.get(find(t)).push(t);
  }
  return [...bodies.keys()].sort((x, y) => x - y).map((root) => bodies.get(root));
}

function plainOverhangs(meshRecord, angleDeg) {
  const { positions, indices } = meshRecord;
  const normal = (t) => {
    const p = (k) => [0, 1, 2].map((axis) => positions[3 * indices[3 * t + k] + axis]);
    const u = p(1).map((v, i) => v - p(0)[i]), w = p(2).map((v, i) => v - p(0)[i]);
    const n = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]];
    const size = Math.hypot(...n);
    return size < 1e-20 ? n : n.map((c) => c / size);
  };
  const critical = (t) => normal(t)[2] < -Math.cos((angleDeg * Math.PI) / 180);
  const found = [];
  const entry = (t, e, a, b) => ({ tri: t, third: indices[3 * t + ((e + 2) % 3)], a, b });
  edgeLists(indices, (v) => v, entry).forEach((list) => {
    if (list.length !== 2 || critical(list[0].tri) === critical(list[1].tri)) return;
    const [crit, other] = critical(list[0].tri) ? list : [list[1], list[0]];
    const n = normal(crit.tri);
    const rise = [0, 1, 2].reduce((sum, axis) => sum + (positions[3 * other.third + axis] - positions[3 * crit.a + axis]) * n[axis], 0);
    if (!(rise > 1e-9)) return;
    found.push({ a: crit.a, b: crit.b, critTri: crit.tri, otherTri: other.tri, thirdC: crit.third, thirdN: other.third, nC: n, nN: normal(other.tri) });
  });
  return found;
}

const torus = (dx) => torusStlBytes({ tube: 12, ring: 16, radius: 6, thickness: 2, dx });
// One binary STL of the triangles of several.
function joined(...files) {
  const records = files.map((bytes) => Buffer.from(bytes).subarray(84));
  const out = Buffer.concat([Buffer.alloc(84), ...records]);
  out.writeUInt32LE(records.reduce((sum, r) => sum + r.length / 50, 0), 80);
  return out;
}
const tiltedShelf = prism([[0, 0], [4, 0], [4, 10], [14, 20], [0, 20]], [[0, 1, 2], [0, 2, 4], [2, 3, 4]]);
// A third triangle on the shelf's edge from (4,0,16) to (4,10,16): that edge is no longer shared by two alone.
const finOnEdge = [[[4, 0, 16], [4, 10, 16], [-6, 5, 16]]];

test('the edge analyses read as plainly as before', async (t) => {
  const context = stlAddonContext(['addons/import_STLsplitter/splitter.js', 'addons/import_STLsupport/support.js']);
  const mesh = context.RAMU3D.stlMesh;
  const splitter = context.RAMU3Daddons.import_STLsplitter.api;
  const support = context.RAMU3D.stlSupport;

  await t.test('bodies in the same order, each with the same triangles', () => {
    const cases = [
      ['touching at a corner, sharing an edge, apart', scrambled([...box(0, 0, 0), ...box(1, 1, 1), ...box(5, 0, 0), ...boxTriangles([1, -1, 0], [2, 0, 1]), ...box(9, 9, 9, 2)])],
      ['corners that round to one weld point', scrambled([...box(0, 0, 0), ...box(1.000002, 0, 0), ...box(3, 0, 0)])],
      ['two tori side by side', joined(torus(0), torus(20))],
      ['a body with a fin on an edge', [...shelf(0), ...finOnEdge, ...box(30, 0, 0)]],
    ];
    for (const [name, source] of cases) {
      const meshRecord = mesh.parseSTLToMesh(Buffer.isBuffer(source) ? source : binaryStl(source));
      const expected = plainBodies(mesh, meshRecord, splitter.config.weldEpsilon);
      assert.ok(expected.length > 1, name);
      assert.deepStrictEqual(plain(splitter.findEdgeConnectedComponents(meshRecord, splitter.config.weldEpsilon)), expected, name);
    }
  });

  await t.test('overhang edges in the same order with the same faces and corners', () => {
    const cases = [
      ['a shelf over a wall', shelf(0), 70, 1],
      ['shelves of several bodies, scrambled', scrambled([...shelf(0), ...moved(shelf(10), [30, 0, 0]), ...moved(tiltedShelf, [0, 30, 0])]), 70, 3],
      ['a face tilted 45 degrees down at 30', tiltedShelf, 30, 0],
      ['a fin on the shelf edge', [...shelf(0), ...finOnEdge], 70, 0],
      ['a torus', joined(torus(0)), 40, 0],
    ];
    for (const [name, source, angle, edges] of cases) {
      const meshRecord = support.parseSTLToMesh(Buffer.isBuffer(source) ? source : binaryStl(source));
      assert.strictEqual(plainOverhangs(meshRecord, angle).length, edges, name);
      assert.deepStrictEqual(plain(support.findOverhangEdges(meshRecord, angle)), plainOverhangs(meshRecord, angle), name);
    }
  });
});

test("an attachment's mesh is read once while its content stays the same", async () => {
  const context = stlAddonContext(['addons/import_STLsplitter/splitter.js', 'addons/import_STLsupport/support.js']);
  const mesh = context.RAMU3D.stlMesh;
  const attachment = { vid: 'v', filetype: 'model/stl', filename: 's.stl', content: binaryStl(box(0, 0, 0)).toString('base64') };
  const read = mesh.meshOfAttachment(attachment);
  assert.strictEqual(mesh.meshOfAttachment(attachment, 100000), read);
  assert.strictEqual(read.meshRecord.indices.length, 36);
  assert.strictEqual(read.size, 84 + 50 * 12);
  // Only the latest attachment's mesh is kept: another read lets the first one go.
  const other = { ...attachment, content: binaryStl(box(5, 0, 0)).toString('base64') };
  assert.notStrictEqual(mesh.meshOfAttachment(other), read);
  assert.notStrictEqual(mesh.meshOfAttachment(attachment), read);
  attachment.content = binaryStl(shelf(0)).toString('base64');
  const processed = await context.RAMU3D.stlSupport.process(attachment, { angleDeg: 70 });
  assert.deepStrictEqual(plain([processed._stlsupport.applied, processed._stlsupport.trisBefore]), [true, shelf(0).length]);
});

test("the overhang analysis reads the mesh's own edges also after the split test", () => {
  const context = stlAddonContext(['addons/import_STLsplitter/splitter.js', 'addons/import_STLsupport/support.js']);
  const mesh = context.RAMU3D.stlMesh;
  const splitter = context.RAMU3Daddons.import_STLsplitter.api;
  const support = context.RAMU3D.stlSupport;
  // 0.015625 mm rounds up at the read's weld and down at the split test's (1 / 0.00001 is a little under
  // 100000), where it joins the corners at 0.01562 mm: there the split test's edges are not the mesh's own.
  const cases = [
    ['a torus', joined(torus(0)), false],
    ['boxes the split test joins at a face', binaryStl([...boxTriangles([0.015625, 0, 0], [1, 1, 1]), ...boxTriangles([-1, 0, 0], [0.01562, 1, 1])]), true],
  ];
  for (const [name, bytes, joinedBySplit] of cases) {
    const meshRecord = support.parseSTLToMesh(bytes);
    const first = mesh.firstAlike(meshRecord.positions, 1 / splitter.config.weldEpsilon);
    assert.strictEqual(first.some((p, i) => p !== i), joinedBySplit, name);
    const bodies = splitter.findEdgeConnectedComponents(meshRecord, splitter.config.weldEpsilon);
    assert.deepStrictEqual(plain(bodies), plainBodies(mesh, meshRecord, splitter.config.weldEpsilon), name);
    assert.deepStrictEqual(plain(mesh.edgeGroupsOf(meshRecord)), plain(mesh.edgeGroups(meshRecord.indices)), name);
    assert.deepStrictEqual(plain(support.findOverhangEdges(meshRecord, 40)), plainOverhangs(meshRecord, 40), name);
  }
});

test("one file's bytes are decoded once for the refusal check, the mesh read and the reduction's size test", async () => {
  let decoded = 0;
  const context = stlAddonContext(
    ['addons/import_STLsplitter/splitter.js', 'addons/import_STLminify/worker-client.js', 'addons/import_STLminify/minify.js'],
    { atob: (text) => { decoded++; return atob(text); } },
  );
  const mesh = context.RAMU3D.stlMesh;
  context.RAMU3D.stlMinify.config.sizeLimit = 0;
  const boxFile = binaryStl(box(0, 0, 0)), shelfFile = binaryStl(shelf(0));
  const attachment = { vid: 'v', filetype: 'model/stl', filename: 'b.stl', content: boxFile.toString('base64') };
  assert.strictEqual(context.RAMU3D.stlFault(mesh.bytesOfContent(attachment.content)), null);
  assert.strictEqual(mesh.meshOfAttachment(attachment).size, boxFile.length);
  await context.RAMU3D.stlMinify.prepareAttachment(attachment);
  assert.strictEqual(decoded, 1);
  // Another content is decoded for itself, and the first one again once it comes back.
  const other = { ...attachment, content: shelfFile.toString('base64') };
  assert.deepStrictEqual(Buffer.from(mesh.bytesOfContent(other.content)), shelfFile);
  assert.strictEqual(mesh.meshOfAttachment(other).meshRecord.indices.length, 3 * shelf(0).length);
  assert.deepStrictEqual(Buffer.from(mesh.bytesOfContent(attachment.content)), boxFile);
  assert.strictEqual(decoded, 3);
});

test('the weld of binary corners, found by their bits first, joins what the weld of the same numbers joins', () => {
  const context = stlAddonContext([]);
  const mesh = context.RAMU3D.stlMesh;
  // Corners of a binary STL as plain numbers, read by the test itself.
  const numbersOf = (bytes) => {
    const out = [];
    for (let t = 0; t < bytes.readUInt32LE(80); t++) for (let f = 3; f < 12; f++) out.push(bytes.readFloatLE(84 + 50 * t + 4 * f));
    return out;
  };
  // Zero of both signs, not-a-number of two bit patterns, corners a hair apart at either weld, repeats.
  const odd = binaryStl([
    [[0, 0, 0], [-0, 0, 0], [NaN, 1, 1]],
    [[0.015625, 0, 0], [0.01562, 0, 0], [1.000002, 0, 0]],
    [[1, 0, 0], [0, 0, 0], [0.015625, 0, 0]],
  ]);
  odd.writeUInt32LE(0x7fc00001, 84 + 12 + 2 * 12);
  const cases = [['odd corners', odd], ['a torus', torus(0)], ['boxes apart and scrambled', binaryStl(scrambled([...box(0, 0, 0), ...box(1, 1, 1), ...box(1.000002, 0, 0)]))]];
  for (const [name, source] of cases) {
    const bytes = Buffer.from(source);
    for (const scale of [100000, 1 / 0.00001]) {
      assert.deepStrictEqual(plain(mesh.parseSTLToMesh(bytes, scale)), plain(mesh.indexMesh(numbersOf(bytes), null, scale)), `${name} at ${scale}`);
    }
  }
});

test("the mesh read ahead is the one the import's steps take, and a content that cannot be read is left to them", async () => {
  let decoded = 0;
  const context = stlAddonContext(['addons/import_STLsplitter/splitter.js', 'addons/import_STLsupport/support.js'],
    { atob: (text) => { decoded++; return atob(text); } });
  const mesh = context.RAMU3D.stlMesh;
  const attachment = { vid: 'v', filetype: 'model/stl', filename: 's.stl', content: binaryStl(shelf(0)).toString('base64') };
  mesh.readAhead(attachment);
  const processed = await context.RAMU3D.stlSupport.process(attachment, { angleDeg: 70 });
  assert.deepStrictEqual(plain([decoded, processed._stlsupport.applied, processed._stlsupport.trisBefore]), [1, true, shelf(0).length]);
  assert.throws(() => mesh.meshOfAttachment({ ...attachment, content: '%' }));
  assert.doesNotThrow(() => mesh.readAhead({ ...attachment, content: '%' }));
});

test("the bodies and the overhang edges read ahead are the ones the import's steps take, at the angle confirmed", async () => {
  // Two bodies apart, one with an overhang: the split finds both, the wedges go under the shelf.
  const content = base64Of([...shelf(0), ...box(30, 0, 0)]);
  // The split, then the wedges on the same attachment, as the import runs them after the confirmation.
  const steps = async (context, attachment, angleDeg) => {
    const pieces = await context.RAMU3Daddons.import_STLsplitter.api.splitStlAttachment(attachment);
    const processed = await context.RAMU3D.stlSupport.process(attachment, { angleDeg });
    return plain([pieces.map((piece) => piece.triCount), processed._stlsupport, processed.content]);
  };
  const stl = () => ({ vid: 'v', filetype: 'model/stl', filename: 's.stl', content });
  const rows = [
    { name: 'the stored angle confirmed', ahead: 70, confirmed: 70, splits: 0, analyses: 0 },
    { name: 'another angle chosen in the chooser', ahead: 70, confirmed: 50, splits: 0, analyses: 1 },
  ];
  for (const row of rows) {
    const context = stlAddonContext(['addons/import_STLsplitter/splitter.js', 'addons/import_STLsupport/support.js']);
    const mesh = context.RAMU3D.stlMesh;
    const attachment = stl();
    mesh.readAhead(attachment);
    context.RAMU3Daddons.import_STLsplitter.api.readAhead(attachment);
    context.RAMU3D.stlSupport.readAhead(attachment, { angleDeg: row.ahead });
    // The weld of the split and the face normals of the overhang analysis, counted after the read ahead.
    const counted = { firstAlike: 0, normalInto: 0 };
    for (const name of Object.keys(counted)) {
      const work = mesh[name];
      mesh[name] = (...args) => { counted[name]++; return work(...args); };
    }
    const taken = await steps(context, attachment, row.confirmed);
    const triangles = shelf(0).length + box(30, 0, 0).length;
    assert.deepStrictEqual([counted.firstAlike, counted.normalInto], [row.splits, row.analyses * triangles], row.name);
    const fresh = await steps(stlAddonContext(['addons/import_STLsplitter/splitter.js', 'addons/import_STLsupport/support.js']), stl(), row.confirmed);
    assert.deepStrictEqual(taken, fresh, row.name);
  }
});
