'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadRouter, base64Words } = require('../../support/engine-addon');
const { plain } = require('../../support/document-model');
const { loadScripts } = require('../../support/page-scripts');
const { sphereUnion } = require('../../support/export-documents');
const { until } = require('../../support/poll');

const TRIANGLE_REPLY = { numTri: 1, numProp: 3, vp: base64Words([0, 0, 0, 1, 0, 0, 0, 1, 0], 'float'), tv: base64Words([0, 1, 2]) };
const DOCUMENT = {
  name: 'plate/v2',
  objects: [
    { vid: 'a', type: 'cube', name: 'left/part', color: { color: '#ff000080' } },
    { vid: 'h', type: 'cube', visible: false },
    { vid: 'p', type: 'parameter' },
  ],
};

// A native host: probe ok; every torvane_run is kept with its payload and answered by answer(op, payload).
function nativeHost(answer) {
  const runs = [];
  const host = (cmd, args) => {
    if (cmd === 'torvane_probe') return '{"ok":true}';
    const payload = JSON.parse(args.payloadJson);
    runs.push({ op: args.op, payload });
    return answer(args.op, payload, runs.length);
  };
  return { host, runs };
}

const added = (page) => page.calls.filter((c) => c[0] === 'add');
const doneCount = (page) => page.calls.filter((c) => c[0] === 'done').length;

test('where the host takes bytes, a build of 8 Mi characters or more (the document of a 10 MB STL) goes as the bytes of its JSON, its document as JSON of its own, and its answer as bytes', async () => {
  const mesh = { vid: 'big', filetype: 'model/stl', filename: 'gross.stl', content: 'A'.repeat(8 << 20) };
  const large = { ...DOCUMENT, objects: [...DOCUMENT.objects, { vid: 'm', type: 'polygons', attachmentVids: ['big'] }], attachments: [mesh] };
  const sent = [];
  const host = (cmd, args, bytes) => {
    if (cmd === 'torvane_probe') return '{"ok":true}';
    const text = bytes ? Buffer.from(bytes).toString('utf8') : args.payloadJson;
    sent.push({ road: bytes ? 'bytes' : 'text', args: Object.keys(args), payload: JSON.parse(text) });
    const answer = JSON.stringify(TRIANGLE_REPLY);
    return bytes ? new Uint8Array(Buffer.from(answer)) : answer;
  };
  const page = loadRouter({ host, byteRoad: true });
  await page.RAMU3Daddons.VER_aviradazuruv.started;
  page.RAMU3D.async.generate(large, 'a', 'threem', 32);
  page.RAMU3D.async.generate(large, 'm', 'threem', 32);
  await until('both sent and shown', () => (sent.length >= 2 && added(page).length >= 2) || undefined);
  assert.deepStrictEqual(sent.map((s) => [s.road, s.args.join(), s.payload.vid]), [['text', 'op,payloadJson', 'a'], ['bytes', 'op', 'm']]);
  assert.strictEqual(sent[0].payload.document, undefined);
  assert.strictEqual(JSON.parse(sent[0].payload.jsonStr).objects.length, DOCUMENT.objects.length + 1);
  assert.strictEqual(sent[1].payload.jsonStr, undefined);
  assert.strictEqual(sent[1].payload.document.attachments[0].content.length, 8 << 20);
  assert.deepStrictEqual(Object.keys(sent[1].payload).sort(), ['document', 'segments', 'vid', 'wantColors']);
  assert.deepStrictEqual(page.calls.filter((c) => c[0] === 'add').map((c) => c[1]).sort(), ['a', 'm']);
});

test('with a working tool every view request becomes a build with three times the resolution', async () => {
  const { host, runs } = nativeHost(() => JSON.stringify(TRIANGLE_REPLY));
  const page = loadRouter({ host });
  const addon = page.RAMU3Daddons.VER_aviradazuruv;
  await addon.started;
  assert.strictEqual(addon.native, true);
  assert.strictEqual(addon.status, 'ready');
  page.RAMU3D.async.generate(DOCUMENT, 'a', 'threem', 32);
  page.RAMU3D.async.generate(DOCUMENT, 'h', 'threem', 32);
  await until('a shown', () => added(page).length >= 1 || undefined);
  assert.deepStrictEqual(runs.map((r) => [r.op, r.payload.vid, r.payload.segments, r.payload.wantColors]), [['build', 'a', 96, false]]);
  assert.deepStrictEqual(page.calls, [['done', 'a'], ['add', 'a', 1, 128 / 255]]);
  assert.ok(page.lines.some(([, text]) => text.includes('aktiv (native Subprozess-Engine')));
});

