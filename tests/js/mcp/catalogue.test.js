'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

const catalogue = loadScripts(createPageContext(), ['app/core/namespace.js', 'app/mcp/catalogue.js']).RAMU3D.mcpCatalogue;
const json = (value) => JSON.stringify(value);

const TYPE_ORDER = ['cube', 'cylinder', 'sphere', 'triangle', 'cone', 'torus', 'union', 'subtract', 'intersect', 'stretch',
  'mirror', 'rectangularGrid', 'radialArray', 'hexagonalGrid', 'parameter', 'polygons', 'includepart', 'rectangle', 'circle',
  'triangle2d', 'merge2d', 'plate', 'lathe', 'loft', 'extrudetwist', 'text', 'svg', 'bumpmesh', 'bumpmeshCylinder', 'slice',
  'slicer', 'fdm', 'factory', 'drillbit', 'fraese', 'toolbit', 'cncLathe'];

test('the type list holds the 37 types in catalogue order as summaries', () => {
  const list = catalogue.listTypes();
  assert.strictEqual(json(list.map((entry) => entry.type)), json(TYPE_ORDER));
  assert.strictEqual(json(list[0]), '{"type":"cube","label":"Wuerfel","category":"primitiv3d","summary":"Quader von (0,0,0) bis (x,y,z)."}');
  assert.strictEqual(json(list[36]), '{"type":"cncLathe","label":"Drehmaschine (CAM)","category":"cam",'
    + '"summary":"CAM-Objekt (Drehjob). Kein Gegenstand der Geometrie-Konstruktion."}');
  const perCategory = {};
  for (const entry of list) perCategory[entry.category] = (perCategory[entry.category] || 0) + 1;
  assert.deepStrictEqual(perCategory, { primitiv3d: 6, modifier: 8, meta: 1, import: 4, zweid: 7, profil3d: 4, cam: 7 });
});

test('the catalogue record has its keys, units and reference targets in order', () => {
  const record = catalogue.catalogue;
  assert.deepStrictEqual([...Object.keys(record)], ['version', 'units', 'commonFields', 'expressions', 'refTargets', 'types']);
  assert.strictEqual(record.version, 1);
  assert.deepStrictEqual([...Object.keys(record.units)], ['mm', 'deg', 'percent', 'count']);
  assert.deepStrictEqual([...Object.keys(record.commonFields)], ['vid', 'type', 'name', 'visible', 'color', 'move', 'rotate', 'size']);
  assert.strictEqual(json(record.commonFields.color),
    '{"kind":"object","shape":{"color":"#rrggbb[aa]"},"default":{"color":"#3498dbff"},"doc":"Darstellungsfarbe mit optionalem Alpha."}');
  assert.strictEqual(json(record.refTargets['2d']), '["rectangle","circle","triangle2d","merge2d","text","svg","slice"]');
  assert.strictEqual(record.expressions.example, '= {{vidBreite}}*2 + 5');
  assert.ok(Object.isFrozen(record.types.cube.fields.size.x));
});

// Expected texts written out from the type descriptions, in descriptor key order.
const SCHEMA_ROWS = [
  {
    type: 'cube',
    fields: '{"size":{"x":{"unit":"mm","default":10,"min":0.0001,"doc":"Breite"},"y":{"unit":"mm","default":10,"min":0.0001,"doc":"Tiefe"},'
      + '"z":{"unit":"mm","default":10,"min":0.0001,"doc":"Hoehe"},"offset":{"unit":"mm","default":0,'
      + '"doc":"Kontur erweitern(+) / verkleinern(-), gerundete Kanten bei grossem Betrag"}}}',
    constraints: '[]',
    example: '{"type":"cube","name":"Wuerfel","size":{"x":20,"y":20,"z":10,"offset":0}}',
  },
  {
    type: 'subtract',
    fields: '{"baseObjects":{"kind":"refarray","to":"3d","required":true,"doc":"Basis-Volumen (werden vereinigt)"},'
      + '"subtractObjects":{"kind":"refarray","to":"3d","required":true,"doc":"Abzuziehende Volumen"}}',
    constraints: '[]',
    example: '{"type":"subtract","name":"Differenz","baseObjects":["vid1789753600003"],"subtractObjects":["vid1789753600004"]}',
  },
  {
    type: 'rectangle',
    fields: '{"size":{"x":{"unit":"mm","default":100,"min":0.01,"doc":"Breite (Alias: width)"},'
      + '"y":{"unit":"mm","default":50,"min":0.01,"doc":"Hoehe (Alias: height)"},'
      + '"corners":{"unit":"mm","default":0,"min":0,"doc":"Eckradius (max. min(x,y)/2)"}},'
      + '"move":{"kind":"xyz2d","extra":{"rotate":"deg (In-Ebenen-Drehung als move.rotate)"}}}',
    constraints: '[]',
    example: '{"type":"rectangle","name":"Grundriss","visible":false,"size":{"x":80,"y":60,"corners":5}}',
  },
  {
    type: 'plate',
    fields: null,
    constraints: '["Plate-auf-Plate max. 1 Ebene: die Basis-Platte darf selbst keine Platte als outershell haben.",'
      + '"Fasenbreite wird auf Plattendicke bzw. Cut-Tiefe geklemmt.","2D-Grundrisse fuer outershell/innercuts ueblicherweise visible: false."]',
    example: '{"type":"plate","name":"Platte","outershell":"vid1789753600014","innercuts":[{"vid":"vid1789753600015","depth":0},'
      + '{"vid":"vid1789753600016","depth":2}],"size":{"depth":4,"offset":0,"faseTopOuter":1,"faseTopInner":1}}',
  },
  {
    type: 'slicer',
    fields: '{}',
    constraints: '[]',
    example: 'null',
  },
];

test('a type schema holds the entry with the common fields and the expression rules', () => {
  for (const row of SCHEMA_ROWS) {
    const schema = catalogue.schemaOf(row.type);
    assert.deepStrictEqual([...Object.keys(schema)],
      ['type', 'label', 'category', 'summary', 'commonFields', 'fields', 'constraints', 'example', 'expressions'], row.type);
    assert.strictEqual(schema.type, row.type);
    if (row.fields) assert.strictEqual(json(schema.fields), row.fields, row.type);
    assert.strictEqual(json(schema.constraints), row.constraints, row.type);
    assert.strictEqual(json(schema.example), row.example, row.type);
    assert.strictEqual(schema.commonFields, catalogue.catalogue.commonFields);
    assert.strictEqual(schema.expressions, catalogue.catalogue.expressions);
  }
  assert.ok(json(catalogue.schemaOf('plate').fields.size.depth).includes('"min":0.1'));
  assert.strictEqual(catalogue.schemaOf('slicer').category, 'cam');
});

test('only the catalogue keys are types, letter case included', () => {
  for (const name of ['Cube', 'thread', 'grid', 'toString', '__proto__', '', undefined]) {
    assert.strictEqual(catalogue.schemaOf(name), undefined, String(name));
    assert.strictEqual(catalogue.isKnownType(name), false, String(name));
  }
  assert.strictEqual(catalogue.isKnownType('cncLathe'), true);
});
