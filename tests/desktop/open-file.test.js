'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { startApp, waitForWindow } = require('../support/desktop');

// Every page reports each document it shows (the page takes its file itself or is sent it as "ramu:open-file"),
// and what a take answers afterwards.
const REPORTER = `
  var shown = null;
  setInterval(function () {
    var tab = window.RAMU3D && window.RAMU3D.tabs && window.RAMU3D.tabs.tab1;
    if (!tab || tab.file === shown) return;
    shown = tab.file;
    window.__report('shown', { name: shown.name, objects: shown.objects });
    window.__RAMU_HOST__.core.invoke('ramu_take_opened_file').then(function (v) { window.__report('take after', v); });
  }, 100);
`;

function folderWith(files) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-docs-'));
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), text);
  return folder;
}

// The values of every "shown" report of one window, once one of them is the document named `name`.
function shownIn(app, window, name) {
  return app.waitForReports('shown', () => app.reports().some((r) => r.tag === 'shown' && r.window === window && r.value.name === name))
    .then(() => app.reports().filter((r) => r.tag === 'shown' && r.window === window).map((r) => r.value));
}

test('a ".nudo" named on the command line reaches window "main" once its page has loaded', async (t) => {
  const folder = folderWith({ 'Halter.NUDO': '{"objects":[],"name":"Halter"}' });
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const app = await startApp(['notes.txt', path.join(folder, 'Halter.NUDO')], { pageScript: REPORTER });
  t.after(() => app.stop());
  assert.deepStrictEqual(await shownIn(app, 'main', 'Halter'), [{ name: 'Halter', objects: [] }]);
  assert.strictEqual(await app.waitForReport('take after'), null);
});

test('a second start hands its file over and ends with status 0; a third opens a window of its own', async (t) => {
  const first = folderWith({});
  const later = folderWith({ 'teil.nudo': '{"objects":[],"name":"Teil"}', 'b.nudo': '{"objects":[]}' });
  t.after(() => fs.rmSync(first, { recursive: true, force: true }));
  t.after(() => fs.rmSync(later, { recursive: true, force: true }));
  const app = await startApp([], { pageScript: REPORTER, cwd: first });
  t.after(() => app.stop());
  await app.waitForReport('take after', { window: 'main' });

  const second = await app.startAgain(['teil.nudo'], { cwd: later });
  assert.strictEqual(second.code, 0, second.stderr());
  assert.deepStrictEqual((await shownIn(app, 'main', 'Teil')).slice(1), [{ name: 'Teil', objects: [] }]);

  const plain = await app.startAgain([]);
  assert.strictEqual(plain.code, 0, plain.stderr());

  const third = await app.startAgain([path.join(later, 'b.nudo')]);
  assert.strictEqual(third.code, 0, third.stderr());
  assert.deepStrictEqual(await shownIn(app, 'doc-0', 'b'), [{ name: 'b', objects: [] }]);
  assert.strictEqual((await waitForWindow('NUDO3D maker', { count: 2 })).length, 2);
  assert.match(app.stderr(), /UI_openfile: .*teil\.nudo -> Fenster main/);
  assert.match(app.stderr(), /UI_openfile: .*b\.nudo -> Fenster doc-0/);
});

// A FIFO used to block the program in its open before any window appeared, and a link to /dev/zero to fill its
// memory: both are refused at once with the reason, and the page starts with its own start document.
test('a FIFO or a link to /dev/zero named as a ".nudo" is refused at once and the program starts as usual', async (t) => {
  const folder = folderWith({});
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const fifo = path.join(folder, 'rohr.nudo');
  execFileSync('mkfifo', [fifo]);
  const zero = path.join(folder, 'null.nudo');
  fs.symlinkSync('/dev/zero', zero);

  const app = await startApp([fifo], { pageScript: REPORTER });
  t.after(() => app.stop());
  assert.strictEqual(await app.waitForReport('take after', { window: 'main' }), null);
  const second = await app.startAgain([zero]);
  assert.strictEqual(second.code, 0, second.stderr());
  await app.waitForReports('take after', () => /null\.nudo nicht lesbar/.test(app.stderr()));
  assert.match(app.stderr(), /UI_openfile: .*rohr\.nudo nicht lesbar: keine reguläre Datei/);
  assert.match(app.stderr(), /UI_openfile: .*null\.nudo nicht lesbar: keine reguläre Datei/);
  assert.ok(app.reports().every((r) => r.tag !== 'shown' || r.value.name !== 'rohr'));
});

