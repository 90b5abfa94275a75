'use strict';
const test = require('node:test');
const assert = require('node:assert');
const v8 = require('v8');
const vm = require('vm');
const { createPageContext, loadScripts } = require('../../support/page-scripts');
const { flush, mockedClock } = require('../../support/fake-host');

const START = { name: 'Start', vid: 'v0', objects: [] };
const REMEMBER_SCRIPTS = ['app/core/next-turn.js', 'app/core/text-bytes.js', 'app/files/host-text-file.js', 'app/files/refused-keep.js', 'app/files/attachment-files.js', 'app/files/autosave-history.js', 'app/files/rememberfile.js'];

// Local storage held in a Map; a write that would take the stored text past `quota` characters is refused.
function fakeStorage(initial = {}, quota = Infinity) {
  const items = new Map(Object.entries(initial));
  const size = () => [...items.values()].reduce((n, v) => n + v.length, 0);
  return {
    items,
    getItem: (key) => (items.has(key) ? items.get(key) : null),
    setItem(key, value) {
      const before = items.get(key);
      items.set(key, String(value));
      if (size() > quota) {
        if (before === undefined) items.delete(key);
        else items.set(key, before);
        throw new Error('QuotaExceededError');
      }
    },
    removeItem: (key) => items.delete(key),
  };
}

// Lets the page's chains of host calls run to their end.
async function settle() {
  for (let i = 0; i < 100; i++) await flush();
}

function rememberPage(t, { storage = fakeStorage(), globals = {}, hash = {} } = {}) {
  const clock = mockedClock(t);
  const seen = { infos: [], alerts: [], dropdowns: [], generated: [] };
  const events = {};
  const context = createPageContext({
    ...clock,
    localStorage: storage,
    alert: (text) => seen.alerts.push(text),
    console: { info: (text) => seen.infos.push(text), error() {}, warn() {}, log() {} },
    addEventListener: (name, handler) => (events[name] = handler),
    RAMU3D_buildName: 'zedov',
    crypto: require('crypto').webcrypto,
    ...globals,
  });
  loadScripts(context, ['app/core/namespace.js', 'app/core/utils.js', 'app/core/nesting.js', 'app/ui/locale.js', 'app/files/document-load.js']);
  const RAMU3D = context.RAMU3D;
  const core = {
    loads: 0,
    load(callback) {
      core.loads++;
      RAMU3D.template.ramu = START;
      callback(START);
    },
  };
  Object.assign(RAMU3D, {
    hash: { get: (key) => hash[key] || null },
    template: { ramu: null, load: core.load },
    apps: { RAMU3D: { filebase: { objects: [] } } },
    ui: { init: () => 'built', dropdown: (anchor, items) => seen.dropdowns.push(JSON.parse(JSON.stringify(items))) },
    csg: { generateAll: (file) => seen.generated.push(file) },
  });
  loadScripts(context, REMEMBER_SCRIPTS);
  let started = null;
  const boot = () => RAMU3D.template.load((doc) => {
    started = doc;
    RAMU3D.tabs = { tab1: { file: JSON.parse(JSON.stringify(doc)) } };
  });
  const open = () => RAMU3D.tabs.tab1.file;
  const history = () => JSON.parse(storage.getItem('ramu3d.rememberfile.history.zedov') || '[]');
  return { RAMU3D, context, storage, seen, events, core, boot, open, started: () => started, history, record: context.RAMU3Daddons.UI_rememberfile };
}

test('the keys carry the build name, and the settings fall back to their defaults when unsuitable', (t) => {
  const rows = [
    { globals: {}, keys: ['ramu3d.rememberfile.zedov', 'ramu3d.rememberfile.history.zedov'] },
    { globals: { RAMU3D_buildName: '' }, keys: ['ramu3d.rememberfile', 'ramu3d.rememberfile.history'] },
    { globals: { RAMU3D_rememberfileStorageKey: 'k', RAMU3D_rememberfileHistoryKey: 'h' }, keys: ['k.zedov', 'h.zedov'] },
  ];
  for (const row of rows) {
    const page = rememberPage(t, { globals: row.globals });
    assert.strictEqual(page.seen.infos[0], `[UI_rememberfile] ready (Autosave + Restore + History, Keys: ${row.keys[0]} / ${row.keys[1]})`);
    assert.strictEqual(page.record.status, 'ready');
  }
});

test('a change is saved within one interval; an unchanged fingerprint or text writes nothing', (t) => {
  const page = rememberPage(t);
  page.boot();
  t.mock.timers.tick(2000);
  const key = 'ramu3d.rememberfile.zedov';
  assert.strictEqual(page.storage.getItem(key), JSON.stringify(START), 'the first tick stores the start document');
  page.open().name = 'unbemerkt';
  t.mock.timers.tick(2000);
  assert.strictEqual(JSON.parse(page.storage.getItem(key)).name, 'Start', 'neither lastmodify nor the counts changed');
  page.open().objects.push({ vid: 'o1' });
  t.mock.timers.tick(2000);
  assert.strictEqual(JSON.parse(page.storage.getItem(key)).name, 'unbemerkt');
  page.open().attachments = [{ content: { objects: [], lastmodify: 5 } }];
  page.events.pagehide();
  assert.strictEqual(JSON.parse(page.storage.getItem(key)).attachments.length, 1, 'hiding the page saves at once');
});

