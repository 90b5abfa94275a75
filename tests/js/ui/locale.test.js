'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');
const { builtInRecord } = require('../../support/locale-files');

const MAKER_TYPES = ['slicer', 'fdm', 'factory', 'drillbit', 'fraese', 'toolbit', 'cncLathe'];
const BUILT_IN = builtInRecord();

function localeModule(record) {
  const context = loadScripts(createPageContext({ RAMU3DlocaleJson: record }),
    ['app/core/namespace.js', 'app/ui/icons.js', 'app/ui/locale.js', 'app/ui/template.js']);
  context.RAMU3D.locale.load();
  return context.RAMU3D;
}

test('default lookup by type and variant', () => {
  const { locale } = localeModule(BUILT_IN);
  const rows = [
    { type: 'slicer', variant: undefined, name: '3D-Druck PLA' },
    { type: 'fdm', variant: '', name: 'A1 3D-Drucker' },
    { type: 'fdm', variant: null, name: 'A1 3D-Drucker' },
    { type: 'fdm', variant: 'A1 mini', name: 'A1 Mini' },
    { type: 'fdm', variant: 'A2L', name: 'A2L' },
    { type: 'fdm', variant: 'X1', name: null },
    { type: 'cube', variant: undefined, name: 'Würfel' },
    { type: 'nothing', variant: undefined, name: null },
  ];
  for (const { type, variant, name } of rows) {
    const found = locale.getDefaultForType(type, variant);
    assert.strictEqual(found ? found.name : null, name, `${type}/${variant}`);
  }
});

test('label lookups: menus keep empty labels, fields treat them as missing', () => {
  const { locale } = localeModule({
    mainMenu: { new: 'Neu', empty: '', nothing: null },
    paramLabels: { 'tool.diameter': 'Werkzeug-Ø', diameter: 'Durchmesser', blank: '' },
    dropdownLabels: { 'thread.internal': { external: 'Außengewinde' }, mirror: { x: 'X-Achse' } },
  });
  const text = [
    { key: 'mainMenu.new', expected: 'Neu' },
    { key: 'mainMenu.empty', expected: '' },
    { key: 'mainMenu.nothing', expected: 'fallback' },
    { key: 'mainMenu.missing', expected: 'fallback' },
    { key: 'optMenu.viewLabel', expected: 'fallback' },
    { key: 'mainMenu.new.deeper', expected: 'fallback' },
    { key: 'mainMenu.__proto__', expected: 'fallback' },
  ];
  for (const { key, expected } of text) assert.strictEqual(locale.text(key, 'fallback'), expected, key);

  const fields = [
    { key: 'tool.diameter', fallback: 'F', expected: 'Werkzeug-Ø' },
    { key: 'size.diameter', fallback: 'F', expected: 'Durchmesser' },
    { key: 'size.blank', fallback: 'F', expected: 'F' },
    { key: 'size.blank', fallback: undefined, expected: 'Blank' },
    { key: 'move.x', fallback: undefined, expected: 'X' },
    { key: 'constructor', fallback: undefined, expected: 'Constructor' },
  ];
  for (const { key, fallback, expected } of fields) assert.strictEqual(locale.paramLabel(key, fallback), expected, key);

  const choices = [
    { key: 'thread.internal', value: 'external', expected: 'Außengewinde' },
    { key: 'thread.internal', value: 'internal', expected: 'internal' },
    { key: 'size.mirror', value: 'x', expected: 'X-Achse' },
    { key: 'size.copies', value: 'radial', expected: 'radial' },
  ];
  for (const { key, value, expected } of choices) assert.strictEqual(locale.choiceLabel(key, value), expected, `${key} ${value}`);
});

test('without a record every lookup falls back', () => {
  const RAMU3D = localeModule(undefined);
  assert.strictEqual(RAMU3D.locale.data, null);
  assert.strictEqual(RAMU3D.locale.getDefaults().length, 0);
  assert.strictEqual(Object.keys(RAMU3D.locale.getObjectTypes()).length, 0);
  assert.strictEqual(RAMU3D.locale.getDefaultForType('cube'), null);
  assert.strictEqual(RAMU3D.locale.text('mainMenu.new', 'Neu'), 'Neu');
  assert.strictEqual(RAMU3D.template.getAddMenuItems().length, 0);
});

