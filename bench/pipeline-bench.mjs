// Heavy documents built by the shipped tool, side by side with manifold-3d on equivalent solids.
// Usage: node bench/pipeline-bench.mjs [path of torvane-cli] (default: build/resources/torvane-cli)
// The built-in engine joins this comparison once it can run in node.
import { spawnSync } from 'node:child_process';
import { performance } from 'node:perf_hooks';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import Module from 'manifold-3d';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const tool = process.argv[2] || path.join(repo, 'build/resources/torvane-cli');

const cube = (vid, x, y, z) => ({ vid, type: 'cube', size: { x, y, z } });
const cylinder = (vid, diameter, height, segments, x, y, z = 0) =>
  ({ vid, type: 'cylinder', size: { diameter, height, segments }, move: { x, y, z } });
const sphere = (vid, diameter, x = 0, y = 0, z = 0) => ({ vid, type: 'sphere', size: { diameter }, move: { x, y, z } });

const holes = Array.from({ length: 50 }, (_, i) => [8 + (i % 10) * 9, 10 + Math.floor(i / 10) * 18]);
const balls = Array.from({ length: 100 }, (_, i) => [(i % 10) * 7, Math.floor(i / 10) * 7, (i % 3) * 2]);

const cases = [
  {
    name: 'sphere (~20k triangles) minus a 128-segment cylinder',
    segments: 142,
    objects: [sphere('s', 20), cylinder('c', 8, 30, 128, 0, 0, -15),
      { vid: 'target', type: 'subtract', baseObjects: ['s'], subtractObjects: ['c'] }],
    manifold: ({ Manifold }) => Manifold.sphere(10, 200)
      .subtract(Manifold.cylinder(30, 4, 4, 128).translate([0, 0, -15])),
  },
  {
    name: 'plate minus 50 cylinders',
    segments: 96,
    objects: [cube('plate', 100, 100, 5), ...holes.map(([x, y], i) => cylinder(`h${i}`, 4, 7, 32, x, y, -1)),
      { vid: 'target', type: 'subtract', baseObjects: ['plate'], subtractObjects: holes.map((_, i) => `h${i}`) }],
    manifold: ({ Manifold }) => holes.reduce((plate, [x, y]) =>
      plate.subtract(Manifold.cylinder(7, 2, 2, 32).translate([x, y, -1])), Manifold.cube([100, 100, 5])),
  },
  {
    name: 'union of 100 spheres',
    segments: 64,
    objects: [...balls.map(([x, y, z], i) => sphere(`b${i}`, 10, x, y, z)),
      { vid: 'target', type: 'union', baseObjects: balls.map((_, i) => `b${i}`) }],
    manifold: ({ Manifold }) => Manifold.union(balls.map(([x, y, z]) => Manifold.sphere(5, 64).translate([x, y, z]))),
  },
];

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
for (const c of cases) {
  const payload = JSON.stringify({ jsonStr: JSON.stringify({ objects: c.objects }), vid: 'target', segments: c.segments });
  let start = performance.now();
  const run = spawnSync(tool, ['build'], { input: payload, encoding: 'utf8', maxBuffer: 1 << 30 });
  const nativeMs = performance.now() - start;
  if (run.status !== 0) throw new Error(`${c.name}: ${run.stderr}`);
  const reply = JSON.parse(run.stdout);

  start = performance.now();
  const solid = c.manifold(wasm);
  const mesh = solid.getMesh();
  const manifoldMs = performance.now() - start;

  console.log(`\n${c.name}`);
  console.log(`  torvane-cli  ${fmt(nativeMs)}  ${reply.numTri} triangles  volume ${volumeOfReply(reply).toFixed(1)}`);
  console.log(`  manifold-3d  ${fmt(manifoldMs)}  ${mesh.numTri} triangles  volume ${solid.volume().toFixed(1)}`);
  solid.delete();
}
