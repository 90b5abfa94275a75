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

// Every entry as the agent reads it, each descriptor and the example written out in one line: keys in
// descriptor order, texts quoted, records as {key value, ...}, an empty text and an empty list named.
// Grouped by category.
const ENTRIES = [
  {
    type: 'cube', label: 'Wuerfel', category: 'primitiv3d',
    summary: 'Quader von (0,0,0) bis (x,y,z).',
    fields: [
      'size.x: unit "mm"; default 10; min 0.0001; doc "Breite"',
      'size.y: unit "mm"; default 10; min 0.0001; doc "Tiefe"',
      'size.z: unit "mm"; default 10; min 0.0001; doc "Hoehe"',
      'size.offset: unit "mm"; default 0; doc "Kontur erweitern(+) / verkleinern(-), gerundete Kanten bei grossem Betrag"',
    ],
    example: '{type "cube", name "Wuerfel", size {x 20, y 20, z 10, offset 0}}',
  },
  {
    type: 'cylinder', label: 'Zylinder', category: 'primitiv3d',
    summary: 'Zylinder/Kegelstumpf auf z=0, optional Vieleck-Prisma.',
    fields: [
      'size.diameter: unit "mm"; default 10; min 0.0001; doc "Durchmesser unten"',
      'size.height: unit "mm"; default 40; min 0.0001; doc "Hoehe"',
      'size.tapering: unit "mm"; default 0; min 0; doc "Durchmesser-Differenz zur Spitze (oben = diameter - tapering)"',
      'size.segments: unit "count"; default 0; doc "0 = rund; >= 3 = Vieleck mit exakt so vielen Seiten (Startwinkel 0 = +X), z. B. 6 = Sechskant"',
    ],
    example: '{type "cylinder", name "Sechskant", size {diameter 20, height 10, tapering 0, segments 6}}',
  },
  {
    type: 'sphere', label: 'Kugel', category: 'primitiv3d',
    summary: 'Kugel, Mittelpunkt im Ursprung.',
    fields: [
      'size.diameter: unit "mm"; default 30; min 0.0001; doc "Durchmesser"',
    ],
    example: '{type "sphere", name "Kugel", size {diameter 20}}',
  },
  {
    type: 'triangle', label: 'Dreieck', category: 'primitiv3d',
    summary: 'Dreiecksprisma (recht-winkeliges Profil width x height, Tiefe depth).',
    fields: [
      'size.width: unit "mm"; default 30; min 0.0001',
      'size.height: unit "mm"; default 30; min 0.0001',
      'size.depth: unit "mm"; default 20; min 0.0001',
    ],
    example: '{type "triangle", name "Dreieck", size {width 30, height 30, depth 20}}',
  },
  {
    type: 'cone', label: 'Kegel', category: 'primitiv3d',
    summary: 'Kegel mit Spitze oben (wie cylinder mit tapering = diameter).',
    fields: [
      'size.diameter: unit "mm"; default 20; min 0.0001',
      'size.height: unit "mm"; default 30; min 0.0001',
    ],
    example: '{type "cone", name "Kegel", size {diameter 20, height 30}}',
  },
  {
    type: 'torus', label: 'Torus', category: 'primitiv3d',
    summary: 'Ringkoerper um die Z-Achse.',
    fields: [
      'size.majorDiameter: unit "mm"; default 40; min 0.0001; doc "Durchmesser des Ringzentrums"',
      'size.tubeDiameter: unit "mm"; default 10; min 0.0001; doc "Durchmesser des Rohrs"',
    ],
    example: '{type "torus", name "Torus", size {majorDiameter 40, tubeDiameter 10}}',
  },
  {
    type: 'union', label: 'Vereinigen', category: 'modifier',
    summary: 'Vereinigung aller baseObjects.',
    fields: [
      'baseObjects: kind "refarray"; to "3d"; required; doc "Vids der zu vereinigenden Objekte"',
    ],
    example: '{type "union", name "Union", baseObjects ["vid1789753600001", "vid1789753600002"]}',
  },
  {
    type: 'subtract', label: 'Abziehen', category: 'modifier',
    summary: 'Vereinigung aller baseObjects minus alle subtractObjects.',
    fields: [
      'baseObjects: kind "refarray"; to "3d"; required; doc "Basis-Volumen (werden vereinigt)"',
      'subtractObjects: kind "refarray"; to "3d"; required; doc "Abzuziehende Volumen"',
    ],
    example: '{type "subtract", name "Differenz", baseObjects ["vid1789753600003"], subtractObjects ["vid1789753600004"]}',
  },
  {
    type: 'intersect', label: 'Schneiden', category: 'modifier',
    summary: 'Schnittmenge aller baseObjects mit allen intersectObjects.',
    fields: [
      'baseObjects: kind "refarray"; to "3d"; required',
      'intersectObjects: kind "refarray"; to "3d"; required',
    ],
    example: '{type "intersect", name "Schnitt", baseObjects ["vid1789753600001"], intersectObjects ["vid1789753600002"]}',
  },
  {
    type: 'stretch', label: 'Strecken', category: 'modifier',
    summary: 'Nicht-uniforme Skalierung der baseObjects (Prozent).',
    fields: [
      'baseObjects: kind "refarray"; to "3d"; required',
      'scale: kind "xyz"; unit "percent"; default {x 100, y 100, z 100}; doc "Skalierung je Achse in %"',
    ],
    example: '{type "stretch", name "Streckung", baseObjects ["vid1789753600005"], scale {x 100, y 100, z 200}}',
  },
  {
    type: 'mirror', label: 'Spiegeln', category: 'modifier',
    summary: 'Spiegelung der baseObjects an einer Achsen-Ebene.',
    fields: [
      'baseObjects: kind "refarray"; to "3d"; required',
      'mirror: kind "object"; shape {axis "x|y|z", offset "mm"}; default {axis "x", offset 0}',
    ],
    example: '{type "mirror", name "Spiegelung", baseObjects ["vid1789753600006"], mirror {axis "x", offset 0}}',
  },
  {
    type: 'rectangularGrid', label: 'Rechteckgitter', category: 'modifier',
    summary: 'Kopien der baseObjects im Zeilen/Spalten-Raster.',
    fields: [
      'baseObjects: kind "refarray"; to "3d"; required',
      'grid: kind "object"; shape {rows "count", columns "count", x "mm (Spaltenabstand)", y "mm (Zeilenabstand)"}; default {rows 3, columns 3, x 10, y 10}',
    ],
    example: '{type "rectangularGrid", name "Gitter", baseObjects ["vid1789753600007"], grid {rows 4, columns 4, x 15, y 15}}',
  },
  {
    type: 'radialArray', label: 'Drehenkopie', category: 'modifier',
    summary: 'Kopien der baseObjects kreisfoermig um Z (optional schraubenfoermig mit height).',
    fields: [
      'baseObjects: kind "refarray"; to "3d"; required',
      'grid: kind "object"; shape {instanceCount "count", degree "deg", height "mm"}; default {instanceCount 8, degree 360, height 0}',
    ],
    example: '{type "radialArray", name "Kranz", baseObjects ["vid1789753600008"], grid {instanceCount 12, degree 360, height 0}}',
  },
  {
    type: 'hexagonalGrid', label: 'Sechseckgitter', category: 'modifier',
    summary: 'Wabenfoermige Kopien der baseObjects.',
    fields: [
      'baseObjects: kind "refarray"; to "3d"; required',
      'grid: kind "object"; shape {rows "count", columns "count", x "mm", y "mm"}; default {rows 3, columns 3, x 10, y 10}',
    ],
    example: '{type "hexagonalGrid", name "Wabe", baseObjects ["vid1789753600009"], grid {rows 5, columns 5, x 12, y 12}}',
  },
  {
    type: 'parameter', label: 'Parameter', category: 'meta',
    summary: 'Steuerwert fuer Expressions: andere Felder referenzieren ihn per \'= {{vid}}\'. Erzeugt keine Geometrie.',
    fields: [
      'value: kind "object"; shape {value "number", min "number (Slider-Min)", max "number (Slider-Max)"}; required',
      'info: kind "object"; shape {icon "string", inputstyle "slider|input", isimportant "number"}; default {icon (empty text), inputstyle "slider", isimportant 0.5}',
    ],
    constraints: [
      'Ueber die vid wird in Expressions als {{vid}} referenziert (auch mehrfach, auch in mehreren Objekten).',
    ],
    example: '{type "parameter", name "Breite", value {value 40, min 10, max 100}, info {icon (empty text), inputstyle "slider", isimportant 0.5}}',
  },
  {
    type: 'polygons', label: 'STL', category: 'import',
    summary: 'Importiertes STL-Mesh aus einem Attachment.',
    fields: [
      'attachmentVids: kind "refarray"; to "attachment:model/stl"; required',
    ],
    example: '{type "polygons", name "STL", attachmentVids ["vid1789753600010"]}',
  },
  {
    type: 'includepart', label: 'RaMu einbinden', category: 'import',
    summary: 'Bindet eine andere .nudo-Datei (Attachment) als Teil ein.',
    fields: [
      'attachmentVid: kind "ref"; to "attachment:nudo"; required',
      'partvalues: kind "object"; doc "Ueberschreibt Parameter des eingebundenen Teils"',
    ],
    example: '{type "includepart", name "Einbindung", attachmentVid "vid1789753600011"}',
  },
  {
    type: 'bumpmesh', label: 'Bumpmesh', category: 'import',
    summary: 'Hoehenrelief aus einem Bild (Attachment), als Mesh.',
    fields: [
      'imageVid: kind "ref"; to "attachment:image/png"; required',
      'size.x: unit "mm"; default 100',
      'size.y: unit "mm"; default 100',
      'size.z: unit "mm"; default 5; doc "max. Reliefhoehe"',
      'size.base: unit "mm"; default 1; doc "Sockelhoehe"',
      'size.grid: unit "count"; default 100; doc "Mesh-Aufloesung"',
      'size.invert: kind "string"; default "off"; doc "off|on: Helligkeitsrichtung"',
    ],
    example: '{type "bumpmesh", name "Relief", imageVid "vid1789753600021", size {x 100, y 100, z 5, base 1, grid 100, invert "off"}}',
  },
  {
    type: 'bumpmeshCylinder', label: 'Bumpmesh-Zylinder', category: 'import',
    summary: 'Hoehenrelief auf einen Zylinder gewickelt.',
    fields: [
      'imageVid: kind "ref"; to "attachment:image/png"; required',
      'size.diameter: unit "mm"; default 50',
      'size.height: unit "mm"; default 80',
      'size.base: unit "mm"; default 10',
      'size.segments: unit "count"; default 32',
      'size.grid: unit "count"; default 100',
      'size.invert: kind "string"; default "off"',
    ],
    example: '{type "bumpmeshCylinder", name "Reliefzylinder", imageVid "vid1789753600021", size {diameter 50, height 80, base 10, segments 32, grid 100, invert "off"}}',
  },
  {
    type: 'rectangle', label: 'Rechteck', category: 'zweid',
    summary: '2D-Rechteck von (0,0) bis (x,y), optional mit Rundungen. Basis fuer Platten und 2D-Verknuepfungen.',
    fields: [
      'size.x: unit "mm"; default 100; min 0.01; doc "Breite (Alias: width)"',
      'size.y: unit "mm"; default 50; min 0.01; doc "Hoehe (Alias: height)"',
      'size.corners: unit "mm"; default 0; min 0; doc "Eckradius (max. min(x,y)/2)"',
      'move: kind "xyz2d"; extra {rotate "deg (In-Ebenen-Drehung als move.rotate)"}',
    ],
    example: '{type "rectangle", name "Grundriss", visible false, size {x 80, y 60, corners 5}}',
  },
  {
    type: 'circle', label: 'Kreis', category: 'zweid',
    summary: '2D-Kreis (Mittelpunkt im Ursprung), optional Vieleck.',
    fields: [
      'size.diameter: unit "mm"; default 50; min 0.01',
      'size.segments: unit "count"; default 0; doc "0 = rund; >= 3 = Vieleck (Startwinkel 0 = +X), z. B. 6 = Sechseck"',
    ],
    example: '{type "circle", name "Loch", visible false, size {diameter 10, segments 0}, move {x 20, y 15, rotate 0}}',
  },
  {
    type: 'triangle2d', label: 'Dreieck 2D', category: 'zweid',
    summary: '2D-Dreieck (oder Trapez mit width).',
    fields: [
      'size.x: unit "mm"; default 100',
      'size.y: unit "mm"; default 50',
      'size.width: unit "mm"; default 0; doc "> 0: Trapez (Oberkante width statt Spitze)"',
    ],
    example: '{type "triangle2d", name "Dreieck", visible false, size {x 100, y 50, width 0}}',
  },
  {
    type: 'merge2d', label: '2D Vereinigung', category: 'zweid',
    summary: '2D-Booleans ueber 2D-Objekte; Ergebnis ist wieder ein 2D-Objekt (verschachtelbar).',
    fields: [
      'union: kind "refarray"; to "2d"; doc "Vereinigungsmenge"',
      'subtract: kind "refarray"; to "2d"; doc "Wird abgezogen (erstes Element = Basis, falls union leer)"',
      'intersect: kind "refarray"; to "2d"; doc "Schnittmenge"',
      'size.offset: unit "mm"; default 0; doc "Ergebnis erweitern(+) / verkleinern(-), NACH den Booleans"',
      'size.scalex: unit "percent"; default 100; doc "Streckung X um den Ursprung (nach offset)"',
      'size.scaley: unit "percent"; default 100; doc "Streckung Y um den Ursprung (nach offset)"',
    ],
    constraints: [
      'Reihenfolge wie Legacy: Booleans -> offset -> stretch -> move.',
      'Kinder duerfen selbst merge2d sein (Rekursion).',
    ],
    example: '{type "merge2d", name "Profil", visible false, union ["vid1789753600012", "vid1789753600013"], subtract [] (empty list), intersect [] (empty list), size {offset 0, scalex 100, scaley 100}}',
  },
  {
    type: 'text', label: 'Text', category: 'zweid',
    summary: 'Text als 2D-Konturen (auch extrudierbar ueber size.z), Font aus Attachment oder eingebautem Default.',
    fields: [
      'fontVid: kind "ref"; to "attachment:font/ttf|font/otf"; doc "leer = eingebauter Standard-Font"',
      'text: kind "object"; shape {content "string", fontSize "mm", lineHeight "Faktor", letterSpacing "mm", align "left|center|right"}; default {content "Text", fontSize 10, lineHeight 1.2, letterSpacing 0, align "left"}',
      'size.z: unit "mm"; default 3; min 0.001; doc "Extrusionshoehe (3D); 2D-Nutzung ignoriert sie"',
      'size.offset: unit "mm"; default 0; doc "Konturen erweitern(+) / verkleinern(-) (Fettdruck/Zusammenfallen)"',
    ],
    example: '{type "text", name "Beschriftung", visible false, text {content "NUDO", fontSize 10, lineHeight 1.2, letterSpacing 0, align "left"}, size {z 1, offset 0}}',
  },
  {
    type: 'svg', label: 'SVG', category: 'zweid',
    summary: 'SVG-Grafik aus Attachment als 2D-Konturen, skaliert auf size.x/y, extrudierbar ueber size.z.',
    fields: [
      'svgVid: kind "ref"; to "attachment:image/svg+xml"; required',
      'size.x: unit "mm"; default 100',
      'size.y: unit "mm"; default 100',
      'size.z: unit "mm"; default 3; doc "Extrusionshoehe"',
      'size.offset: unit "mm"; default 0',
      'size.keepRatio: kind "bool"; default true; doc "Seitenverhaeltnis bewahren"',
    ],
    example: '{type "svg", name "Logo", visible false, svgVid "vid1789753600020", size {x 50, y 50, z 1, offset 0, keepRatio true}}',
  },
  {
    type: 'slice', label: 'Slice', category: 'zweid',
    summary: '2D-Schnittkontur eines Volumenobjekts auf Hoehe size.z (Ergebnis ist ein 2D-Objekt).',
    fields: [
      'outershell: kind "ref"; to "3d"; required; doc "Volumenobjekt (kein slice)"',
      'size.z: unit "mm"; default 0; doc "Schnitthoehe"',
    ],
    constraints: [
      'slice auf slice ist nicht erlaubt.',
      'Ergebnis ist 2D (fuer Platten/Merge nutzbar).',
    ],
    example: '{type "slice", name "Schnitt", visible false, outershell "vid1789753600022", size {z 10}}',
  },
  {
    type: 'plate', label: 'Platte', category: 'profil3d',
    summary: 'Extrudierte Platte aus einem 2D-Grundriss (outershell) mit Senkungen/Durchbruechen (innercuts) und 45°-Fasen. outershell darf auch eine andere Platte sein (Plate-auf-Plate, max. 1 Ebene).',
    fields: [
      'outershell: kind "ref"; to "2d|plate"; required; doc "Grundriss-vid. Verweis auf Platte: A uebernimmt B\'s Koerper, A\'s Fasen/Cuts wirken von B\'s Unterkante (zMin) nach oben."',
      'innercuts: kind "array"; item {vid "ref:2d", depth "mm"}; default [] (empty list); doc "depth 0 = durchgehend (Plate: volle Tiefe; Plate-auf-Plate: volle Hoehe der Basis-Platte). Tiefe > Plattendicke wird geklemmt."',
      'size.depth: unit "mm"; default 3; min 0.1; doc "Plattendicke (nur bei 2D-outershell; bei Plate-auf-Plate ignoriert)"',
      'size.offset: unit "mm"; default 0; doc "Aussenkontur erweitern(+) / verkleinern(-), vor der Fase"',
      'size.faseTopOuter: unit "mm"; default 0; min 0; doc "45°-Fase aussen oben (Plate-auf-Plate: aussen unten an zMin)"',
      'size.faseTopInner: unit "mm"; default 0; min 0; doc "45°-Fase am Eintritt der innercuts (oben; Plate-auf-Plate: unten)"',
    ],
    constraints: [
      'Plate-auf-Plate max. 1 Ebene: die Basis-Platte darf selbst keine Platte als outershell haben.',
      'Fasenbreite wird auf Plattendicke bzw. Cut-Tiefe geklemmt.',
      '2D-Grundrisse fuer outershell/innercuts ueblicherweise visible: false.',
    ],
    example: '{type "plate", name "Platte", outershell "vid1789753600014", innercuts [{vid "vid1789753600015", depth 0}, {vid "vid1789753600016", depth 2}], size {depth 4, offset 0, faseTopOuter 1, faseTopInner 1}}',
  },
  {
    type: 'lathe', label: 'Drehteil', category: 'profil3d',
    summary: 'Rotationskoerper: 2D-Profil(e) (outcut) um die Achse gedreht, innercuts als Axialbohrungen.',
    fields: [
      'outcut: kind "refarray"; to "2d"; required; doc "2D-Profil(e) (x = Radius, y = Hoehe)"',
      'innercuts: kind "array"; item {vid "ref:2d", depth "mm"}; default [] (empty list)',
      'size.segments: unit "count"; default 0; doc "0 = rund; >= 3 = facettierte Drehung"',
    ],
    example: '{type "lathe", name "Drehteil", outcut ["vid1789753600017"], innercuts [] (empty list), size {segments 0}}',
  },
  {
    type: 'loft', label: 'Loft', category: 'profil3d',
    summary: 'Uebergang von bottom- zu top-2D-Profil ueber size.height.',
    fields: [
      'bottom: kind "refarray"; to "2d"; required',
      'top: kind "refarray"; to "2d"; required',
      'size.height: unit "mm"; default 10; min 0.0001',
      'size.x: unit "mm"; default 0; doc "Versatz des Top-Profils in X"',
      'size.y: unit "mm"; default 0; doc "Versatz des Top-Profils in Y"',
    ],
    example: '{type "loft", name "Loft", bottom ["vid1789753600018"], top ["vid1789753600019"], size {height 15, x 0, y 0}}',
  },
  {
    type: 'extrudetwist', label: 'verdreht Extrudieren', category: 'profil3d',
    summary: 'Extrudiert 2D-Profile mit Verdrehung ueber die Hoehe.',
    fields: [
      'baseObjects: kind "refarray"; to "2d"; required',
      'size.height: unit "mm"; default 20; min 0.0001',
      'size.twist: unit "deg"; default 90; doc "Gesamtverdrehung"',
      'size.slices: unit "count"; default 20; doc "Zwischenschichten (Glattheit)"',
    ],
    example: '{type "extrudetwist", name "Twist", baseObjects ["vid1789753600017"], size {height 20, twist 90, slices 20}}',
  },
  {
    type: 'slicer', label: 'Slicer', category: 'cam',
    summary: 'CAM-Objekt (Slicing-Parameter). Kein Gegenstand der Geometrie-Konstruktion.',
    fields: [],
    example: null,
  },
  {
    type: 'fdm', label: '3D Drucker', category: 'cam',
    summary: 'CAM-Objekt (Drucker-Profil). Kein Gegenstand der Geometrie-Konstruktion.',
    fields: [],
    example: null,
  },
  {
    type: 'factory', label: 'Hersteller', category: 'cam',
    summary: 'CAM-Objekt (Fertigungsauftrag). Kein Gegenstand der Geometrie-Konstruktion.',
    fields: [],
    example: null,
  },
  {
    type: 'drillbit', label: 'Bohrer / Fraeser', category: 'cam',
    summary: 'CAM-Objekt (Werkzeug). Kein Gegenstand der Geometrie-Konstruktion.',
    fields: [],
    example: null,
  },
  {
    type: 'fraese', label: 'Fraese (CAM)', category: 'cam',
    summary: 'CAM-Objekt (Fraesjob). Kein Gegenstand der Geometrie-Konstruktion.',
    fields: [],
    example: null,
  },
  {
    type: 'toolbit', label: 'Dreh-Werkzeug', category: 'cam',
    summary: 'CAM-Objekt (Werkzeug). Kein Gegenstand der Geometrie-Konstruktion.',
    fields: [],
    example: null,
  },
  {
    type: 'cncLathe', label: 'Drehmaschine (CAM)', category: 'cam',
    summary: 'CAM-Objekt (Drehjob). Kein Gegenstand der Geometrie-Konstruktion.',
    fields: [],
    example: null,
  },
];

