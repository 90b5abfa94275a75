'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

const KEY = 'ramu3d.appcache';

function fakeStorage(initial = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    refuse: false,
    getItem: (key) => (items.has(key) ? items.get(key) : null),
    setItem(key, value) {
      if (this.refuse) throw new Error('QuotaExceededError');
      items.set(key, String(value));
    },
  };
}

// A list row as far as the add-on touches it outside the add menu.
function fakeRow() {
  const attributes = {};
  return {
    style: {},
    parentNode: null,
    getAttribute: (name) => (name in attributes ? attributes[name] : null),
    setAttribute: (name, value) => (attributes[name] = String(value)),
    removeAttribute: (name) => delete attributes[name],
  };
}

function cachePage({ storage = fakeStorage(), globals = {} } = {}) {
  const seen = { infos: [], alerts: [], generated: 0 };
  const context = createPageContext({
    localStorage: storage,
    alert: (text) => seen.alerts.push(text),
    console: { info: (text) => seen.infos.push(text), error() {}, warn() {}, log() {} },
    document: { getElementById: () => null, querySelector: () => null },
    ...globals,
  });
  loadScripts(context, ['app/core/namespace.js', 'app/core/utils.js', 'app/core/docrefs.js', 'app/core/nesting.js', 'app/files/document-load.js']);
  const RAMU3D = context.RAMU3D;
  Object.assign(RAMU3D, {
    menu: {},
    ui: { dropdown() {} },
    csg: { generateAll: () => seen.generated++ },
  });
  loadScripts(context, ['addons/UI_appcache/appcache.js']);
  const cache = context.RAMU3Daddons.UI_appcache;
  const stored = (key = KEY) => JSON.parse(storage.getItem(key) || 'null');
  const show = (file) => (RAMU3D.tabs = { tab1: { file } });
  return { RAMU3D, cache, seen, storage, stored, show };
}

// Client ids that a text replacement would mangle: "b" is inside the key "objects", "p1" inside "p10".
const CLIENT = () => ({
  vid: 'doc', name: 'Teile',
  objects: [
    { vid: 'b', type: 'parameter', name: 'breite', value: '3' },
    { vid: 'p1', type: 'parameter', name: 'hoehe', value: '{{b}}*2' },
    { vid: 'p10', type: 'box', name: 'Kiste p1', width: '{{p1|2}}+{{p10}}', colorSource: 'b', innercuts: [{ vid: 'p1', depth: 1 }] },
  ],
  attachments: [{ vid: 'a1', name: 'Datei b', source: 'p1', content: 'b p1 {{p1}}' }],
});

test('saving twice gives two entries, newest last, named after the document or "nudo3d"', () => {
  const page = cachePage();
  page.show(CLIENT());
  page.cache.saveCurrent();
  page.show({ name: '', objects: [] });
  page.cache.saveCurrent();
  const entries = page.stored();
  assert.deepStrictEqual(entries.map((e) => e.name), ['Teile', 'nudo3d']);
  assert.notStrictEqual(entries[0].id, entries[1].id);
  for (const entry of entries) assert.match(entry.id, /^cache\d+_[0-9a-z]{1,7}$/);
  assert.deepStrictEqual(entries[0].file, CLIENT());
  assert.deepStrictEqual(page.seen.infos.slice(1), ['[UI_appcache] gespeichert: "Teile" (3 Objekte)', '[UI_appcache] gespeichert: "nudo3d" (0 Objekte)']);
});

test('a save is bounded only by what the storage takes: a refused one alerts and stores nothing', () => {
  const storage = fakeStorage();
  const page = cachePage({ storage });
  page.show({ name: 'gross', objects: [], note: 'x'.repeat(3 * 1024 * 1024) });
  page.cache.saveCurrent();
  assert.deepStrictEqual(page.stored().map((entry) => entry.file.note.length), [3 * 1024 * 1024]);
  page.show(CLIENT());
  storage.refuse = true;
  page.cache.saveCurrent();
  assert.strictEqual(page.stored().length, 1);
  assert.deepStrictEqual(page.seen.alerts, ['App Cache: Speichern fehlgeschlagen (QuotaExceededError).']);
  assert.ok(!page.seen.infos.some((line) => line.includes('"Teile"')));
});

