// The boolean benchmark: the kernel's workloads (booleanRows of heavy-documents.mjs, equal tessellation on every
// side) built by our pipeline natively in-process (build/pipeline/boolean_timing) on all the cores it may run on
// and on one thread, by our WebAssembly build in node, by the built-in csg.js engine, by manifold-3d and by
// native manifold with its TBB threads (mfdoc, built by ../shared/tools/manifold-native/build.sh; for measuring
// only), in interleaved rounds. Run it under taskset to hold every side to the same cores. Prints the median times, the
// ratios of ours to manifold-3d's and what each side's result is: triangles, degenerate triangles, closed,
// volume. Every measurement runs in a child process of its own, killed at the time limit; a side killed or
// failing on a row is not run on that row again, and a row marked builtIn: false (far beyond csg.js's reach) is
// skipped by the built-in engine. The WebAssembly modules are compiled whole by the optimizing compiler when
// they load, so that the build's time is the build's, as in the program, which loads its engine long before it
// builds; with --lazy they are compiled as node does by default, a function by the baseline compiler on its
// first call and again by the optimizing one once it runs hot, which puts that compiling into the first build.
// Usage (after a build): node bench/boolean-bench.mjs [--rows 1,5]
//   [--sides native,native1,wasm,csg,manifold,mfnative] [--rounds 5] [--limit 300 (seconds)] [--lazy]
//   [--mfdoc PATH (default: $MFDOC, else manifold-native/mfdoc in the temporary folder)]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { performance } from 'node:perf_hooks';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { booleanRows } from './heavy-documents.mjs';

const require = createRequire(import.meta.url);
const { measure, replyTriangles, isClosedOnce, degenerateTriangles } = require('../tests/support/mesh-measure.js');
const script = fileURLToPath(import.meta.url);
const repo = path.resolve(path.dirname(script), '..');
const wasmDir = path.join(repo, 'build/zedov/addons/VER_aviradazuruv/js');
const nativeTiming = path.join(repo, 'build/pipeline/boolean_timing');

const SIDES = {
  native: 'torvane native (threads)',
  native1: 'torvane native (1 thread)',
  wasm: 'torvane WASM',
  csg: 'built-in csg.js',
  manifold: 'manifold-3d (WASM)',
  mfnative: 'manifold native (TBB)',
};
const withMesh = ['native', 'native1', 'wasm', 'manifold'];
// The ratios shown: each of ours against the other side's time, where both are measured.
const RATIOS = [['native', 'mfnative'], ['native1', 'mfnative'], ['wasm', 'manifold'], ['native', 'manifold']];

const documentOf = (row) => JSON.stringify({ objects: row.objects });

// A mesh as the native tool's reply carries it.
const base64 = (array) => Buffer.from(array.buffer, array.byteOffset, array.byteLength).toString('base64');
const replyOf = ({ numProp, vertProperties, triVerts }) => ({ numProp, vp: base64(vertProperties), tv: base64(triVerts) });

// One build in this (child) process: prints {ms, reply} or {ms, triangles}.
const builders = {
  async wasm(row) {
    const { default: Torvane } = await import(path.join(wasmDir, 'torvane.js'));
    const torvane = await Torvane({ wasmBinary: fs.readFileSync(path.join(wasmDir, 'torvane.wasm')) });
    const pipeline = new torvane.RamuPipeline();
    pipeline.setDefaultCircularSegments(row.segments);
    const start = performance.now();
    const solid = pipeline.build(documentOf(row), 'target');
    return { ms: performance.now() - start, reply: replyOf(solid.getMesh()) };
  },
  async csg(row) {
    const { builtInEngine, triangles } = require('./built-in-engine.js');
    const build = builtInEngine();
    const start = performance.now();
    const solid = build({ objects: row.objects }, 'target', row.segments);
    return { ms: performance.now() - start, triangles: triangles(solid) };
  },
  async manifold(row) {
    const { default: Manifold } = await import('manifold-3d');
    const wasm = await Manifold();
    wasm.setup();
    const start = performance.now();
    const solid = row.manifold(wasm);
    solid.numTri(); // operations are lazy until a result is asked for
    return { ms: performance.now() - start, reply: replyOf(solid.getMesh()) };
  },
};

