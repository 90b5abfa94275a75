'use strict';
const test = require('node:test');
const assert = require('node:assert');
const vm = require('vm');
const { createMcpPage, callTool, fixtureDocument } = require('../../support/mcp-page');
const { loadScripts } = require('../../support/page-scripts');

const plain = (value) => JSON.parse(JSON.stringify(value));
// Whether anything reached the prototype of plain objects, in node's realm or the page's.
// Also through an object's own prototype, which a merged "__proto__" member would replace.
const polluted = (page, object) => ({}).polluted !== undefined
  || vm.runInContext('({}).polluted !== undefined || ({}).x !== undefined', page.context)
  || object.polluted !== undefined || (object.size || {}).polluted !== undefined;
const objectOf = (file, vid) => plain(file.objects.find((object) => object && object.vid === vid));

test('without an open document only the catalogue tools and render answer', async () => {
  const page = createMcpPage({ file: null });
  for (const name of ['nudo_get_file', 'nudo_add_object', 'nudo_remove_object', 'nudo_no_such_tool']) {
    const { result, text } = callTool(page, name, { object: { type: 'cube' }, vid: 'vidA' });
    assert.strictEqual(text, '{"error":"kein Dokument geoeffnet"}', name);
    assert.strictEqual(result.isError, true);
  }
  assert.strictEqual(callTool(page, 'nudo_list_types').data.types.length, 37);
  assert.strictEqual((await callTool(page, 'nudo_render')).text, '{"error":"3D-Ansicht nicht verfuegbar"}');
});

test('a success is indented JSON without an isError key and keeps non-ASCII characters', () => {
  const page = createMcpPage();
  page.file.name = 'Grüße';
  const { result, text } = callTool(page, 'nudo_get_file');
  assert.deepStrictEqual(Object.keys(result), ['content']);
  assert.strictEqual(text, JSON.stringify({ file: page.file }, null, 2));
  assert.ok(text.includes('"name": "Grüße"'));
});

test('the type tools answer the list, a schema, or the valid type names', () => {
  const page = createMcpPage();
  assert.strictEqual(callTool(page, 'nudo_list_types').data.types[36].type, 'cncLathe');
  assert.strictEqual(callTool(page, 'nudo_type_schema', { type: 'plate' }).data.fields.size.depth.min, 0.1);
  const unknown = callTool(page, 'nudo_type_schema', { type: 'thread' });
  assert.strictEqual(unknown.result.isError, true);
  assert.strictEqual(unknown.data.error, "unbekannter Typ 'thread'");
  assert.strictEqual(unknown.data.gueltigeTypen.length, 37);
  assert.ok(!unknown.text.includes('\n'));
});

test('the tools work on the outermost document while an included part is open', () => {
  const outer = fixtureDocument();
  const page = createMcpPage({ file: { objects: [] } });
  page.RAMU3D.docnav = { getRootFile: () => outer };
  assert.strictEqual(callTool(page, 'nudo_get_file').data.file.name, 'Probe');
  page.RAMU3D.docnav = { getRootFile: () => { throw new Error('stack'); } };
  assert.deepStrictEqual(callTool(page, 'nudo_get_file').data.file.objects, []);
});

const ADD_ROWS = [
  {
    what: 'a bare cube gets a fresh vid, its label as name and visible true, nothing else',
    object: { type: 'cube' },
    expected: { type: 'cube', vid: 'vid1800000000000_abc', name: 'Wuerfel', visible: true },
  },
  {
    what: 'given fields, an own vid and visible false are kept',
    object: { type: 'rectangle', vid: 'vidOwn', visible: false, name: '', size: { x: 5 } },
    expected: { type: 'rectangle', vid: 'vidOwn', visible: false, name: 'Rechteck', size: { x: 5 } },
  },
  {
    what: 'keys that could reach a prototype are not copied',
    object: JSON.parse('{"type":"cube","vid":"vidQ","__proto__":{"polluted":1},"size":{"constructor":{"prototype":{"polluted":1}},"x":1}}'),
    expected: { type: 'cube', vid: 'vidQ', size: { x: 1 }, name: 'Wuerfel', visible: true },
  },
];

