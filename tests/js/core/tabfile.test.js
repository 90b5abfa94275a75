'use strict';
const test = require('node:test');
const assert = require('node:assert');
const vm = require('vm');
const { loadDocumentModel, plain } = require('../../support/document-model');

const CTX = { tabid: 'tab1', app: 'RAMU3D', tabs: 'RAMU3D.tabs', apps: 'RAMU3D.apps' };

// A page whose tab shows a document with one object "o".
function openTab(object = {}) {
  const context = loadDocumentModel();
  const file = { vid: 'd', lastmodify: 1, objects: [{ vid: 'o', type: 'cube', lastmodify: 1, ...object }] };
  context.RAMU3D.tabs = { tab1: { file } };
  return { context, RAMU3D: context.RAMU3D, file, object: file.objects[0] };
}

test('a key-path update stores canonical decimal texts as numbers and "true"/"false" as booleans', () => {
  const rows = [
    ['10', 10],
    ['2.5', 2.5],
    ['-3', -3],
    ['0', 0],
    [7, 7],
    ['true', true],
    ['false', false],
    [true, true],
    ['05', '05'],
    ['5.', '5.'],
    ['5.0', '5.0'],
    ['1e3', '1e3'],
    ['1e+21', '1e+21'],
    [' 5', ' 5'],
    ['-0', '-0'],
    ['Infinity', 'Infinity'],
    ['= {{p}}*2', '= {{p}}*2'],
    ['', ''],
    [null, null],
    [[5], [5]],
    [{ a: '1' }, { a: '1' }],
  ];
  for (const [value, expected] of rows) {
    const { RAMU3D, object } = openTab();
    RAMU3D.tabfile.updateobject(CTX, 'o', 'size.x', value);
    assert.deepStrictEqual(plain(object.size.x), expected, JSON.stringify(value));
  }
});

test('a key-path update creates missing records and lists, and stores list elements as given', () => {
  const { RAMU3D, file, object } = openTab({ partvalues: ['a'] });
  const rows = [
    ['grid.rows', '4', (o) => o.grid, { rows: 4 }],
    ['partvalues.1', '5', (o) => o.partvalues, ['a', '5']],
    ['fresh.1', '= 1', (o) => o.fresh, [null, '= 1']],
    ['deep.list.0.x', '2', (o) => o.deep, { list: [{ x: 2 }] }],
    ['move.rotate', '-90', (o) => o.move, { rotate: -90 }],
  ];
  for (const [path, value, pick, expected] of rows) {
    file.lastmodify = 1;
    RAMU3D.tabfile.updateobject(CTX, 'o', path, value);
    assert.deepStrictEqual(plain(pick(object)), expected, path);
    assert.ok(file.lastmodify > 1, path);
  }
  assert.strictEqual(object.lastmodify, 1);
});

test('key paths that reach prototypes, plain values or list properties change nothing', () => {
  const rows = ['__proto__.polluted', 'size.__proto__.polluted', 'constructor.prototype.polluted', 'size.constructor', 'name.polluted', 'nothing.polluted', 'list.x', 'list.x.y', ''];
  for (const path of rows) {
    const { context, RAMU3D, file, object } = openTab({ name: 'n', nothing: null, list: [1] });
    const before = JSON.stringify(file);
    RAMU3D.tabfile.updateobject(CTX, 'o', path, 'yes');
    assert.strictEqual(JSON.stringify(file), before, path);
    assert.strictEqual(vm.runInContext('({}).polluted', context), undefined, path);
    assert.strictEqual(({}).polluted, undefined, path);
    assert.strictEqual(Object.getPrototypeOf(object), Object.prototype, path);
  }
});

test('tab operations do nothing without a document or object', () => {
  const { RAMU3D, file, object } = openTab();
  RAMU3D.tabfile.updateobject(CTX, 'missing', 'size.x', '1');
  assert.strictEqual(file.lastmodify, 1);
  assert.strictEqual(RAMU3D.tabfile.getobject(CTX, 'o'), object);
  assert.strictEqual(RAMU3D.tabfile.getobject(CTX, 'missing'), undefined);
  assert.strictEqual(RAMU3D.tabfile.getTab(CTX), file);

  RAMU3D.tabfile.addobject(CTX, { vid: 'n', type: 'sphere' });
  assert.deepStrictEqual(file.objects.map((o) => o.vid), ['o', 'n']);
  assert.ok(file.lastmodify > 1);

  const empty = { ...CTX, tabid: 'tab2' };
  assert.strictEqual(RAMU3D.tabfile.getTab(empty), undefined);
  assert.strictEqual(RAMU3D.tabfile.getobject(empty, 'o'), null);
  RAMU3D.tabfile.addobject(empty, { vid: 'x' });
  RAMU3D.tabfile.updateobject(empty, 'o', 'size.x', '1');
  assert.strictEqual(file.objects.length, 2);
});