test('another document opened with the same times and counts as the saved one is saved', (t) => {
  const page = rememberPage(t);
  page.boot();
  t.mock.timers.tick(2000);
  const key = 'ramu3d.rememberfile.zedov';
  // From another program: no time of change, as many objects as the start document.
  page.RAMU3D.tabs.tab1 = { file: { name: 'Anderes', vid: 'v9', objects: [] } };
  t.mock.timers.tick(2000);
  assert.strictEqual(JSON.parse(page.storage.getItem(key)).name, 'Anderes');
  page.open().name = 'unbemerkt';
  t.mock.timers.tick(2000);
  assert.strictEqual(JSON.parse(page.storage.getItem(key)).name, 'Anderes', 'the same document unchanged in its counts is not written again');
});

test('the settings of interval and history size', (t) => {
  const rows = [
    { globals: { RAMU3D_rememberfileIntervalMs: 500 }, tick: 500, saved: true },
    { globals: { RAMU3D_rememberfileIntervalMs: 0 }, tick: 1999, saved: false },
    { globals: { RAMU3D_rememberfileIntervalMs: 'x' }, tick: 2000, saved: true },
  ];
  for (const row of rows) {
    const page = rememberPage(t, { globals: row.globals });
    page.boot();
    t.mock.timers.tick(row.tick);
    assert.strictEqual(page.storage.getItem('ramu3d.rememberfile.zedov') !== null, row.saved, JSON.stringify(row.globals));
  }
  const kept = [[2.7, 2], [0, 10], [-1, 10], ['3', 10], [0.5, 10]];
  for (const [max, count] of kept) {
    const page = rememberPage(t, { globals: { RAMU3D_rememberfileHistoryMax: max } });
    page.boot();
    for (let i = 0; i < 12; i++) {
      page.RAMU3D.tabs.tab1 = { file: { vid: `d${i}`, name: `D${i}`, objects: [], lastmodify: i + 1 } };
      page.events.pagehide();
    }
    assert.strictEqual(page.history().length, count, String(max));
    assert.strictEqual(page.history()[0].vid, 'd11');
  }
});

test('the history keeps one entry per document id, newest first, and drops the oldest when storage is full', (t) => {
  const page = rememberPage(t);
  page.boot();
  page.events.pagehide();
  page.RAMU3D.tabs.tab1 = { file: { vid: 'd1', objects: [], lastmodify: 1 } };
  page.events.pagehide();
  page.RAMU3D.tabs.tab1.file.lastmodify = 2;
  page.events.pagehide();
  const history = page.history();
  assert.deepStrictEqual(history.map((e) => [e.vid, e.name, e.file.lastmodify]), [['d1', 'nudo3d', 2], ['v0', 'Start', undefined]]);
  assert.strictEqual(typeof history[0].saved, 'number');

  const big = { vid: 'big', name: 'Gross', objects: [{ text: 'x'.repeat(300) }] };
  const small = rememberPage(t, { storage: fakeStorage({}, 1100) });
  small.boot();
  for (const vid of ['a', 'b', 'c']) {
    small.RAMU3D.tabs.tab1 = { file: { ...big, vid, lastmodify: vid } };
    small.events.pagehide();
  }
  assert.deepStrictEqual(small.history().map((e) => e.vid), ['c']);
  small.RAMU3D.tabs.tab1 = { file: { ...big, vid: 'd', lastmodify: 'd', objects: [{ text: 'x'.repeat(2000) }] } };
  small.events.pagehide();
  assert.ok(small.seen.infos.includes('[UI_rememberfile] Speichern fehlgeschlagen (QuotaExceededError)'));
});

const KEPT = (name, problem, place) =>
  `„${name}“ lässt sich nicht wiederherstellen (${problem}). Der gespeicherte Stand ist unverändert aufbewahrt: ${place}`;

