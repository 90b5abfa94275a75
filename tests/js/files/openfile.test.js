'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');
const { fakeHost, flush, mockedClock } = require('../../support/fake-host');

const DESKTOP = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15';
const ANDROID = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36';
const BUILT_IN = { name: 'Start', vid: 'v0', objects: [{ vid: 'o0' }] };
const doc = (fields) => JSON.stringify({ objects: [{ vid: 'o1' }], ...fields });

// The neighbours the add-on uses: the core's loader (which also sets the template record) and a start sequence
// that keeps its own copy of the start document as the tab's document, as the page's start does.
function fakeCore() {
  const log = { loads: 0, generated: [], resets: 0 };
  const RAMU3D = {
    utils: { sanitizeFile: (file) => file },
    docnav: { reset: () => log.resets++ },
    threem: { clear() {} },
    csg: { generateAll: (file) => log.generated.push(file) },
    apps: { RAMU3D: { filebase: { objects: [] } } },
    template: {
      ramu: null,
      load(callback) {
        log.loads++;
        this.ramu = BUILT_IN;
        callback(BUILT_IN);
      },
    },
  };
  const start = (loaded) => {
    RAMU3D.tabs = { tab1: { file: JSON.parse(JSON.stringify(loaded)) } };
  };
  return { RAMU3D, log, start };
}

function openfilePage(t, { answers = {}, agent = DESKTOP, globals = {}, confirmAnswer = true, bridge = true } = {}) {
  const clock = mockedClock(t);
  const fake = fakeHost(answers);
  const seen = { alerts: [], infos: [], errors: [], confirms: [] };
  const events = {};
  const core = fakeCore();
  const context = createPageContext({
    ...clock,
    navigator: { userAgent: agent },
    alert: (text) => seen.alerts.push(text),
    confirm: (text) => {
      seen.confirms.push(text);
      return confirmAnswer;
    },
    console: {
      info: (...a) => seen.infos.push(a.join(' ')),
      error: (...a) => seen.errors.push(a.map(String).join(' ')),
      warn() {},
      log() {},
    },
    addEventListener: (name, handler) => (events[name] = handler),
    document: { hidden: false, getElementById: () => null, addEventListener: (name, handler) => (events[name] = handler) },
    RAMU3D: core.RAMU3D,
    ...(bridge ? { __RAMU_HOST__: fake.host } : {}),
    ...globals,
  });
  loadScripts(context, ['app/core/nesting.js', 'app/files/document-load.js', 'app/files/openfile.js']);
  const boot = () => core.RAMU3D.template.load(core.start);
  const openName = () => core.RAMU3D.tabs && core.RAMU3D.tabs.tab1.file.name;
  return { ...core, ...fake, seen, events, boot, openName, record: context.RAMU3Daddons.UI_openfile, context };
}

test('a file waiting at boot becomes the start document, which the start sequence builds as any other', async (t) => {
  let taken = false;
  const page = openfilePage(t, {
    answers: { ramu_take_opened_file: () => (taken ? null : ((taken = true), { name: 'C:\\Pläne\\Halter.NUDO', text: doc({}) })) },
  });
  await flush();
  page.boot();
  assert.strictEqual(page.log.loads, 0, 'neither the autosave nor the start document is loaded');
  assert.strictEqual(page.openName(), 'Halter');
  assert.strictEqual(page.RAMU3D.template.ramu.name, 'Halter');
  assert.strictEqual(page.RAMU3D.apps.RAMU3D.filebase.objects, page.RAMU3D.template.ramu.objects);
  assert.deepStrictEqual(page.log.generated, [], 'no second build of the start document');
  assert.strictEqual(page.record.status, 'active');
});

test('two files before boot: the first starts the application, the second replaces it right after', async (t) => {
  const page = openfilePage(t);
  page.send('ramu:open-file', { name: 'a.nudo', text: doc({ name: 'A' }) });
  page.send('ramu:open-file', { name: 'b.nudo', text: doc({ name: 'B' }) });
  page.send('ramu:open-file', { name: 'ignored.nudo', text: 42 });
  page.boot();
  assert.strictEqual(page.openName(), 'B');
  assert.deepStrictEqual(page.log.generated.map((f) => f.name), ['B'], 'A is built by the start sequence');
  assert.ok(page.seen.infos.includes('[UI_openfile] geladen: "B" (1 Objekte)'));
});

test('files that hold no document are refused at boot with the document message, and the start document loads', (t) => {
  const page = openfilePage(t);
  page.record.enqueue('x.nudo', 'kein JSON');
  page.record.enqueue('t.nudo', '{"objects":[{"vid":"a","type":"cu');
  page.record.enqueue('y.nudo', '{"objects":{}}');
  page.record.enqueue('z.nudo', '{"objects":[null]}');
  page.boot();
  const [x, truncated, ...rest] = page.seen.alerts;
  assert.match(x, /^„x\.nudo“ ist keine gültige NUDO-Datei \(JSON-Fehler: .+\)\.$/);
  assert.match(truncated, /^„t\.nudo“ ist keine gültige NUDO-Datei \(JSON-Fehler: .+\)\.$/);
  assert.deepStrictEqual(rest, [
    '„y.nudo“ ist keine gültige NUDO-Datei (keine Objektliste).',
    '„z.nudo“ ist keine gültige NUDO-Datei (Objekt 1: kein Datensatz).',
  ]);
  assert.strictEqual(page.log.loads, 1);
  assert.strictEqual(page.openName(), 'Start');
});