test('the views asked for in one task share one preparation of their document, unless it changed', async () => {
  const { host, runs } = nativeHost(() => JSON.stringify(TRIANGLE_REPLY));
  const page = loadRouter({ host });
  const addon = page.RAMU3Daddons.VER_aviradazuruv;
  await addon.started;
  let prepared = 0;
  const engrave = addon.prepare.preprocessEngraving;
  addon.prepare.preprocessEngraving = (document) => { prepared++; return engrave(document); };
  const document = plain(DOCUMENT);
  document.objects.push({ vid: 'b', type: 'cube' });
  page.RAMU3D.async.generate(document, 'a', 'threem', 32);
  page.RAMU3D.async.generate(document, 'b', 'threem', 32);
  document.objects[0].name = 'renamed';
  page.RAMU3D.async.generate(document, 'a', 'threem', 32);
  await until('the first three sent', () => runs.length >= 3 || undefined);
  page.RAMU3D.async.generate(document, 'b', 'threem', 32);
  await until('the fourth sent', () => runs.length >= 4 || undefined);
  assert.strictEqual(prepared, 3);
  const names = runs.map((r) => JSON.parse(r.payload.jsonStr).objects[0].name);
  assert.deepStrictEqual(names, ['left/part', 'left/part', 'renamed', 'renamed']);
});

// Meshes long enough to be compared by their text in the preparation's key, and a cube that reads none.
function meshDocument(length) {
  const mesh = (vid) => ({ vid, filetype: 'model/stl', filename: `${vid}.stl`, content: vid.repeat(length / vid.length) });
  return {
    name: 'Netze',
    objects: [{ vid: 'c', type: 'cube' }, { vid: 'p1', type: 'polygons', attachmentVids: ['m1'] },
      { vid: 'p2', type: 'polygons', attachmentVids: ['m2'] }, { vid: 'u', type: 'union', baseObjects: ['c', 'p1'] }],
    attachments: [mesh('m1'), mesh('m2'), mesh('mx')],
  };
}

test('a tool run carries only the attachments its build reads, and a mesh changed in the same task anew', async () => {
  const { host, runs } = nativeHost(() => JSON.stringify(TRIANGLE_REPLY));
  const page = loadRouter({ host });
  await page.RAMU3Daddons.VER_aviradazuruv.started;
  const document = meshDocument(1 << 17);
  for (const vid of ['c', 'p1', 'p2', 'u']) page.RAMU3D.async.generate(document, vid, 'threem', 32);
  document.attachments[0].content = 'm0'.repeat(1 << 16);
  page.RAMU3D.async.generate(document, 'p1', 'threem', 32);
  await until('five sent, four shown', () => (runs.length >= 5 && added(page).length >= 4) || undefined);
  const sent = runs.map((r) => {
    const file = JSON.parse(r.payload.jsonStr);
    return [r.payload.vid, file.objects.length, file.attachments.map((a) => `${a.vid}:${a.content.slice(0, 2)}`)];
  });
  assert.deepStrictEqual(sent, [['c', 4, []], ['p1', 4, ['m1:m1']], ['p2', 4, ['m2:m2']], ['u', 4, ['m1:m1']], ['p1', 4, ['m1:m0']]]);
  assert.deepStrictEqual(page.calls.filter((c) => c[0] === 'add').map((c) => c[1]).sort(), ['c', 'p1', 'p2', 'u']);
});