test('add appends a copy of the object, regenerates the view and answers the document and vid', () => {
  for (const row of ADD_ROWS) {
    const page = createMcpPage();
    const { result, data } = callTool(page, 'nudo_add_object', { object: row.object });
    assert.strictEqual(result.isError, undefined, row.what);
    const added = page.file.objects[page.file.objects.length - 1];
    assert.deepStrictEqual(plain(added), row.expected, row.what);
    assert.notStrictEqual(added, row.object);
    assert.strictEqual(data.vid, row.expected.vid);
    assert.strictEqual(data.file.objects.length, 10);
    assert.ok(page.file.lastmodify > 1);
    assert.deepStrictEqual(page.generated, [page.file]);
    assert.strictEqual(polluted(page, added), false);
  }
});

test('add takes an object nested as deep as a document allows', () => {
  const page = createMcpPage();
  const { result, data } = callTool(page, 'nudo_add_object', { object: { type: 'cube', size: deep(253) } });
  assert.strictEqual(result.isError, undefined);
  assert.strictEqual(page.file.objects[page.file.objects.length - 1].vid, data.vid);
});

test('add makes a vid of the usual form when the core cannot', () => {
  const page = createMcpPage();
  page.RAMU3D.utils = { generateVid: () => { throw new Error('no'); } };
  const { data } = callTool(page, 'nudo_add_object', { object: { type: 'sphere' } });
  assert.match(data.vid, /^vid\d{13}_[0-9a-z]{1,9}$/);
});

// A record holding `levels` levels of records {"a": ...}, the innermost holding 1.
function deep(levels) {
  return JSON.parse('{"a":'.repeat(levels - 1) + '{"a":1' + '}'.repeat(levels));
}
const TOO_DEEP = 'ist tiefer als 254 Ebenen verschachtelt (ein Dokument hoechstens 256 Ebenen)';

const ADD_REFUSALS = [
  { args: {}, error: 'object.type fehlt' },
  { args: { object: { type: 'cube', size: deep(100000) } }, error: `object ${TOO_DEEP}` },
  { args: { object: { type: 'cube', size: { x: 1, y: 1, z: 1, w: deep(5000) } } }, error: `object ${TOO_DEEP}` },
  // The object record is one level: 253 below it make the 254 an object may have, 254 one too many.
  { args: { object: { type: 'cube', size: deep(254) } }, error: `object ${TOO_DEEP}` },
  { args: { object: { type: '__proto__' } }, error: "unbekannter Typ '__proto__'" },
  { args: { object: { type: 'constructor' } }, error: "unbekannter Typ 'constructor'" },
  { args: { object: { type: 'toString' } }, error: "unbekannter Typ 'toString'" },
  { args: { object: { type: null } }, error: 'object.type fehlt' },
  { args: { object: { type: 'thread' } }, error: "unbekannter Typ 'thread'" },
  { args: { object: { type: 'Cube' } }, error: "unbekannter Typ 'Cube'" },
  { args: { object: { type: 'cube', vid: 'vidA' } }, error: "vid 'vidA' bereits vergeben" },
];

test('add refuses without a known type or with a vid in use and changes nothing', () => {
  for (const row of ADD_REFUSALS) {
    const page = createMcpPage();
    const { result, text } = callTool(page, 'nudo_add_object', row.args);
    assert.strictEqual(result.isError, true);
    assert.strictEqual(text, JSON.stringify({ error: row.error }));
    assert.deepStrictEqual(plain(page.file), fixtureDocument());
    assert.strictEqual(page.generated.length, 0);
  }
});

