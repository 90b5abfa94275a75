'use strict';
const test = require('node:test');
const assert = require('node:assert');
const vm = require('vm');
const { loadDocumentModel, plain, localeOf, makerDefaults, readStartDocumentText } = require('../../support/document-model');

const CUBE_DEFAULT = { vid: 'vidTEMPLATE', type: 'cube', name: 'Würfel', visible: true, color: { color: '#5ffa05ff' }, size: { x: 20, y: 30, z: 10 } };

function withLocale() {
  const context = loadDocumentModel();
  context.RAMU3D.locale = localeOf([CUBE_DEFAULT, ...makerDefaults()]);
  return context.RAMU3D;
}

function channelsSpread(colour) {
  const channels = [1, 3, 5].map((at) => parseInt(colour.slice(at, at + 2), 16));
  return Math.max(...channels) - Math.min(...channels);
}

test('a new document is a fresh copy of the empty document', () => {
  const context = loadDocumentModel();
  const before = Date.now();
  const file = context.RAMU3D.doc.createNew();
  assert.deepStrictEqual(plain({ ...file, lastmodify: 0 }), plain(context.RAMU3DnewfileJson));
  assert.ok(file.lastmodify >= before);
  file.objects.push({});
  assert.strictEqual(context.RAMU3DnewfileJson.objects.length, 0);
});

