'use strict';
// Runs the shipped geometry tool (env TORVANE_CLI) and reads its mesh replies the way the page does.
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');

const TOOL = process.env.TORVANE_CLI;

function run(args, input) {
  const r = spawnSync(TOOL, args, { input, encoding: 'utf8', maxBuffer: 1 << 28 });
  return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

// The reply and whatever the tool logged; the call must succeed.
function callLogged(op, payload) {
  const r = run([op], JSON.stringify(payload));
  assert.strictEqual(r.status, 0, r.stderr);
  return { reply: JSON.parse(r.stdout), log: r.stderr };
}

// The reply of a call that logs nothing.
function call(op, payload) {
  const { reply, log } = callLogged(op, payload);
  assert.strictEqual(log, '');
  return reply;
}

// The reply's Base64 arrays as the page reads them (little-endian words).
function decodeMesh(reply) {
  const floats = Buffer.from(reply.vp, 'base64');
  const ints = Buffer.from(reply.tv, 'base64');
  const vp = Array.from({ length: floats.length / 4 }, (_, i) => floats.readFloatLE(i * 4));
  const tv = Array.from({ length: ints.length / 4 }, (_, i) => ints.readUInt32LE(i * 4));
  return { vp, tv, stride: reply.numProp };
}

// Box, volume and whether every edge is used once in each direction.
function measure({ vp, tv, stride }) {
  const p = (i) => [vp[i * stride], vp[i * stride + 1], vp[i * stride + 2]];
  const min = [Infinity, Infinity, Infinity];
  const max = [-Infinity, -Infinity, -Infinity];
  let sixV = 0;
  const edges = new Map();
  for (let t = 0; t < tv.length; t += 3) {
    const [a, b, c] = [p(tv[t]), p(tv[t + 1]), p(tv[t + 2])];
    sixV += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
    for (const q of [a, b, c]) for (let k = 0; k < 3; k++) { min[k] = Math.min(min[k], q[k]); max[k] = Math.max(max[k], q[k]); }
    for (const [u, v] of [[a, b], [b, c], [c, a]]) {
      const key = `${u}|${v}`;
      edges.set(key, (edges.get(key) || 0) + 1);
    }
  }
  const closed = [...edges].every(([key, n]) => edges.get(key.split('|').reverse().join('|')) === n);
  return { min, max, volume: sixV / 6, closed };
}

module.exports = { run, call, callLogged, decodeMesh, measure };