test('tool runs of long documents wait while those in flight hold the room; short runs go at once', async () => {
  const pending = new Map();
  const { host, runs } = nativeHost((op, payload) => new Promise((resolve) => pending.set(payload.vid, resolve)));
  const page = loadRouter({ host });
  await page.RAMU3Daddons.VER_aviradazuruv.started;
  // Two meshes of 40 million characters: together more than the 64 Mi characters allowed in flight.
  const document = meshDocument(40e6);
  for (const vid of ['p1', 'p2', 'c']) page.RAMU3D.async.generate(document, vid, 'threem', 32);
  await until('two sent', () => runs.length >= 2 || undefined);
  assert.deepStrictEqual(runs.map((r) => r.payload.vid), ['p1', 'c']);
  pending.get('c')(JSON.stringify(TRIANGLE_REPLY));
  await until('c shown', () => added(page).length >= 1 || undefined);
  assert.deepStrictEqual(runs.map((r) => r.payload.vid), ['p1', 'c'], 'a short run does not make room for a long one');
  pending.get('p1')(JSON.stringify(TRIANGLE_REPLY));
  await until('the third sent', () => runs.length >= 3 || undefined);
  assert.deepStrictEqual(runs.map((r) => r.payload.vid), ['p1', 'c', 'p2']);
  pending.get('p2')(JSON.stringify(TRIANGLE_REPLY));
  await until('three shown', () => added(page).length >= 3 || undefined);
  assert.deepStrictEqual(page.calls.filter((c) => c[0] === 'add').map((c) => c[1]), ['c', 'p1', 'p2']);
});

test('a reply that arrives after a newer request for its object is not shown', async () => {
  const pending = [];
  const { host } = nativeHost(() => new Promise((resolve) => pending.push(resolve)));
  const page = loadRouter({ host });
  await page.RAMU3Daddons.VER_aviradazuruv.started;
  page.RAMU3D.async.generate(DOCUMENT, 'a', 'threem', 32);
  page.RAMU3D.async.generate(DOCUMENT, 'a', 'threem', 32);
  await until('both sent', () => pending.length >= 2 || undefined);
  const single = { ...TRIANGLE_REPLY };
  const double = { numTri: 2, numProp: 3, vp: TRIANGLE_REPLY.vp, tv: base64Words([0, 1, 2, 0, 2, 1]) };
  pending[1](JSON.stringify(double));
  await until('the newer shown', () => added(page).length >= 1 || undefined);
  pending[0](JSON.stringify(single));
  // The end is noted in the same step that shows a mesh or leaves it.
  await until('the older ended', () => doneCount(page) >= 2 || undefined);
  assert.deepStrictEqual(page.calls.filter((c) => c[0] === 'add'), [['add', 'a', 2, 128 / 255]]);
  assert.deepStrictEqual(page.calls.filter((c) => c[0] === 'done').length, 2);
});

test('answers that come together are handled each in a task of its own, its end noted before its mesh is shown', async () => {
  const pending = [];
  const { host } = nativeHost(() => new Promise((resolve) => pending.push(resolve)));
  const page = loadRouter({ host });
  await page.RAMU3Daddons.VER_aviradazuruv.started;
  const two = { ...DOCUMENT, objects: [...DOCUMENT.objects, { vid: 'b', type: 'cube' }] };
  page.RAMU3D.async.generate(two, 'a', 'threem', 32);
  page.RAMU3D.async.generate(two, 'b', 'threem', 32);
  await until('both sent', () => pending.length >= 2 || undefined);
  const add = page.RAMU3D.threem.addCSGObject;
  // Work the first mesh's task leaves for its end comes before the second answer is handled.
  page.RAMU3D.threem.addCSGObject = function (vid) {
    add.apply(this, arguments);
    if (vid === 'a') Promise.resolve().then(() => page.calls.push(['after a']));
  };
  pending.forEach((resolve) => resolve(JSON.stringify(TRIANGLE_REPLY)));
  await until('both shown', () => added(page).length >= 2 || undefined);
  assert.deepStrictEqual(page.calls.filter((c) => ['done', 'add', 'after a'].includes(c[0])).map((c) => c.slice(0, 2).join(' ')),
    ['done a', 'add a', 'after a', 'done b', 'add b']);
});

test('failed or broken native builds make the completion call and hand the request to the built-in engine', async () => {
  const answers = [Promise.reject('Zeitlimit ueberschritten'), 'not json', JSON.stringify({ numTri: 1, vp: 'AAA', tv: 'AAAA' }), '{"empty":true}'];
  const { host } = nativeHost((op, payload, n) => answers[n - 1]);
  const page = loadRouter({ host });
  await page.RAMU3Daddons.VER_aviradazuruv.started;
  // Each failure ends the build and hands it on in one step; the empty answer only ends it.
  for (const callsAfter of [2, 4, 6, 7]) {
    page.RAMU3D.async.generate(DOCUMENT, 'a', 'threem', 32);
    await until(`${callsAfter} calls`, () => page.calls.length >= callsAfter || undefined);
  }
  const builtIn = ['builtIn', 'a', 'threem', 32];
  assert.deepStrictEqual(page.calls, [['done', 'a'], builtIn, ['done', 'a'], builtIn, ['done', 'a'], builtIn, ['done', 'a']]);
  assert.strictEqual(page.lines.filter(([, text]) => text.startsWith('[VER_aviradazuruv] native build error:')).length, 3);
});

