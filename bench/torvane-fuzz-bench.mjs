// The tool fuzz at full size: N mutated payloads (tests/pipeline/fuzz/mutants.js), each under a 60 s limit
// and a 2 GB address-space limit, counting signals, stalls and replies that are not exactly one JSON line.
// The payloads that stalled or failed are kept for a rerun by hand (torvane-cli OP < FILE).
// Usage: node bench/torvane-fuzz-bench.mjs [runs (10000)] [parallel (3)] [seed]
//   (TORVANE_CLI: the tool, default build/resources/torvane-cli)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(import.meta.url);
const { generator, runTool, inParallel } = require(path.join(repo, 'tests/pipeline/fuzz/tool-run.js'));
const { mutant, fault } = require(path.join(repo, 'tests/pipeline/fuzz/mutants.js'));

const runs = Number(process.argv[2] || 10000);
const parallel = Number(process.argv[3] || 3);
const seed = Number(process.argv[4] || 0x5eed36);
const TIME_LIMIT_MS = 60000;
process.env.TORVANE_CLI = process.env.TORVANE_CLI || path.join(repo, 'build/resources/torvane-cli');

const r = generator(seed);
const payloads = Array.from({ length: runs }, () => mutant(r));
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'torvane-fuzz-bench-'));
const counts = { signals: 0, stalls: 0, replies: 0, messageless: 0, ok: 0, refused: 0 };
const slowest = [];
let done = 0;
const start = Date.now();

await inParallel(payloads, parallel, async (payload, index) => {
  const run = await runTool(payload, TIME_LIMIT_MS);
  const problem = fault(run, TIME_LIMIT_MS);
  if (run.timedOut) counts.stalls++;
  else if (run.signal) counts.signals++;
  else if (problem && problem.startsWith('exit 0')) counts.replies++;
  else if (problem) counts.messageless++;
  else if (run.status === 0) counts.ok++;
  else counts.refused++;
  slowest.push({ index, ms: run.ms, op: payload.op, problem, message: run.stderr.split('\n')[0].slice(0, 160) });
  slowest.sort((a, b) => b.ms - a.ms);
  slowest.length = Math.min(slowest.length, 20);
  if (problem || run.ms > 10000) fs.writeFileSync(path.join(dir, `case-${index}-${payload.op}.json`), payload.input);
  if (++done % 250 === 0) console.error(`${done}/${runs} after ${Math.round((Date.now() - start) / 1000)} s: ${JSON.stringify(counts)}`);
});

console.log(`${runs} payloads (seed ${seed}, ${parallel} at a time) in ${Math.round((Date.now() - start) / 1000)} s`);
console.log(`signals ${counts.signals}, stalls past ${TIME_LIMIT_MS / 1000} s ${counts.stalls}, replies not one JSON line ${counts.replies}, ` +
  `failures without a message ${counts.messageless}; answers ${counts.ok}, refused with a message ${counts.refused}`);
console.log(`slowest runs (payloads over 10 s and every fault in ${dir}):`);
for (const s of slowest) console.log(`  case ${s.index} ${s.op}: ${s.ms} ms${s.problem ? ` (${s.problem})` : ''} ${s.message}`);
