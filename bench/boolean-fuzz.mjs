// The boolean fuzz over any number of seeds: build/tests/pipeline/boolean_fuzz/boolean_fuzz runs chunks of
// seeds in child processes side by side (each case in a process of its own, killed and counted as a stall
// past a boolean's or its checks' time limit) and this merges their reports: per failure class the count
// and the seeds, and the failed cases per kind of case. Exit code 1 on any failure.
// Usage (after a build): node bench/boolean-fuzz.mjs [--from 0] [--count 10000] [--jobs 3] [--chunk 50]
//   [--limit 60 (seconds per boolean)] [--check-limit 300 (seconds per result's checks)]
//   [--dump DIR (each failing boolean as a file the fuzz can --replay)]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const fuzz = path.join(repo, 'build/tests/pipeline/boolean_fuzz/boolean_fuzz');

const { values } = parseArgs({
  options: {
    from: { type: 'string', default: '0' },
    count: { type: 'string', default: '10000' },
    jobs: { type: 'string', default: String(Math.max(1, Math.min(3, os.cpus().length - 1))) },
    chunk: { type: 'string', default: '50' },
    limit: { type: 'string', default: '60' },
    'check-limit': { type: 'string', default: '300' },
    dump: { type: 'string' },
  },
});
if (values.dump) fs.mkdirSync(values.dump, { recursive: true });
const from = Number(values.from), to = from + Number(values.count), chunk = Number(values.chunk);

const chunks = [];
for (let s = from; s < to; s += chunk) chunks.push([s, Math.min(to, s + chunk)]);

const failures = new Map();  // class -> seeds
const kinds = new Map();     // case kind -> { failed, cases }
let cases = 0, booleans = 0, noOracle = 0, done = 0;

function merge(stdout) {
  for (const line of stdout.split('\n')) {
    let m;
    if ((m = /^seeds \d+ to \d+: (\d+) cases, (\d+) booleans, (\d+) without/.exec(line))) {
      cases += Number(m[1]);
      booleans += Number(m[2]);
      noOracle += Number(m[3]);
    } else if ((m = /^failed cases by kind:(.*)$/.exec(line))) {
      for (const [, kind, failed, total] of m[1].matchAll(/ (\S+) (\d+)\/(\d+)/g)) {
        const k = kinds.get(kind) || { failed: 0, cases: 0 };
        k.failed += Number(failed);
        k.cases += Number(total);
        kinds.set(kind, k);
      }
    } else if ((m = /^(\S+): \d+ seeds:(.*)$/.exec(line))) {
      const seeds = failures.get(m[1]) || [];
      seeds.push(...m[2].trim().split(/\s+/).map(Number));
      failures.set(m[1], seeds);
    }
  }
}

function runChunk([a, b]) {
  const args = [String(a), String(b), '--time-limit', values.limit, '--check-limit', values['check-limit']];
  if (values.dump) args.push('--dump', values.dump);
  return new Promise((resolve) => {
    // A group of its own, so that stopping ends the case running in it too.
    const child = spawn(fuzz, args, { stdio: ['ignore', 'pipe', 'inherit'], detached: true });
    children.add(child);
    let stdout = '';
    child.stdout.on('data', (d) => { stdout += d; });
    child.on('close', (code, signal) => {
      children.delete(child);
      if (stopped) return resolve();
      if (signal || (code !== 0 && code !== 1)) {
        const seeds = failures.get('runner') || [];
        seeds.push(a);
        failures.set('runner', seeds);
      }
      merge(stdout);
      done += b - a;
      process.stderr.write(`\r${done} of ${to - from} seeds`);
      resolve();
    });
  });
}

const started = Date.now();
const children = new Set();
let next = 0;
let stopped = false;

function report() {
  process.stderr.write('\n');
  const seconds = ((Date.now() - started) / 1000).toFixed(0);
  console.log(`seeds ${from} to ${to}${stopped ? ' (stopped)' : ''}: ${cases} cases, ${booleans} booleans `
    + `(${noOracle} without an exact volume), ${seconds} s on ${values.jobs} processes`);
  for (const [name, seeds] of [...failures].sort()) {
    seeds.sort((x, y) => x - y);
    console.log(`${name}: ${seeds.length} seeds: ${seeds.join(' ')}`);
  }
  const failed = [...kinds.values()].reduce((n, k) => n + k.failed, 0);
  console.log(`failed cases: ${failed} of ${cases}; by kind: `
    + [...kinds].sort().map(([kind, k]) => `${kind} ${k.failed}/${k.cases}`).join(', '));
  // Touches within the tolerance and slow or dead checks are notes, as the fuzz itself counts them.
  process.exitCode = failed > 0 || failures.has('runner') ? 1 : 0;
}

// Interrupted, it reports the chunks finished so far.
process.on('SIGINT', () => {
  stopped = true;
  for (const child of children) process.kill(-child.pid, 'SIGKILL');
  report();
  process.exit();
});

await Promise.all(Array.from({ length: Number(values.jobs) }, async () => {
  while (next < chunks.length && !stopped) await runChunk(chunks[next++]);
}));
report();
