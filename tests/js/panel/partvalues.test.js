'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadDocumentModel } = require('../../support/document-model');
const { loadScripts } = require('../../support/page-scripts');

const context = loadScripts(loadDocumentModel(), [
  'app/ui/locale.js', 'app/ui/replace.js', 'app/ui/panel/object.js', 'app/ui/panel/fields.js', 'app/ui/panel/partvalues.js',
]);
const { RAMU3D } = context;
const object = RAMU3D.panel.object;
RAMU3D.locale.data = { paramLabels: {} };
RAMU3D.icon = (name) => (name === 'star' ? '<svg data-icon="star"/>' : '');
RAMU3D.ui = { isdestop: () => true };
const plain = (value) => JSON.parse(JSON.stringify(value));

const included = (importance) => ({
  objects: [
    { vid: 'pA', type: 'parameter', name: 'Weite', value: { value: 5 }, info: { isimportant: importance.pA, icon: 'star' } },
    { vid: 'pB', type: 'parameter', name: '<b>Höhe</b>', value: { value: 7 }, info: { isimportant: importance.pB } },
  ],
});

function documentWith(part, content) {
  return { vid: 'd', lastmodify: 1, objects: [part], attachments: content ? [{ vid: 'att', filetype: 'ramu', filename: 'x.nudo', content }] : [] };
}

test('the values panel says why it has no rows', () => {
  const rows = [
    [{ vid: 'p', type: 'includepart', attachmentVid: null }, null, 'Kein RAMU ausgewählt'],
    [{ vid: 'p', type: 'includepart', attachmentVid: 'gone' }, included({ pA: 1, pB: 1 }), 'RAMU nicht gefunden'],
    [{ vid: 'p', type: 'includepart', attachmentVid: 'att' }, included({ pA: 0, pB: 0 }), 'Keine wichtigen Parameter'],
  ];
  for (const [part, content, note] of rows) assert.match(object.partvalueRows(part, documentWith(part, content)), new RegExp(`>${note}</div>$`), note);
});

test('one row per important parameter, highest first, with stored values, escaped names and the parameter icon', () => {
  const part = { vid: 'p', type: 'includepart', attachmentVid: 'att', partvalues: [3, '= 1 + 1'], partvalueVids: ['pA', 'pB'] };
  const file = documentWith(part, included({ pA: 1, pB: 2 }));
  const markup = object.partvalueRows(part, file);
  const inputs = [...markup.matchAll(/<input [^>]*data-key="(partvalues\.\d)"[^>]*value="([^"]*)"[^>]*data-index="(\d)" data-paramvid="(\w+)"/g)].map((m) => m.slice(1));
  assert.deepStrictEqual(inputs, [['partvalues.0', '= 1 + 1', '0', 'pB'], ['partvalues.1', '3', '1', 'pA']]);
  assert.ok(markup.includes('&lt;b&gt;Höhe&lt;/b&gt;') && !markup.includes('<b>'));
  assert.ok(markup.includes('<span class="param-icon"><svg data-icon="star"/></span>'));
  assert.deepStrictEqual(plain([part.partvalues, part.partvalueVids]), [['= 1 + 1', 3], ['pB', 'pA']], 'stored lists follow the new order');
});

test('a parameter that lost its importance drops its row and its stored value', () => {
  const part = { vid: 'p', type: 'includepart', attachmentVid: 'att', partvalues: [3, 4], partvalueVids: ['pA', 'pB'] };
  const file = documentWith(part, included({ pA: 1, pB: 0 }));
  assert.strictEqual((object.partvalueRows(part, file).match(/<input /g) || []).length, 1);
  assert.deepStrictEqual(plain([part.partvalues, part.partvalueVids]), [[3], ['pA']]);
  assert.ok(file.lastmodify > 1);
});

test('a typed part value: blank is ignored, a number or an expression is stored with its parameter, anything else stores 0', () => {
  const part = { vid: 'p', type: 'includepart', attachmentVid: 'att', partvalues: [1], partvalueVids: ['pA'] };
  const file = documentWith(part, included({ pA: 1, pB: 0 }));
  const views = [];
  const changes = [];
  RAMU3D.tabs = { tab1: { file } };
  RAMU3D.apps = { RAMU3D: { prozessconnect: { editor: { updateobject: (change) => changes.push(plain(change.value)) } } } };
  RAMU3D.async = { requestView: (f, vid, resolution) => views.push([vid, resolution]) };
  RAMU3D.get = () => ({ tabid: 'tab1', app: 'RAMU3D', tabs: 'RAMU3D.tabs', apps: 'RAMU3D.apps' });
  const input = (value) => ({ value, getAttribute: (name) => ({ 'data-vid': 'p', 'data-index': '0', 'data-paramvid': 'pA' })[name] });
  const rows = [['  ', 1], ['2,5', 2.5], ['abc', 0], ['= {{x}} * 2', '= {{x}} * 2']];
  for (const [typed, stored] of rows) {
    object.updatePartvalue(input(typed));
    assert.deepStrictEqual(plain(part.partvalues), [stored], JSON.stringify(typed));
  }
  assert.deepStrictEqual(plain(part.partvalueVids), ['pA']);
  assert.deepStrictEqual(views, [['p', 32], ['p', 32], ['p', 32]]);
  assert.deepStrictEqual(changes, [[2.5], [0], ['= {{x}} * 2']]);
});
