'use strict';
// The shipped geometry tool end to end: one operation argument, the payload on standard input, the JSON
// reply alone on standard output.
const test = require('node:test');
const assert = require('node:assert');
const { run, call, decodeMesh, measure } = require('../../support/torvane-cli.js');

const doc = {
  fileformat: 'nudo3d',
  objects: [
    { vid: 'p', type: 'parameter', value: { value: 20 } },
    { vid: 'a', type: 'cube', size: { x: '= {{p}}', y: 10, z: 10 }, color: { color: '#ff0000' } },
    { vid: 'b', type: 'cylinder', size: { diameter: 4, height: 10, segments: 8 }, move: { x: 5, y: 5 } },
    { vid: 'cut', type: 'subtract', baseObjects: ['a'], subtractObjects: ['b'] },
    { vid: 'ball', type: 'sphere', size: { diameter: 10 }, visible: false },
  ],
};
const jsonStr = JSON.stringify(doc);
const octagon = 8 / 2 * 2 * 2 * Math.sin(2 * Math.PI / 8);

test('build answers each object with a closed mesh of the right size', () => {
  const rows = [
    { vid: 'a', numTri: 12, min: [0, 0, 0], max: [20, 10, 10], volume: 2000 },
    { vid: 'cut', min: [0, 0, 0], max: [20, 10, 10], volume: 2000 - octagon * 10 },
    { vid: '_all_', min: [0, 0, 0], max: [20, 10, 10], volume: 2000 },
  ];
  for (const row of rows) {
    const reply = call('build', { jsonStr, vid: row.vid, segments: 96, wantColors: false });
    assert.strictEqual(reply.numProp, 3);
    assert.strictEqual(reply.flipWinding, false);
    if (row.numTri) assert.strictEqual(reply.numTri, row.numTri);
    const m = measure(decodeMesh(reply));
    assert.ok(m.closed, row.vid);
    assert.deepStrictEqual(m.min, row.min, row.vid);
    assert.deepStrictEqual(m.max, row.max, row.vid);
    assert.ok(Math.abs(m.volume - row.volume) < 1e-3, `${row.vid}: ${m.volume}`);
  }
});

test('build follows the segment count and the colour switch', () => {
  const sphereDoc = JSON.stringify({ objects: [{ vid: 's', type: 'sphere' }] });
  assert.strictEqual(call('build', { jsonStr: sphereDoc, vid: 's', segments: 96 }).numTri, 2 * 96 * 47);
  assert.strictEqual(call('build', { jsonStr: sphereDoc, vid: 's', segments: 192 }).numTri, 2 * 192 * 95);
  const coloured = call('build', { jsonStr, vid: 'a', segments: 96, wantColors: true });
  assert.strictEqual(coloured.numProp, 6);
  const { vp } = decodeMesh(coloured);
  assert.deepStrictEqual(vp.slice(3, 6), [1, 0, 0]);
});

test('a file asked to fit its segments keeps within the triangle bound and answers the count it was built with', () => {
  const torus = JSON.stringify({ objects: [{ vid: 't', type: 'torus' }, { vid: 'c', type: 'cube' }] });
  const lowered = call('build', { jsonStr: torus, vid: 't', segments: 3 * 8192, fitSegments: true });
  assert.deepStrictEqual([lowered.loweredSegments, lowered.numTri], [1414, 2 * 1414 * 1414]);
  const kept = call('build', { jsonStr: torus, vid: 't', segments: 96, fitSegments: true });
  assert.deepStrictEqual([kept.loweredSegments, kept.numTri], [undefined, 2 * 96 * 96]);
  const model = call('build_xml', { jsonStr: torus, vid: 'c', segments: 3 * 8192, name: 'm', fitSegments: true });
  assert.deepStrictEqual(Object.keys(model), ['xml']);
});

test('operations without geometry answer empty results', () => {
  const rows = [
    { op: 'build', payload: { jsonStr, vid: 'missing', segments: 96 }, reply: { empty: true } },
    { op: 'build', payload: { jsonStr, vid: 'p', segments: 96 }, reply: { empty: true } },
    { op: 'build', payload: { jsonStr: '{not json', vid: 'a', segments: 96 }, reply: { empty: true } },
    { op: 'cross_section', payload: { jsonStr, vid: 'a', segments: 96 }, reply: { empty: true } },
    { op: 'build_xml', payload: { jsonStr, vid: 'missing', segments: 192, name: 'model' }, reply: { xml: '' } },
    { op: 'multi_xml', payload: { partsJson: jsonStr, parts: [['missing', 'A', '#ff0000'], 'a', []] }, reply: { xml: '' } },
    { op: 'multi_xml', payload: { partsJson: '{not json', parts: [['a']] }, reply: { xml: '' } },
    { op: 'probe', payload: {}, reply: { ok: true } },
  ];
  for (const row of rows) assert.deepStrictEqual(call(row.op, row.payload), row.reply, row.op);
});

test('refused calls write nothing on standard output', () => {
  const rows = [
    { args: ['--help'], input: '{}', status: 2, message: /unknown operation: --help/ },
    { args: ['render'], input: '{}', status: 2, message: /unknown operation: render/ },
    { args: [], input: '{}', status: 2, message: /expected one operation/ },
    { args: ['build', 'extra'], input: '{}', status: 2, message: /expected one operation/ },
    { args: ['build'], input: 'not json', status: 1, message: /not a JSON object/ },
    { args: ['build'], input: '[1]', status: 1, message: /not a JSON object/ },
  ];
  for (const row of rows) {
    const r = run(row.args, row.input);
    assert.strictEqual(r.status, row.status, row.args.join(' '));
    assert.strictEqual(r.stdout, '');
    assert.match(r.stderr, row.message);
  }
});
