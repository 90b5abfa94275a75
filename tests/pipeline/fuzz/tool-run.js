'use strict';
// Running the shipped tool on generated documents: a small seeded generator and one run of the tool under a
// time limit and a 2 GB address-space limit, so a run that would exhaust the memory fails instead of
// swapping the machine.
const { spawn } = require('node:child_process');

// mulberry32: small, fast and the same on every machine.
function generator(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n) => Math.floor(next() * n);
  return { int, pick: (list) => list[int(list.length)] };
}

// {status, signal, timedOut, ms, stdout, stderr} of torvane-cli OP with input on its standard input.
function runTool({ op, input }, timeLimitMs) {
  return new Promise((resolve) => {
    const start = Date.now();
    const child = spawn('prlimit', ['--as=2000000000', '--', process.env.TORVANE_CLI, op], { stdio: ['pipe', 'pipe', 'pipe'] });
    const out = [], err = [];
    let timedOut = false;
    const timer = setTimeout(() => { timedOut = true; child.kill('SIGKILL'); }, timeLimitMs);
    child.stdout.on('data', (d) => out.push(d));
    child.stderr.on('data', (d) => err.push(d));
    child.stdin.on('error', () => {}); // a tool that ends before reading everything
    child.stdin.end(input);
    child.on('close', (status, signal) => {
      clearTimeout(timer);
      resolve({ status, signal, timedOut, ms: Date.now() - start, stdout: Buffer.concat(out).toString(),
        stderr: Buffer.concat(err).toString() });
    });
  });
}

// work(item, index) for every item, at most `parallel` at a time; the results in the items' order.
async function inParallel(items, parallel, work) {
  const results = new Array(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const index = next++;
      results[index] = await work(items[index], index);
    }
  };
  await Promise.all(Array.from({ length: parallel }, worker));
  return results;
}

module.exports = { generator, runTool, inParallel };