// Breadth as the arguments arrive, before the page copies anything: 10^5 elements in one list took the page 6 s
// and 3 GB, 10^6 (two megabytes of request) past 16 GB.
const MiB = 1 << 20;
const list = (length) => new Array(length).fill(1);
const members = (count) => Object.fromEntries(Array.from({ length: count }, (_, i) => [`m${i}`, 1]));
const BREADTH_REFUSALS = [
  { tool: 'nudo_add_object', args: { object: { type: 'cube', tags: list(1000000) } },
    error: 'zu viele Eintraege in object.tags: 1000000 (hoechstens 10000)' },
  { tool: 'nudo_add_object', args: { object: { type: 'cube', tags: list(10001) } },
    error: 'zu viele Eintraege in object.tags: 10001 (hoechstens 10000)' },
  { tool: 'nudo_add_object', args: { object: { type: 'cube', size: members(10001) } },
    error: 'zu viele Eintraege in object.size: 10001 (hoechstens 10000)' },
  { tool: 'nudo_add_object', args: { object: { type: 'cube', name: 'n'.repeat(MiB + 1) } },
    error: 'Text zu lang in object.name: 1048577 Zeichen (hoechstens 1048576)' },
  { tool: 'nudo_update_object', args: { vid: 'vidPl', patch: { innercuts: [{ vid: 'vidC' }, { vid: 'x'.repeat(MiB + 1) }] } },
    error: 'Text zu lang in patch.innercuts[1].vid: 1048577 Zeichen (hoechstens 1048576)' },
  { tool: 'nudo_remove_object', args: { vid: 'v'.repeat(MiB + 1) }, error: 'Text zu lang in vid: 1048577 Zeichen (hoechstens 1048576)' },
  { tool: 'nudo_update_object', args: { vid: 'vidA', patch: members(10001) }, error: 'zu viele Eintraege in patch: 10001 (hoechstens 10000)' },
  { tool: 'nudo_add_object', args: { object: { type: 'cube', a: Array.from({ length: 11 }, () => list(10000)) } },
    error: 'Argumente zu gross: mehr als 100000 Eintraege zusammen' },
  { tool: 'nudo_add_object', args: { object: { type: 'cube', gcodePre: Array.from({ length: 9 }, () => 'G'.repeat(MiB)) } },
    error: 'Argumente zu gross: mehr als 8388608 Zeichen zusammen' },
  { tool: 'nudo_add_object', args: { object: { type: 'cube', [`k${'k'.repeat(9 * MiB)}`]: 1 } },
    error: 'Argumente zu gross: mehr als 8388608 Zeichen zusammen' },
];

test('arguments past a bound of breadth are refused naming the value, and change nothing', () => {
  for (const row of BREADTH_REFUSALS) {
    const page = createMcpPage();
    const { result, text } = callTool(page, row.tool, row.args);
    assert.strictEqual(result.isError, true);
    assert.strictEqual(text, JSON.stringify({ error: row.error }));
    assert.deepStrictEqual(plain(page.file), fixtureDocument());
    assert.strictEqual(page.generated.length, 0);
  }
});

test('arguments at the bounds are taken', () => {
  const page = createMcpPage();
  const object = { type: 'cube', name: 'n'.repeat(MiB), tags: list(10000), more: Array.from({ length: 8 }, () => list(10000)) };
  const { result, data } = callTool(page, 'nudo_add_object', { object });
  assert.strictEqual(result.isError, undefined);
  const added = objectOf(page.file, data.vid);
  assert.deepStrictEqual([added.name.length, added.tags.length, added.more.length], [MiB, 10000, 8]);
});

const UPDATE_ROWS = [
  { what: 'records merge at depth', vid: 'vidA', patch: { size: { x: 30 } }, expected: { vid: 'vidA', type: 'cube', name: 'A', size: { x: 30, y: 20, z: 10 } } },
  { what: 'lists replace', vid: 'vidU', patch: { baseObjects: ['a'] }, expected: { vid: 'vidU', type: 'union', name: 'U', baseObjects: ['a'] } },
  { what: 'null is stored and new members are added', vid: 'vidA', patch: { name: null, color: { color: '#ff0000' }, vid: 'vidA' },
    expected: { vid: 'vidA', type: 'cube', name: null, size: { x: 20, y: 20, z: 10 }, color: { color: '#ff0000' } } },
  { what: 'prototype keys are never merged', vid: 'vidA',
    patch: JSON.parse('{"__proto__":{"polluted":1},"size":{"__proto__":{"polluted":1},"constructor":{"prototype":{"polluted":1}},"z":3},"prototype":{"x":1}}'),
    expected: { vid: 'vidA', type: 'cube', name: 'A', size: { x: 20, y: 20, z: 3 } } },
];

