'use strict';
// Hostile payloads (tests/pipeline/hostile/, found by fuzzing the tool and by hand): each ends without a signal, either
// refused at once by a bound that names the object and field, or answered with one reply. The tool runs under
// a 2 GB address-space limit, as in the fuzz; a build as large as the bounds allow under the host's own.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const os = require('node:os');
const { spawnSync } = require('node:child_process');
const { decodeMesh, measure } = require('../../support/torvane-cli.js');

const DIR = path.join(__dirname, '../hostile');
const COPIES = (vid, copies) => new RegExp(`^torvane-cli: (build|build_xml) failed: object "${vid}": copies through nested patterns: ${copies} is more than 10000\\n$`);

function payloadOf(file) {
  const bytes = fs.readFileSync(path.join(DIR, file));
  return JSON.parse(file.endsWith('.gz') ? zlib.gunzipSync(bytes) : bytes);
}

// An svg object whose outline is one ring of n points on a circle of 50 mm.
function svgRing(n) {
  const ring = Array.from({ length: n }, (_, i) => [50 * Math.cos((2 * Math.PI * i) / n), 50 * Math.sin((2 * Math.PI * i) / n)]);
  return { jsonStr: JSON.stringify({ objects: [{ vid: 's', type: 'svg', _polygons: [ring], size: { z: 2 } }] }), vid: 's', segments: 16 };
}

// The address space the host gives the tool (src/torvane/tool_runner.cpp): a build within the bounds stays
// under it whatever it costs.
const HOST_LIMIT = 4 * 2 ** 30 + 128 * 2 ** 20 * os.cpus().length;

// A run past timeoutMs (when given) is stopped and ends with a signal.
function run(payload, op, timeoutMs, limitBytes = 2000000000) {
  const input = JSON.stringify(payload);
  const r = spawnSync('prlimit', [`--as=${limitBytes}`, '--', process.env.TORVANE_CLI, op],
    { input, encoding: 'utf8', maxBuffer: 1 << 28, timeout: timeoutMs });
  return { status: r.status, signal: r.signal, stdout: r.stdout, stderr: r.stderr };
}

// The volume the triangles of a binary STL attachment enclose.
function stlVolume(payload) {
  const bytes = Buffer.from(JSON.parse(payload.jsonStr).attachments[0].content, 'base64');
  let sixV = 0;
  for (let i = 0; i < bytes.readUInt32LE(80); i++) {
    const [a, b, c] = [0, 1, 2].map((k) => [0, 1, 2].map((j) => bytes.readFloatLE(84 + 50 * i + 12 + 12 * k + 4 * j)));
    sixV += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
  }
  return sixV / 6;
}

// The reply of the payload with every inner cut of its plate but the first left out.
function onePlateCut(payload) {
  const document = JSON.parse(payload.jsonStr);
  const plate = document.objects.find((o) => o.type === 'plate');
  plate.innercuts = plate.innercuts.slice(0, 1);
  const r = run({ ...payload, jsonStr: JSON.stringify(document) }, 'build', undefined, HOST_LIMIT);
  assert.strictEqual(r.status, 0, r.stderr);
  return JSON.parse(r.stdout);
}

