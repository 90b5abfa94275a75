'use strict';
// Hostile payloads found by fuzzing the tool (tests/pipeline/hostile/): each ends without a signal, either
// refused at once by a bound that names the object and field, or answered with one reply. The tool runs under
// a 2 GB address-space limit, as in the fuzz.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { spawnSync } = require('node:child_process');

const DIR = path.join(__dirname, '../hostile');
const COPIES = (vid, copies) => new RegExp(`^torvane-cli: (build|build_xml) failed: object "${vid}": copies through nested patterns: ${copies} is more than 10000\\n$`);

// A run past timeoutMs (when given) is stopped and ends with a signal.
function run(file, op, timeoutMs) {
  const bytes = fs.readFileSync(path.join(DIR, file));
  const input = file.endsWith('.gz') ? zlib.gunzipSync(bytes) : bytes;
  const r = spawnSync('prlimit', ['--as=2000000000', '--', process.env.TORVANE_CLI, op],
    { input, encoding: 'utf8', maxBuffer: 1 << 28, timeout: timeoutMs });
  return { status: r.status, signal: r.signal, stdout: r.stdout, stderr: r.stderr };
}

// reply: the check of a run that answers; message: the refusal of one that does not.
const rows = [
  { file: 'tool-segv-svg-polygons.json', op: 'build', bound: 'size of a number (1e9)',
    message: /^torvane-cli: build failed: object "poly": _polygons: 1e\+308 is beyond 1e\+09 in size\n$/ },
  { file: 'negative-volume-stretch-1e300pct.json', op: 'build', bound: 'size of a number (1e9)',
    message: /^torvane-cli: build failed: object "s": x: 1e\+300 is beyond 1e\+09 in size\n$/ },
  { file: 'nested-grid-1e8.json', op: 'build', bound: 'copies through nested patterns', message: COPIES('g2', 100000000) },
  { file: 'nested-grid-2x2x20.json', op: 'build', bound: 'copies through nested patterns', message: COPIES('g20', 1099511627776) },
  // Chains of 2 x 2 grids, mirrors and stretches reaching one another (cycles among them): the grids of a
  // chain multiply past the bound.
  { file: 'case-1156-build.json.gz', op: 'build', bound: 'copies through nested patterns', message: COPIES('ch104', '\\d+') },
  { file: 'case-1397-build.json.gz', op: 'build', bound: 'copies through nested patterns', message: COPIES('ch10', '\\d+') },
  { file: 'case-1875-build.json.gz', op: 'build', bound: 'copies through nested patterns', message: COPIES('ch69', '\\d+') },
  { file: 'case-1930-build.json.gz', op: 'build', bound: 'copies through nested patterns', message: COPIES('ch882', '\\d+') },
  { file: 'case-1974-build.json.gz', op: 'build', bound: 'copies through nested patterns', message: COPIES('ch145', '\\d+') },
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
];

for (const row of rows) {
  test(`${row.file}: ${row.message ? 'refused' : 'answered'} (${row.bound})`, { timeout: 10 * 60 * 1000 }, () => {
    const r = run(row.file, row.op, row.timeoutMs);
    assert.strictEqual(r.signal, null);
    if (row.message) {
      assert.strictEqual(r.status, 1, r.stdout.slice(0, 200));
      assert.match(r.stderr, row.message);
      return;
    }
    assert.strictEqual(r.status, 0, r.stderr);
    const lines = r.stdout.split('\n');
    assert.deepStrictEqual([lines.length, lines[1]], [2, '']);
    row.reply(JSON.parse(lines[0]));
  });
}