test('update merges the patch into the object and regenerates the view', () => {
  for (const row of UPDATE_ROWS) {
    const page = createMcpPage();
    const { result, data } = callTool(page, 'nudo_update_object', { vid: row.vid, patch: row.patch });
    assert.strictEqual(result.isError, undefined, row.what);
    assert.deepStrictEqual(objectOf(page.file, row.vid), row.expected, row.what);
    assert.deepStrictEqual(objectOf(data.file, row.vid), row.expected, row.what);
    assert.strictEqual(polluted(page, page.file.objects.find((object) => object.vid === row.vid)), false);
    assert.strictEqual(page.generated.length, 1);
  }
});

const UPDATE_REFUSALS = [
  { args: { vid: 'vidNone', patch: {} }, error: "vid 'vidNone' nicht gefunden" },
  { args: { vid: 'vidA', patch: { vid: 5 } }, error: 'vid kann nicht geaendert werden' },
  { args: { vid: 'vidA', patch: { vid: null } }, error: 'vid kann nicht geaendert werden' },
  { args: { vid: 'vidA', patch: { size: deep(100000) } }, error: `patch ${TOO_DEEP}` },
];

test('update refuses an unknown vid and any change of the vid', () => {
  for (const row of UPDATE_REFUSALS) {
    const page = createMcpPage();
    const { text } = callTool(page, 'nudo_update_object', row.args);
    assert.strictEqual(text, JSON.stringify({ error: row.error }));
    assert.deepStrictEqual(plain(page.file), fixtureDocument());
  }
});

test('remove of a referenced object without cascade lists the references and changes nothing', () => {
  const page = createMcpPage();
  const { result, text } = callTool(page, 'nudo_remove_object', { vid: 'vidA', cascade: false });
  assert.strictEqual(result.isError, true);
  assert.strictEqual(text, JSON.stringify({
    error: 'Objekt wird noch referenziert',
    referenziertVon: [{ vid: 'vidU', refs: ['vidA'] }],
    inExpressionsVon: ['vidX'],
    hinweis: 'cascade=true entfernt das Objekt und bereinigt direkte Referenzen',
  }, null, 2));
  assert.deepStrictEqual(plain(page.file), fixtureDocument());
});

const REMOVE_ROWS = [
  {
    what: 'cascade cleans a list and warns about expressions, which stay',
    vid: 'vidA', cascade: true,
    extra: { bereinigt: ['vidU.baseObjects[]'], warnung: 'Expressions mit {{vidA}} zeigen ins Leere - bitte manuell anpassen' },
    check: (file) => {
      assert.deepStrictEqual(objectOf(file, 'vidU').baseObjects, ['vidB']);
      assert.strictEqual(objectOf(file, 'vidX').size.x, '= {{vidA|2}}+1');
    },
  },
  {
    what: 'innercut records naming the object go, a plain id text stays, one path',
    vid: 'vidC', cascade: true,
    extra: { bereinigt: ['vidPl.innercuts[]'] },
    check: (file) => assert.deepStrictEqual(objectOf(file, 'vidPl').innercuts, ['vidC']),
  },
  {
    what: 'a single reference becomes the empty text',
    vid: 'vidR', cascade: true,
    extra: { bereinigt: ['vidPl.outershell'] },
    check: (file) => assert.strictEqual(objectOf(file, 'vidPl').outershell, ''),
  },
  {
    what: 'an object named only in fields the tool does not look at goes without an error',
    vid: 'vidPl',
    extra: {},
    check: (file) => assert.deepStrictEqual(objectOf(file, 'vidF').plates, ['vidPl']),
  },
];

test('remove takes the object out, cleans direct references and reports the cleaned paths', () => {
  for (const row of REMOVE_ROWS) {
    const page = createMcpPage();
    const { result, data } = callTool(page, 'nudo_remove_object', { vid: row.vid, cascade: row.cascade });
    assert.strictEqual(result.isError, undefined, row.what);
    assert.deepStrictEqual(Object.keys(data), ['file', ...Object.keys(row.extra)], row.what);
    for (const [key, value] of Object.entries(row.extra)) assert.deepStrictEqual(data[key], value, row.what);
    assert.strictEqual(page.file.objects.some((object) => object.vid === row.vid), false);
    assert.strictEqual(page.file.objects.length, 8);
    row.check(page.file);
    assert.strictEqual(page.generated.length, 1);
  }
});

