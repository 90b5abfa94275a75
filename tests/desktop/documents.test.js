'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { startApp } = require('../support/desktop');
const { until } = require('../support/poll');

const FIRST = { fileformat: 'nudo3d', vid: 'vid1_erster', name: 'Erster', objects: [{ vid: 'vid1_p', type: 'parameter', name: 'a', value: 1 }], attachments: [] };
const SECOND = { fileformat: 'nudo3d', vid: 'vid2_zweiter', name: 'Zweiter', objects: [{ vid: 'vid2_p', type: 'parameter', name: 'b', value: 'Grüße' }], attachments: [] };

// Reports the open document whenever it changes; once the document "Zweiter" is open it saves it the way the
// main menu does: a Blob download whose object URL is revoked right after the click.
const PAGE_SCRIPT = `
  (function () {
    var last = null;
    var saved = false;
    setInterval(function () {
      var tab = window.RAMU3D && window.RAMU3D.tabs && window.RAMU3D.tabs.tab1;
      var file = tab && tab.file;
      if (!file || file.vid === last) return;
      last = file.vid;
      window.__report('document', file);
      if (file.name !== 'Zweiter' || saved) return;
      saved = true;
      var url = URL.createObjectURL(new Blob([JSON.stringify(file, null, 2)], { type: 'application/json' }));
      var link = document.createElement('a');
      link.href = url;
      link.download = file.name + '.nudo';
      link.click();
      URL.revokeObjectURL(url);
    }, 100);
  })();
`;

test('a file from the command line, a second start with another, a save through the dialog, and the saved file opens unchanged', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-documents-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  fs.writeFileSync(path.join(folder, 'erster.nudo'), JSON.stringify(FIRST));
  fs.writeFileSync(path.join(folder, 'zweiter.NUDO'), JSON.stringify(SECOND));
  const answer = path.join(folder, 'gespeichert');

  const app = await startApp([path.join(folder, 'erster.nudo')], { pageScript: PAGE_SCRIPT, env: { RAMU_TEST_DIALOG_ANSWER: answer } });
  t.after(() => app.stop());
  const isOpen = (name) => (values) => values.some((doc) => doc.name === name);
  const first = await app.waitForReports('document', isOpen('Erster'));
  assert.deepStrictEqual(first, [FIRST], 'the opened file is the start document; neither the start template nor an autosave shows first');

  const second = await app.startAgain([path.join(folder, 'zweiter.NUDO')]);
  assert.strictEqual(second.code, 0, second.stderr());
  const shown = await app.waitForReports('document', isOpen('Zweiter'));
  assert.deepStrictEqual(shown[shown.length - 1], SECOND);

  const written = `${answer}.nudo`;
  const text = await until(`${written} written`, () => (fs.existsSync(written) && fs.statSync(written).size > 0 ? fs.readFileSync(written, 'utf8') : undefined));
  assert.deepStrictEqual(JSON.parse(text), SECOND);
  assert.deepStrictEqual(fs.readdirSync(folder).sort(), ['erster.nudo', 'gespeichert.nudo', 'zweiter.NUDO']);

  const again = await startApp([written], { pageScript: PAGE_SCRIPT, env: { RAMU_TEST_DIALOG_ANSWER: '' } });
  t.after(() => again.stop());
  const reopened = await again.waitForReports('document', isOpen('Zweiter'));
  assert.deepStrictEqual(reopened, [SECOND]);
  assert.strictEqual(fs.readFileSync(written, 'utf8'), text, 'opening the file writes nothing back');
});

// Saves one large document as the main menu does once the page has booted, and reports every alert.
const FULL_DISK_SCRIPT = `
  (function () {
    window.alert = function (text) { window.__report('alert', String(text)); };
    var timer = setInterval(function () {
      var tab = window.RAMU3D && window.RAMU3D.tabs && window.RAMU3D.tabs.tab1;
      if (!tab || !tab.file) return;
      clearInterval(timer);
      var big = { vid: 'vid_gross', name: 'teil', objects: [{ vid: 'p', type: 'parameter', name: 'a', value: 'x'.repeat(83000) }] };
      var url = URL.createObjectURL(new Blob([JSON.stringify(big)], { type: 'application/json' }));
      var link = document.createElement('a');
      link.href = url;
      link.download = 'teil.nudo';
      link.click();
      URL.revokeObjectURL(url);
    }, 100);
  })();
`;

// An 81 KB save over a 15.8 KB file on a disk with 64 KiB used to leave 65,536 bytes of broken JSON in place of
// the original, and the fallback failed for want of a download folder.
test('a save that does not fit on the disk keeps the file byte for byte and lands in a newly made download folder', async (t) => {
  const disk = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-full-disk-'));
  let mounted = false;
  t.after(() => {
    if (mounted) execFileSync('umount', ['-l', disk]);
    fs.rmSync(disk, { recursive: true, force: true });
  });
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=64k', 'tmpfs', disk], { stdio: 'pipe' });
    mounted = true;
  } catch (error) {
    t.skip(`a tmpfs cannot be mounted here: ${String(error.stderr || error.message).trim()}`);
    return;
  }
  const original = JSON.stringify({ ...FIRST, objects: [{ ...FIRST.objects[0], value: 'o'.repeat(16000) }] });
  const target = path.join(disk, 'teil.nudo');
  fs.writeFileSync(target, original);

  const app = await startApp([], { pageScript: FULL_DISK_SCRIPT, env: { RAMU_TEST_DIALOG_ANSWER: target } });
  t.after(() => app.stop());
  const told = await app.waitForReport('alert');
  assert.match(told, /^Gespeichert im app-internen Download-Ordner: teil\.nudo\n\(Direkter Speicherversuch fehlgeschlagen: .*No space left on device/);
  assert.strictEqual(fs.readFileSync(target, 'utf8'), original);
  assert.deepStrictEqual(fs.readdirSync(disk), ['teil.nudo']);
  const fallback = path.join(app.home, 'Downloads', 'teil.nudo');
  assert.strictEqual(JSON.parse(fs.readFileSync(fallback, 'utf8')).objects[0].value.length, 83000);
});