test('add-menu items: one per type and variant, labelled by menu label, name or type', () => {
  const RAMU3D = localeModule({
    defaults: [
      { type: 'fdm', name: 'A1' },
      { type: 'fdm', variant: 'A2L', menuLabel: 'A2L Drucker', name: 'A2L' },
      { type: 'fdm', variant: 'A2L', name: 'second A2L' },
      { type: 'cube' },
      { type: 'unknownType', name: 'Etwas' },
    ],
  });
  const items = Array.from(RAMU3D.template.getAddMenuItems()).map((i) => ({ ...i, icon: i.icon.length > 0 }));
  assert.deepStrictEqual(items, [
    { type: 'fdm', variant: '', menuLabel: 'A1', icon: true },
    { type: 'fdm', variant: 'A2L', menuLabel: 'A2L Drucker', icon: true },
    { type: 'cube', variant: '', menuLabel: 'cube', icon: true },
    { type: 'unknownType', variant: '', menuLabel: 'Etwas', icon: false },
  ]);
});

test('an edition creates the types it holds defaults of and no others', () => {
  const ownSlicer = { vid: 'vidTEMPLATE', type: 'slicer', variant: 'PLA', name: '3D Print PLA' };
  const rows = [
    { record: { defaults: [{ type: 'cube', name: 'Cube' }, ownSlicer] },
      found: { 'slicer/PLA': '3D Print PLA', 'slicer/PETG': null, 'fdm/': null, 'factory/': null, 'drillbit/': null, 'fraese/': null } },
    { record: BUILT_IN,
      found: { 'slicer/PETG': '3D-Druck PETG', 'fdm/A2L': 'A2L', 'factory/': 'Hersteller', 'drillbit/': null, 'fraese/': null,
        'toolbit/': null, 'cncLathe/': null } },
  ];
  for (const { record, found } of rows) {
    const { locale } = localeModule(record);
    assert.strictEqual(locale.getDefaults().length, record.defaults.length);
    for (const [pair, name] of Object.entries(found)) {
      const [type, variant] = pair.split('/');
      const entry = locale.getDefaultForType(type, variant);
      assert.strictEqual(entry ? entry.name : null, name, `${record.profile || 'record'} ${pair}`);
    }
  }
});

test('the built-in record holds the whole edition catalogue', () => {
  const RAMU3D = localeModule(BUILT_IN);
  const defaults = RAMU3D.locale.getDefaults();
  assert.deepStrictEqual(defaults.map((d) => `${d.type}${d.variant ? `/${d.variant}` : ''}`), [
    'cube', 'cylinder', 'sphere', 'triangle', 'cone', 'torus', 'union', 'subtract', 'intersect', 'stretch', 'mirror',
    'rectangularGrid', 'radialArray', 'hexagonalGrid', 'parameter', 'polygons', 'includepart', 'slicer/PLA', 'slicer/PETG',
    'slicer/TPU', 'fdm', 'fdm/A1 mini', 'fdm/A2L', 'factory', 'rectangle', 'circle', 'triangle2d', 'merge2d', 'plate',
    'lathe', 'loft', 'extrudetwist', 'text', 'svg', 'bumpmesh', 'bumpmeshCylinder', 'slice', 'thread',
  ]);
  assert.strictEqual(Object.keys(BUILT_IN.paramLabels).length, 121);
  assert.deepStrictEqual(BUILT_IN.addMenu.categories.map((c) => c.key), ['3d-basis', 'modify', '2d', 'engrave', 'einfuegung', 'makers']);
  assert.deepStrictEqual(Array.from(BUILT_IN.addMenu.types.makers), ['factory']);
  assert.deepStrictEqual(BUILT_IN.zedovButtons.map((b) => b.key), ['fdm', 'factory']);
  const pairs = new Set(defaults.map((d) => `${d.type}|${d.variant || ''}`));
  assert.strictEqual(pairs.size, defaults.length, 'type and variant are unique');
  for (const entry of defaults) {
    assert.ok(/^vidTEMPLATE(_\w+)?$/.test(entry.vid), entry.vid);
    assert.ok(RAMU3D.icon(entry.type), `icon for ${entry.type}`);
    assert.strictEqual('color' in entry, !MAKER_TYPES.includes(entry.type), entry.type);
  }
  for (const types of Object.values(BUILT_IN.addMenu.types)) {
    for (const type of types) assert.ok(RAMU3D.locale.getDefaultForType(type), `default for ${type}`);
  }
  const cube = RAMU3D.locale.getDefaultForType('cube');
  assert.deepStrictEqual({ ...cube.size }, { x: 20, y: 30, z: 10, offset: 0 });
  const pla = RAMU3D.locale.getDefaultForType('slicer', 'PLA');
  assert.strictEqual(pla.filament.filament_type, '|*PLA|PETG|TPU|ABS|ASA');
  assert.strictEqual(pla.firstlayer.initial_layer_nozzle_temp, pla.filament.nozzle_temperature);
  const gcode = RAMU3D.locale.getDefaultForType('fdm', 'A2L').gcode;
  assert.ok(gcode.machine_start_gcode.length > 5 && gcode.machine_end_gcode.length > 5);
});
