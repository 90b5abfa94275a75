// Heavy documents built by the shipped tool, side by side with manifold-3d on equivalent solids.
// Usage: node bench/pipeline-bench.mjs [path of torvane-cli] (default: build/resources/torvane-cli)
// Cases without a manifold-3d counterpart (lofts, threads) are timed alone. The built-in engine joins this
// comparison once it can run in node.
import { spawnSync } from 'node:child_process';
import { performance } from 'node:perf_hooks';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import Module from 'manifold-3d';
import { cases } from './heavy-documents.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const tool = process.argv[2] || path.join(repo, 'build/resources/torvane-cli');


const rect = (vid, x, y, more = {}) => ({ vid, type: 'rectangle', size: { x, y }, ...more });
const circle = (vid, diameter, x = 0, y = 0, segments = 0) =>
  ({ vid, type: 'circle', size: { diameter, segments }, move: { x, y } });
const ring = (n, r, cx = 0, cy = 0) =>
  Array.from({ length: n }, (_, i) => [cx + r * Math.cos(2 * Math.PI * i / n), cy + r * Math.sin(2 * Math.PI * i / n)]);
const star = (n, r1, r2) => Array.from({ length: 2 * n }, (_, i) =>
  [(i % 2 ? r1 : r2) * Math.cos(Math.PI * i / n), (i % 2 ? r1 : r2) * Math.sin(Math.PI * i / n)]);

// Binary STL of a sphere mesh (5,000 triangles), as an attachment would carry it.
function sphereStl(wasm) {
  const mesh = wasm.Manifold.sphere(20, 100).getMesh();
  const count = mesh.triVerts.length / 3;
  const bytes = Buffer.alloc(84 + 50 * count);
  bytes.writeUInt32LE(count, 80);
  for (let t = 0; t < count; t++) {
    for (let k = 0; k < 3; k++) {
      const v = mesh.triVerts[3 * t + k];
      for (let c = 0; c < 3; c++) bytes.writeFloatLE(mesh.vertProperties[v * mesh.numProp + c], 84 + 50 * t + 12 + 12 * k + 4 * c);
    }
  }
  return { bytes, mesh };
}

const grid = Array.from({ length: 400 }, (_, i) => [(i % 20) * 3, Math.floor(i / 20) * 3]);
const plateHoles = Array.from({ length: 100 }, (_, i) => [5 + (i % 10) * 10, 5 + Math.floor(i / 10) * 10]);
const heightmap = Array.from({ length: 200 * 200 }, (_, i) => Math.round(127.5 + 127.5 * Math.sin(i / 37)));
const letters = Array.from({ length: 300 }, (_, i) => ring(24, 1.2, (i % 30) * 3, Math.floor(i / 30) * 3));