// Lists nested `levels` deep.
function nested(levels) {
  return '['.repeat(levels) + ']'.repeat(levels);
}

test('after boot a file replaces the open document at once; a refused one changes nothing', (t) => {
  const rows = [
    { text: doc({ name: 'Neu' }), open: 'Neu', alert: undefined },
    { text: 'nope', open: 'Start', alert: /^„d\.nudo“ ist keine gültige NUDO-Datei \(JSON-Fehler: .+\)\.$/ },
    { text: '{}', open: 'Start', alert: /^„d\.nudo“ ist keine gültige NUDO-Datei \(keine Objektliste\)\.$/ },
    { text: 'null', open: 'Start', alert: /keine Objektliste/ },
    { text: '[1]', open: 'Start', alert: /keine Objektliste/ },
    { text: '{"name":{"toString":1},"objects":[]}', open: 'Start', alert: /^„d\.nudo“ ist keine gültige NUDO-Datei \(Feld „name“ hat einen falschen Typ\)\.$/ },
    { text: '{"objects":[1]}', open: 'Start', alert: /\(Objekt 1: kein Datensatz\)\.$/ },
    { text: '{"objects":[{"vid":"a"},null]}', open: 'Start', alert: /\(Objekt 2: kein Datensatz\)\.$/ },
    { text: '{"objects":[{"type":["box"]}]}', open: 'Start', alert: /\(Objekt 1: Feld „type“ hat einen falschen Typ\)\.$/ },
    { text: '{"objects":[],"attachments":[null]}', open: 'Start', alert: /\(Anhang 1: kein Datensatz\)\.$/ },
    { text: '{"objects":[],"lastmodify":{}}', open: 'Start', alert: /\(Feld „lastmodify“ hat einen falschen Typ\)\.$/ },
    // The document record and 255 lists in a member are the 256 levels a document may have; one more is refused.
    { text: `{"name":"Tief","objects":[],"extra":${nested(255)}}`, open: 'Tief', alert: undefined },
    { text: `{"objects":[],"extra":${nested(256)}}`, open: 'Start', alert: /^„d\.nudo“ ist keine gültige NUDO-Datei \(Werte tiefer als 256 Ebenen verschachtelt\)\.$/ },
    { text: `{"objects":[{"type":"cube","size":${nested(50000)}}]}`, open: 'Start', alert: /Werte tiefer als 256 Ebenen/ },
  ];
  for (const row of rows) {
    const page = openfilePage(t);
    page.boot();
    page.send('ramu:open-file', { name: 'd.nudo', text: row.text });
    assert.strictEqual(page.openName(), row.open, row.text);
    if (row.alert) assert.match(page.seen.alerts[0], row.alert);
    else assert.deepStrictEqual(page.seen.alerts, []);
  }
});

test('a document that fails while it is shown is not left open: the one before comes back', (t) => {
  const page = openfilePage(t);
  page.boot();
  const before = page.RAMU3D.tabs.tab1;
  page.RAMU3D.csg.generateAll = (file) => {
    if (file.name === 'Kaputt') throw new Error('Ansicht nicht baubar');
    page.log.generated.push(file);
  };
  page.send('ramu:open-file', { name: 'k.nudo', text: doc({ name: 'Kaputt' }) });
  assert.strictEqual(page.RAMU3D.tabs.tab1, before);
  assert.deepStrictEqual(page.seen.alerts, ['„k.nudo“ konnte nicht geöffnet werden: Ansicht nicht baubar']);
  assert.strictEqual(page.log.generated.at(-1), before.file, 'the views are rebuilt for the document that stays');
});

test('a document without a name takes the stem of its file name', (t) => {
  const rows = [
    ['Haus.NUDO', 'Haus'],
    ['C:\\Daten\\Halter.nudo', 'Halter'],
    ['/home/a/teil.json', 'teil.json'],
    ['', 'nudo3d'],
    [undefined, 'nudo3d'],
  ];
  const page = openfilePage(t);
  page.boot();
  for (const [fileName, name] of rows) {
    page.record.enqueue(fileName, doc({}));
    assert.strictEqual(page.openName(), name, String(fileName));
  }
});

test('without boot, queued files load after the boot time-out, counted from the first of them', (t) => {
  const rows = [
    { setting: undefined, ms: 20000 },
    { setting: 0, ms: 20000 },
    { setting: -1, ms: 20000 },
    { setting: '5000', ms: 20000 },
    { setting: 5000, ms: 5000 },
  ];
  for (const row of rows) {
    const page = openfilePage(t, { globals: { RAMU3D_openfileBootTimeoutMs: row.setting } });
    page.RAMU3D.tabs = { tab1: { file: BUILT_IN } };
    page.record.enqueue('a.nudo', doc({ name: 'A' }));
    t.mock.timers.tick(row.ms - 250);
    assert.strictEqual(page.openName(), 'Start', String(row.setting));
    t.mock.timers.tick(250);
    assert.strictEqual(page.openName(), 'A', String(row.setting));
  }
});