function written(value) {
  if (value === '') return '(empty text)';
  if (typeof value === 'string') return JSON.stringify(value);
  if (Array.isArray(value)) return value.length ? `[${value.map(written).join(', ')}]` : '[] (empty list)';
  if (value !== null && typeof value === 'object') return `{${Object.entries(value).map(([k, v]) => `${k} ${written(v)}`).join(', ')}}`;
  return String(value);
}

function descriptorLine(descriptor) {
  return Object.entries(descriptor).map(([key, value]) => (key === 'required' ? 'required' : `${key} ${written(value)}`)).join('; ');
}

function fieldLines(fields) {
  return Object.entries(fields).flatMap(([name, descriptor]) => (name === 'size'
    ? Object.entries(descriptor).map(([member, inner]) => `size.${member}: ${descriptorLine(inner)}`)
    : [`${name}: ${descriptorLine(descriptor)}`]));
}

// The examples that stand alone (no other object or attachment named) are built by the page's own engine.
const { solid } = require('../../support/family-builder').createBuilder();
const STANDALONE = ['cube', 'cylinder', 'sphere', 'triangle', 'cone', 'torus', 'rectangle', 'circle', 'triangle2d', 'text'];

test('every catalogue entry holds its label, category, summary, fields, constraints and example', async (t) => {
  assert.deepStrictEqual(ENTRIES.map((entry) => entry.type).sort(), TYPE_ORDER.slice().sort());
  for (const expected of ENTRIES) {
    await t.test(expected.type, () => {
      const schema = catalogue.schemaOf(expected.type);
      const summary = catalogue.listTypes().find((entry) => entry.type === expected.type);
      assert.deepStrictEqual({ ...summary }, { type: expected.type, label: expected.label, category: expected.category, summary: expected.summary });
      assert.deepStrictEqual([schema.label, schema.category, schema.summary], [expected.label, expected.category, expected.summary]);
      assert.deepStrictEqual(fieldLines(schema.fields), expected.fields);
      assert.deepStrictEqual([...schema.constraints], expected.constraints || []);
      assert.strictEqual(schema.example === null ? null : written(schema.example), expected.example);
      if (schema.example === null) return;
      // The example holds only what the entry and the common fields describe.
      const described = new Set([...Object.keys(schema.fields), ...Object.keys(catalogue.catalogue.commonFields)]);
      assert.deepStrictEqual(Object.keys(schema.example).filter((key) => !described.has(key)), []);
      const sizes = schema.fields.size || {};
      assert.deepStrictEqual(Object.keys(schema.example.size || {}).filter((key) => !(key in sizes)), []);
      if (!STANDALONE.includes(expected.type)) return;
      const object = { vid: 'vidExample', ...JSON.parse(JSON.stringify(schema.example)) };
      const built = solid({ objects: [object], attachments: [] }, 'vidExample', 32);
      assert.ok(built.polygons.length > 0, 'the example builds a solid');
    });
  }
});
