'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadDocumentModel } = require('../../support/document-model');
const { loadScripts } = require('../../support/page-scripts');

const context = loadScripts(loadDocumentModel(), ['app/ui/locale.js', 'app/ui/panel/object.js', 'app/ui/panel/fields.js', 'app/ui/panel/pickers.js']);
const object = context.RAMU3D.panel.object;

const OBJECTS = [
  { vid: 'cube', type: 'cube' },
  { vid: 'rect', type: 'rectangle' },
  { vid: 'circle', type: 'circle' },
  { vid: 'text', type: 'text' },
  { vid: 'svg', type: 'svg' },
  { vid: 'slice', type: 'slice' },
  { vid: 'lathe', type: 'lathe' },
  { vid: 'plateOnRect', type: 'plate', outershell: 'rect' },
  { vid: 'plateOnPlate', type: 'plate', outershell: 'plateOnRect' },
  { vid: 'drill', type: 'drillbit' },
  { vid: 'tool', type: 'toolbit' },
  { vid: 'slicer', type: 'slicer' },
  { vid: 'param', type: 'parameter' },
  { vid: 'owner', type: 'union' },
];
const SOLIDS = ['cube', 'text', 'svg', 'lathe', 'plateOnRect', 'plateOnPlate', 'drill', 'tool', 'slicer'];
const FLAT = ['rect', 'circle', 'text', 'svg', 'slice'];

test('each reference field offers the objects its filter admits, newest first, never the owner or a parameter', () => {
  const rows = [
    ['plates', 'union', 'type:plate', ['plateOnRect', 'plateOnPlate']],
    ['drehteile', 'union', 'type:lathe', ['lathe']],
    ['baseObjects', 'extrudetwist', '2d', FLAT],
    ['baseObjects', 'subtract', '', SOLIDS],
    ['union', 'merge2d', '2d', FLAT],
    ['innercuts', 'merge2d', '2d', FLAT],
    ['subtractObjects', 'cube', '', SOLIDS],
    ['drillbitThread', 'thread', 'type:drillbit', ['drill']],
    ['toolbit', 'mill', 'type:toolbit', ['tool']],
    ['slicer', 'gcode', 'type:slicer', ['slicer']],
    ['outershell', 'plate', '2dorplate', ['rect', 'circle', 'text', 'svg', 'slice', 'lathe', 'plateOnRect']],
    ['outershell', 'slice', '', SOLIDS],
    ['outershell', 'lathe', '2d', FLAT],
  ];
  for (const [key, ownerType, filter, admitted] of rows) {
    assert.strictEqual(object.pickerFilter(key, ownerType), filter, `${key} of ${ownerType}`);
    const offered = object.pickerCandidates(OBJECTS, 'owner', filter).map((o) => o.vid);
    assert.deepStrictEqual(offered, admitted.slice().reverse(), `${key} of ${ownerType}`);
  }
  assert.ok(!object.pickerCandidates(OBJECTS, 'cube', '').some((o) => o.vid === 'cube'), 'the owner is left out');
});

test('chosen sources come first, the latest choice on top; ids of vanished objects are left out', () => {
  const candidates = object.pickerCandidates(OBJECTS, 'owner', '2d');
  const order = object.pickerOrder(candidates, ['circle', 'gone', 'svg']);
  assert.deepStrictEqual(order.chosen.map((o) => o.vid), ['svg', 'circle']);
  assert.deepStrictEqual(order.rest.map((o) => o.vid), ['slice', 'text', 'rect']);
});

test('an inner-cut depth keeps three decimals and says when the field must show the rounded value', () => {
  const rows = [
    ['1.23456', 1.235, true],
    ['2,5', 2.5, false],
    ['0.125', 0.125, false],
    ['abc', 0, false],
    [' = {{p}} / 2 ', '= {{p}} / 2', false],
  ];
  for (const [typed, depth, rounded] of rows) assert.deepStrictEqual({ ...object.cutDepth(typed) }, { depth, rounded }, typed);
});