// Opening the first document used to alert and yet leave it open, so the autosave kept it and every later start
// restored a page that showed nothing; the second, whose unknown member nests lists 50,000 deep, was opened
// without complaint and then overflowed the page's stack, leaving it blank.
const UNREADABLE = [
  { name: 'kaputt.nudo', text: '{"name":{"toString":1},"objects":[]}', alert: '„kaputt.nudo“ ist keine gültige NUDO-Datei (Feld „name“ hat einen falschen Typ).' },
  { name: 'tief.nudo', text: `{"name":"tief","objects":[{"vid":"a","type":"cube"}],"extra":${'['.repeat(50000)}${']'.repeat(50000)}}`,
    alert: '„tief.nudo“ ist keine gültige NUDO-Datei (Werte tiefer als 256 Ebenen verschachtelt).' },
];

test('a document the loaders cannot read is refused, the start document stays usable and the autosave never keeps it', async (t) => {
  const watcher = `
    window.alert = function (text) { window.__report('alert', String(text)); };
    setInterval(function () {
      var keys = Object.keys(localStorage).filter(function (key) { return /^ramu3d\\.rememberfile\\.[^.]+$/.test(key); });
      var items = document.querySelectorAll('#elementList .item').length;
      if (keys.length && items) window.__report('autosave', { file: JSON.parse(localStorage.getItem(keys[0])), items: items });
    }, 200);
  `;
  for (const row of UNREADABLE) {
    const folder = folderWith({ [row.name]: row.text });
    t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
    const app = await startApp([path.join(folder, row.name)], { pageScript: watcher });
    assert.strictEqual(await app.waitForReport('alert'), row.alert);
    const { file, items } = await app.waitForReport('autosave');
    assert.strictEqual(typeof file.name, 'string');
    assert.notStrictEqual(file.name, 'tief');
    assert.ok(Array.isArray(file.objects) && file.objects.length > 0, 'the start document is what the autosave keeps');
    assert.ok(items > 0, 'the object list shows the start document');
    await app.stop();
  }
});

// A megabyte of "{{" that never close, in one value, used to hold the page for good while its placeholders were
// sought again from every "{{": the document never showed and the page answered nothing more.
test('a document with a megabyte of unclosed placeholders in a value opens at once and the page stays live', async (t) => {
  const value = `= ${'{{'.repeat(500000)}`;
  const document = { fileformat: 'nudo3d', vid: 'vid_stau', name: 'Stau', attachments: [],
    objects: [{ vid: 'c1', type: 'cube', name: 'w', size: { x: value, y: 1, z: 1 } }] };
  const folder = folderWith({ 'stau.nudo': JSON.stringify(document) });
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const watcher = `(function poll() {
    var tab = window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1;
    if (!tab || !tab.file || tab.file.name !== 'Stau' || !document.querySelector('#elementList .item[data-vid="c1"]')) {
      return setTimeout(poll, 100);
    }
    window.__report('listed', tab.file.objects[0].size.x.length);
    setTimeout(function () {
      window.__RAMU_HOST__.core.invoke('ramu_take_opened_file').then(function (v) { window.__report('live', v); });
    }, 1000);
  })();`;
  const app = await startApp([path.join(folder, 'stau.nudo')], { pageScript: watcher });
  t.after(() => app.stop());
  assert.strictEqual(await app.waitForReport('listed'), value.length);
  assert.strictEqual(await app.waitForReport('live'), null);
});
