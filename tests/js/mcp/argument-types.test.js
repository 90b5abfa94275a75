'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { createMcpPage, callTool, fixtureDocument, standInHost } = require('../../support/mcp-page');
const { REPO, loadScripts } = require('../../support/page-scripts');

const plain = (value) => JSON.parse(JSON.stringify(value));
const fixtureBody = (name) => fs.readFileSync(path.join(REPO, 'tests', 'fixtures', 'mcp', name), 'utf8');
const refusal = (field, allowed, given) => ({ error: `${field} muss ${allowed} sein, ist aber ${given}`, feld: field });
const VALUE = 'string, number oder null';
const ID = 'string oder null';
const LIST = 'array oder null';
const RECORD = 'object oder null';

// Each stored before, or answered as if the value were another: a name that is a record made the saved file one
// the program refuses to open, `cascade: "no"` removed the object, `["plate"]` was "unbekannter Typ 'plate'".
const REFUSALS = [
  { tool: 'nudo_add_object', args: { object: 'cube' }, refused: refusal('object', 'object', 'string') },
  { tool: 'nudo_add_object', args: { object: [{ type: 'cube' }] }, refused: refusal('object', 'object', 'array') },
  { tool: 'nudo_add_object', args: { object: { type: 'cube', name: { label: 'Halter' } } }, refused: refusal('object.name', VALUE, 'object') },
  { tool: 'nudo_add_object', args: { object: { type: 'cube', vid: { a: 1 } } }, refused: refusal('object.vid', ID, 'object') },
  { tool: 'nudo_add_object', args: { object: { type: 'cube', vid: ['vidZ'] } }, refused: refusal('object.vid', ID, 'array') },
  { tool: 'nudo_add_object', args: { object: { type: 'cube', vid: true } }, refused: refusal('object.vid', ID, 'boolean') },
  { tool: 'nudo_add_object', args: { object: { type: 'cube', vid: 0 } }, refused: refusal('object.vid', ID, 'number') },
  { tool: 'nudo_add_object', args: { object: { type: ['plate'] } }, refused: refusal('object.type', 'string', 'array') },
  { tool: 'nudo_add_object', args: { object: { type: { a: 1 } } }, refused: refusal('object.type', 'string', 'object') },
  { tool: 'nudo_add_object', args: { object: { type: 7 } }, refused: refusal('object.type', 'string', 'number') },
  { tool: 'nudo_add_object', args: { object: { type: 'cube', visible: 'no' } }, refused: refusal('object.visible', 'boolean', 'string') },
  { tool: 'nudo_add_object', args: { object: { type: 'cube', visible: null } }, refused: refusal('object.visible', 'boolean', 'null') },
  { tool: 'nudo_add_object', args: { object: { type: 'cube', size: { x: true } } }, refused: refusal('object.size.x', VALUE, 'boolean') },
  { tool: 'nudo_add_object', args: { object: { type: 'cube', size: 20 } }, refused: refusal('object.size', RECORD, 'number') },
  { tool: 'nudo_add_object', args: { object: { type: 'cube', color: '#ff0000' } }, refused: refusal('object.color', RECORD, 'string') },
  { tool: 'nudo_add_object', args: { object: { type: 'cube', move: { x: [1] } } }, refused: refusal('object.move.x', VALUE, 'array') },
  { tool: 'nudo_add_object', args: { object: { type: 'union', baseObjects: 'notalist' } }, refused: refusal('object.baseObjects', LIST, 'string') },
  { tool: 'nudo_add_object', args: { object: { type: 'union', baseObjects: ['vidA', 5] } }, refused: refusal('object.baseObjects[1]', 'string', 'number') },
  { tool: 'nudo_add_object', args: { object: { type: 'plate', outershell: ['vidR'] } }, refused: refusal('object.outershell', ID, 'array') },
  { tool: 'nudo_add_object', args: { object: { type: 'plate', innercuts: [{ vid: 'vidC', depth: 0 }, { vid: { v: 1 } }] } },
    refused: refusal('object.innercuts[1].vid', ID, 'object') },
  { tool: 'nudo_add_object', args: { object: { type: 'plate', innercuts: [7] } }, refused: refusal('object.innercuts[0]', 'object oder string', 'number') },
  { tool: 'nudo_add_object', args: { object: { type: 'text', text: { content: { t: 1 } } } }, refused: refusal('object.text.content', VALUE, 'object') },
  { tool: 'nudo_add_object', args: { object: { type: 'svg', size: { keepRatio: 'ja' } } }, refused: refusal('object.size.keepRatio', 'boolean', 'string') },
  { tool: 'nudo_add_object', args: { object: { type: 'fraese', plates: 'vidPl' } }, refused: refusal('object.plates', LIST, 'string') },
  { tool: 'nudo_add_object', args: { object: { type: 'includepart', partvalues: { a: 1 } } }, refused: refusal('object.partvalues', LIST, 'object') },
  { tool: 'nudo_update_object', args: { vid: 5, patch: {} }, refused: refusal('vid', 'string', 'number') },
  { tool: 'nudo_update_object', args: { vid: ['vidA'], patch: {} }, refused: refusal('vid', 'string', 'array') },
  { tool: 'nudo_update_object', args: { vid: 'vidA', patch: 'x' }, refused: refusal('patch', 'object', 'string') },
  { tool: 'nudo_update_object', args: { vid: 'vidA', patch: [{ name: 'x' }] }, refused: refusal('patch', 'object', 'array') },
  { tool: 'nudo_update_object', args: { vid: 'vidA' }, refused: { error: 'patch fehlt', feld: 'patch' } },
  { tool: 'nudo_update_object', args: { patch: {} }, refused: { error: 'vid fehlt', feld: 'vid' } },
  { tool: 'nudo_update_object', args: { vid: 'vidA', patch: { type: { a: 1 } } }, refused: refusal('patch.type', 'string', 'object') },
  { tool: 'nudo_update_object', args: { vid: 'vidA', patch: { type: 5 } }, refused: refusal('patch.type', 'string', 'number') },
  { tool: 'nudo_update_object', args: { vid: 'vidA', patch: { type: '__proto__' } }, refused: { error: "unbekannter Typ '__proto__'" } },
  { tool: 'nudo_update_object', args: { vid: 'vidA', patch: { type: 'constructor' } }, refused: { error: "unbekannter Typ 'constructor'" } },
  { tool: 'nudo_update_object', args: { vid: 'vidU', patch: { baseObjects: 'notalist' } }, refused: refusal('patch.baseObjects', LIST, 'string') },
  { tool: 'nudo_update_object', args: { vid: 'vidA', patch: { name: { label: 'x' } } }, refused: refusal('patch.name', VALUE, 'object') },
  { tool: 'nudo_update_object', args: { vid: 'vidA', patch: { size: { x: { v: 1 } } } }, refused: refusal('patch.size.x', VALUE, 'object') },
  // A patch that changes the type is judged by the fields of the new one.
  { tool: 'nudo_update_object', args: { vid: 'vidA', patch: { type: 'svg', size: { keepRatio: 1 } } },
    refused: refusal('patch.size.keepRatio', 'boolean', 'number') },
  { tool: 'nudo_remove_object', args: { vid: 'vidA', cascade: 'no' }, refused: refusal('cascade', 'boolean', 'string') },
  { tool: 'nudo_remove_object', args: { vid: 'vidA', cascade: 'ja' }, refused: refusal('cascade', 'boolean', 'string') },
  { tool: 'nudo_remove_object', args: { vid: 'vidA', cascade: 0 }, refused: refusal('cascade', 'boolean', 'number') },
  { tool: 'nudo_remove_object', args: { vid: 'vidA', cascade: null }, refused: refusal('cascade', 'boolean', 'null') },
  { tool: 'nudo_remove_object', args: { vid: { vid: 'vidA' } }, refused: refusal('vid', 'string', 'object') },
  { tool: 'nudo_remove_object', args: { cascade: true }, refused: { error: 'vid fehlt', feld: 'vid' } },
  { tool: 'nudo_type_schema', args: {}, refused: { error: 'type fehlt', feld: 'type' } },
  { tool: 'nudo_type_schema', args: { type: ['plate'] }, refused: refusal('type', 'string', 'array') },
  { tool: 'nudo_type_schema', args: { type: 5 }, refused: refusal('type', 'string', 'number') },
];