// Chooses a file in the main menu's "Öffnen", in the STL import and in the attachments' picker, one after the
// other, each time once the alert of the one before has come; reports every alert and the open document's name.
const CHOOSE_THREE_TIMES = `
  (function () {
    var alerts = [];
    window.alert = function (text) {
      alerts.push(String(text));
      window.__report('alert', String(text));
      choose(alerts.length);
    };
    function choose(n) {
      var menuEntry = document.querySelector('#mainmenu [onclick*="openFile"]');
      if (n === 0) menuEntry.click();
      else if (n === 1) RAMU3D.menu.importAs(menuEntry, 'stl');
      else if (n === 2) RAMU3D.panel.attachments.add(RAMU3D.currentCtx);
      else window.__report('document', RAMU3D.tabs.tab1.file.name);
    }
    var timer = setInterval(function () {
      var tab = window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1;
      if (!tab || !tab.file || !document.querySelector('#mainmenu [onclick*="openFile"]')) return;
      clearInterval(timer);
      choose(0);
    }, 100);
  })();
`;

test('a chosen file larger than the program reads is refused with the host\'s reason wherever it is chosen', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-large-file-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  // 257 MiB without using the disk: a sparse file.
  const large = path.join(folder, 'gross.nudo');
  fs.closeSync(fs.openSync(large, 'w'));
  fs.truncateSync(large, 257 * 2 ** 20);
  const app = await startApp([], { pageScript: CHOOSE_THREE_TIMES, env: { RAMU_TEST_DIALOG_ANSWER: large } });
  t.after(() => app.stop());
  const alerts = await app.waitForReports('alert', (values) => values.length === 3);
  const refusal = `„${large}“ konnte nicht gelesen werden: read failed for ${large}: Datei größer als 268435456 Bytes`;
  assert.deepStrictEqual(alerts, [refusal, refusal, refusal]);
  assert.strictEqual(await app.waitForReport('document'), 'Neues Projekt', 'the open document stays');
});

// Chooses the dialog's file in the main menu's "Öffnen" once the start document is shown; reports the text the
// page read of it and the document it opened.
const OPEN_FROM_MENU = `
  (function () {
    var timer = setInterval(function () {
      var tab = window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1;
      var menuEntry = document.querySelector('#mainmenu [onclick*="openFile"]');
      if (!tab || !tab.file || !menuEntry) return;
      clearInterval(timer);
      var text = RAMU3D.chosenFile.text;
      RAMU3D.chosenFile.text = function (file) {
        return text.apply(this, arguments).then(function (read) { window.__report('text', read); return read; });
      };
      var shown = setInterval(function () {
        if (RAMU3D.tabs.tab1.file.name !== 'Geöffnet') return;
        clearInterval(shown);
        window.__report('document', RAMU3D.tabs.tab1.file);
      }, 100);
      menuEntry.click();
    }, 100);
  })();
`;

// The bridge reads a file in pieces of 8 MiB or less, of equal length: the byte where the second piece starts.
function secondPieceAt(size) {
  const count = Math.ceil(size / (8 << 20));
  return Math.ceil(size / count);
}

test('a document chosen in "Öffnen" is read as the file holds it, characters outside ASCII included, also where they span pieces', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-open-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const documentOf = (value) => ({ ...SECOND, vid: 'vid3_geoeffnet', name: 'Geöffnet', objects: [{ vid: 'vid3_p', type: 'parameter', name: 'c', value }] });
  // A long document whose second piece starts inside a character.
  let long = 'Grüße ∅ € 😀 日本 '.repeat(350000);
  const inside = (text) => (Buffer.from(text)[secondPieceAt(Buffer.byteLength(text))] & 0xc0) === 0x80;
  while (!inside(JSON.stringify(documentOf(long), null, 1))) long = `x${long}`;
  for (const [name, value] of [['short', 'Grüße ∅ € 😀 日本'], ['in two pieces', long]]) {
    const chosen = documentOf(value);
    const text = JSON.stringify(chosen, null, 1);
    const file = path.join(folder, 'geöffnet.nudo');
    fs.writeFileSync(file, text);
    const app = await startApp([], { pageScript: OPEN_FROM_MENU, env: { RAMU_TEST_DIALOG_ANSWER: file } });
    try {
      assert.ok((await app.waitForReport('text')) === text, `${name}: the text read`);
      assert.deepStrictEqual(await app.waitForReport('document'), chosen, name);
    } finally {
      await app.stop();
    }
  }
});