// One measurement in a child process: {ms, reply?, triangles?, volume?}, {killed}, or {failure}.
function measureInChild(side, index, limitMs, lazy, mfdoc) {
  const row = booleanRows[index];
  const compiling = lazy ? [] : ['--no-wasm-lazy-compilation', '--no-liftoff'];
  const payload = (objects) =>
    JSON.stringify({ jsonStr: JSON.stringify({ objects }), vid: 'target', segments: row.segments });
  const [command, args, input] = {
    native: [nativeTiming, [], payload(row.objects)],
    native1: [nativeTiming, ['--threads', '1'], payload(row.objects)],
    mfnative: [mfdoc, [], payload(row.plainObjects ?? row.objects)],
  }[side] ?? [process.execPath,
    ['--no-warnings', ...compiling, script, '--child', side, '--rows', String(index + 1)], ''];
  return new Promise((resolve) => {
    const child = spawn(command, args, { stdio: ['pipe', 'pipe', 'pipe'] });
    const out = [], err = [];
    let killed = false;
    const timer = setTimeout(() => { killed = true; child.kill('SIGKILL'); }, limitMs);
    child.stdout.on('data', (d) => out.push(d));
    child.stderr.on('data', (d) => err.push(d));
    child.stdin.on('error', () => {});
    child.stdin.end(input);
    child.on('error', (e) => { clearTimeout(timer); resolve({ failure: e.message }); });
    child.on('close', (status, signal) => {
      clearTimeout(timer);
      if (killed) return resolve({ killed: true });
      if (signal || status !== 0) {
        const message = Buffer.concat(err).toString().trim().split('\n').pop() || '';
        return resolve({ failure: `${signal || `exit ${status}`}${message ? `: ${message}` : ''}` });
      }
      const result = JSON.parse(Buffer.concat(out).toString());
      if (side !== 'mfnative') return resolve(result);
      // mfdoc builds only documents of its object types; what it does not know it leaves out.
      if (!result.tri) return resolve({ failure: 'mfdoc built nothing (an object type it does not know)' });
      resolve({ ms: result.ms, triangles: result.tri, volume: result.vol });
    });
  });
}

