'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadDocumentModel, plain } = require('../../support/document-model');

// One object holding every reference key, each naming an id after the key.
const EVERYTHING = {
  vid: 'self',
  baseObjects: ['base'],
  subtractObjects: ['sub'],
  intersectObjects: ['isect'],
  union: ['u'],
  subtract: ['s'],
  intersect: ['i'],
  outcut: ['out'],
  bottom: ['bot'],
  top: ['top'],
  plates: ['plate'],
  drehteile: ['lathe'],
  outershell: 'shell',
  innercuts: [{ vid: 'cutRecord', depth: 1 }, 'cutPlain', { depth: 2 }],
  drillbit: 'bit',
  drillbitInner: 'bitIn',
  drillbitChamfer: 'bitCh',
  drillbitThread: 'bitTh',
  toolbit: 'tool',
  slicer: 'sl',
  attachmentVid: 'att',
  attachmentVids: ['stl1', 'stl2'],
  fontVid: 'font',
  svgVid: '',
  imageVid: 'png',
  partvalueVids: ['nested'],
};

const GEOMETRY = ['base', 'sub', 'isect', 'u', 's', 'i', 'out', 'bot', 'top'];
const CAM = ['bit', 'bitIn', 'bitCh', 'bitTh', 'tool', 'sl'];

test('each operation follows the reference keys of its column', () => {
  const { RAMU3D } = loadDocumentModel();
  const rows = [
    ['delete', 'object', [...GEOMETRY, 'plate', 'lathe', 'shell', 'cutRecord', 'cutPlain', ...CAM]],
    ['merge', 'object', [...GEOMETRY, 'plate', 'lathe', 'shell', 'cutRecord', 'cutPlain', ...CAM]],
    ['dependents', 'object', [...GEOMETRY, 'plate', 'lathe', 'shell', 'cutRecord', 'cutPlain', ...CAM]],
    ['colours', 'object', [...GEOMETRY, 'plate', 'lathe', 'shell', 'cutRecord', 'cutPlain']],
    ['mcpRemove', 'object', [...GEOMETRY, 'shell', 'cutRecord']],
    ['merge', 'attachment', ['att', 'stl1', 'stl2', 'font', 'png']],
    ['colours', 'attachment', ['att']],
    ['mcpRemove', 'attachment', ['att', 'stl1', 'stl2', 'font', 'png']],
    ['delete', 'attachment', []],
    ['delete', 'nested', []],
  ];
  for (const [operation, target, expected] of rows) {
    assert.deepStrictEqual(plain(RAMU3D.docrefs.referencedIds(EVERYTHING, operation, target)), expected, `${operation} ${target}`);
  }
});

test('the MCP remove keeps plain innercut ids that the delete clean-up drops', () => {
  const { RAMU3D } = loadDocumentModel();
  const rows = [
    ['delete', [{ vid: 'b', depth: 0 }]],
    ['mcpRemove', ['a', { vid: 'b', depth: 0 }]],
  ];
  for (const [operation, expected] of rows) {
    const plate = { innercuts: ['a', { vid: 'a', depth: 0 }, { vid: 'b', depth: 0 }], outershell: 'a', drillbit: 'a' };
    RAMU3D.docrefs.removeId(plate, 'a', operation);
    assert.deepStrictEqual(plain(plate.innercuts), expected, operation);
    assert.strictEqual(plate.outershell, '', operation);
    assert.strictEqual(plate.drillbit, operation === 'delete' ? '' : 'a', operation);
  }
});