test('the restore at start shows the stored document unless the fragment names one or the text is no document', async (t) => {
  const stored = JSON.stringify({ vid: 's', name: 'Gespeichert', objects: [{ vid: 'o' }] });
  const rows = [
    { value: stored, hash: {}, open: 'Gespeichert' },
    { value: stored, hash: { url: 'teil.nudo' }, open: 'Start' },
    { value: 'kein JSON', hash: {}, open: 'Start', problem: /^JSON-Fehler: / },
    { value: '{}', hash: {}, open: 'Start', problem: 'keine Objektliste' },
    { value: '', hash: {}, open: 'Start' },
    { value: '{"name":{"toString":1},"objects":[]}', hash: {}, open: 'Start', problem: 'Feld „name“ hat einen falschen Typ' },
    { value: '{"objects":[{"vid":"a"},null]}', hash: {}, open: 'Start', problem: 'Objekt 2: kein Datensatz' },
  ];
  for (const row of rows) {
    const page = rememberPage(t, { storage: fakeStorage({ 'ramu3d.rememberfile.zedov': row.value }), hash: row.hash });
    page.boot();
    await settle();
    assert.strictEqual(page.open().name, row.open, row.value);
    const refusedKeys = [...page.storage.items.keys()].filter((key) => key.includes('.refused.'));
    if (!row.problem) {
      assert.strictEqual(page.storage.items.has('ramu3d.rememberfile.zedov'), true, row.value);
      assert.deepStrictEqual([refusedKeys, page.seen.alerts], [[], []], row.value);
    } else {
      // A refused autosave is kept as it is and the user told where, and it is not offered again at the next start.
      assert.deepStrictEqual(refusedKeys, ['ramu3d.rememberfile.refused.1.zedov'], row.value);
      assert.strictEqual(page.storage.getItem(refusedKeys[0]), row.value);
      assert.strictEqual(page.storage.items.has('ramu3d.rememberfile.zedov'), false, row.value);
      assert.strictEqual(page.seen.alerts.length, 1, row.value);
      const [, problem] = /\((.*)\)\. Der gespeicherte Stand/.exec(page.seen.alerts[0]);
      if (row.problem instanceof RegExp) assert.match(problem, row.problem);
      else assert.strictEqual(page.seen.alerts[0], KEPT('Automatische Sicherung', row.problem, refusedKeys[0]));
      assert.ok(page.seen.infos.includes('[UI_rememberfile] ' + page.seen.alerts[0]), 'the console is told too');
    }
    if (row.open === 'Gespeichert') {
      assert.strictEqual(page.core.loads, 0);
      assert.strictEqual(page.RAMU3D.template.ramu, page.started());
      assert.ok(page.seen.infos.includes('[UI_rememberfile] Stand aus localStorage wiederhergestellt (1 Objekte)'));
      t.mock.timers.tick(2000);
      assert.strictEqual(page.history().length, 0, 'nothing is written after a restore until a change');
    }
  }
});

test('an autosave that no longer fits tells the user once per stretch of failures', (t) => {
  const page = rememberPage(t, { storage: fakeStorage({}, 600) });
  page.boot();
  const grow = (size, stamp) => {
    page.RAMU3D.tabs.tab1 = { file: { vid: 'q', name: 'Gross', lastmodify: stamp, objects: [{ text: 'x'.repeat(size) }] } };
    t.mock.timers.tick(2000);
  };
  const consoleLines = () => page.seen.infos.filter((line) => line === '[UI_rememberfile] Speichern fehlgeschlagen (QuotaExceededError)');
  grow(1000, 1);
  grow(1100, 2);
  grow(1200, 3);
  t.mock.timers.tick(6000);
  assert.strictEqual(page.seen.alerts.length, 1);
  assert.match(page.seen.alerts[0], /^Automatisches Speichern nicht mehr möglich: .*\(QuotaExceededError\)\. Bitte als Datei speichern/);
  assert.strictEqual(consoleLines().length, 1, 'the console is told once too');
  grow(10, 4);
  assert.strictEqual(JSON.parse(page.storage.getItem('ramu3d.rememberfile.zedov')).lastmodify, 4);
  grow(1000, 5);
  assert.strictEqual(page.seen.alerts.length, 2);
  assert.strictEqual(consoleLines().length, 2);
});

