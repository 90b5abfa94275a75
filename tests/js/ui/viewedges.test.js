'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

const context = loadScripts(createPageContext(), ['node_modules/three/build/three.min.js', 'app/ui/viewedges.js']);
const { THREE, RAMUEdge } = context;

function buffers(geometry) {
  return { positions: geometry.getAttribute('position').array, index: geometry.index ? geometry.index.array : null };
}

// A box without its top face (three.js box group 2 is +y).
function openBox() {
  const box = new THREE.BoxGeometry(10, 10, 10);
  const top = box.groups[2];
  const index = Array.from(box.index.array);
  index.splice(top.start, top.count);
  box.setIndex(index);
  return box;
}

test('feature lines follow creases above the crease angle only', () => {
  const rows = [
    { name: 'cube', geometry: () => new THREE.BoxGeometry(10, 20, 30), lines: 12 },
    { name: '32-segment cylinder', geometry: () => new THREE.CylinderGeometry(5, 5, 20, 32), lines: 64 },
    { name: '6-segment prism', geometry: () => new THREE.CylinderGeometry(5, 5, 20, 6), lines: 18 },
    // Its tip and the middle of its base each join a fan of 64 triangles: many edges at one vertex.
    { name: '64-segment cone', geometry: () => new THREE.ConeGeometry(5, 20, 64), lines: 64 },
    { name: 'open box', geometry: openBox, lines: 8 },
    { name: 'single triangle', geometry: () => new THREE.BufferGeometry().setAttribute('position', new THREE.Float32BufferAttribute([0, 0, 0, 1, 0, 0, 0, 1, 0], 3)), lines: 0 },
    { name: 'cube as a triangle soup', geometry: () => new THREE.BoxGeometry(10, 10, 10).toNonIndexed(), lines: 12 },
  ];
  for (const { name, geometry, lines } of rows) {
    const { positions, index } = buffers(geometry());
    const result = RAMUEdge.featureEdgeLines(positions, index, 40);
    assert.strictEqual(result.pairs.length / 2, lines, name);
    for (let i = 0; i < result.pairs.length; i += 2) assert.ok(result.pairs[i] < result.pairs[i + 1], `${name}: smaller group first`);
  }
});

test('a cube keeps its face normals and a cylinder side shades smoothly', () => {
  const cube = buffers(new THREE.BoxGeometry(10, 10, 10));
  const smooth = RAMUEdge.expandAndSmooth(cube.positions, null, cube.index, 30);
  assert.strictEqual(smooth.index, null);
  assert.strictEqual(smooth.positions.length, cube.index.length * 3);
  for (let t = 0; t < cube.index.length / 3; t++) {
    const n0 = Array.from(smooth.normals.slice(t * 9, t * 9 + 3));
    for (let k = 1; k < 3; k++) assert.deepStrictEqual(Array.from(smooth.normals.slice(t * 9 + k * 3, t * 9 + k * 3 + 3)), n0);
    assert.ok(Math.abs(Math.hypot(...n0) - 1) < 1e-6);
  }

  const cylinder = new THREE.CylinderGeometry(5, 5, 20, 32, 1, true).toNonIndexed();
  const side = RAMUEdge.expandAndSmooth(cylinder.getAttribute('position').array, null, null, 30);
  // On a smooth side every corner normal is horizontal and leans to its own corner's direction from the axis,
  // closer than the flat face normal (off by half a segment, 5.6 degrees) would be.
  for (let c = 0; c < side.normals.length / 3; c++) {
    const [x, y, z] = side.normals.slice(c * 3, c * 3 + 3);
    const radial = x * (side.positions[c * 3] / 5) + z * (side.positions[c * 3 + 2] / 5);
    assert.ok(Math.abs(y) < 1e-6);
    assert.ok(radial > Math.cos((5 * Math.PI) / 180), `corner ${c}: ${radial}`);
  }
});

test('a soup keeps its own lists and a degenerate triangle counts for nothing', () => {
  const positions = new Float32Array([0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0]);
  const colors = new Float32Array(18).fill(0.5);
  const result = RAMUEdge.expandAndSmooth(positions, colors, null, 30);
  assert.strictEqual(result.positions, positions);
  assert.strictEqual(result.colors, colors);
  assert.deepStrictEqual(Array.from(result.normals.slice(0, 3)), [0, 0, 1]);
  assert.deepStrictEqual(Array.from(result.normals.slice(9)), [0, 0, 1, 0, 0, 1, 0, 0, 1]);
  assert.strictEqual(RAMUEdge.featureEdgeLines(positions, null, 40).pairs.length, 0);
});

