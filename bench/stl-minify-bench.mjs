// Reduction of a 300,000-triangle STL (a finely tessellated torus) to about 100,000 faces, as the STL import
// does it: in the WebAssembly mesh worker (run in node) and natively. Needs a build (scripts/build.sh).
// Usage: node bench/stl-minify-bench.mjs [build folder]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { torusStl } = require('../tests/support/stl-fixtures.js');
const { startMeshfixWorker } = require('../tests/support/meshfix-worker.js');

const build = path.resolve(process.argv[2] || 'build');
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'stl-minify-bench-'));
const input = path.join(folder, 'torus.stl');
const bytes = torusStl({ tube: 300, ring: 500, radius: 30, thickness: 10 });
fs.writeFileSync(input, bytes);

async function inWorker() {
  const worker = startMeshfixWorker(path.join(build, 'zedov/addons/import_STLminify/vendor/meshfix-wasm'));
  await worker.request('init', { coreUrl: 'meshfix-core.js', wasmUrl: 'meshfix-core.wasm' });
  const times = {};
  const timed = async (name, ...request) => {
    const start = performance.now();
    const result = await worker.request(...request);
    times[name] = (performance.now() - start) / 1000;
    return result;
  };
  await timed('load', 'analyze', { format: 'stl' }, bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));
  const decimated = await timed('decimate', 'decimate', { targetFaces: 100000, aspectRatio: 0.1, normalDeviation: 15, hausdorffError: 0.1 });
  await timed('repair', 'repair', { weldEpsilon: 1e-6, minArea: 1e-10, maxHoleEdges: 100 });
  await timed('export', 'exportMesh', { format: 'stl' });
  times.total = Object.values(times).reduce((a, b) => a + b, 0);
  return { times, faces: decimated.facesAfter };
}

function natively() {
  const text = execFileSync(path.join(build, 'addons/import_STLminify/core/meshfix_reduce'), [input, path.join(folder, 'out.stl')], { encoding: 'utf8' });
  const times = {};
  for (const [, name, seconds] of text.matchAll(/^(\w+)\s+([\d.]+) s/gm)) times[name] = Number(seconds);
  return { times };
}

try {
  const wasm = await inWorker();
  const native = natively();
  console.log(`300,000 triangles -> ${wasm.faces} faces on ${os.cpus()[0].model}, ${os.cpus().length} cores`);
  console.log('step      worker (s)  native (s)');
  for (const step of ['load', 'decimate', 'repair', 'export', 'total']) {
    console.log(`${step.padEnd(9)} ${wasm.times[step].toFixed(2).padStart(10)}  ${native.times[step].toFixed(2).padStart(10)}`);
  }
} finally {
  fs.rmSync(folder, { recursive: true, force: true });
}