test('remove of an unknown vid is refused', () => {
  const page = createMcpPage();
  assert.strictEqual(callTool(page, 'nudo_remove_object', { vid: 'vidNone' }).text, '{"error":"vid \'vidNone\' nicht gefunden"}');
});

function viewWith(renderer, { scene = {}, camera = {} } = {}) {
  return { getRenderer: () => renderer, getScene: () => scene, getCamera: () => camera };
}

const RENDER_ROWS = [
  { what: 'no renderer yet', view: viewWith(undefined), error: '3D-Ansicht nicht initialisiert' },
  { what: 'no camera yet', view: viewWith({}, { camera: null }), error: '3D-Ansicht nicht initialisiert' },
  { what: 'rendering throws', view: viewWith({ render: () => { throw new Error('context lost'); } }), error: 'Render fehlgeschlagen: context lost' },
];

test('render answers the canvas as PNG data and a note, or why it cannot', async () => {
  const rendered = [];
  const renderer = {
    render: (scene, camera) => rendered.push([scene, camera]),
    domElement: { toDataURL: (type) => `data:${type};base64,iVBORw0KGgo=` },
  };
  const page = createMcpPage({ file: null });
  page.RAMU3D.threem = viewWith(renderer);
  const { result } = await callTool(page, 'nudo_render');
  assert.strictEqual(JSON.stringify(result), JSON.stringify({
    content: [
      { type: 'image', data: 'iVBORw0KGgo=', mimeType: 'image/png' },
      { type: 'text', text: '{"ok":true,"hinweis":"Screenshot der 3D-Ansicht"}' },
    ],
  }));
  assert.strictEqual(rendered.length, 1);
  for (const row of RENDER_ROWS) {
    page.RAMU3D.threem = row.view;
    assert.strictEqual((await callTool(page, 'nudo_render')).text, JSON.stringify({ error: row.error }), row.what);
  }
});

test('an unknown tool name with a document open is named in the error', () => {
  assert.strictEqual(callTool(createMcpPage(), 'nudo_<b>').text, '{"error":"unbekanntes Tool \'nudo_<b>\'"}');
});

test('answers show an attachment content over 4 KiB as a note of its length and type; the document keeps it', () => {
  const stl = 'A'.repeat(6674368);
  const inner = { vid: 'vidInner', fileformat: 'nudo3d', objects: [{ vid: 'vidT', type: 'text', text: { content: 'B'.repeat(5000) } }] };
  const attachments = () => [
    { vid: 'vidStl', filetype: 'model/stl', filename: 'teil.stl', content: stl },
    { vid: 'vidSvg', filetype: 'image/svg+xml', filename: 'logo.svg', content: 'C'.repeat(4096) },
    { vid: 'vidPart', filetype: 'ramu', filename: 'innen.nudo', content: inner },
  ];
  const shownContents = [`[ausgelassen: 6674368 Zeichen Base64, model/stl]`, 'C'.repeat(4096),
    `[ausgelassen: ${JSON.stringify(inner).length} Zeichen JSON, ramu]`];
  const calls = [
    ['nudo_get_file', {}],
    ['nudo_add_object', { object: { type: 'text', text: { content: 'D'.repeat(5000) } } }],
    ['nudo_update_object', { vid: 'vidA', patch: { size: { x: 30 } } }],
    ['nudo_remove_object', { vid: 'vidX' }],
  ];
  for (const [name, args] of calls) {
    const page = createMcpPage();
    page.file.attachments = attachments();
    const { result, text, data } = callTool(page, name, args);
    assert.strictEqual(result.isError, undefined, name);
    assert.ok(text.length < 30000, `${name}: ${text.length} characters`);
    assert.deepStrictEqual(data.file.attachments.map((a) => a.content), shownContents, name);
    assert.deepStrictEqual(data.file.attachments.map((a) => [a.vid, a.filename]), attachments().map((a) => [a.vid, a.filename]), name);
    assert.deepStrictEqual(plain(page.file.attachments), plain(attachments()), name);
    assert.ok(data.file.objects.every((object, i) => JSON.stringify(object) === JSON.stringify(page.file.objects[i])), name);
  }
  const described = Object.fromEntries(createMcpPage().RAMU3D.mcpTools.definitions.map((tool) => [tool.name, tool.description]));
  for (const [name] of calls) assert.match(described[name], /Anhang-Inhalte ueber 4 KiB stehen darin als Hinweis auf Laenge und Typ/, name);
});