test('corners weld within a millionth of the mesh size, not beyond', () => {
  const rows = [
    { gap: 1e-9, groups: 5 },
    { gap: 1e-3, groups: 6 },
  ];
  for (const { gap, groups } of rows) {
    // Two triangles of a 100 mm mesh whose first corners lie the gap apart.
    const positions = new Float64Array([0, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0, gap, 50, 50, 50, 100, 100, 100]);
    assert.strictEqual(RAMUEdge.featureEdgeLines(positions, null, 40).points.length / 3, groups, `gap ${gap}`);
  }
});

test('an indexed mesh gives what its triangle soup gives, with one analysis for both passes', () => {
  const rows = [
    { name: 'cube', geometry: () => new THREE.BoxGeometry(10, 20, 30) },
    { name: '32-segment cylinder', geometry: () => new THREE.CylinderGeometry(5, 5, 20, 32) },
    { name: 'sphere', geometry: () => new THREE.SphereGeometry(8, 24, 12) },
  ];
  // Crease lines as point pairs, in an order of their own.
  const lineSet = (lines) => {
    const out = [];
    for (let i = 0; i < lines.pairs.length; i += 2) {
      const ends = [lines.pairs[i], lines.pairs[i + 1]].map((g) => Array.from(lines.points.slice(g * 3, g * 3 + 3)).join(','));
      out.push(ends.sort().join(' '));
    }
    return out.sort();
  };
  for (const { name, geometry } of rows) {
    const indexed = buffers(geometry());
    const soup = buffers(geometry().toNonIndexed());
    const mesh = RAMUEdge.analyse(indexed.positions, indexed.index);
    const shared = RAMUEdge.expandAndSmooth(indexed.positions, null, indexed.index, 30, mesh);
    const alone = RAMUEdge.expandAndSmooth(soup.positions, null, null, 30);
    assert.deepStrictEqual(Array.from(shared.positions), Array.from(alone.positions), name);
    for (let i = 0; i < alone.normals.length; i++) assert.ok(Math.abs(shared.normals[i] - alone.normals[i]) < 1e-6, `${name}: normal ${i}`);
    const lines = RAMUEdge.featureEdgeLines(indexed.positions, indexed.index, 40, mesh);
    assert.deepStrictEqual(lineSet(lines), lineSet(RAMUEdge.featureEdgeLines(soup.positions, null, 40)), name);
    assert.strictEqual(lines.points.length, mesh.welded.count * 3, `${name}: one point per group of used corners`);
  }
});

test('empty input gives empty results', () => {
  const lines = RAMUEdge.featureEdgeLines(new Float32Array(0), null, 40);
  assert.strictEqual(lines.points.length + lines.pairs.length, 0);
  const smooth = RAMUEdge.expandAndSmooth(new Float32Array(0), null, null, 30);
  assert.strictEqual(smooth.normals.length, 0);
});