test('an autosave of a document that cannot become text tells the user once, and goes on when it can again', (t) => {
  const page = rememberPage(t);
  page.boot();
  t.mock.timers.tick(2000);
  const cyclic = { vid: 'k', name: 'Kreis', lastmodify: 1, objects: [] };
  cyclic.objects.push({ vid: 'a', type: 'cube', self: cyclic });
  page.RAMU3D.tabs.tab1 = { file: cyclic };
  t.mock.timers.tick(2000);
  cyclic.lastmodify = 2;
  t.mock.timers.tick(2000);
  assert.strictEqual(page.seen.alerts.length, 1);
  assert.match(page.seen.alerts[0], /^Automatisches Speichern nicht mehr möglich: das Dokument lässt sich nicht als Text schreiben \(Converting circular structure/);
  assert.deepStrictEqual(JSON.parse(page.storage.getItem('ramu3d.rememberfile.zedov')), START, 'the last written state stays');
  delete cyclic.objects[0].self;
  cyclic.lastmodify = 3;
  t.mock.timers.tick(2000);
  assert.strictEqual(JSON.parse(page.storage.getItem('ramu3d.rememberfile.zedov')).name, 'Kreis');
  assert.strictEqual(page.seen.alerts.length, 1);
});

// The desktop program's files as the host keeps them: the autosave ("autosave") and history files ("history/<slot>").
// Pieces go to a side file that replaces the file when the last piece arrives; reads answer 7 characters at a
// time. `failWrites` refuses every write. With `byteRoad` the host also takes calls that carry bytes: the
// attachment files ("attachments/<number>", their bytes kept as a Buffer), written whole in one call.
function fakeAutosaveHost(text = null, { failWrites = false, byteRoad = false } = {}) {
  const files = new Map(text === null ? [] : [['autosave', text]]);
  const sides = new Map();
  const attachments = new Map();
  const host = { files, attachments, calls: [], history: () => [...files.keys()].filter((name) => name.startsWith('history/')).sort() };
  Object.defineProperty(host, 'text', { get: () => (files.has('autosave') ? files.get('autosave') : null) });
  const fileOf = (command, args) => {
    if (command.startsWith('ramu_history')) return `history/${args.slot}`;
    return command.startsWith('ramu_refused') ? `refused/${args.stamp}` : 'autosave';
  };
  const commands = {
    // A refused state's last piece is answered with its path.
    write(name, args) {
      if (failWrites) throw new Error('kein Platz');
      sides.set(name, (args.first ? '' : sides.get(name)) + args.text);
      if (args.last) files.set(name, sides.get(name));
      return args.last && name.startsWith('refused/') ? `/daten/${name}.json` : null;
    },
    read(name, args) {
      if (!files.has(name)) return null;
      const whole = files.get(name);
      return { text: whole.slice(args.offset, args.offset + 7), next: Math.min(whole.length, args.offset + 7) };
    },
    remove(name) {
      files.delete(name);
      return null;
    },
  };
  host.__RAMU_HOST__ = { core: { invoke(command, args) {
    host.calls.push(command === 'ramu_set_close_guard' ? `${command}:${args.guard}` : command);
    if (command === 'ramu_set_close_guard') return Promise.resolve(null);
    if (command === 'ramu_attachments_keep') {
      [...attachments.keys()].filter((number) => !args.numbers.includes(number)).forEach((number) => attachments.delete(number));
      return Promise.resolve(null);
    }
    const operation = command.replace(/^ramu_(autosave|history|refused)_/, '');
    return new Promise((resolve) => resolve(commands[operation](fileOf(command, args), args)));
  } } };
  if (byteRoad) {
    host.__RAMU_HOST__.core.invokeBytes = (command, args, bytes) => new Promise((resolve) => {
      host.calls.push(command);
      if (command === 'ramu_attachment_write') {
        if (failWrites) throw new Error('kein Platz');
        attachments.set(args.number, Buffer.from(bytes));
        return resolve(null);
      }
      resolve(attachments.has(args.number) ? new Uint8Array(attachments.get(args.number)) : null);
    });
  }
  return host;
}

// Boots the page and lets the autosave file's read settle.
async function bootWithHost(page) {
  page.boot();
  for (let i = 0; i < 300 && !page.started(); i++) await flush();
}

test('in the desktop program a document local storage refuses goes to the autosave file and comes back from it', async (t) => {
  const host = fakeAutosaveHost();
  const page = rememberPage(t, { storage: fakeStorage({}, 600), globals: { __RAMU_HOST__: host.__RAMU_HOST__ } });
  await bootWithHost(page);
  const big = { vid: 'q', name: 'Gross ☃ 😀', lastmodify: 1, objects: [{ text: 'x'.repeat(1000) }] };
  page.RAMU3D.tabs.tab1 = { file: big };
  t.mock.timers.tick(2000);
  await flush();
  assert.deepStrictEqual(JSON.parse(host.text), big);
  assert.strictEqual(page.storage.getItem('ramu3d.rememberfile.zedov'), null, 'the older copy in local storage goes');
  assert.deepStrictEqual(page.seen.alerts, []);

  const again = rememberPage(t, { storage: page.storage, globals: { __RAMU_HOST__: host.__RAMU_HOST__ } });
  await bootWithHost(again);
  assert.deepStrictEqual(JSON.parse(JSON.stringify(again.started())), big);
  assert.strictEqual(again.core.loads, 0);

  // A document that fits again goes back to local storage, and the file goes.
  again.RAMU3D.tabs.tab1 = { file: START };
  t.mock.timers.tick(2000);
  await flush();
  assert.deepStrictEqual(JSON.parse(again.storage.getItem('ramu3d.rememberfile.zedov')), START);
  assert.strictEqual(host.text, null);
});

const bigDocument = (vid, size = 1000) => ({ vid, name: `Gross ${vid}`, lastmodify: 1, objects: [{ text: 'x'.repeat(size) }] });

test('in the desktop program a document too large for local storage has its history entry in a file and comes back after another replaced it', async (t) => {
  const host = fakeAutosaveHost();
  const page = rememberPage(t, { storage: fakeStorage({}, 600), globals: { __RAMU_HOST__: host.__RAMU_HOST__ } });
  await bootWithHost(page);
  page.RAMU3D.tabs.tab1 = { file: bigDocument('q') };
  t.mock.timers.tick(2000);
  await settle();
  const [entry] = page.history();
  assert.deepStrictEqual([entry.vid, entry.name, 'file' in entry], ['q', 'Gross q', false]);
  assert.deepStrictEqual(JSON.parse(host.files.get(`history/${entry.dataFile}`)), bigDocument('q'));

  // A second start's file (or "Neu") takes the autosave's place: the autosave file goes, the history keeps both.
  page.RAMU3D.tabs.tab1 = { file: { vid: 's', name: 'Klein', objects: [] } };
  t.mock.timers.tick(2000);
  await settle();
  assert.strictEqual(host.text, null);
  page.record.historyMenu('anchor');
  assert.deepStrictEqual(page.seen.dropdowns[0][0].map((row) => row.key.split(' · ')[0]), ['Klein', 'Gross q']);
  page.record.loadHistory('q');
  await settle();
  assert.deepStrictEqual(JSON.parse(JSON.stringify(page.open())), bigDocument('q'));
  assert.deepStrictEqual(page.seen.alerts, []);

  // A new state of the document replaces its file; once it is small again, the entry holds it and the file goes.
  page.open().lastmodify = 2;
  t.mock.timers.tick(2000);
  await settle();
  assert.deepStrictEqual(host.history(), [`history/${entry.dataFile}`]);
  assert.strictEqual(JSON.parse(host.files.get(`history/${entry.dataFile}`)).lastmodify, 2);
  page.open().objects = [];
  t.mock.timers.tick(2000);
  await settle();
  assert.deepStrictEqual(page.history()[0].file, { ...bigDocument('q'), lastmodify: 2, objects: [] });
  assert.deepStrictEqual(host.history(), []);
});

// A document with two meshes of 100,000 characters each, as an STL import keeps them (Base64).
function meshDocument(vid) {
  const mesh = (n) => Buffer.alloc(75000, n).toString('base64');
  return {
    vid, name: `Netze ${vid}`, lastmodify: 1,
    objects: [{ vid: 'o1', type: 'polygons', attachmentVids: ['a1', 'a2'] }],
    attachments: [
      { vid: 'a1', filetype: 'model/stl', filename: 'eins.stl', content: mesh(1) },
      { vid: 'a2', filetype: 'model/stl', filename: 'zwei.stl', content: mesh(2) },
      { vid: 'a3', filetype: 'image/png', filename: 'klein.png', content: 'iVBORw0K' },
    ],
  };
}

const plainCopy = (value) => JSON.parse(JSON.stringify(value));

test('a large document\'s large attachments go to files of their own once, shared by its autosave and history entry', async (t) => {
  const host = fakeAutosaveHost(null, { byteRoad: true });
  const page = rememberPage(t, { storage: fakeStorage({}, 600), globals: { __RAMU_HOST__: host.__RAMU_HOST__ } });
  await bootWithHost(page);
  const doc = meshDocument('m');
  page.RAMU3D.tabs.tab1 = { file: doc };
  t.mock.timers.tick(2000);
  await settle();
  const numbers = [...host.attachments.keys()];
  assert.strictEqual(numbers.length, 2, 'one file for each large attachment, none for the small one');
  assert.deepStrictEqual(numbers.map((n) => host.attachments.get(n).toString('latin1')), [doc.attachments[0].content, doc.attachments[1].content]);
  const stored = JSON.parse(host.text);
  assert.deepStrictEqual(stored.attachments, [
    { vid: 'a1', filetype: 'model/stl', filename: 'eins.stl', contentFile: numbers[0] },
    { vid: 'a2', filetype: 'model/stl', filename: 'zwei.stl', contentFile: numbers[1] },
    doc.attachments[2],
  ]);
  const [entry] = page.history();
  assert.deepStrictEqual(entry.attachmentFiles, numbers);
  assert.strictEqual(host.files.get(`history/${entry.dataFile}`), host.text, 'the history entry names the same files');

  // A change of an object writes the small text again, no attachment; a changed attachment gets a new file and the
  // old one goes once no stored state names it.
  const written = () => host.calls.filter((c) => c === 'ramu_attachment_write').length;
  doc.objects[0].name = 'Netz';
  doc.lastmodify = 2;
  t.mock.timers.tick(2000);
  await settle();
  assert.strictEqual(written(), 2);
  assert.strictEqual(JSON.parse(host.text).objects[0].name, 'Netz');
  doc.attachments[1].content = Buffer.alloc(75000, 3).toString('base64');
  doc.lastmodify = 3;
  t.mock.timers.tick(2000);
  await settle();
  assert.strictEqual(written(), 3);
  const now = JSON.parse(host.text).attachments.map((a) => a.contentFile);
  assert.deepStrictEqual([now[0], now[1] !== numbers[1]], [numbers[0], true]);
  assert.deepStrictEqual([...host.attachments.keys()].sort(), [now[0], now[1]].sort());

  // The next start reads every attachment back as it was, and writes none again.
  const again = rememberPage(t, { storage: page.storage, globals: { __RAMU_HOST__: host.__RAMU_HOST__ } });
  await bootWithHost(again);
  assert.deepStrictEqual(plainCopy(again.started()), plainCopy(doc));
  again.open().lastmodify = 4;
  t.mock.timers.tick(2000);
  await settle();
  assert.strictEqual(written(), 3);
  assert.deepStrictEqual(again.seen.alerts, []);
});

// The page's heap once everything unreachable is collected.
function collectedHeap() {
  v8.setFlagsFromString('--expose-gc');
  vm.runInNewContext('gc')();
  return process.memoryUsage().heapUsed;
}

test('a document another replaced lets go of its large attachments while its history entry keeps their files', async (t) => {
  const host = fakeAutosaveHost(null, { byteRoad: true });
  const page = rememberPage(t, { storage: fakeStorage({}, 2000), globals: { __RAMU_HOST__: host.__RAMU_HOST__ } });
  await bootWithHost(page);
  const MB = 1 << 20;
  const before = collectedHeap();
  // A content of 8 Mi characters in one piece of the heap, reachable only from the open document.
  const open = (vid) => {
    const doc = meshDocument(vid);
    doc.attachments[0].content = `${vid}${'A'.repeat(8 * MB)}`;
    doc.attachments[0].content.indexOf('\n');
    page.RAMU3D.tabs.tab1 = { file: doc };
  };
  open('m');
  t.mock.timers.tick(2000);
  await settle();
  assert.ok(collectedHeap() - before > 6 * MB, 'the open document holds its content');
  page.RAMU3D.tabs.tab1 = { file: meshDocument('n') };
  t.mock.timers.tick(2000);
  await settle();
  const first = page.history().find((entry) => entry.vid === 'm');
  assert.ok(first.attachmentFiles.every((number) => host.attachments.has(number)), 'the history entry of the first still names its files');
  const after = collectedHeap();
  assert.ok(after - before < 2 * MB, `the page still holds ${((after - before) / MB).toFixed(1)} MB`);
  page.record.loadHistory('m');
  await settle();
  assert.strictEqual(page.open().attachments[0].content.length, 8 * MB + 1, 'the entry comes back whole');
});

test('a history entry whose document names attachment files comes back whole; a missing file is told', async (t) => {
  const host = fakeAutosaveHost(null, { byteRoad: true });
  const page = rememberPage(t, { storage: fakeStorage({}, 600), globals: { __RAMU_HOST__: host.__RAMU_HOST__ } });
  await bootWithHost(page);
  page.RAMU3D.tabs.tab1 = { file: meshDocument('m') };
  t.mock.timers.tick(2000);
  await settle();
  page.RAMU3D.tabs.tab1 = { file: { vid: 's', name: 'Klein', objects: [] } };
  t.mock.timers.tick(2000);
  await settle();
  assert.strictEqual(host.attachments.size, 2, 'the history entry still names them');
  page.record.loadHistory('m');
  await settle();
  assert.deepStrictEqual(plainCopy(page.open()), meshDocument('m'));
  host.attachments.delete(page.history().find((e) => e.vid === 'm').attachmentFiles[0]);
  page.record.loadHistory('m');
  await settle();
  assert.strictEqual(page.seen.alerts.length, 1);
  assert.match(page.seen.alerts[0], /Anhang-Datei \d+ fehlt/);
});

test('an autosave file without a history entry gets one when it is restored', async (t) => {
  const host = fakeAutosaveHost(JSON.stringify(bigDocument('alt')));
  const page = rememberPage(t, { storage: fakeStorage({}, 600), globals: { __RAMU_HOST__: host.__RAMU_HOST__ } });
  await bootWithHost(page);
  await settle();
  assert.deepStrictEqual(page.history().map((e) => [e.vid, typeof e.dataFile]), [['alt', 'number']]);
  assert.deepStrictEqual(JSON.parse(host.files.get(host.history()[0])), bigDocument('alt'));
});

test('a history local storage cannot hold moves its largest documents to files, each file going with its entry', async (t) => {
  const host = fakeAutosaveHost();
  const globals = { __RAMU_HOST__: host.__RAMU_HOST__, RAMU3D_rememberfileHistoryMax: 3 };
  const page = rememberPage(t, { storage: fakeStorage({}, 1300), globals });
  await bootWithHost(page);
  const sizes = [300, 500, 100, 400, 50, 450, 200];
  for (const [i, size] of sizes.entries()) {
    page.RAMU3D.tabs.tab1 = { file: { vid: `d${i}`, name: `D${i}`, lastmodify: i + 1, objects: [{ text: 'x'.repeat(size) }] } };
    t.mock.timers.tick(2000);
    await settle();
    const history = page.history();
    assert.deepStrictEqual(history.map((e) => e.vid), [6, 5, 4, 3, 2, 1, 0].filter((n) => n <= i).slice(0, 3).map((n) => `d${n}`));
    assert.deepStrictEqual(host.history(), history.filter((e) => 'dataFile' in e).map((e) => `history/${e.dataFile}`).sort(), `after d${i}`);
    assert.ok(history.every((e) => ('dataFile' in e) !== ('file' in e)));
  }
  assert.ok(host.history().length > 0, 'some entries are in files');
  for (const vid of ['d4', 'd5', 'd6']) {
    page.record.loadHistory(vid);
    await settle();
    assert.strictEqual(page.open().vid, vid);
  }
  assert.deepStrictEqual(page.seen.alerts, []);
});

test('an entry whose file is gone or holds another document is refused, and outside the desktop program it is not offered', async (t) => {
  const entries = [{ vid: 'a', name: 'A', saved: 0, dataFile: 0 }, { vid: 'b', name: 'B', saved: 0, dataFile: 1 }];
  const storage = () => fakeStorage({ 'ramu3d.rememberfile.history.zedov': JSON.stringify(entries) });
  const host = fakeAutosaveHost();
  host.files.set('history/1', JSON.stringify({ vid: 'x', objects: [] }));
  const page = rememberPage(t, { storage: storage(), globals: { __RAMU_HOST__: host.__RAMU_HOST__ } });
  await bootWithHost(page);
  for (const vid of ['a', 'b']) page.record.loadHistory(vid);
  await settle();
  assert.deepStrictEqual(page.seen.alerts, [
    '„A“ konnte nicht geöffnet werden: der gespeicherte Stand fehlt',
    '„B“ konnte nicht geöffnet werden: der gespeicherte Stand gehört zu einem anderen Dokument',
  ]);
  assert.strictEqual(page.open().name, 'Start');

  const copy = rememberPage(t, { storage: storage() });
  copy.boot();
  copy.record.historyMenu('anchor');
  assert.deepStrictEqual(copy.seen.dropdowns[0], [[{ key: '(leer)', value: '' }]]);
});

test('while neither local storage nor the autosave file takes the document, a close asks first', async (t) => {
  const host = fakeAutosaveHost(null, { failWrites: true });
  const page = rememberPage(t, { storage: fakeStorage({}, 600), globals: { __RAMU_HOST__: host.__RAMU_HOST__ } });
  await bootWithHost(page);
  const grow = async (size, stamp) => {
    page.RAMU3D.tabs.tab1 = { file: { vid: 'q', name: 'Gross', lastmodify: stamp, objects: [{ text: 'x'.repeat(size) }] } };
    t.mock.timers.tick(2000);
    await flush();
  };
  await grow(1000, 1);
  await grow(1100, 2);
  assert.strictEqual(page.seen.alerts.length, 1);
  assert.match(page.seen.alerts[0], /\(kein Platz\)/);
  await grow(10, 3);
  assert.deepStrictEqual(host.calls.filter((c) => c.startsWith('ramu_set')), ['ramu_set_close_guard:true', 'ramu_set_close_guard:false']);
});

// A stored state that fails the document check: a name that is a record, as an agent could once store it.
const REFUSED_START = { ...START, name: { text: 'Start' }, lastmodify: 5 };
const REFUSED_PROBLEM = 'Feld „name“ hat einen falschen Typ';

test('a refused autosave and a refused history entry are kept for the user before anything replaces them', async (t) => {
  const refusedText = JSON.stringify(REFUSED_START);
  const otherState = { ...REFUSED_START, lastmodify: 4 };
  const historyOf = (file) => JSON.stringify([{ vid: 'v0', name: 'Start', saved: 1, file }]);
  const rows = [
    {
      // The user's document was the edited start document: the start document shown instead has its id.
      name: 'autosave and history entry of the same state', desktop: false,
      storage: { 'ramu3d.rememberfile.zedov': refusedText, 'ramu3d.rememberfile.history.zedov': historyOf(REFUSED_START) },
      kept: [['ramu3d.rememberfile.refused.1.zedov', refusedText, 'Automatische Sicherung']],
    },
    {
      name: 'a history entry of another state', desktop: false,
      storage: { 'ramu3d.rememberfile.history.zedov': historyOf(otherState) },
      // Kept at the first save that would replace it.
      kept: [['ramu3d.rememberfile.refused.2000.zedov', JSON.stringify(otherState), 'Start']],
    },
    {
      name: 'both, in the desktop program', desktop: true,
      storage: { 'ramu3d.rememberfile.zedov': refusedText, 'ramu3d.rememberfile.history.zedov': historyOf(otherState) },
      kept: [['/daten/refused/1.json', refusedText, 'Automatische Sicherung'], ['/daten/refused/2000.json', JSON.stringify(otherState), 'Start']],
    },
    {
      name: 'the autosave file', desktop: true, file: refusedText, storage: {},
      kept: [['/daten/refused/1.json', refusedText, 'Automatische Sicherung']],
    },
  ];
  for (const row of rows) {
    const host = fakeAutosaveHost(row.file === undefined ? null : row.file);
    const globals = row.desktop ? { __RAMU_HOST__: host.__RAMU_HOST__ } : {};
    const page = rememberPage(t, { storage: fakeStorage(row.storage), globals });
    await bootWithHost(page);
    await settle();
    t.mock.timers.tick(2000);
    await settle();
    assert.strictEqual(page.open().name, 'Start', row.name);
    assert.deepStrictEqual(page.seen.alerts, row.kept.map(([place, , name]) => KEPT(name, REFUSED_PROBLEM, place)), row.name);
    for (const [place, text] of row.kept) {
      const kept = row.desktop ? host.files.get(place.replace(/^\/daten\/(.*)\.json$/, '$1')) : page.storage.getItem(place);
      assert.strictEqual(kept, text, `${row.name}: ${place}`);
    }
    // Only once kept are they replaced: the start document takes the autosave's place and its history entry.
    assert.deepStrictEqual(JSON.parse(page.storage.getItem('ramu3d.rememberfile.zedov')), START, row.name);
    assert.deepStrictEqual(page.history().map((e) => e.file), [START], row.name);
    assert.strictEqual(host.text, null, row.name);
  }
});

test('flush writes a pending change at once, after the writes under way, and resolves once it is written', async (t) => {
  const host = fakeAutosaveHost();
  const page = rememberPage(t, { storage: fakeStorage({}, 600), globals: { __RAMU_HOST__: host.__RAMU_HOST__ } });
  await bootWithHost(page);
  page.RAMU3D.tabs.tab1 = { file: bigDocument('q') };
  t.mock.timers.tick(2000);
  // The first state is still on its way to the autosave file when the second one is made.
  page.RAMU3D.tabs.tab1 = { file: { ...bigDocument('q'), lastmodify: 2 } };
  await page.record.flush();
  assert.strictEqual(JSON.parse(host.text).lastmodify, 2);
  page.RAMU3D.tabs.tab1.file.objects = [];
  page.RAMU3D.tabs.tab1.file.lastmodify = 3;
  await page.record.flush();
  assert.strictEqual(JSON.parse(page.storage.getItem('ramu3d.rememberfile.zedov')).lastmodify, 3, 'a small one goes to local storage');
});

test('the history menu lists escaped names with their time, and each row reopens its own document', (t) => {
  const odd = 'v\'");alert(1)//<b>\\';
  const entries = [
    { vid: odd, name: '<b>fett</b>', saved: new Date(2024, 2, 5, 14, 7).getTime(), file: { vid: odd, name: '<b>fett</b>', objects: [{}] } },
    { vid: 'plain', saved: new Date(2024, 11, 24, 9, 30).getTime(), file: { vid: 'plain', objects: [] } },
    { vid: 'nofile', name: 'Ohne', saved: 0 },
  ];
  const page = rememberPage(t, { storage: fakeStorage({ 'ramu3d.rememberfile.history.zedov': JSON.stringify(entries) }) });
  page.boot();
  page.record.historyMenu('anchor');
  const rows = page.seen.dropdowns[0][0];
  assert.deepStrictEqual(rows.map((r) => r.key), ['&lt;b&gt;fett&lt;/b&gt; · 05.03. 14:07', 'nudo3d · 24.12. 09:30']);
  for (const row of rows) assert.doesNotMatch(row.value.slice('RAMU3Daddons.UI_rememberfile.loadHistory("'.length, -3), /["'<>&]/);
  const opened = [];
  const loadHistory = page.record.loadHistory;
  page.record.loadHistory = (vid) => opened.push(vid);
  for (const row of rows) vm.runInContext(row.value, page.context);
  assert.deepStrictEqual(opened, [odd, 'plain']);

  page.record.loadHistory = loadHistory;
  loadHistory(odd);
  assert.strictEqual(page.open().vid, odd);
  assert.notStrictEqual(page.open(), entries[0].file);
  assert.strictEqual(page.seen.generated[0], page.open());
  assert.ok(page.seen.infos.includes('[UI_rememberfile] geladen: "<b>fett</b>" (1 Objekte)'));
});

test('an empty history shows one row that does nothing; unknown ids change nothing and a refused entry is kept', async (t) => {
  const page = rememberPage(t);
  page.boot();
  page.record.historyMenu('anchor');
  assert.deepStrictEqual(page.seen.dropdowns[0], [[{ key: '(leer)', value: '' }]]);

  const broken = [{ vid: 'x', name: 'Kaputt', saved: 0, file: { vid: 'x' } }];
  const other = rememberPage(t, { storage: fakeStorage({ 'ramu3d.rememberfile.history.zedov': JSON.stringify(broken) }) });
  other.boot();
  other.record.loadHistory('unbekannt');
  other.record.loadHistory('x');
  await settle();
  assert.strictEqual(other.open().name, 'Start');
  assert.deepStrictEqual(other.seen.alerts, [KEPT('Kaputt', 'keine Objektliste', 'ramu3d.rememberfile.refused.1.zedov')]);
  assert.strictEqual(other.storage.getItem('ramu3d.rememberfile.refused.1.zedov'), '{"vid":"x"}');
});

test('both wraps wait for their core functions and happen once', (t) => {
  const context = createPageContext({
    ...mockedClock(t),
    localStorage: fakeStorage(),
    addEventListener() {},
    console: { info() {} },
  });
  loadScripts(context, ['app/core/namespace.js', 'app/core/nesting.js', 'app/ui/locale.js', 'app/files/document-load.js', ...REMEMBER_SCRIPTS]);
  t.mock.timers.tick(50);
  const load = () => 'core';
  context.RAMU3D.template = { load };
  context.RAMU3D.ui = { init: () => 'ui' };
  t.mock.timers.tick(10);
  assert.strictEqual(context.RAMU3D.template.load._rememberfileWrapped, true);
  assert.strictEqual(context.RAMU3D.ui.init._rememberfileWrapped, true);
  assert.strictEqual(context.RAMU3D.ui.init(), 'ui');
  const wrapped = context.RAMU3D.template.load;
  t.mock.timers.tick(2000);
  assert.strictEqual(context.RAMU3D.template.load, wrapped);
});