test('arguments of a JSON type the tool or the document does not take are refused naming the field, and change nothing', () => {
  for (const row of REFUSALS) {
    const page = createMcpPage();
    const what = `${row.tool} ${JSON.stringify(row.args)}`;
    const { result, text } = callTool(page, row.tool, row.args);
    assert.strictEqual(result.isError, true, what);
    assert.strictEqual(text, JSON.stringify(row.refused), what);
    assert.deepStrictEqual(plain(page.file), fixtureDocument(), what);
    assert.strictEqual(page.generated.length, 0, what);
  }
});

// What the program's own documents hold must go through: expressions for numbers, numbers where texts stand (the
// panel stores "12" as 12), null and the empty text for no reference, plain ids among inner cuts, fields of its own.
const TAKEN = [
  { tool: 'nudo_add_object', args: { object: { type: 'cube', name: 12, size: { x: '= {{vidP}}*2', y: null, z: 3 }, move: { x: 1, y: '2', z: 0 } } } },
  { tool: 'nudo_add_object', args: { object: { type: 'lathe', outcut: '', innercuts: ['vidC', { vid: 'vidC', depth: '= 2' }], size: { segments: 0 } } } },
  { tool: 'nudo_add_object', args: { object: { type: 'includepart', attachmentVid: null, partvalues: [null, 12, '= {{vidP}}'] } } },
  { tool: 'nudo_add_object', args: { object: { type: 'text', fontVid: '', text: { content: 'NUDO', align: '|*left|center|right' } } } },
  { tool: 'nudo_add_object', args: { object: { type: 'cube', tags: [{ any: [true, null] }], note: true, vid: null, name: '' } } },
  { tool: 'nudo_update_object', args: { vid: 'vidA', patch: { size: { x: 30 }, color: { color: '#ff000080' }, visible: false } } },
  { tool: 'nudo_update_object', args: { vid: 'vidU', patch: { baseObjects: [], name: null } } },
  { tool: 'nudo_update_object', args: { vid: 'vidA', patch: { type: 'sphere', size: { diameter: 12 } } } },
  { tool: 'nudo_remove_object', args: { vid: 'vidA', cascade: true } },
  { tool: 'nudo_remove_object', args: { vid: 'vidPl' } },
  { tool: 'nudo_type_schema', args: { type: 'plate' } },
];