test('added objects are numbered by the object count and get a vivid colour', () => {
  const RAMU3D = withLocale();
  const file = { lastmodify: 1, objects: [{}, {}, {}, {}] };
  const first = RAMU3D.doc.addObject(file, 'cube');
  const second = RAMU3D.doc.addObject(file, 'cube');
  assert.deepStrictEqual([first.name, second.name], ['Würfel 5', 'Würfel 6']);
  assert.deepStrictEqual(file.objects.slice(4), [first, second]);
  assert.ok(file.lastmodify > 1);
  assert.match(first.vid, /^vid\d+_[0-9a-z]{9}$/);
  assert.notStrictEqual(first.vid, second.vid);
  for (const object of [first, second]) {
    assert.match(object.color.color, /^#[0-9a-f]{6}ff$/);
    assert.ok(channelsSpread(object.color.color) >= 160, object.color.color);
  }
  assert.strictEqual(CUBE_DEFAULT.name, 'Würfel');

  const unpushed = RAMU3D.doc.addObject(file, 'cube', '', false);
  assert.strictEqual(unpushed.name, 'Würfel 7');
  assert.strictEqual(file.objects.length, 6);
  assert.strictEqual(RAMU3D.doc.addObject(file, 'nosuchtype'), null);
});

test('without a locale default the start document supplies the object, else nothing is added', () => {
  const context = loadDocumentModel();
  const file = { objects: [] };
  assert.strictEqual(context.RAMU3D.doc.addObject(file, 'cylinder'), null);
  context.RAMU3D.template = { ramu: JSON.parse(readStartDocumentText()) };
  const cylinder = context.RAMU3D.doc.addObject(file, 'cylinder');
  assert.strictEqual(cylinder.name, 'Zylinder 2 1');
  assert.deepStrictEqual(plain(cylinder.size), { diameter: 10, height: 40, tapering: 0, segments: 0 });
  assert.strictEqual(context.RAMU3D.doc.addObject(file, 'fdm'), null);
});

test('manufacturing objects: printers take the first slicer, settings objects stay uncoloured', () => {
  const RAMU3D = withLocale();
  const file = { objects: [] };
  const lonePrinter = RAMU3D.doc.addObject(file, 'fdm');
  assert.strictEqual(lonePrinter.slicer, '');
  const pla = RAMU3D.doc.addObject(file, 'slicer');
  RAMU3D.doc.addObject(file, 'slicer', 'TPU');
  const printer = RAMU3D.doc.addObject(file, 'fdm', 'A2L');
  assert.strictEqual(printer.slicer, pla.vid);
  assert.strictEqual(printer.name, 'A2L 4');
  assert.deepStrictEqual([printer.variant, printer.menuLabel], ['A2L', 'A2L']);
  assert.notStrictEqual(printer.vid, 'vidTEMPLATE_fdm_A2L');
  const rows = [
    ['slicer', false],
    ['fdm', false],
    ['factory', false],
    ['drillbit', true],
    ['fraese', true],
    ['toolbit', true],
    ['cncLathe', true],
  ];
  for (const [type, coloured] of rows) {
    const object = RAMU3D.doc.addObject(file, type);
    assert.strictEqual('color' in object, coloured, type);
  }
});

// A small document whose objects refer to the circle "c1" through every kind of reference key.
function referenceFixture() {
  return {
    lastmodify: 1,
    objects: [
      { vid: 'c1', type: 'circle' },
      { vid: 'c2', type: 'circle' },
      { vid: 'pl', type: 'plate', outershell: 'c1', innercuts: [{ vid: 'c1', depth: 0 }, 'c1', { vid: 'c2', depth: 1 }, 'c2'] },
      { vid: 'u', type: 'union', baseObjects: ['c1', 'c2', 'c1'] },
      { vid: 'm', type: 'merge2d', union: ['c1'], subtract: ['c2', 'c1'], intersect: [] },
      { vid: 'lo', type: 'loft', bottom: ['c1'], top: ['c2'] },
      { vid: 'la', type: 'lathe', outcut: ['c1'], innercuts: ['c1'] },
      { vid: 'f', type: 'fraese', plates: ['pl'], drillbit: 'c1', drillbitInner: 'c1', drillbitChamfer: 'c2', drillbitThread: 'c1' },
      { vid: 'cl', type: 'cncLathe', drehteile: ['la'], toolbit: 'c1' },
      { vid: 'fd', type: 'fdm', slicer: 'c1' },
      { vid: 'sl', type: 'slice', outershell: 'c1' },
      { vid: 't', type: 'text', fontVid: 'c1', baseObjects: 'c1' },
      { vid: 'i', type: 'includepart', attachmentVid: 'c1', partvalueVids: ['c1'] },
    ],
  };
}

test('deleting an object drops it from every reference and leaves attachment references alone', () => {
  const { RAMU3D } = loadDocumentModel();
  const file = referenceFixture();
  assert.strictEqual(RAMU3D.doc.deleteObject(file, 'c1'), true);
  assert.ok(file.lastmodify > 1);
  const byId = Object.fromEntries(file.objects.map((o) => [o.vid, plain(o)]));
  assert.strictEqual(byId.c1, undefined);
  assert.deepStrictEqual(byId.pl, { vid: 'pl', type: 'plate', outershell: '', innercuts: [{ vid: 'c2', depth: 1 }, 'c2'] });
  assert.deepStrictEqual(byId.u.baseObjects, ['c2']);
  assert.deepStrictEqual([byId.m.union, byId.m.subtract, byId.m.intersect], [[], ['c2'], []]);
  assert.deepStrictEqual([byId.lo.bottom, byId.lo.top], [[], ['c2']]);
  assert.deepStrictEqual([byId.la.outcut, byId.la.innercuts], [[], []]);
  assert.deepStrictEqual(byId.f, { vid: 'f', type: 'fraese', plates: ['pl'], drillbit: '', drillbitInner: '', drillbitChamfer: 'c2', drillbitThread: '' });
  assert.deepStrictEqual([byId.cl.toolbit, byId.fd.slicer, byId.sl.outershell], ['', '', '']);
  assert.deepStrictEqual(byId.t, { vid: 't', type: 'text', fontVid: 'c1', baseObjects: 'c1' });
  assert.deepStrictEqual(byId.i, { vid: 'i', type: 'includepart', attachmentVid: 'c1', partvalueVids: ['c1'] });

  assert.strictEqual(RAMU3D.doc.deleteObject(file, 'pl'), true);
  assert.deepStrictEqual(plain(RAMU3D.doc.getObject(file, 'f').plates), []);
  const before = JSON.stringify(file);
  assert.strictEqual(RAMU3D.doc.deleteObject(file, 'c1'), false);
  assert.strictEqual(JSON.stringify(file), before);
});

function parameterFixture(value, extra = []) {
  return {
    objects: [
      { vid: 'p', type: 'parameter', value: { value } },
      { vid: 'q', type: 'parameter', value: { value: 3 } },
      { vid: 'A', type: 'parameter', value: { value: '= {{B}}' } },
      { vid: 'B', type: 'parameter', value: { value: '= {{A}}' } },
      ...extra,
      { vid: '= {{p}}', type: 'cube', size: { x: '= {{p}}*2' } },
    ],
  };
}

test('a deleted parameter leaves its value in the expressions that named it', () => {
  const rows = [
    [12.5, '= 12.5*2'],
    ['= {{q}}*2', '= 6*2'],
    [-5, '= (-5)*2'],
    [5e-7, '= 0.0000005*2'],
    [0.1 + 0.2, '= 0.3*2'],
    ['12abc', '= 12*2'],
    [null, '= 0*2'],
    // expressions that do not solve are written whole, in parentheses
    ['= {{gone}}*2', '= ({{gone}}*2)*2'],
    ['= {{A}}+1', '= ({{A}}+1)*2'],
    ['= 1/0', '= (1/0)*2'],
    ['=', '= 0*2'],
  ];
  for (const [value, expected] of rows) {
    const { RAMU3D } = loadDocumentModel();
    const file = parameterFixture(value);
    RAMU3D.doc.deleteObject(file, 'p');
    const cube = file.objects[file.objects.length - 1];
    assert.strictEqual(cube.size.x, expected, JSON.stringify(value));
    assert.strictEqual(cube.vid, '= {{p}}');
  }
});

test('baking reaches every expression of every object and only placeholders of the deleted id', () => {
  const { RAMU3D } = loadDocumentModel();
  const other = { vid: 'a.b', type: 'parameter', value: { value: 1 } };
  const lookalike = { vid: 'aXb', type: 'parameter', value: { value: 2 } };
  const user = {
    vid: 'u',
    type: 'includepart',
    partvalues: ['= {{a.b}}', '= {{aXb}}+{{a.b|1}}', 'plain {{a.b}}', 4],
    size: { x: '= {{q}}+{{a.b}}+{{a.b|2|x}}', y: { z: ['= {{a.b}}'] } },
  };
  const file = parameterFixture(0, [other, lookalike, user]);
  assert.strictEqual(RAMU3D.doc.deleteObject(file, 'a.b'), true);
  assert.deepStrictEqual(plain(user), {
    vid: 'u',
    type: 'includepart',
    partvalues: ['= 1', '= {{aXb}}+1', 'plain {{a.b}}', 4],
    size: { x: '= {{q}}+1+1', y: { z: ['= 1'] } },
  });
  // Ids that are not valid patterns on their own are still found.
  const odd = parameterFixture(0, [{ vid: 'p(1$&', type: 'parameter', value: { value: 9 } }, { vid: 'w', type: 'cube', n: '= {{p(1$&}}' }]);
  assert.strictEqual(RAMU3D.doc.deleteObject(odd, 'p(1$&'), true);
  assert.strictEqual(RAMU3D.doc.getObject(odd, 'w').n, '= 9');
});

// A search from every "{{p|" to the end of the text took hours on megabytes of them; the delete runs with a watchdog
// that stops such a search, far beyond what one pass takes on any machine.
test('baking into megabytes of unclosed placeholders takes one pass', () => {
  const context = loadDocumentModel();
  const unclosed = '{{p|'.repeat(1000000);
  context.file = parameterFixture(9, [{ vid: 'w', type: 'cube', size: { x: `= ${unclosed}} {{p}}` } }]);
  vm.runInContext("RAMU3D.doc.deleteObject(file, 'p')", context, { timeout: 60000 });
  assert.strictEqual(context.RAMU3D.doc.getObject(context.file, 'w').size.x, `= ${unclosed}} 9`);
});
