// The object types an AI agent may add through MCP, described for the agent: fields, units, defaults, rules
// and an example per type. Constant; nothing else in the program reads it.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var DESCRIPTOR_KEYS = ['kind', 'to', 'unit', 'shape', 'item', 'extra', 'default', 'min', 'required', 'doc'];

  // A field descriptor with its keys in the fixed order; absent keys are left out.
  function field(spec) {
    var descriptor = {};
    DESCRIPTOR_KEYS.forEach(function (key) {
      if (spec[key] !== undefined) descriptor[key] = spec[key];
    });
    return descriptor;
  }
  function num(unit, dflt, min, doc) {
    return field({ unit: unit, default: dflt, min: min === null ? undefined : min, doc: doc });
  }
  function refs(to, doc) {
    return field({ kind: 'refarray', to: to, required: true, doc: doc });
  }
  function ref(to, doc) {
    return field({ kind: 'ref', to: to, required: true, doc: doc });
  }
  function record(shape, dflt, required) {
    return field({ kind: 'object', shape: shape, default: dflt, required: required });
  }
  function entry(label, category, summary, fields, example, constraints) {
    var type = { label: label, category: category, summary: summary, fields: fields };
    if (constraints) type.constraints = constraints;
    if (example) type.example = example;
    return type;
  }
  function camEntry(label, what) {
    return entry(label, 'cam', 'CAM-Objekt (' + what + '). Kein Gegenstand der Geometrie-Konstruktion.', {});
  }

  var cut = { vid: 'ref:2d', depth: 'mm' };

  var types = {
    cube: entry('Wuerfel', 'primitiv3d', 'Quader von (0,0,0) bis (x,y,z).', {
      size: {
        x: num('mm', 10, 0.0001, 'Breite'),
        y: num('mm', 10, 0.0001, 'Tiefe'),
        z: num('mm', 10, 0.0001, 'Hoehe'),
        offset: num('mm', 0, null, 'Kontur erweitern(+) / verkleinern(-), gerundete Kanten bei grossem Betrag'),
      },
    }, { type: 'cube', name: 'Wuerfel', size: { x: 20, y: 20, z: 10, offset: 0 } }),
    cylinder: entry('Zylinder', 'primitiv3d', 'Zylinder/Kegelstumpf auf z=0, optional Vieleck-Prisma.', {
      size: {
        diameter: num('mm', 10, 0.0001, 'Durchmesser unten'),
        height: num('mm', 40, 0.0001, 'Hoehe'),
        tapering: num('mm', 0, 0, 'Durchmesser-Differenz zur Spitze (oben = diameter - tapering)'),
        segments: num('count', 0, null,
          '0 = rund; >= 3 = Vieleck mit exakt so vielen Seiten (Startwinkel 0 = +X), z. B. 6 = Sechskant'),
      },
    }, { type: 'cylinder', name: 'Sechskant', size: { diameter: 20, height: 10, tapering: 0, segments: 6 } }),
    sphere: entry('Kugel', 'primitiv3d', 'Kugel, Mittelpunkt im Ursprung.', {
      size: { diameter: num('mm', 30, 0.0001, 'Durchmesser') },
    }, { type: 'sphere', name: 'Kugel', size: { diameter: 20 } }),
    triangle: entry('Dreieck', 'primitiv3d', 'Dreiecksprisma (recht-winkeliges Profil width x height, Tiefe depth).', {
      size: { width: num('mm', 30, 0.0001), height: num('mm', 30, 0.0001), depth: num('mm', 20, 0.0001) },
    }, { type: 'triangle', name: 'Dreieck', size: { width: 30, height: 30, depth: 20 } }),
    cone: entry('Kegel', 'primitiv3d', 'Kegel mit Spitze oben (wie cylinder mit tapering = diameter).', {
      size: { diameter: num('mm', 20, 0.0001), height: num('mm', 30, 0.0001) },
    }, { type: 'cone', name: 'Kegel', size: { diameter: 20, height: 30 } }),
    torus: entry('Torus', 'primitiv3d', 'Ringkoerper um die Z-Achse.', {
      size: {
        majorDiameter: num('mm', 40, 0.0001, 'Durchmesser des Ringzentrums'),
        tubeDiameter: num('mm', 10, 0.0001, 'Durchmesser des Rohrs'),
      },
    }, { type: 'torus', name: 'Torus', size: { majorDiameter: 40, tubeDiameter: 10 } }),

    union: entry('Vereinigen', 'modifier', 'Vereinigung aller baseObjects.', {
      baseObjects: refs('3d', 'Vids der zu vereinigenden Objekte'),
    }, { type: 'union', name: 'Union', baseObjects: ['vid1789753600001', 'vid1789753600002'] }),
    subtract: entry('Abziehen', 'modifier', 'Vereinigung aller baseObjects minus alle subtractObjects.', {
      baseObjects: refs('3d', 'Basis-Volumen (werden vereinigt)'),
      subtractObjects: refs('3d', 'Abzuziehende Volumen'),
    }, { type: 'subtract', name: 'Differenz', baseObjects: ['vid1789753600003'], subtractObjects: ['vid1789753600004'] }),
    intersect: entry('Schneiden', 'modifier', 'Schnittmenge aller baseObjects mit allen intersectObjects.', {
      baseObjects: refs('3d'),
      intersectObjects: refs('3d'),
    }, { type: 'intersect', name: 'Schnitt', baseObjects: ['vid1789753600001'], intersectObjects: ['vid1789753600002'] }),
    stretch: entry('Strecken', 'modifier', 'Nicht-uniforme Skalierung der baseObjects (Prozent).', {
      baseObjects: refs('3d'),
      scale: field({ kind: 'xyz', unit: 'percent', default: { x: 100, y: 100, z: 100 }, doc: 'Skalierung je Achse in %' }),
    }, { type: 'stretch', name: 'Streckung', baseObjects: ['vid1789753600005'], scale: { x: 100, y: 100, z: 200 } }),
    mirror: entry('Spiegeln', 'modifier', 'Spiegelung der baseObjects an einer Achsen-Ebene.', {
      baseObjects: refs('3d'),
      mirror: record({ axis: 'x|y|z', offset: 'mm' }, { axis: 'x', offset: 0 }),
    }, { type: 'mirror', name: 'Spiegelung', baseObjects: ['vid1789753600006'], mirror: { axis: 'x', offset: 0 } }),
    rectangularGrid: entry('Rechteckgitter', 'modifier', 'Kopien der baseObjects im Zeilen/Spalten-Raster.', {
      baseObjects: refs('3d'),
      grid: record({ rows: 'count', columns: 'count', x: 'mm (Spaltenabstand)', y: 'mm (Zeilenabstand)' },
        { rows: 3, columns: 3, x: 10, y: 10 }),
    }, { type: 'rectangularGrid', name: 'Gitter', baseObjects: ['vid1789753600007'], grid: { rows: 4, columns: 4, x: 15, y: 15 } }),
    radialArray: entry('Drehenkopie', 'modifier',
      'Kopien der baseObjects kreisfoermig um Z (optional schraubenfoermig mit height).', {
        baseObjects: refs('3d'),
        grid: record({ instanceCount: 'count', degree: 'deg', height: 'mm' }, { instanceCount: 8, degree: 360, height: 0 }),
      }, { type: 'radialArray', name: 'Kranz', baseObjects: ['vid1789753600008'], grid: { instanceCount: 12, degree: 360, height: 0 } }),
    hexagonalGrid: entry('Sechseckgitter', 'modifier', 'Wabenfoermige Kopien der baseObjects.', {
      baseObjects: refs('3d'),
      grid: record({ rows: 'count', columns: 'count', x: 'mm', y: 'mm' }, { rows: 3, columns: 3, x: 10, y: 10 }),
    }, { type: 'hexagonalGrid', name: 'Wabe', baseObjects: ['vid1789753600009'], grid: { rows: 5, columns: 5, x: 12, y: 12 } }),

    parameter: entry('Parameter', 'meta',
      "Steuerwert fuer Expressions: andere Felder referenzieren ihn per '= {{vid}}'. Erzeugt keine Geometrie.", {
        value: record({ value: 'number', min: 'number (Slider-Min)', max: 'number (Slider-Max)' }, undefined, true),
        info: record({ icon: 'string', inputstyle: 'slider|input', isimportant: 'number' },
          { icon: '', inputstyle: 'slider', isimportant: 0.5 }),
      }, {
        type: 'parameter',
        name: 'Breite',
        value: { value: 40, min: 10, max: 100 },
        info: { icon: '', inputstyle: 'slider', isimportant: 0.5 },
      }, ['Ueber die vid wird in Expressions als {{vid}} referenziert (auch mehrfach, auch in mehreren Objekten).']),

    polygons: entry('STL', 'import', 'Importiertes STL-Mesh aus einem Attachment.', {
      attachmentVids: refs('attachment:model/stl'),
    }, { type: 'polygons', name: 'STL', attachmentVids: ['vid1789753600010'] }),
    includepart: entry('RaMu einbinden', 'import', 'Bindet eine andere .nudo-Datei (Attachment) als Teil ein.', {
      attachmentVid: ref('attachment:nudo'),
      partvalues: field({ kind: 'object', doc: 'Ueberschreibt Parameter des eingebundenen Teils' }),
    }, { type: 'includepart', name: 'Einbindung', attachmentVid: 'vid1789753600011' }),

    rectangle: entry('Rechteck', 'zweid',
      '2D-Rechteck von (0,0) bis (x,y), optional mit Rundungen. Basis fuer Platten und 2D-Verknuepfungen.', {
        size: {
          x: num('mm', 100, 0.01, 'Breite (Alias: width)'),
          y: num('mm', 50, 0.01, 'Hoehe (Alias: height)'),
          corners: num('mm', 0, 0, 'Eckradius (max. min(x,y)/2)'),
        },
        move: field({ kind: 'xyz2d', extra: { rotate: 'deg (In-Ebenen-Drehung als move.rotate)' } }),
      }, { type: 'rectangle', name: 'Grundriss', visible: false, size: { x: 80, y: 60, corners: 5 } }),
    circle: entry('Kreis', 'zweid', '2D-Kreis (Mittelpunkt im Ursprung), optional Vieleck.', {
      size: {
        diameter: num('mm', 50, 0.01),
        segments: num('count', 0, null, '0 = rund; >= 3 = Vieleck (Startwinkel 0 = +X), z. B. 6 = Sechseck'),
      },
    }, { type: 'circle', name: 'Loch', visible: false, size: { diameter: 10, segments: 0 }, move: { x: 20, y: 15, rotate: 0 } }),
    triangle2d: entry('Dreieck 2D', 'zweid', '2D-Dreieck (oder Trapez mit width).', {
      size: {
        x: num('mm', 100),
        y: num('mm', 50),
        width: num('mm', 0, null, '> 0: Trapez (Oberkante width statt Spitze)'),
      },
    }, { type: 'triangle2d', name: 'Dreieck', visible: false, size: { x: 100, y: 50, width: 0 } }),
    merge2d: entry('2D Vereinigung', 'zweid',
      '2D-Booleans ueber 2D-Objekte; Ergebnis ist wieder ein 2D-Objekt (verschachtelbar).', {
        union: field({ kind: 'refarray', to: '2d', doc: 'Vereinigungsmenge' }),
        subtract: field({ kind: 'refarray', to: '2d', doc: 'Wird abgezogen (erstes Element = Basis, falls union leer)' }),
        intersect: field({ kind: 'refarray', to: '2d', doc: 'Schnittmenge' }),
        size: {
          offset: num('mm', 0, null, 'Ergebnis erweitern(+) / verkleinern(-), NACH den Booleans'),
          scalex: num('percent', 100, null, 'Streckung X um den Ursprung (nach offset)'),
          scaley: num('percent', 100, null, 'Streckung Y um den Ursprung (nach offset)'),
        },
      }, {
        type: 'merge2d',
        name: 'Profil',
        visible: false,
        union: ['vid1789753600012', 'vid1789753600013'],
        subtract: [],
        intersect: [],
        size: { offset: 0, scalex: 100, scaley: 100 },
      }, ['Reihenfolge wie Legacy: Booleans -> offset -> stretch -> move.', 'Kinder duerfen selbst merge2d sein (Rekursion).']),
    plate: entry('Platte', 'profil3d',
      'Extrudierte Platte aus einem 2D-Grundriss (outershell) mit Senkungen/Durchbruechen (innercuts) und 45°-Fasen. ' +
        'outershell darf auch eine andere Platte sein (Plate-auf-Plate, max. 1 Ebene).', {
        outershell: ref('2d|plate',
          "Grundriss-vid. Verweis auf Platte: A uebernimmt B's Koerper, A's Fasen/Cuts wirken von B's Unterkante (zMin) nach oben."),
        innercuts: field({
          kind: 'array',
          item: cut,
          default: [],
          doc: 'depth 0 = durchgehend (Plate: volle Tiefe; Plate-auf-Plate: volle Hoehe der Basis-Platte). ' +
            'Tiefe > Plattendicke wird geklemmt.',
        }),
        size: {
          depth: num('mm', 3, 0.1, 'Plattendicke (nur bei 2D-outershell; bei Plate-auf-Plate ignoriert)'),
          offset: num('mm', 0, null, 'Aussenkontur erweitern(+) / verkleinern(-), vor der Fase'),
          faseTopOuter: num('mm', 0, 0, '45°-Fase aussen oben (Plate-auf-Plate: aussen unten an zMin)'),
          faseTopInner: num('mm', 0, 0, '45°-Fase am Eintritt der innercuts (oben; Plate-auf-Plate: unten)'),
        },
      }, {
        type: 'plate',
        name: 'Platte',
        outershell: 'vid1789753600014',
        innercuts: [{ vid: 'vid1789753600015', depth: 0 }, { vid: 'vid1789753600016', depth: 2 }],
        size: { depth: 4, offset: 0, faseTopOuter: 1, faseTopInner: 1 },
      }, [
        'Plate-auf-Plate max. 1 Ebene: die Basis-Platte darf selbst keine Platte als outershell haben.',
        'Fasenbreite wird auf Plattendicke bzw. Cut-Tiefe geklemmt.',
        '2D-Grundrisse fuer outershell/innercuts ueblicherweise visible: false.',
      ]),
    lathe: entry('Drehteil', 'profil3d',
      'Rotationskoerper: 2D-Profil(e) (outcut) um die Achse gedreht, innercuts als Axialbohrungen.', {
        outcut: refs('2d', '2D-Profil(e) (x = Radius, y = Hoehe)'),
        innercuts: field({ kind: 'array', item: cut, default: [] }),
        size: { segments: num('count', 0, null, '0 = rund; >= 3 = facettierte Drehung') },
      }, { type: 'lathe', name: 'Drehteil', outcut: ['vid1789753600017'], innercuts: [], size: { segments: 0 } }),
    loft: entry('Loft', 'profil3d', 'Uebergang von bottom- zu top-2D-Profil ueber size.height.', {
      bottom: refs('2d'),
      top: refs('2d'),
      size: {
        height: num('mm', 10, 0.0001),
        x: num('mm', 0, null, 'Versatz des Top-Profils in X'),
        y: num('mm', 0, null, 'Versatz des Top-Profils in Y'),
      },
    }, { type: 'loft', name: 'Loft', bottom: ['vid1789753600018'], top: ['vid1789753600019'], size: { height: 15, x: 0, y: 0 } }),
    extrudetwist: entry('verdreht Extrudieren', 'profil3d', 'Extrudiert 2D-Profile mit Verdrehung ueber die Hoehe.', {
      baseObjects: refs('2d'),
      size: {
        height: num('mm', 20, 0.0001),
        twist: num('deg', 90, null, 'Gesamtverdrehung'),
        slices: num('count', 20, null, 'Zwischenschichten (Glattheit)'),
      },
    }, { type: 'extrudetwist', name: 'Twist', baseObjects: ['vid1789753600017'], size: { height: 20, twist: 90, slices: 20 } }),
    text: entry('Text', 'zweid',
      'Text als 2D-Konturen (auch extrudierbar ueber size.z), Font aus Attachment oder eingebautem Default.', {
        fontVid: field({ kind: 'ref', to: 'attachment:font/ttf|font/otf', doc: 'leer = eingebauter Standard-Font' }),
        text: record({ content: 'string', fontSize: 'mm', lineHeight: 'Faktor', letterSpacing: 'mm', align: 'left|center|right' },
          { content: 'Text', fontSize: 10, lineHeight: 1.2, letterSpacing: 0, align: 'left' }),
        size: {
          z: num('mm', 3, 0.001, 'Extrusionshoehe (3D); 2D-Nutzung ignoriert sie'),
          offset: num('mm', 0, null, 'Konturen erweitern(+) / verkleinern(-) (Fettdruck/Zusammenfallen)'),
        },
      }, {
        type: 'text',
        name: 'Beschriftung',
        visible: false,
        text: { content: 'NUDO', fontSize: 10, lineHeight: 1.2, letterSpacing: 0, align: 'left' },
        size: { z: 1, offset: 0 },
      }),
    svg: entry('SVG', 'zweid', 'SVG-Grafik aus Attachment als 2D-Konturen, skaliert auf size.x/y, extrudierbar ueber size.z.', {
      svgVid: ref('attachment:image/svg+xml'),
      size: {
        x: num('mm', 100),
        y: num('mm', 100),
        z: num('mm', 3, null, 'Extrusionshoehe'),
        offset: num('mm', 0),
        keepRatio: field({ kind: 'bool', default: true, doc: 'Seitenverhaeltnis bewahren' }),
      },
    }, { type: 'svg', name: 'Logo', visible: false, svgVid: 'vid1789753600020', size: { x: 50, y: 50, z: 1, offset: 0, keepRatio: true } }),
    bumpmesh: entry('Bumpmesh', 'import', 'Hoehenrelief aus einem Bild (Attachment), als Mesh.', {
      imageVid: ref('attachment:image/png'),
      size: {
        x: num('mm', 100),
        y: num('mm', 100),
        z: num('mm', 5, null, 'max. Reliefhoehe'),
        base: num('mm', 1, null, 'Sockelhoehe'),
        grid: num('count', 100, null, 'Mesh-Aufloesung'),
        invert: field({ kind: 'string', default: 'off', doc: 'off|on: Helligkeitsrichtung' }),
      },
    }, { type: 'bumpmesh', name: 'Relief', imageVid: 'vid1789753600021', size: { x: 100, y: 100, z: 5, base: 1, grid: 100, invert: 'off' } }),
    bumpmeshCylinder: entry('Bumpmesh-Zylinder', 'import', 'Hoehenrelief auf einen Zylinder gewickelt.', {
      imageVid: ref('attachment:image/png'),
      size: {
        diameter: num('mm', 50),
        height: num('mm', 80),
        base: num('mm', 10),
        segments: num('count', 32),
        grid: num('count', 100),
        invert: field({ kind: 'string', default: 'off' }),
      },
    }, {
      type: 'bumpmeshCylinder',
      name: 'Reliefzylinder',
      imageVid: 'vid1789753600021',
      size: { diameter: 50, height: 80, base: 10, segments: 32, grid: 100, invert: 'off' },
    }),
    slice: entry('Slice', 'zweid', '2D-Schnittkontur eines Volumenobjekts auf Hoehe size.z (Ergebnis ist ein 2D-Objekt).', {
      outershell: ref('3d', 'Volumenobjekt (kein slice)'),
      size: { z: num('mm', 0, null, 'Schnitthoehe') },
    }, { type: 'slice', name: 'Schnitt', visible: false, outershell: 'vid1789753600022', size: { z: 10 } },
    ['slice auf slice ist nicht erlaubt.', 'Ergebnis ist 2D (fuer Platten/Merge nutzbar).']),

    slicer: camEntry('Slicer', 'Slicing-Parameter'),
    fdm: camEntry('3D Drucker', 'Drucker-Profil'),
    factory: camEntry('Hersteller', 'Fertigungsauftrag'),
    drillbit: camEntry('Bohrer / Fraeser', 'Werkzeug'),
    fraese: camEntry('Fraese (CAM)', 'Fraesjob'),
    toolbit: camEntry('Dreh-Werkzeug', 'Werkzeug'),
    cncLathe: camEntry('Drehmaschine (CAM)', 'Drehjob'),
  };

  var catalogue = {
    version: 1,
    units: {
      mm: 'Millimeter (Modell-Einheit)',
      deg: 'Grad (Winkel)',
      percent: 'Prozent (100 = neutral)',
      count: 'Anzahl (ganzzahlig)',
    },
    commonFields: {
      vid: field({
        kind: 'string',
        doc: "Eindeutige Objekt-ID, Konvention: 'vid' + Zeitstempel in ms (z. B. 'vid1786983840373'), optional " +
          "'_<zufall>' - NIE ein Wortname. Beim Anlegen weglassen (Server vergibt) oder selbst so erzeugen.",
      }),
      type: field({ kind: 'string', doc: 'Objekttyp (Schluessel aus dieser Datei).' }),
      name: field({ kind: 'string', doc: 'Anzeigename, frei waehlbar.' }),
      visible: field({
        kind: 'bool',
        default: true,
        doc: 'false = Hilfsobjekt (wird nicht gerendert; typisch fuer 2D-Grundrisse, Schnitt-Geometrien).',
      }),
      color: field({
        kind: 'object',
        shape: { color: '#rrggbb[aa]' },
        default: { color: '#3498dbff' },
        doc: 'Darstellungsfarbe mit optionalem Alpha.',
      }),
      move: field({ kind: 'xyz', unit: 'mm', default: { x: 0, y: 0, z: 0 }, doc: 'Verschiebung des fertigen Objekts.' }),
      rotate: field({
        kind: 'xyz',
        unit: 'deg',
        default: { x: 0, y: 0, z: 0 },
        doc: 'Drehung um X/Y/Z (Reihenfolge Rz*Ry*Rx, dann move).',
      }),
      size: field({ kind: 'object', doc: 'Typabhaengige Masse (siehe Felder).' }),
    },
    expressions: {
      doc: "Jeder Zahlenwert darf stattdessen ein String sein: '= <Ausdruck>' mit Arithmetik (+ - * / ( )) und " +
        'Platzhaltern {{vid}} auf parameter-Objekte, optional {{vid|nachkommastellen}}.',
      example: '= {{vidBreite}}*2 + 5',
    },
    refTargets: {
      '2d': ['rectangle', 'circle', 'triangle2d', 'merge2d', 'text', 'svg', 'slice'],
      '3d': 'jeder Typ ausser 2d/parameter/cam, der ein Volumen erzeugt',
      attachment: 'Eintraege in file.attachments (font/ttf, font/otf, model/stl, image/png, image/svg+xml, .nudo)',
    },
    types: {},
  };

  // The listing order differs from the grouping above.
  ['cube', 'cylinder', 'sphere', 'triangle', 'cone', 'torus', 'union', 'subtract', 'intersect', 'stretch', 'mirror',
    'rectangularGrid', 'radialArray', 'hexagonalGrid', 'parameter', 'polygons', 'includepart', 'rectangle', 'circle',
    'triangle2d', 'merge2d', 'plate', 'lathe', 'loft', 'extrudetwist', 'text', 'svg', 'bumpmesh', 'bumpmeshCylinder',
    'slice', 'slicer', 'fdm', 'factory', 'drillbit', 'fraese', 'toolbit', 'cncLathe'].forEach(function (key) {
    catalogue.types[key] = types[key];
  });

  function deepFreeze(value) {
    if (value && typeof value === 'object') {
      Object.keys(value).forEach(function (key) { deepFreeze(value[key]); });
      Object.freeze(value);
    }
    return value;
  }
  deepFreeze(catalogue);

  function isKnownType(name) {
    return typeof name === 'string' && Object.prototype.hasOwnProperty.call(catalogue.types, name);
  }

  function typeNames() {
    return Object.keys(catalogue.types);
  }

  function listTypes() {
    return typeNames().map(function (key) {
      var type = catalogue.types[key];
      return { type: key, label: type.label, category: type.category, summary: type.summary };
    });
  }

  function schemaOf(name) {
    if (!isKnownType(name)) return undefined;
    var type = catalogue.types[name];
    return {
      type: name,
      label: type.label,
      category: type.category,
      summary: type.summary,
      commonFields: catalogue.commonFields,
      fields: type.fields,
      constraints: type.constraints || [],
      example: type.example || null,
      expressions: catalogue.expressions,
    };
  }

  RAMU3D.mcpCatalogue = {
    catalogue: catalogue,
    isKnownType: isKnownType,
    typeNames: typeNames,
    listTypes: listTypes,
    schemaOf: schemaOf,
  };
})(typeof window !== 'undefined' ? window : this);