test('a view past a bound fails at once; other failures take the retry\'s count to the built-in engine, whose retries end', async () => {
  const BOUND = 'torvane-cli: build failed: object "a": text.content: 5242880 is more than 1000';
  const rows = [
    { failure: BOUND, attempt: undefined, calls: [['done', 'a'], ['failed', 'a', BOUND]] },
    { failure: 'Zeitlimit ueberschritten', attempt: 2, calls: [['done', 'a'], ['builtIn', 'a', 'threem', 32, 2]] },
  ];
  for (const row of rows) {
    const { host } = nativeHost(() => Promise.reject(row.failure));
    const page = loadRouter({ host });
    await page.RAMU3Daddons.VER_aviradazuruv.started;
    page.RAMU3D.async.generate(DOCUMENT, 'a', 'threem', 32, row.attempt);
    await until(row.failure, () => page.calls.length >= row.calls.length || undefined);
    assert.deepStrictEqual(page.calls, row.calls, row.failure);
  }
});

test('downloads are named after the object or the document, and a download! aim after its text', async () => {
  const { host, runs } = nativeHost((op) => (op === 'build' ? JSON.stringify(TRIANGLE_REPLY) : '{"xml":""}'));
  const page = loadRouter({ host });
  await page.RAMU3Daddons.VER_aviradazuruv.started;
  const rows = [
    { vid: 'a', aim: 'stl', resolution: undefined, file: 'left_part.stl', segments: 192 },
    { vid: '_all_', aim: 'stl', resolution: 64, file: 'plate_v2.stl', segments: 192 },
    { vid: '_all_', aim: 'download!preview', resolution: 16, file: 'preview.stl', segments: 48 },
    { vid: '_all_', aim: 'download!', resolution: 16, file: 'model.stl', segments: 48 },
  ];
  const downloads = () => page.calls.filter((c) => c[0] === 'download');
  for (const [i, row] of rows.entries()) {
    page.RAMU3D.async.generate(DOCUMENT, row.vid, row.aim, row.resolution);
    await until(row.file, () => downloads().length > i || undefined);
  }
  assert.deepStrictEqual(downloads().map((c) => c[1]), rows.map((r) => r.file));
  assert.deepStrictEqual(runs.map((r) => r.payload.segments), rows.map((r) => r.segments));
});

// The meshes of an export of several objects are the tool's, built as an STL is (three times the resolution,
// within the triangle bound) and with the colours of an object's sources where it shows them.
test('an export mesh is the tool\'s build within the bound; only failures other than a bound go to the built-in engine', async () => {
  const replies = {
    a: JSON.stringify({ ...TRIANGLE_REPLY, loweredSegments: 150 }),
    u: JSON.stringify(TRIANGLE_REPLY),
    e: '{"empty":true}',
    bound: Promise.reject(new Error('object "bound": a sphere of 24576 segments makes more than 4000000 triangles')),
    broken: Promise.reject(new Error('kaputt')),
  };
  Object.values(replies).forEach((reply) => typeof reply !== 'string' && reply.catch(() => {}));
  const { host, runs } = nativeHost((op, payload) => replies[payload.vid]);
  const page = loadRouter({ host });
  await page.RAMU3Daddons.VER_aviradazuruv.started;
  const document = { objects: [...DOCUMENT.objects, { vid: 'r', type: 'cube', color: { color: '#00ff00' } },
    { vid: 'u', type: 'union', baseObjects: ['r'] }, { vid: 'e', type: 'cube' }, { vid: 'bound', type: 'sphere' }, { vid: 'broken', type: 'cube' }] };
  const made = {};
  for (const vid of ['a', 'u', 'e', 'bound', 'broken']) {
    made[vid] = await page.RAMU3D.async.generateExportMesh(document, vid, 64).then((m) => m, (error) => error.message);
  }
  assert.deepStrictEqual(runs.map((r) => [r.op, r.payload.vid, r.payload.segments, r.payload.wantColors, r.payload.fitSegments]),
    ['a', 'u', 'e', 'bound', 'broken'].map((vid) => ['build', vid, 192, vid === 'u', true]));
  assert.deepStrictEqual(plain({ asked: made.a.asked, built: made.a.built, triangles: made.a.mesh.triangles, positions: made.a.mesh.positions }),
    { asked: 192, built: 150, triangles: { 0: 0, 1: 1, 2: 2 }, positions: { 0: 0, 1: 0, 2: 0, 3: 1, 4: 0, 5: 0, 6: 0, 7: 1, 8: 0 } });
  assert.strictEqual(made.e.mesh, null);
  assert.match(made.bound, /makes more than 4000000 triangles/);
  assert.deepStrictEqual(plain(page.calls.filter((c) => c[0] === 'builtInExportMesh')), [['builtInExportMesh', 'broken', 64]]);
  assert.strictEqual(page.RAMU3D.async.segmentsOf(64), 192);
});