test('the view shares a vertex between corners alike in position, normal and colour', () => {
  // A flat square of two triangles as a soup, coloured per corner; with its second triangle red the colour
  // border splits the diagonal's two points.
  const square = { positions: new Float32Array([0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0]), index: null };
  const twoColours = new Float32Array([1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0]);
  const rows = [
    // Every corner of a cube meets three faces at right angles: three vertices at each of its eight points.
    { name: 'cube', mesh: () => buffers(new THREE.BoxGeometry(10, 10, 10)), vertices: 24 },
    { name: 'cube as a triangle soup', mesh: () => buffers(new THREE.BoxGeometry(10, 10, 10).toNonIndexed()), vertices: 24 },
    // The smooth side of a 32-segment cylinder shades through its 2 x 33 points (its seam's two columns differ
    // in the last bits): one vertex each rather than one per corner.
    { name: 'cylinder side', mesh: () => buffers(new THREE.CylinderGeometry(5, 5, 20, 32, 1, true)), vertices: 66 },
    { name: 'square of one colour', mesh: () => ({ ...square, colors: new Float32Array(18).fill(0.5) }), vertices: 4 },
    { name: 'square of two colours', mesh: () => ({ ...square, colors: twoColours }), vertices: 6 },
  ];
  for (const { name, mesh, vertices } of rows) {
    const { positions, index, colors = null } = mesh();
    const drawn = RAMUEdge.viewMeshArrays(positions, colors, index, 30);
    const expanded = RAMUEdge.expandAndSmooth(positions, colors, index, 30);
    assert.strictEqual(drawn.positions.length / 3, vertices, `${name}: vertices`);
    assert.strictEqual(drawn.normals.length, drawn.positions.length, name);
    // Corner for corner, the index gives back what the expanded corners hold, bit for bit.
    assert.strictEqual(drawn.index.length, expanded.positions.length / 3, `${name}: an index entry per corner`);
    const lists = [['positions', drawn.positions, expanded.positions], ['normals', drawn.normals, expanded.normals]];
    if (colors) lists.push(['colors', drawn.colors, expanded.colors]);
    for (const [key, shared, corners] of lists) {
      const back = new Float32Array(drawn.index.length * 3);
      drawn.index.forEach((v, c) => back.set(shared.subarray(v * 3, v * 3 + 3), c * 3));
      assert.deepStrictEqual(Array.from(back), Array.from(corners), `${name}: ${key}`);
    }
    assert.strictEqual(drawn.colors === null, !colors, `${name}: colours only where the mesh has them`);
  }
});

// Each corner's normal as its definition gives it: the sum, in the order of the mesh's triangles, of the unit
// normals of the triangles at its point that lie within the crease angle of its own triangle's, normalised.
function normalsByDefinition(positions, index, creaseDeg) {
  const corner = (c) => Array.from(positions.subarray(index[c] * 3, index[c] * 3 + 3));
  const triangles = index.length / 3;
  const faces = [];
  for (let t = 0; t < triangles; t++) {
    const [a, b, c] = [0, 1, 2].map((k) => corner(t * 3 + k));
    const u = [b[0] - a[0], b[1] - a[1], b[2] - a[2]];
    const v = [c[0] - a[0], c[1] - a[1], c[2] - a[2]];
    const n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]];
    const len = Math.sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    faces.push(n.map((x) => x / len));
  }
  const cos = Math.cos((creaseDeg * Math.PI) / 180);
  const out = new Float32Array(index.length * 3);
  for (let c = 0; c < index.length; c++) {
    const own = faces[Math.floor(c / 3)];
    const sum = [0, 0, 0];
    for (let t = 0; t < triangles; t++) {
      if (![0, 1, 2].some((k) => index[t * 3 + k] === index[c])) continue;
      const f = faces[t];
      if (f[0] * own[0] + f[1] * own[1] + f[2] * own[2] < cos) continue;
      for (let k = 0; k < 3; k++) sum[k] += f[k];
    }
    const len = Math.sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    out.set(sum.map((x) => x / len), c * 3);
  }
  return out;
}

test('a point whose faces spread about the crease angle shades each corner by the faces near its own', () => {
  // A fan of triangles round an apex, each tilted from the axis by its own angle: the faces' normals spread
  // from well within the crease angle to just across it, about the apex's mean and about each other.
  const rows = [
    { name: 'all within half the crease angle of the axis', tilts: [14, 14.5, 14.9, 14, 14.8, 14.2] },
    { name: 'about half the crease angle', tilts: [14.9999, 15, 15.0001, 15, 14.9999, 15.0001] },
    { name: 'across the crease angle', tilts: [5, 25, 31, 40, 10, 29.9] },
    { name: 'one fold beyond the crease angle', tilts: [2, 2, 2, 2, 2, 60] },
  ];
  for (const { name, tilts } of rows) {
    const sides = tilts.length;
    const positions = new Float32Array(3 * (sides + 1));
    tilts.forEach((tilt, i) => {
      const around = (2 * Math.PI * i) / sides;
      const drop = Math.tan((tilt * Math.PI) / 180) * 10;
      positions.set([10 * Math.cos(around), 10 * Math.sin(around), -drop], 3 * (i + 1));
    });
    const index = new Uint32Array(tilts.flatMap((_, i) => [0, i + 1, ((i + 1) % sides) + 1]));
    const smooth = RAMUEdge.expandAndSmooth(positions, null, index, 30);
    assert.deepStrictEqual(Array.from(smooth.normals), Array.from(normalsByDefinition(positions, index, 30)), name);
  }
});