const familyCases = (wasm, stl) => [
  {
    name: '2D merge of 400 overlapping circles (cross section)',
    op: 'cross_section',
    segments: 96,
    objects: [...grid.map(([x, y], i) => circle(`c${i}`, 4, x, y)),
      { vid: 'target', type: 'merge2d', union: grid.map((_, i) => `c${i}`) }],
    manifold: ({ CrossSection }) => CrossSection.union(grid.map(([x, y]) => CrossSection.circle(2, 96).translate([x, y]))),
  },
  {
    name: 'plate 100 x 100 with 100 chamfered holes and a chamfered edge',
    segments: 96,
    objects: [rect('r', 100, 100), ...plateHoles.map(([x, y], i) => circle(`h${i}`, 4, x, y)),
      { vid: 'target', type: 'plate', outershell: 'r', size: { depth: 5, faseTopOuter: 1, faseTopInner: 0.5 },
        innercuts: plateHoles.map((_, i) => ({ vid: `h${i}`, depth: 0 })) }],
    manifold: ({ Manifold }) => Manifold.cube([100, 100, 5]).subtract(Manifold.union(plateHoles.map(([x, y]) =>
      Manifold.cylinder(5, 2, 2, 96).translate([x, y, 0])))),
  },
  {
    name: 'lathe part of a 512-point outline, 192 segments',
    segments: 96,
    objects: [{ vid: 'o', type: 'svg', _polygons: [ring(512, 8, 12, 20)], visible: false },
      { vid: 'target', type: 'lathe', outcut: ['o'], size: { segments: 192 } }],
    manifold: ({ CrossSection }) => new CrossSection([ring(512, 8, 12, 20)]).revolve(192),
  },
  {
    name: 'loft from a 512-point circle to a star',
    segments: 96,
    objects: [{ vid: 'b', type: 'svg', _polygons: [ring(512, 20)] }, { vid: 't', type: 'svg', _polygons: [star(12, 8, 16)] },
      { vid: 'target', type: 'loft', bottom: ['b'], top: ['t'], size: { height: 30, x: 5, rotate: 10 } }],
  },
  {
    name: 'twisted extrusion of a 24-point star, 200 slices',
    segments: 96,
    objects: [{ vid: 's', type: 'svg', _polygons: [star(12, 8, 16)] },
      { vid: 'target', type: 'extrudetwist', baseObjects: ['s'], size: { height: 50, twist: 180, slices: 200 } }],
    manifold: ({ CrossSection }) => new CrossSection([star(12, 8, 16)]).extrude(50, 200, 180),
  },
  {
    name: 'M10 thread, 30 long',
    segments: 96,
    objects: [{ vid: 'target', type: 'thread', size: { standard: 'M10', height: 30 } }],
  },
  {
    name: 'relief tile from a 200 x 200 grid',
    segments: 96,
    objects: [{ vid: 'target', type: 'bumpmesh', size: { x: 100, y: 100, base: 1, z: 3 },
      _heightmap: heightmap, _heightmapWidth: 200, _heightmapHeight: 200 }],
    manifold: ({ Manifold }) => Manifold.cube([100, 100, 1]).refineToLength(0.25).warp((v) => {
      if (v[2] < 1 - 0.0001) return;
      const u = Math.min(199, Math.round(v[0] / 100 * 199)), w = Math.min(199, Math.round((1 - v[1] / 100) * 199));
      v[2] = 1 + 3 * heightmap[w * 200 + u] / 255;
    }),
  },
  {
    name: 'text of 300 letter outlines, 3 high',
    segments: 96,
    objects: [{ vid: 'target', type: 'text', size: { z: 3 }, _polygons: letters }],
    manifold: ({ CrossSection }) => new CrossSection(letters).extrude(3),
  },
  {
    name: 'STL import of a 5,000-triangle sphere',
    segments: 96,
    attachments: [{ vid: 'stl', filetype: 'model/stl', content: stl.bytes.toString('base64') }],
    objects: [{ vid: 'target', type: 'polygons', attachmentVids: ['stl'] }],
    manifold: ({ Manifold, Mesh }) => Manifold.ofMesh(new Mesh({ numProp: 3, vertProperties: stl.mesh.vertProperties,
      triVerts: stl.mesh.triVerts })),
  },
];

function areaOfRings(rings) {
  return rings.reduce((sum, r) => {
    let twice = 0;
    for (let i = 0; i < r.length; i += 2) twice += r[i] * r[(i + 3) % r.length] - r[(i + 2) % r.length] * r[i + 1];
    return sum + twice / 2;
  }, 0);
}

function volumeOfReply(reply) {
  const vp = Buffer.from(reply.vp, 'base64');
  const tv = Buffer.from(reply.tv, 'base64');
  const stride = reply.numProp * 4;
  const at = (i, k) => vp.readFloatLE(i * stride + k * 4);
  let sixV = 0;
  for (let t = 0; t < tv.length; t += 12) {
    const [a, b, c] = [0, 4, 8].map((o) => tv.readUInt32LE(t + o));
    const [ax, ay, az, bx, by, bz, cx, cy, cz] = [a, b, c].flatMap((i) => [at(i, 0), at(i, 1), at(i, 2)]);
    sixV += ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx);
  }
  return sixV / 6;
}

const wasm = await Module();
wasm.setup();
const fmt = (ms) => `${(ms / 1000).toFixed(3)} s`;
console.log(`torvane-cli: ${tool}`);
for (const c of [...cases, ...familyCases(wasm, sphereStl(wasm))]) {
  const op = c.op || 'build';
  const document = { objects: c.objects, attachments: c.attachments || [] };
  const payload = JSON.stringify({ jsonStr: JSON.stringify(document), vid: 'target', segments: c.segments });
  let start = performance.now();
  const run = spawnSync(tool, [op], { input: payload, encoding: 'utf8', maxBuffer: 1 << 30 });
  const nativeMs = performance.now() - start;
  if (run.status !== 0) throw new Error(`${c.name}: ${run.stderr}`);
  const reply = JSON.parse(run.stdout);
  console.log(`\n${c.name}`);
  if (op === 'cross_section') {
    console.log(`  torvane-cli  ${fmt(nativeMs)}  ${reply.rings.length} rings  area ${areaOfRings(reply.rings).toFixed(1)}`);
  } else {
    console.log(`  torvane-cli  ${fmt(nativeMs)}  ${reply.numTri} triangles  volume ${volumeOfReply(reply).toFixed(1)}`);
  }
  if (!c.manifold) continue;
  start = performance.now();
  const solid = c.manifold(wasm);
  const size = op === 'cross_section' ? `${solid.toPolygons().length} rings  area ${solid.area().toFixed(1)}`
    : `${solid.getMesh().numTri} triangles  volume ${solid.volume().toFixed(1)}`;
  console.log(`  manifold-3d  ${fmt(performance.now() - start)}  ${size}`);
  solid.delete();
}