test('contours and STL buffers come back in the order asked, failures as null or "empty"', async () => {
  const { host } = nativeHost((op, payload) => {
    if (payload.vid === 'bad') throw 'kaputt';
    if (op === 'cross_section') return JSON.stringify(payload.vid === 'a' ? { rings: [[0, 0, 1, 0, 1, 1], [5, 5, 6, 6]] } : { empty: true });
    return JSON.stringify(payload.vid === 'a' ? TRIANGLE_REPLY : { empty: true });
  });
  const page = loadRouter({ host });
  await page.RAMU3Daddons.VER_aviradazuruv.started;
  const cags = await new Promise((resolve) => page.RAMU3D.async.generateCAGs(DOCUMENT, ['a', 'bad', 'h'], resolve));
  assert.deepStrictEqual(plain(cags.map((c) => [c.vid, c.cag && c.cag.sides.length])), [['a', 3], ['bad', null], ['h', null]]);
  const progress = [];
  const buffers = await new Promise((resolve) => page.RAMU3D.async.generateStlBuffers(DOCUMENT, ['a', 'bad', 'h'], 0, (...p) => progress.push(p), resolve));
  assert.deepStrictEqual(plain(buffers.map((b) => [b.vid, b.stlBuffer && b.stlBuffer.byteLength, b.error])), [['a', 134, null], ['bad', null, 'empty'], ['h', null, 'empty']]);
  assert.deepStrictEqual(progress.map((p) => p[2]), [3, 3, 3]);
  const none = await new Promise((resolve) => page.RAMU3D.async.generateStlBuffers(DOCUMENT, [], 32, null, resolve));
  assert.deepStrictEqual(Array.from(none), []);
});

// Files that answer every fetch: the module's loader is the test's.
const SERVED = { fetch: () => Promise.resolve({ ok: true, text: () => Promise.resolve(''), arrayBuffer: () => Promise.resolve(new ArrayBuffer(0)) }) };

test('a probe without ok leads to the WASM road; a module that cannot start ends the start with a notice in plain text', async () => {
  for (const probe of ['{}', '{"ok":false}', 'not json']) {
    const page = loadRouter({ host: () => probe, globals: SERVED });
    const addon = page.RAMU3Daddons.VER_aviradazuruv;
    addon.wasm.importModule = () => Promise.resolve({ default: () => Promise.reject(new Error('<b>kein Modul</b>')) });
    await addon.started;
    assert.strictEqual(addon.status, 'failed', probe);
    assert.strictEqual(addon.native, false);
    const notice = page.document.body.children[0];
    assert.strictEqual(notice.textContent, 'CSG_torvane: <b>kein Modul</b>');
    assert.strictEqual(notice.innerHTML, undefined, 'the notice never parses its text as markup');
    assert.strictEqual(notice.attributes.role, 'alert');
  }
});

