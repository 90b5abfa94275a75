// Heavy documents built by the shipped tool, side by side with manifold-3d on equivalent solids.
// Usage: node bench/pipeline-bench.mjs [path of torvane-cli] (default: build/resources/torvane-cli)
// The built-in engine joins this comparison once it can run in node.
import { spawnSync } from 'node:child_process';
import { performance } from 'node:perf_hooks';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import Module from 'manifold-3d';
import { cases } from './heavy-documents.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const tool = process.argv[2] || path.join(repo, 'build/resources/torvane-cli');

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