test('a file that times out before the tabs exist is refused as not ready', (t) => {
  const page = openfilePage(t);
  page.record.enqueue('a.nudo', doc({}));
  t.mock.timers.tick(20000);
  assert.deepStrictEqual(page.seen.alerts, ['NUDO3D ist noch nicht bereit, um „a.nudo“ zu öffnen.']);
});

test('the desktop polls at once and every 250 ms for 30 s; failed polls are ignored', async (t) => {
  const page = openfilePage(t, { answers: { ramu_take_opened_file: new Error('weg') } });
  assert.strictEqual(page.commands('ramu_take_opened_file').length, 1);
  t.mock.timers.tick(29750);
  assert.strictEqual(page.commands('ramu_take_opened_file').length, 120);
  t.mock.timers.tick(5000);
  assert.strictEqual(page.commands('ramu_take_opened_file').length, 120);
  assert.deepStrictEqual(page.commands('ramu_android_take_opened_file'), []);
  await flush();
  assert.deepStrictEqual(page.seen.errors, []);
});

// A mobile host offering one file: its bytes are served by ramu_read_file_chunk.
function mobileAnswers(bytes, pending = true) {
  return {
    ramu_android_take_opened_file: { pending, path: '/cache/f.nudo', name: 'f.nudo', size: bytes.length },
    ramu_read_file_chunk: ({ offset, len }) => Buffer.from(bytes.subarray(offset, offset + len)).toString('base64'),
  };
}

test('the mobile path reads the file in pieces and keeps a character split between two pieces whole', async (t) => {
  const name = 'a'.repeat(786432 - '{"objects":[],"name":"'.length - 1) + 'ä';
  const bytes = Buffer.from(JSON.stringify({ objects: [], name }));
  const page = openfilePage(t, { agent: ANDROID, answers: mobileAnswers(bytes) });
  page.boot();
  await flush();
  await flush();
  assert.deepStrictEqual(page.commands('ramu_read_file_chunk').map((c) => [c.args.offset, c.args.len]), [
    [0, 786432],
    [786432, bytes.length - 786432],
  ]);
  assert.strictEqual(page.openName(), name);
  assert.deepStrictEqual(page.seen.confirms, [], 'the file found at start is opened without a question');
  assert.deepStrictEqual(page.commands('ramu_take_opened_file'), []);
});

test('on the mobile path a later file is opened only after a yes, checked at once and 800 ms after each return', async (t) => {
  const rows = [
    { pending: false, confirmAnswer: true, confirms: 0, open: 'Start' },
    { pending: true, confirmAnswer: false, confirms: 2, open: 'Start' },
    { pending: true, confirmAnswer: true, confirms: 2, open: 'Später' },
  ];
  for (const row of rows) {
    const answers = mobileAnswers(Buffer.from(doc({ name: 'Später' })), row.pending);
    const later = answers.ramu_android_take_opened_file;
    let takes = 0;
    answers.ramu_android_take_opened_file = () => (takes++ === 0 ? { pending: false } : later);
    const page = openfilePage(t, { agent: ANDROID, answers, confirmAnswer: row.confirmAnswer });
    page.boot();
    await flush();
    page.events.focus();
    t.mock.timers.tick(800);
    await flush();
    await flush();
    assert.strictEqual(page.commands('ramu_android_take_opened_file').length, 3, JSON.stringify(row));
    assert.strictEqual(page.seen.confirms.length, row.confirms, JSON.stringify(row));
    if (row.confirms) assert.strictEqual(page.seen.confirms[0], 'Aktuelles Dokument schließen und „f.nudo“ öffnen?');
    assert.strictEqual(page.openName(), row.open, JSON.stringify(row));
  }
});

test('a failed mobile read is reported on the console and queues nothing', async (t) => {
  const page = openfilePage(t, {
    agent: ANDROID,
    answers: { ...mobileAnswers(Buffer.from('{}')), ramu_read_file_chunk: new Error('Datei nicht lesbar') },
  });
  page.boot();
  await flush();
  await flush();
  assert.deepStrictEqual(page.seen.errors, ['[UI_openfile] Android-Datei nicht lesbar: Error: Datei nicht lesbar']);
  assert.strictEqual(page.openName(), 'Start');
});

test('without the host bridge the add-on is inactive and wraps nothing', (t) => {
  const page = openfilePage(t, { bridge: false });
  const load = page.RAMU3D.template.load;
  t.mock.timers.tick(1000);
  assert.strictEqual(page.record.status, 'inactive');
  assert.strictEqual(page.RAMU3D.template.load, load);
  assert.strictEqual(load._openfileWrapped, undefined);
});
