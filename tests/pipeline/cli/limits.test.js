'use strict';
// Hostile documents end with an error that names the object or field, never with a signal or by exhausting
// the memory: the tool runs under a 2 GB address-space limit here.
const test = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const { decodeMesh, measure } = require('../../support/torvane-cli.js');

const LIMIT = ['--as=2000000000', '--'];

function build(jsonStr, vid = 'a') {
  const r = spawnSync('prlimit', [...LIMIT, process.env.TORVANE_CLI, 'build'], {
    input: JSON.stringify({ jsonStr, vid, segments: 32 }), encoding: 'utf8', maxBuffer: 1 << 28,
  });
  return { status: r.status, signal: r.signal, stdout: r.stdout, stderr: r.stderr };
}

// A member nested levels deep: {"n":{"n":...inner...}}, written as text (JSON.stringify recurses).
const nested = (levels, inner) => '{"n":'.repeat(levels) + inner + '}'.repeat(levels);

function includes(levels) {
  let text = '{"objects":[{"vid":"c","type":"cube"}]}';
  for (let i = 0; i < levels; i++) {
    text = `{"attachments":[{"vid":"f","filetype":"ramu","content":${text}}],"objects":[{"vid":"a","type":"includepart","attachmentVid":"f"}]}`;
  }
  return text;
}

// o0 is a cube, o(i) the union of o(i-1), a the union of the last one.
function referenceChain(length) {
  const objects = [{ vid: 'o0', type: 'cube' }];
  for (let i = 1; i < length; i++) objects.push({ vid: `o${i}`, type: 'union', baseObjects: [`o${i - 1}`] });
  objects.push({ vid: 'a', type: 'union', baseObjects: [`o${length - 1}`] });
  return JSON.stringify({ objects });
}

// p(i) = p(i-1) + 1, listed deepest first so that nothing is solved before it is read.
function parameterChain(length) {
  const objects = [{ vid: 'a', type: 'cube', size: { x: `= {{p${length}}}` } }];
  for (let i = length; i >= 1; i--) objects.push({ vid: `p${i}`, type: 'parameter', value: { value: `= {{p${i - 1}}}+1` } });
  objects.push({ vid: 'p0', type: 'parameter', value: { value: 1 } });
  return JSON.stringify({ objects });
}

const doc = (...objects) => JSON.stringify({ objects: [{ vid: 'c', type: 'cube' }, ...objects] });

test('documents past a bound fail with a message naming what is too large', () => {
  const rows = [
    { name: 'object nested 30,000 levels', jsonStr: `{"objects":[{"vid":"a","type":"cube","size":${nested(30000, '1')}}]}`,
      message: /^torvane-cli: build failed: object "a" is nested deeper than 256 levels\n$/ },
    { name: 'document member nested 50,000 levels', jsonStr: `{"x":${nested(50000, '1')},"objects":[{"vid":"a","type":"cube"}]}`,
      message: /^torvane-cli: build failed: document member "x" is nested deeper than 256 levels\n$/ },
    { name: 'document nested 50,000 levels', jsonStr: '['.repeat(50000) + ']'.repeat(50000),
      message: /^torvane-cli: build failed: the document is nested deeper than 256 levels\n$/ },
    { name: '100,000 nested parentheses', jsonStr: doc({ vid: 'a', type: 'cube', size: { x: `= ${'('.repeat(1e5)}1${')'.repeat(1e5)}` } }),
      message: /^torvane-cli: build failed: object "a", size: parentheses nested deeper than 256 levels\n$/ },
    { name: 'parts included 3,000 deep', jsonStr: includes(3000),
      message: /^torvane-cli: build failed: document member "attachments" is nested deeper than 256 levels\n$/ },
    { name: 'parts included 17 deep', jsonStr: includes(17),
      message: /^torvane-cli: build failed: object "a": included parts nested deeper than 16 levels\n$/ },
    { name: 'references 30,000 deep', jsonStr: referenceChain(30000),
      message: /^torvane-cli: build failed: object "o\d+": objects built inside one another deeper than 256 levels\n$/ },
    { name: 'parameters 30,000 deep', jsonStr: parameterChain(30000),
      message: /^torvane-cli: build failed: object "a", size: placeholder \{\{p\d+\}\}: parameters read parameters deeper than 256 levels\n$/ },
    { name: 'grid of 1e5 x 1e5', jsonStr: doc({ vid: 'a', type: 'grid', baseObjects: ['c'], grid: { rows: 1e5, columns: 1e5 } }),
      message: /^torvane-cli: build failed: object "a": grid\.rows x grid\.columns: 10000000000 is more than 10000\n$/ },
    { name: 'radial pattern of 1e6', jsonStr: doc({ vid: 'a', type: 'radialArray', baseObjects: ['c'], grid: { count: 1e6 } }),
      message: /^torvane-cli: build failed: object "a": grid\.count: 1000000 is more than 10000\n$/ },
    { name: 'cylinder of 1e7 segments', jsonStr: doc({ vid: 'a', type: 'cylinder', size: { segments: 1e7 } }),
      message: /^torvane-cli: build failed: object "a": size\.segments: 10000000 is more than 100000\n$/ },
    { name: 'profile copies of 1e3 x 1e3', jsonStr: doc({ vid: 'r', type: 'rectangle', size: { x: 1, y: 1 } },
      { vid: 'a', type: 'merge2d', union: ['r'], size: { copies: 'grid', copiesRows: 1e3, copiesColumns: 1e3 } }),
    message: /^torvane-cli: build failed: object "a": size\.copiesRows x size\.copiesColumns: 1000000 is more than 10000\n$/ },
    { name: 'twisted extrusion of 1e6 slices', jsonStr: doc({ vid: 'r', type: 'rectangle', size: { x: 1, y: 1 } },
      { vid: 'a', type: 'extrudetwist', baseObjects: ['r'], size: { twist: 90, slices: 1e6 } }),
    message: /^torvane-cli: build failed: object "a": size\.slices: 1000000 is more than 1000\n$/ },
    { name: 'thread pitch of 1e-9', jsonStr: doc({ vid: 'a', type: 'thread', size: { diameter: 10, screw: 1e-9, height: 20 } }),
      message: /^torvane-cli: build failed: object "a": size\.screw: a pitch of 1e-09 mm over 20 mm makes more than 1000 turns\n$/ },
  ];
  for (const row of rows) {
    const r = build(row.jsonStr);
    assert.deepStrictEqual([r.status, r.signal, r.stdout], [1, null, ''], `${row.name}: ${r.stderr}`);
    assert.match(r.stderr, row.message, row.name);
  }
});

test('a whole document leaves out the object past a bound and builds the rest', () => {
  const r = build(doc({ vid: 'a', type: 'cylinder', size: { segments: 1e7 } }), '_all_');
  assert.strictEqual(r.status, 0, r.stderr);
  assert.strictEqual(measure(decodeMesh(JSON.parse(r.stdout))).volume, 1000);
});

test('a digit count of 2147483647 is taken as 100', () => {
  const jsonStr = JSON.stringify({ objects: [{ vid: 'p', type: 'parameter', value: { value: 2.5 } },
    { vid: 'a', type: 'cube', size: { x: '= {{p|2147483647}}*4', y: 1, z: 1 } }] });
  const r = build(jsonStr);
  assert.deepStrictEqual([r.status, r.stderr], [0, '']);
  assert.strictEqual(measure(decodeMesh(JSON.parse(r.stdout))).volume, 10);
});