// A page whose view queue and change scope are the program's and whose view shows what the builds delivered: its
// picture names the objects the scene held when it was taken. The view shows the document from the start; the
// engine stands in, the test answers its builds.
function pageWithView(t) {
  t.mock.timers.enable({ apis: ['setTimeout', 'Date'] });
  const page = createMcpPage({ globals: { setTimeout: globalThis.setTimeout, clearTimeout: globalThis.clearTimeout, Date } });
  loadScripts(page.context, ['app/core/utils.js', 'app/core/parameter.js', 'app/core/engine-document.js', 'app/core/view-queue.js',
    'app/core/view-changes.js']);
  const queue = page.RAMU3D.async.viewQueue;
  queue.shownDocument = page.file.vid;
  page.RAMU3D.csg.noteShownDocument(page.file);
  const shown = new Set();
  const building = [];
  page.RAMU3D.async.generate = (file, vid) => building.push(vid);
  page.RAMU3D.threem = {
    clear: () => { shown.clear(); queue.clear(); },
    getRenderer: () => ({ render() {}, domElement: { toDataURL: () => `data:image/png;base64,${Buffer.from([...shown].join(',')).toString('base64')}` } }),
    getScene: () => ({}),
    getCamera: () => ({}),
  };
  // As the engines do: the end of a build is noted, then its mesh is shown.
  const deliver = (vid) => {
    queue.notifyDone(vid);
    shown.add(vid);
  };
  const pictured = (result) => Buffer.from(result.content[0].data, 'base64').toString().split(',').filter(Boolean).sort();
  return { page, queue, building, deliver, pictured };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

test('render right after a change waits for the builds the change started and shows them', async (t) => {
  const { page, building, deliver, pictured } = pageWithView(t);
  callTool(page, 'nudo_update_object', { vid: 'vidA', patch: { size: { x: 30 } } });
  const visible = ['vidA', 'vidU', 'vidX'];
  assert.deepStrictEqual([...building].sort(), [...visible].sort(), 'the changed object and those built from it');
  let answer = null;
  callTool(page, 'nudo_render').then((read) => { answer = read; });
  for (const vid of building.slice(0, -1)) deliver(vid);
  await settle();
  assert.strictEqual(answer, null, 'answered before the last build came');
  deliver(building[building.length - 1]);
  await settle();
  assert.strictEqual(answer.result.isError, undefined);
  assert.deepStrictEqual(pictured(answer.result), [...visible].sort());
  assert.deepStrictEqual(answer.data, { ok: true, hinweis: 'Screenshot der 3D-Ansicht' });
});

test('render answers within the request time with the objects still being built', async (t) => {
  const { page, deliver, pictured } = pageWithView(t);
  callTool(page, 'nudo_update_object', { vid: 'vidA', patch: { size: { x: 30 } } });
  deliver('vidA');
  let answer = null;
  callTool(page, 'nudo_render', {}, 3000).then((read) => { answer = read; });
  t.mock.timers.tick(2249);
  await settle();
  assert.strictEqual(answer, null);
  // A quarter of the request's 3 s is kept for the answer's way back.
  t.mock.timers.tick(1);
  await settle();
  assert.deepStrictEqual(pictured(answer.result), ['vidA']);
  assert.deepStrictEqual(answer.data, {
    ok: true,
    hinweis: 'Screenshot der 3D-Ansicht',
    warnung: 'Ansicht noch nicht fertig: 2 Objekt(e) werden noch berechnet',
    ausstehend: ['vidU', 'vidX'],
  });
});