test('inserting twice adds independent copies whose references, placeholders and client ids follow', () => {
  const page = cachePage();
  page.show(CLIENT());
  page.cache.saveCurrent();
  const id = page.stored()[0].id;
  const target = { vid: 'ziel', name: 'Ziel', objects: [{ vid: 'b', type: 'parameter', name: 'eigen', value: '1' }] };
  page.show(target);
  page.cache.insert(null, id);
  page.cache.insert(null, id);
  assert.strictEqual(target.objects.length, 7);
  assert.strictEqual(target.attachments.length, 2);
  assert.deepStrictEqual(target.objects[0], { vid: 'b', type: 'parameter', name: 'eigen', value: '1' });
  const ids = target.objects.map((o) => o.vid).concat(target.attachments.map((a) => a.vid));
  assert.strictEqual(new Set(ids).size, ids.length, 'every id distinct');
  for (const copy of [target.objects.slice(1, 4), target.objects.slice(4, 7)]) {
    const [b, p1, p10] = copy;
    assert.deepStrictEqual([b.name, p1.name, p10.name], ['breite', 'hoehe', 'Kiste p1'], 'a text that only contains an id stays');
    assert.strictEqual(p1.value, `{{${b.vid}}}*2`);
    assert.strictEqual(p10.width, `{{${p1.vid}|2}}+{{${p10.vid}}}`);
    assert.strictEqual(p10.colorSource, b.vid);
    assert.deepStrictEqual(JSON.parse(JSON.stringify(p10.innercuts)), [{ vid: p1.vid, depth: 1 }]);
    assert.ok(!['b', 'p1', 'p10'].includes(b.vid) && !['b', 'p1', 'p10'].includes(p1.vid));
  }
  target.attachments.forEach((attachment, i) => {
    assert.strictEqual(attachment.content, 'b p1 {{p1}}', 'contents are data');
    assert.strictEqual(attachment.name, 'Datei b');
    assert.strictEqual(attachment.source, target.objects[2 + 3 * i].vid, 'a text equal to an object id names that object');
  });
  assert.strictEqual(page.stored()[0].file.objects[0].vid, 'b', 'the entry stays as saved');
  assert.strictEqual(page.seen.generated, 2);
  assert.deepStrictEqual(page.seen.infos.slice(-2), ['[UI_appcache] eingefuegt: "Teile"', '[UI_appcache] eingefuegt: "Teile"']);
});

test('insertion goes into the shown document, also while an included part is edited', () => {
  const page = cachePage();
  page.show(CLIENT());
  page.cache.saveCurrent();
  const outer = { vid: 'aussen', objects: [] };
  const part = { vid: 'teil', objects: [] };
  page.RAMU3D.docnav = { getRootFile: () => outer };
  page.show(part);
  page.cache.insert(null, page.stored()[0].id);
  page.cache.insert(null, 'cache0_gibtsnicht');
  assert.deepStrictEqual([outer.objects.length, part.objects.length], [0, 3]);
});

test('an entry nested too deeply for the place it would go is not inserted, and the user is told', () => {
  const page = cachePage();
  // 250 levels: within the bound as a document of its own, past it three included parts deep.
  const deep = { vid: 'tief', name: 'Tief', objects: [{ vid: 'x', type: 'cube', size: JSON.parse('['.repeat(247) + ']'.repeat(247)) }] };
  page.show(deep);
  page.cache.saveCurrent();
  const part = { vid: 'teil', objects: [] };
  page.RAMU3D.docnav = { getRootFile: () => ({ vid: 'aussen', objects: [] }), getDepth: () => 3 };
  page.show(part);
  page.cache.insert(null, page.stored()[0].id);
  assert.deepStrictEqual(part.objects, []);
  assert.deepStrictEqual(page.seen.alerts, ['„Tief“ kann nicht eingefügt werden: Werte tiefer als 247 Ebenen verschachtelt ' +
    '(an dieser Stelle; ein Dokument mit allem, was es einbindet, hat höchstens 256)']);
  page.RAMU3D.docnav.getDepth = () => 0;
  page.cache.insert(null, page.stored()[0].id);
  assert.strictEqual(part.objects.length, 1, 'at the top it fits');
});

test('a held row is deleted on click, and "geloescht" is logged only when the write succeeded', (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const storage = fakeStorage();
  const page = cachePage({ storage, globals: { setTimeout, clearTimeout } });
  page.show(CLIENT());
  page.cache.saveCurrent();
  page.cache.saveCurrent();
  const [first, second] = page.stored().map((e) => e.id);
  const row = fakeRow();
  page.cache.pressStart(row);
  t.mock.timers.tick(1999);
  page.cache.pressEnd(row);
  t.mock.timers.tick(10);
  assert.strictEqual(row.getAttribute('data-armed'), null, 'released before 2 s');
  page.cache.pressStart(row);
  t.mock.timers.tick(2000);
  assert.deepStrictEqual([row.getAttribute('data-armed'), row.style.backgroundColor, row.style.color], ['1', '#a00', '#fff']);
  storage.refuse = true;
  page.cache.itemClick(row, first);
  assert.strictEqual(page.stored().length, 2);
  storage.refuse = false;
  page.cache.itemClick(row, first);
  assert.deepStrictEqual(page.stored().map((e) => e.id), [second]);
  assert.deepStrictEqual(page.seen.infos.filter((l) => l.includes('geloescht')), [`[UI_appcache] geloescht: ${first}`]);
});

test('a damaged stored value reads as an empty cache, and another storage key is used when set', () => {
  for (const text of ['{kaputt', '{"a":1}', '']) {
    const page = cachePage({ storage: fakeStorage({ [KEY]: text }) });
    page.show(CLIENT());
    page.cache.saveCurrent();
    assert.strictEqual(page.stored().length, 1, JSON.stringify(text));
  }
  const page = cachePage({ globals: { RAMU3D_appCacheStorageKey: 'eigen' } });
  page.show(CLIENT());
  page.cache.saveCurrent();
  assert.deepStrictEqual([page.stored(), page.stored('eigen').length], [null, 1]);
});