function outputOf(result) {
  if (!result.reply) return { triangles: result.triangles, volume: result.volume };
  const triangles = replyTriangles(result.reply);
  const m = measure(triangles.length, (t) => triangles[t]);
  return { triangles: triangles.length, degenerate: degenerateTriangles(triangles, m), closed: isClosedOnce(triangles), volume: m.volume };
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const seconds = (ms) => `${(ms / 1000).toFixed(3)} s`;
const count = (n) => n.toLocaleString('en-US');

function timeCell(cell, limitS) {
  if (!cell) return '-';
  if (cell.skipped) return 'skipped';
  if (cell.killed) return `> ${limitS} s (killed)`;
  if (cell.failure) return `failed (${cell.failure.slice(0, 80)})`;
  return seconds(median(cell.ms));
}

function ratioCell(ours, theirs, limitS) {
  if (!ours || !theirs || theirs.failure || theirs.killed || ours.failure) return '-';
  const reference = median(theirs.ms);
  return ours.killed ? `> ${(limitS * 1000 / reference).toFixed(0)}x` : `${(median(ours.ms) / reference).toFixed(2)}x`;
}

async function main() {
  const { values } = parseArgs({
    options: {
      rows: { type: 'string', default: booleanRows.map((_, i) => i + 1).join(',') },
      sides: { type: 'string', default: Object.keys(SIDES).join(',') },
      rounds: { type: 'string', default: '5' },
      limit: { type: 'string', default: '300' },
      lazy: { type: 'boolean', default: false },
      mfdoc: { type: 'string', default: process.env.MFDOC || path.join(os.tmpdir(), 'manifold-native/mfdoc') },
      child: { type: 'string' },
    },
  });
  const rows = values.rows.split(',').map((n) => Number(n) - 1);
  if (values.child) {
    try {
      process.stdout.write(`${JSON.stringify(await builders[values.child](booleanRows[rows[0]]))}\n`);
    } catch (e) {
      process.stderr.write(`${e.message}\n`);
      process.exitCode = 1;
    }
    return;
  }
  const sides = values.sides.split(',');
  const rounds = Number(values.rounds), limitS = Number(values.limit);
  for (const side of sides) if (!SIDES[side]) throw new Error(`unknown side ${side} (${Object.keys(SIDES).join(', ')})`);
  for (const index of rows) if (!booleanRows[index]) throw new Error(`no row ${index + 1} (1 to ${booleanRows.length})`);

  const loadAtStart = os.loadavg();
  const cells = new Map(); // "side row" -> {ms: [], output} | {killed} | {failure}
  for (let round = 1; round <= rounds; round++) {
    for (const index of rows) {
      for (const side of sides) {
        const key = `${side} ${index}`;
        const cell = cells.get(key);
        if (cell && (cell.killed || cell.failure || cell.skipped)) continue;
        if (side === 'csg' && booleanRows[index].builtIn === false) {
          cells.set(key, { skipped: true });
          console.error(`row ${index + 1}  ${SIDES[side]} skipped: far beyond its reach`);
          continue;
        }
        const result = await measureInChild(side, index, limitS * 1000, values.lazy, values.mfdoc);
        if (result.killed || result.failure) cells.set(key, result);
        else if (cell) cell.ms.push(result.ms);
        else cells.set(key, { ms: [result.ms], output: outputOf(result) });
        const now = cells.get(key);
        console.error(`round ${round}  row ${index + 1}  ${SIDES[side].padEnd(18)} ${result.ms !== undefined ? seconds(result.ms) : timeCell(now, limitS)}`);
      }
    }
  }

  const cpus = os.cpus();
  const allowed = fs.readFileSync('/proc/self/status', 'utf8').match(/Cpus_allowed_list:\s*(\S+)/)?.[1] ?? 'all';
  console.log(`\n${new Date().toISOString()}  ${cpus[0].model}, ${cpus.length} cores (held to ${allowed}), ` +
    `load average ` +
    `${loadAtStart[0].toFixed(2)} at the start, ${os.loadavg()[0].toFixed(2)} at the end; node ${process.version}, ` +
    `manifold-3d ${require('manifold-3d/package.json').version}; ${rounds} interleaved rounds, medians; ` +
    `WebAssembly compiled ${values.lazy ? 'lazily' : 'on loading'}\n`);
  const ratios = RATIOS.filter(([ours, theirs]) => sides.includes(ours) && sides.includes(theirs) &&
    !(ours === 'native' && theirs === 'manifold' && sides.includes('mfnative')));
  const header = ['workload', ...sides.map((s) => SIDES[s]),
    ...ratios.map(([ours, theirs]) => `${SIDES[ours]} / ${SIDES[theirs]}`)];
  console.log(`| ${header.join(' | ')} |\n|${header.map(() => '---').join('|')}|`);
  for (const index of rows) {
    const cell = (side) => cells.get(`${side} ${index}`);
    const times = sides.map((side) => timeCell(cell(side), limitS));
    const shares = ratios.map(([ours, theirs]) => ratioCell(cell(ours), cell(theirs), limitS));
    console.log(`| ${[booleanRows[index].name, ...times, ...shares].join(' | ')} |`);
  }

  console.log('\n| workload | side | triangles | degenerate | closed | volume |\n|---|---|---|---|---|---|');
  for (const index of rows) {
    const row = booleanRows[index];
    for (const side of sides) {
      const output = cells.get(`${side} ${index}`)?.output;
      if (!output) continue;
      const mesh = withMesh.includes(side);
      const volume = output.volume === undefined ? '-'
        : `${output.volume.toFixed(1)}${row.volume ? ` (expected ${row.volume.toFixed(1)})` : ''}`;
      console.log(`| ${row.name} | ${SIDES[side]} | ${count(output.triangles)} | ${mesh ? count(output.degenerate) : '-'} | ` +
        `${mesh ? (output.closed ? 'yes' : 'no') : '-'} | ${volume} |`);
    }
  }
}

await main();
