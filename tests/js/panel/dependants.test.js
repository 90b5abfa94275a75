'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

const { RAMU3D } = loadScripts(createPageContext(), [
  'app/core/namespace.js', 'app/core/utils.js', 'app/core/docrefs.js', 'app/core/doc.js', 'app/ui/panel/object.js', 'app/ui/panel/dependants.js',
]);
const object = RAMU3D.panel.object;

// P is used by a visible cube and by a hidden rectangle that a visible plate stands on; U unites the cube and
// the plate; X and Y refer to each other (a damaged document) and Y uses the cube.
const DOC = {
  objects: [
    { vid: 'P', type: 'parameter', value: { value: 5 } },
    { vid: 'C', type: 'cube', size: { x: '={{P}}*2' } },
    { vid: 'R', type: 'rectangle', visible: false, size: { x: '={{P|2}}' } },
    { vid: 'L', type: 'plate', outershell: 'R' },
    { vid: 'U', type: 'union', baseObjects: ['C', 'L'] },
    { vid: 'X', type: 'union', baseObjects: ['Y'] },
    { vid: 'Y', type: 'union', baseObjects: ['X', 'C'] },
    { vid: 'Q', type: 'parameter', value: { value: '={{P}}+1' } },
    { vid: 'A', type: 'svg', attachmentVid: 'C' },
  ],
};

test('dependants are the visible objects built on an object, through hidden ones, ending in cycles', () => {
  const rows = [
    { vid: 'R', expected: ['L', 'U'] },
    { vid: 'L', expected: ['U'] },
    { vid: 'C', expected: ['U', 'Y', 'X'] },
    { vid: 'X', expected: ['Y', 'X'] },
    { vid: 'U', expected: [] },
  ];
  for (const { vid, expected } of rows) assert.deepStrictEqual([...object.findDependentObjects(DOC, vid)], expected, vid);
});

test('a parameter is used by the placeholders of its id only, with or without places', () => {
  const rows = [
    { target: DOC.objects[1], vid: 'P', expected: true },
    { target: DOC.objects[2], vid: 'P', expected: true },
    { target: { size: { x: '={{PP}}' } }, vid: 'P', expected: false },
    { target: { size: { x: '={{P|x}}' } }, vid: 'P', expected: false },
  ];
  for (const { target, vid, expected } of rows) assert.strictEqual(object.objectUsesParameter(target, vid), expected, JSON.stringify(target));
  assert.deepStrictEqual([...object.findObjectsUsingParameter(DOC, 'P', 0)], ['C', 'L', 'U']);
});

test('the parameter chain requests every visible user and what is built on them, and ends in a cycle', () => {
  const requested = [];
  RAMU3D.async = { requestView: (file, vid, resolution) => requested.push([vid, resolution]) };
  object.regenerateParameterChain(DOC, 'P');
  const vids = requested.map((r) => r[0]);
  assert.ok(requested.every((r) => r[1] === 32));
  assert.deepStrictEqual([...new Set(vids)].sort(), ['C', 'L', 'U', 'X', 'Y']);
  assert.ok(!vids.includes('R') && !vids.includes('Q') && !vids.includes('A'));
  assert.strictEqual(vids[0], 'C');
});

test('a reference chain deeper than the walk limit stops there', () => {
  const objects = [{ vid: 'o0', type: 'cube' }];
  for (let i = 1; i <= 150; i++) objects.push({ vid: `o${i}`, type: 'union', baseObjects: [`o${i - 1}`] });
  assert.strictEqual(object.findDependentObjects({ objects }, 'o0').length, 101);
});