test('module files missing beside the page (a saved copy of it) end the start without a notice', async () => {
  const cases = [
    { name: 'no module script', globals: {}, importModule: () => Promise.reject(new Error('Failed to fetch dynamically imported module')) },
    { name: 'no WASM file', globals: { fetch: () => Promise.resolve({ ok: false, status: 404, text: () => Promise.resolve('') }) }, importModule: () => Promise.resolve({ default: () => Promise.resolve({}) }) },
    { name: 'no helper module', globals: SERVED, importModule: (url) => (url.includes('ramumanifold') ? Promise.reject(new Error('offline')) : Promise.resolve({ default: () => Promise.resolve({}) })) },
  ];
  for (const { name, globals, importModule } of cases) {
    const page = loadRouter({ host: () => '{}', globals });
    const addon = page.RAMU3Daddons.VER_aviradazuruv;
    addon.wasm.importModule = importModule;
    await addon.started;
    assert.strictEqual(addon.status, 'failed', name);
    assert.deepStrictEqual(page.document.body.children, [], name);
    assert.ok(page.lines.some(([level, text]) => level === 'log' && text.includes('Engine-Dateien fehlen')), name);
  }
});

test('reading Module in native mode starts loading the WASM files once, in the background, and yields null', async () => {
  const { host } = nativeHost(() => JSON.stringify(TRIANGLE_REPLY));
  const page = loadRouter({ host });
  const addon = page.RAMU3Daddons.VER_aviradazuruv;
  const imported = [];
  addon.wasm.importModule = (url) => {
    imported.push(url);
    return Promise.reject(new Error('offline'));
  };
  await addon.started;
  assert.strictEqual(addon.wasm.hasStarted(), false, 'the native start loads nothing');
  assert.strictEqual(addon.Module, null);
  assert.strictEqual(addon.Module, null);
  await until('the failed load told', () => page.lines.some(([, text]) => text.includes('lazy WASM-Laden (CSG_mixed-Module-Zugriff) fehlgeschlagen: offline')) || undefined);
  assert.deepStrictEqual(imported.map((url) => url.replace(/^.*\//, '')), ['torvane.js?v=0.1.5']);
  assert.strictEqual(addon.status, 'ready');
});

test('a per-object export the tool refuses is told to the user; only failures other than a bound go to the built-in engine', async () => {
  const BOUND = 'torvane-cli: build failed: object "a": a sphere of 24576 segments makes 603979776 triangles, more than 4000000';
  const rows = [
    { name: 'STL past the triangle bound', aim: 'stl', failure: BOUND, alert: `STL-Export fehlgeschlagen: ${BOUND}`, builtIn: false },
    { name: 'STL past a number\'s size', aim: 'stl', failure: 'torvane-cli: build failed: object "a": x: 1e+300 is beyond 1e+09 in size',
      alert: 'STL-Export fehlgeschlagen: torvane-cli: build failed: object "a": x: 1e+300 is beyond 1e+09 in size', builtIn: false },
    { name: 'STL of a tool that broke', aim: 'stl', failure: 'Zeitlimit ueberschritten', alert: null, builtIn: true },
    { name: '3MF past the triangle bound', aim: '3mf', failure: BOUND, alert: `3MF-Export fehlgeschlagen: ${BOUND}`, builtIn: false },
    { name: '3MF of a tool that broke', aim: '3mf', failure: 'Zeitlimit ueberschritten', alert: '3MF-Export fehlgeschlagen: Zeitlimit ueberschritten', builtIn: false },
  ];
  for (const row of rows) {
    const alerts = [];
    const { host } = nativeHost(() => Promise.reject(row.failure));
    const page = loadRouter({ host, globals: { alert: (text) => alerts.push(text) } });
    await page.RAMU3Daddons.VER_aviradazuruv.started;
    page.RAMU3D.async.generate(DOCUMENT, 'a', row.aim, 8192);
    // Every row ends in an alert or the built-in engine's build.
    await until(row.name, () => alerts.length + page.calls.length > 0 || undefined);
    assert.deepStrictEqual(alerts, row.alert ? [row.alert] : [], row.name);
    assert.deepStrictEqual(page.calls, row.builtIn ? [['builtIn', 'a', row.aim, 8192]] : [], row.name);
  }
  const { host } = nativeHost(() => Promise.reject(BOUND));
  const page = loadRouter({ host });
  await page.RAMU3Daddons.VER_aviradazuruv.started;
  const cags = await new Promise((resolve) => page.RAMU3D.async.generateCAGs(DOCUMENT, ['a'], 8192, resolve));
  assert.deepStrictEqual(plain(cags), [{ vid: 'a', cag: null, error: BOUND }]);
});

// The open tab of a page in preview mode: the preview asks the engine for the whole document, as its view
// request does once the queue passes it on.
function inPreview(page, objects) {
  const file = { name: 'Vorschau', objects };
  const tab = { getAttribute: (name) => (name === 'data-ramu3d-tab' ? 'tab1' : null) };
  page.document.querySelector = (selector) => (selector === '[data-ramu3d-tab]' ? tab : null);
  page.RAMU3D.tabs = { tab1: { file } };
  page.RAMU3D.panel = { preview: { isActive: true, generatePreview: () => page.RAMU3D.async.generate(file, '_all_', 'threem', 32) } };
}

test('in preview the engine builds the preview mesh before the object meshes, also when its start fails', async () => {
  const objects = [{ vid: 'a', type: 'cube' }, { vid: 'b', type: 'cube' }];
  const { host, runs } = nativeHost(() => JSON.stringify(TRIANGLE_REPLY));
  const ready = loadRouter({ host });
  inPreview(ready, objects);
  await ready.RAMU3Daddons.VER_aviradazuruv.started;
  await until('three sent', () => runs.length >= 3 || undefined);
  assert.deepStrictEqual(runs.map((r) => r.payload.vid), ['_all_', 'a', 'b']);

  const failed = loadRouter({ host: () => '{}' });
  failed.RAMU3Daddons.VER_aviradazuruv.wasm.importModule = () => Promise.reject(new Error('Failed to fetch dynamically imported module'));
  inPreview(failed, objects);
  await failed.RAMU3Daddons.VER_aviradazuruv.started;
  assert.deepStrictEqual(failed.calls.filter((c) => c[0] === 'builtIn').map((c) => c[1]), ['_all_', 'a', 'b']);
});

test('builds, whole-document exports and cross sections carry only the attachments their objects can read', async () => {
  const { host, runs } = nativeHost((op) => (op === 'cross_section' ? '{"empty":true}' : JSON.stringify(TRIANGLE_REPLY)));
  const page = loadRouter({ host });
  await page.RAMU3Daddons.VER_aviradazuruv.started;
  const document = {
    name: 'Teile',
    objects: [
      { vid: 'cube', type: 'cube' },
      { vid: 'mesh', type: 'polygons', attachmentVids: ['big'] },
      { vid: 'cut', type: 'subtract', baseObjects: ['mesh'], subtractObjects: ['cube'] },
    ],
    attachments: [{ vid: 'big', filetype: 'model/stl', content: 'AAAA' }, { vid: 'notes', filetype: 'text/plain', content: 'x' }],
  };
  page.RAMU3D.async.generate(document, 'cube', 'threem', 32);
  page.RAMU3D.async.generate(document, 'cut', 'threem', 32);
  page.RAMU3D.async.generate(document, '_all_', 'stl', 32);
  await until('three sent', () => runs.length >= 3 || undefined);
  await new Promise((resolve) => page.RAMU3D.async.generateCAGs(document, ['mesh', 'cube'], resolve));
  const sent = runs.map((r) => [r.op, r.payload.vid, JSON.parse(r.payload.jsonStr).attachments.map((a) => a.vid)]);
  assert.deepStrictEqual(sent, [
    ['build', 'cube', []],
    ['build', 'cut', ['big']],
    ['build', '_all_', ['big']],
    ['cross_section', 'mesh', ['big']],
    ['cross_section', 'cube', []],
  ]);
  const cut = JSON.parse(runs[1].payload.jsonStr);
  assert.deepStrictEqual(cut.objects.map((o) => o.vid), ['cube', 'mesh', 'cut'], 'every object still goes');
  assert.strictEqual(cut.name, 'Teile');
});

// A per-object export asks the tool to keep within the triangle bound; a file it built with fewer segments
// than asked for is offered and said so once, and a notice stands while the tool works.
test('a per-object export is built within the triangle bound: a lowered file says so once, a notice shows meanwhile', async () => {
  const rows = [
    { aim: 'stl', op: 'build', reply: { ...TRIANGLE_REPLY, loweredSegments: 2000 }, file: 'left_part.stl',
      alert: 'STL-Export: mit 24576 Segmenten wären es zu viele Dreiecke, die Datei hat 2000 Segmente.' },
    { aim: '3mf', op: 'build_xml', reply: { xml: '<model><object id="1"/></model>', loweredSegments: 1414 }, file: 'left_part.3mf',
      alert: '3MF-Export: mit 24576 Segmenten wären es zu viele Dreiecke, die Datei hat 1414 Segmente.' },
    { aim: 'stl', op: 'build', reply: TRIANGLE_REPLY, file: 'left_part.stl', alert: null },
  ];
  for (const row of rows) {
    const alerts = [];
    let answer;
    const replied = new Promise((resolve) => { answer = resolve; });
    const { host, runs } = nativeHost(() => replied.then(() => JSON.stringify(row.reply)));
    const page = loadRouter({ host, globals: { alert: (text) => alerts.push(text) } });
    loadScripts(page, ['node_modules/jszip/dist/jszip.min.js', 'app/files/threemf-writer.js']);
    await page.RAMU3Daddons.VER_aviradazuruv.started;
    page.RAMU3D.async.generate(DOCUMENT, 'a', row.aim, 8192);
    await until(`${row.aim} sent`, () => runs.length >= 1 || undefined);
    assert.deepStrictEqual(page.exportNotices(), [`${row.aim.toUpperCase()}-Export wird berechnet …`], row.aim);
    assert.deepStrictEqual([runs[0].op, runs[0].payload.segments, runs[0].payload.fitSegments], [row.op, 24576, true]);
    answer();
    await until(`${row.aim} offered`, () => page.calls.some((c) => c[0] === 'download') || undefined);
    assert.deepStrictEqual(page.calls.filter((c) => c[0] === 'download').map((c) => c[1]), [row.file]);
    assert.deepStrictEqual(alerts, row.alert ? [row.alert] : []);
    assert.deepStrictEqual(page.exportNotices(), []);
  }
});

// The union of 50 overlapping spheres at the finest level (8192): each sphere alone would be lowered to fit
// the bound, 50 times 4,000,000 triangles together (the tool ran out of 16 GB). The tool is asked for the
// segments at which their estimate fits instead, and the file says so; a count no lowering helps is refused
// at once, without a tool run.
test('an export of many round parts is lowered by their estimate before the tool is asked, or refused at once', async () => {
  const union = sphereUnion(50);
  const cylinders = { objects: [{ vid: 'c', type: 'cylinder', visible: false, size: { segments: 101 } }, { vid: 'g', type: 'grid', name: 'Raster', baseObjects: ['c'], grid: { rows: 100, columns: 100 } }] };
  const rows = [
    { document: union, vid: 'union', aim: 'stl', op: 'build', reply: TRIANGLE_REPLY, file: 'Kugelhaufen.stl',
      alert: 'STL-Export: mit 24576 Segmenten wären es zu viele Dreiecke, die Datei hat 282 Segmente.' },
    { document: union, vid: '_all_', aim: 'stl', op: 'build', reply: TRIANGLE_REPLY, file: 'Kugeln.stl',
      alert: 'STL-Export: mit 24576 Segmenten wären es zu viele Dreiecke, die Datei hat 282 Segmente.' },
    { document: union, vid: 'union', aim: '3mf', op: 'build_xml', reply: { xml: '<model><object id="1"/></model>' }, file: 'Kugelhaufen.3mf',
      alert: '3MF-Export: mit 24576 Segmenten wären es zu viele Dreiecke, die Datei hat 282 Segmente.' },
    { document: cylinders, vid: 'g', aim: 'stl', alert: 'STL-Export fehlgeschlagen: das Objekt g ergibt 4040000 Dreiecke, mehr als 4000000' },
  ];
  for (const row of rows) {
    const alerts = [];
    const { host, runs } = nativeHost(() => JSON.stringify(row.reply));
    const page = loadRouter({ host, globals: { alert: (text) => alerts.push(text) } });
    loadScripts(page, ['node_modules/jszip/dist/jszip.min.js', 'app/files/threemf-writer.js']);
    await page.RAMU3Daddons.VER_aviradazuruv.started;
    page.RAMU3D.async.generate(row.document, row.vid, row.aim, 8192);
    await until(row.vid, () => alerts.length > 0 || undefined);
    assert.deepStrictEqual(runs.map((r) => [r.op, r.payload.segments]), row.op ? [[row.op, 282]] : [], row.vid);
    assert.deepStrictEqual(page.calls.filter((c) => c[0] === 'download').map((c) => c[1]), row.file ? [row.file] : [], row.vid);
    assert.deepStrictEqual(alerts, [row.alert], row.vid);
    assert.deepStrictEqual(page.exportNotices(), [], row.vid);
  }
});