test('values the document format and the catalogue allow are taken', () => {
  for (const row of TAKEN) {
    const { result, text } = callTool(createMcpPage(), row.tool, row.args);
    assert.strictEqual(result.isError, undefined, `${row.tool} ${JSON.stringify(row.args)}: ${text.slice(0, 200)}`);
  }
});

test('every object the program makes itself is taken by the add tool as it stands', () => {
  const page = createMcpPage();
  const catalogue = page.RAMU3D.mcpCatalogue;
  const own = (file) => JSON.parse(fs.readFileSync(path.join(REPO, file), 'utf8'));
  const objects = [
    ...own('app/core/start-document.nudo').objects,
    ...own('app/ui/locale-vintral-de.json').defaults,
    ...catalogue.typeNames().map((type) => catalogue.catalogue.types[type].example).filter(Boolean),
  ].filter((object) => catalogue.isKnownType(object.type));
  assert.ok(objects.length > 80, `${objects.length} objects`);
  for (const [index, object] of objects.entries()) {
    const copy = { ...object, vid: `vidOwn${index}` };
    const { result, text } = callTool(page, 'nudo_add_object', { object: copy });
    assert.strictEqual(result.isError, undefined, `${object.type} ${object.name}: ${text.slice(0, 200)}`);
  }
});

// The bodies an agent's client posted: refused through the bridge, and the document still saves as one that opens.
const FIXTURE_ROWS = [
  { body: 'mcp-add-name-record.body.json', refused: refusal('object.name', VALUE, 'object') },
  { body: 'update-type-record.body.json', refused: refusal('patch.type', 'string', 'object') },
];

test('the refused bodies of an agent leave a document that saves and opens again', async () => {
  for (const row of FIXTURE_ROWS) {
    const file = fixtureDocument();
    file.objects.push({ vid: 'vid1786983847919_k3f9a1q2z', type: 'cube', name: 'Halter' });
    const host = standInHost(() => null);
    const page = createMcpPage({ host, file });
    loadScripts(page.context, ['app/files/document-load.js']);
    page.context.__nudoMcp._onMsg(1, fixtureBody(row.body), 60000);
    await new Promise((resolve) => setImmediate(resolve));
    const reply = JSON.parse(host.calls.find((call) => call.cmd === 'mcp_rpc_reply').args.payload);
    assert.strictEqual(reply.result.isError, true, row.body);
    assert.strictEqual(reply.result.content[0].text, JSON.stringify(row.refused), row.body);
    const saved = JSON.stringify(Object.assign({}, page.file, { fileformat: 'nudo3d' }), null, 2);
    const opened = page.RAMU3D.documentLoad.parse('probe.nudo', saved);
    assert.strictEqual(opened.refusal, undefined, row.body);
    assert.strictEqual(opened.document.objects.length, file.objects.length, row.body);
  }
});