// reply: the check of a run that answers; message: the refusal of one that does not.
const rows = [
  { file: 'tool-segv-svg-polygons.json', op: 'build', bound: 'size of a number (1e9)',
    message: /^torvane-cli: build failed: object "poly": _polygons: 1e\+308 is beyond 1e\+09 in size\n$/ },
  { file: 'negative-volume-stretch-1e300pct.json', op: 'build', bound: 'size of a number (1e9)',
    message: /^torvane-cli: build failed: object "s": x: 1e\+300 is beyond 1e\+09 in size\n$/ },
  { file: 'nested-grid-1e8.json', op: 'build', bound: 'copies through nested patterns', message: COPIES('g2', 100000000) },
  // The innermost grid past the bound is named: the seventh of twenty 2 x 2 grids.
  { file: 'nested-grid-2x2x20.json', op: 'build', bound: 'copies through nested patterns', message: COPIES('g7', 16384) },
  // Chains of 2 x 2 grids, mirrors and stretches reaching one another (cycles among them): the grids of a
  // chain multiply past the bound.
  { file: 'case-1156-build.json.gz', op: 'build', bound: 'copies through nested patterns', message: COPIES('ch224', 16384) },
  { file: 'case-1397-build.json.gz', op: 'build', bound: 'copies through nested patterns', message: COPIES('ch224', 16384) },
  { file: 'case-1875-build.json.gz', op: 'build', bound: 'copies through nested patterns', message: COPIES('ch236', 16384) },
  { file: 'case-1930-build.json.gz', op: 'build', bound: 'copies through nested patterns', message: COPIES('ch955', 16384) },
  { file: 'case-1974-build.json.gz', op: 'build', bound: 'copies through nested patterns', message: COPIES('ch205', 16384) },
  // The whole document (_all_) with such chains: their objects are left out at once, the rest is built.
  { file: 'case-1633-build.json.gz', op: 'build', bound: 'copies through nested patterns (objects left out)',
    reply: (reply) => assert.ok(reply.numTri > 0) },
  // The whole document with an svg object of 1e308 points (it crashed the tool) and a 1000-object chain: the
  // svg object and the chain are left out; the rest answers. The longest work left is a thread of 714
  // turns (within the 1,000-turn bound, 548,896 triangles within the triangle bound).
  { file: 'case-1433-build_xml.json.gz', op: 'build_xml', bound: 'size of a number, copies through nested patterns, references',
    reply: (reply) => assert.match(reply.xml, /<object id=/) },
  // A cube whose size.x is 1e6 characters of "{{" that never close: searched again from every "{{", it ran for
  // minutes; in one pass it takes milliseconds, so a minute stops only the search that starts over.
  { file: 'expr-unclosed-1e6chars.build.json.gz', op: 'build', bound: 'one pass over an expression', timeoutMs: 60000,
    reply: (reply) => assert.strictEqual(reply.numTri, 12) },
  // A plate on a circle of 100,000 segments, the most a circle may have, and an svg ring of as many points:
  // every wall and cap triangle is kept (their caps took minutes to clean of triangles float32 flattened).
  { file: 'plate-circle-seg-100000.build.json.gz', op: 'build', bound: 'segments of a circle (100,000)',
    reply: (reply) => assert.ok(reply.numTri > 399000 && reply.numTri <= 399996, `${reply.numTri}`) },
  { name: 'svg-ring-100000', payload: () => svgRing(100000), op: 'build', bound: 'points of an outline (100,000)',
    reply: (reply) => assert.ok(reply.numTri > 399000 && reply.numTri <= 399996, `${reply.numTri}`) },
  { name: 'svg-ring-1000000', payload: () => svgRing(1000000), op: 'build', bound: 'points of an outline (100,000)',
    message: /^torvane-cli: build failed: object "s": _polygons: 1000000 is more than 100000\n$/ },
  // 10^6 cubes through includes of includes, ten wide and six deep: the whole document leaves out each of
  // its ten included parts, one alone is refused.
  { file: 'wide-include-10x6.build.json.gz', op: 'build', bound: 'copies through included parts (objects left out)',
    reply: (reply) => assert.strictEqual(reply.empty, true) },
  { file: 'wide-include-10x6.build.json.gz', vid: 'i0', op: 'build', bound: 'copies through included parts',
    message: /^torvane-cli: build failed: object "i0": copies through included parts: 100000 is more than 10000\n$/ },
  // A relief of 100 grey values 1000 by 0.008 mm: half a grid cell is 0.0004 mm, reckoned before its points are
  // laid out (5.6 GB and 8 s before the result was counted).
  { file: 'bumpmesh-10x10px-y0.008.build.json.gz', op: 'build', bound: 'triangles of one object, estimated',
    message: /^torvane-cli: build failed: object "b": a relief of 2500000 x 20 squares makes 210000080 triangles, more than 4000000\n$/ },
  // A union of 80 grids of 10,000 cubes: the copies of a union's operands add up (7.4 GB and std::bad_alloc
  // when only the largest counted).
  { file: 'union-grids-80.build.json.gz', op: 'build', bound: 'copies through a union\'s operands',
    message: /^torvane-cli: build failed: object "u": copies through its sources: 800000 is more than 10000\n$/ },
  // One M8 thread 1000 mm deep at 600 segments named 40 times among a plate's inner cuts: the hole is cut once
  // (each of 40 builds took 1.5 GB), the plate the one with the first cut alone. The thread alone is as large
  // as the bounds allow: it takes the host's limit, not 2 GB.
  { file: 'plate-thread-40-600seg-1000mm.build.json.gz', op: 'build', bound: 'a repeated source built once',
    limitBytes: HOST_LIMIT,
    reply: (reply, payload) => {
      const once = onePlateCut(payload);
      assert.strictEqual(reply.numTri, once.numTri);
      assert.strictEqual(measure(decodeMesh(reply)).volume, measure(decodeMesh(once)).volume);
    } },
  // A closed box 42,949.67 mm long: its corners were welded by keys wrapping in 32 bits into 4 vertices.
  { file: 'stl-box-wrap.build.json.gz', op: 'build', bound: 'vertex keys of an imported mesh',
    reply: (reply, payload) => {
      const mesh = measure(decodeMesh(reply));
      assert.strictEqual(reply.numTri, 12);
      assert.ok(mesh.closed);
      assert.ok(Math.abs(mesh.volume - stlVolume(payload)) <= 1e-9 * Math.abs(mesh.volume), `${mesh.volume}`);
    } },
  { file: 'stl-box-1e30.build.json.gz', op: 'build', bound: 'size of a number (1e9) in an imported mesh',
    message: /^torvane-cli: build failed: object "m": attachment "a": triangle 2: 1e\+30 is beyond 1e\+09 in size\n$/ },
];

for (const row of rows) {
  const name = row.name || row.file + (row.vid ? ` (${row.vid})` : '');
  test(`${name}: ${row.message ? 'refused' : 'answered'} (${row.bound})`, { timeout: 10 * 60 * 1000 }, () => {
    const payload = row.payload ? row.payload() : payloadOf(row.file);
    if (row.vid) payload.vid = row.vid;
    const r = run(payload, row.op, row.timeoutMs, row.limitBytes);
    assert.strictEqual(r.signal, null);
    if (row.message) {
      assert.strictEqual(r.status, 1, r.stdout.slice(0, 200));
      assert.match(r.stderr, row.message);
      return;
    }
    assert.strictEqual(r.status, 0, r.stderr);
    const lines = r.stdout.split('\n');
    assert.deepStrictEqual([lines.length, lines[1]], [2, '']);
    row.reply(JSON.parse(lines[0]), payload);
  });
}
