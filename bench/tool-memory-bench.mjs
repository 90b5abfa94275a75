// The address space and the memory the shipped tool takes for the largest builds the document's bounds allow,
// against the limit the host runs it under (4 GiB and 128 MiB per core, src/torvane/tool_runner.cpp).
// Usage: node bench/tool-memory-bench.mjs [path of torvane-cli] (default: build/resources/torvane-cli)
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const tool = process.argv[2] || path.join(repo, 'build/resources/torvane-cli');
const POLL_MS = 10;

const payload = (objects, vid, segments, more = {}) => ({ jsonStr: JSON.stringify({ objects, ...more }), vid, segments });

// A binary STL of the tool's own sphere of n segments.
function sphereStl(n) {
  const r = spawnSync(tool, ['build'], { input: JSON.stringify(payload([{ vid: 's', type: 'sphere', size: { diameter: 100 } }], 's', n)),
    encoding: 'utf8', maxBuffer: 1 << 30 });
  const reply = JSON.parse(r.stdout);
  const vp = Buffer.from(reply.vp, 'base64'), tv = Buffer.from(reply.tv, 'base64');
  const count = tv.length / 12;
  const bytes = Buffer.alloc(84 + 50 * count);
  bytes.writeUInt32LE(count, 80);
  for (let t = 0; t < count; t++) {
    for (let k = 0; k < 3; k++) vp.copy(bytes, 84 + 50 * t + 12 + 12 * k, 12 * tv.readUInt32LE(12 * t + 4 * k), 12 * tv.readUInt32LE(12 * t + 4 * k) + 12);
  }
  return bytes;
}

// The highest VmPeak and VmHWM seen while the tool builds the payload, and its time.
function measure(input) {
  return new Promise((resolve) => {
    const started = Date.now();
    const child = spawn(tool, ['build'], { stdio: ['pipe', 'ignore', 'pipe'] });
    let peak = 0, resident = 0, stderr = '';
    const poll = setInterval(() => {
      try {
        const status = fs.readFileSync(`/proc/${child.pid}/status`, 'utf8');
        peak = Math.max(peak, Number(/VmPeak:\s+(\d+)/.exec(status)[1]) * 1024);
        resident = Math.max(resident, Number(/VmHWM:\s+(\d+)/.exec(status)[1]) * 1024);
      } catch (error) {
        // Gone between two polls.
      }
    }, POLL_MS);
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    child.on('exit', (code) => {
      clearInterval(poll);
      resolve({ code, peak, resident, seconds: (Date.now() - started) / 1000, stderr });
    });
    child.stdin.end(input);
  });
}

const start = JSON.parse(fs.readFileSync(path.join(repo, 'app/core/start-document.nudo'), 'utf8'));
const sphere = (vid, x = 0) => ({ vid, type: 'sphere', size: { diameter: 100 }, move: { x } });
const cases = [
  ['sphere of 2,000 segments (3,996,000 triangles)', payload([sphere('s')], 's', 2000)],
  ['union of two spheres of 1,414 segments, at the bound together', payload([sphere('a'), sphere('b', 30),
    { vid: 'u', type: 'union', baseObjects: ['a', 'b'] }], 'u', 1414)],
  ['M8 thread 1000 mm at 600 segments, just within the bound', payload([{ vid: 't', type: 'thread', size: { standard: 'M8', height: 1000 } }], 't', 600)],
  ['plate with that thread named 40 times', JSON.parse(zlib.gunzipSync(fs.readFileSync(path.join(repo, 'tests/pipeline/hostile/plate-thread-40-600seg-1000mm.build.json.gz'))))],
  ['imported STL of the 2,000-segment sphere', payload([{ vid: 'm', type: 'polygons', attachmentVids: ['a'] }], 'm', 64,
    { attachments: [{ vid: 'a', filetype: 'model/stl', content: sphereStl(2000).toString('base64') }] })],
  ['start document, whole, at the finest export level', { ...payload(start.objects, '_all_', 3 * 8192, { attachments: start.attachments }), fitSegments: true }],
];

const GB = 1e9;
console.log(`host limit here: ${((4 * 2 ** 30 + 128 * 2 ** 20 * os.cpus().length) / GB).toFixed(2)} GB (${os.cpus().length} cores)`);
console.log('| build | address space | resident | time |');
console.log('|---|---|---|---|');
for (const [name, input] of cases) {
  const r = await measure(JSON.stringify(input));
  const failed = r.code === 0 ? '' : ` (exit ${r.code}: ${r.stderr.trim().slice(-120)})`;
  console.log(`| ${name} | ${(r.peak / GB).toFixed(2)} GB | ${(r.resident / GB).toFixed(2)} GB | ${r.seconds.toFixed(1)} s${failed} |`);
}
