'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync, spawnSync } = require('child_process');
const { appPath, startApp, waitForWindow, pressKeys } = require('../support/desktop');
const { SLOW_MACHINE_MS } = require('../support/poll');
const { receiveUploads } = require('../support/upload-server');
const { measureReply, assertSameSolid } = require('../support/mesh-measure');
const { launchBrowser, serveFolder } = require('../support/browser');

const PROGRAM_DIR = path.dirname(appPath());
const TOOL = path.join(PROGRAM_DIR, 'resources', 'torvane-cli');
const READ_3MF = process.env.RAMU_READ_3MF || path.join(PROGRAM_DIR, 'tests', 'pipeline', 'read-3mf');
const START_DOCUMENT = path.resolve(__dirname, '..', '..', 'app', 'core', 'start-document.nudo');

// Runs the start document's flows step by step and reports each; key presses come from the test.
function pageScript(uploadUrl) {
  return `
  (function () {
    var alerts = [];
    window.alert = function (text) { alerts.push(String(text)); window.__report('alert', String(text)); };
    function until(check) {
      return new Promise(function (resolve) {
        (function poll() { var value = check(); if (value) resolve(value); else setTimeout(poll, 100); })();
      });
    }
    function text() { return JSON.stringify(RAMU3D.tabs.tab1.file); }
    function exportRow(label) {
      document.querySelector('#menubar .menubar-start > button').click();
      document.querySelector('#mainmenu li:nth-child(7)').click();
      Array.prototype.find.call(document.querySelectorAll('#wydropdown li'), function (li) { return li.textContent === label; }).click();
    }
    var history = function () { return RAMU3Daddons.UI_undohistory; };
    until(function () {
      var engine = RAMU3Daddons.VER_aviradazuruv;
      // The history records only what changes once it is ready.
      return engine && engine.status === 'ready' && engine.native && document.querySelector('#elementList .item') &&
        history() && history().status === 'ready';
    }).then(function () {
      var engine = RAMU3Daddons.VER_aviradazuruv;
      var working = engine.prepare.cloneForEngine(RAMU3D.tabs.tab1.file);
      engine.prepare.prepareHeightmaps(working);
      engine.prepare.preprocessEngraving(working);
      window.__report('prepared', { text: JSON.stringify(working), shown: text(),
        colours: working.objects.filter(function (o) { return o.color && o.color.color; }).map(function (o) { return o.color.color.slice(0, 7).toUpperCase(); }),
        names: working.objects.filter(function (o) { return o.visible !== false && o.type !== 'parameter'; }).map(function (o) { return o.name; }) });
      exportRow('STL');
      exportRow('3MF');
      exportRow('HTML');
      var file = RAMU3D.tabs.tab1.file;
      file.objects.push({ vid: 'fabA', type: 'factory', name: 'Fabrik', visible: true, sendfile: { url: ${JSON.stringify(uploadUrl)} } },
        { vid: 'fabB', type: 'factory', name: 'Ohne', visible: true, sendfile: { url: '' } });
      RAMU3D.panel.refresh(RAMU3D.currentCtx);
      document.querySelector('#elementList .item[data-vid="fabB"] .zedov-btn').click();
      document.querySelector('#elementList .item[data-vid="fabA"] .zedov-btn').click();
      return until(function () { return alerts.length >= 2; });
    }).then(function () {
      return until(function () { return history().canUndo(); });
    }).then(function () {
      var item = Array.prototype.find.call(document.querySelectorAll('#elementList .item'), function (i) { return i.getAttribute('data-type') === 'cube'; });
      var field = item.querySelector('input[data-key="size.x"]');
      var before = text();
      field.value = '77';
      field.dispatchEvent(new Event('input', { bubbles: true }));
      var edited = text();
      // A step first records the edit the watcher has not committed yet.
      return Promise.resolve().then(function () {
        field.focus();
        window.__report('edited', { before: before, edited: edited, vid: item.getAttribute('data-vid') });
        return until(function () { return text() === before; });
      }).then(function () {
        window.__report('undone', document.querySelector('#elementList .item[data-type="cube"] input[data-key="size.x"]').value);
        document.querySelector('#elementList .item[data-type="cube"] input[data-key="size.x"]').focus();
        return until(function () { return text() === edited; });
      }).then(function () {
        window.__report('redone', document.querySelector('#elementList .item[data-type="cube"] input[data-key="size.x"]').value);
        var count = RAMU3D.tabs.tab1.file.objects.length;
        RAMU3D.menu.importFile(document.getElementById('appBrand'));
        return until(function () { return RAMU3D.tabs.tab1.file.objects.length > count && document.querySelectorAll('#elementList .item').length; });
      }).then(function () {
        window.__report('merged', RAMU3D.tabs.tab1.file.objects);
      });
    }).catch(function (error) {
      window.__report('edited', { error: String(error && error.stack || error) });
    });
  })();
  `;
}

async function waitForFile(file, timeoutMs = SLOW_MACHINE_MS) {
  const deadline = Date.now() + timeoutMs;
  let size = -1;
  for (;;) {
    const now = fs.existsSync(file) ? fs.statSync(file).size : -1;
    if (now > 0 && now === size) return fs.readFileSync(file);
    size = now;
    if (Date.now() > deadline) throw new Error(`${file}: not written within ${timeoutMs} ms`);
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

function admesh(file) {
  const out = execFileSync('admesh', [file], { encoding: 'utf8' });
  const number = (label) => Number(new RegExp(`${label}\\s*:\\s*(-?[\\d.]+)`).exec(out)[1]);
  return { volume: number('Volume'), parts: number('Number of parts'), disconnected: [1, 2, 3].map((n) => number(`Facets with ${n} disconnected edges?`)) };
}

test('the start document through the Export menu, a maker upload, undo and redo by key, and the merge import', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-actions-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const answer = path.join(folder, 'export');
  const endpoint = await receiveUploads();
  endpoint.allow('ramu3d://localhost');
  t.after(() => endpoint.close());
  // The open dialog of the merge import answers the same path: the open document's own file.
  fs.copyFileSync(START_DOCUMENT, answer);

  const app = await startApp([], { pageScript: pageScript(endpoint.url), env: { RAMU_TEST_DIALOG_ANSWER: answer } });
  t.after(() => app.stop());
  const prepared = await app.waitForReport('prepared');

  const stl = await waitForFile(`${answer}.stl`);
  assert.strictEqual(stl.length, 84 + 50 * stl.readUInt32LE(80), 'a binary STL');
  const read = admesh(`${answer}.stl`);
  assert.deepStrictEqual(read.disconnected, [0, 0, 0], 'admesh finds every edge connected: the mesh is closed');
  const tool = spawnSync(TOOL, ['build'], { input: JSON.stringify({ jsonStr: prepared.text, vid: '_all_', segments: 3 * 64, wantColors: false }), encoding: 'utf8', maxBuffer: 1 << 28 });
  assert.strictEqual(tool.status, 0, tool.stderr);
  const expected = measureReply(JSON.parse(tool.stdout));
  assert.ok(Math.abs(read.volume - expected.volume) <= 1e-3 * expected.volume, `admesh volume ${read.volume} against the tool's ${expected.volume}`);

  await waitForFile(`${answer}.3mf`);
  const model = spawnSync(READ_3MF, [`${answer}.3mf`], { encoding: 'utf8' });
  assert.strictEqual(model.status, 0, `lib3mf in strict mode refuses the file: ${model.stderr}`);
  // Objects of the shown objects (one whose solid is empty has none), in the colours of the objects they are built from.
  const objects = JSON.parse(model.stdout).objects;
  assert.ok(objects.length >= prepared.names.length - 1, `${objects.length} objects`);
  for (const object of objects) assert.ok(prepared.names.includes(object.name), object.name);
  for (const object of objects) {
    assert.ok(object.colours.length > 0, `${object.name} has coloured triangles`);
    for (const colour of object.colours) assert.ok(prepared.colours.includes(colour), `${object.name}: ${colour} is a colour of the document`);
  }

  const html = (await waitForFile(`${answer}.html`)).toString('utf8');
  assert.ok(html.startsWith('<!DOCTYPE html>'));
  const browser = await launchBrowser();
  t.after(() => browser.close());
  const server = await serveFolder(folder);
  t.after(() => server.close());
  const copy = await browser.context.newPage();
  await copy.goto(`${server.url}/export.html`);
  await copy.waitForFunction(() => window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1 && document.querySelector('#elementList .item'));
  assert.strictEqual(await copy.evaluate(() => JSON.stringify(RAMU3D.tabs.tab1.file)), prepared.shown);
  await copy.locator('#menubar .menubar-start > button').dispatchEvent('click');
  await copy.locator('#mainmenu li:nth-child(7)').dispatchEvent('click');
  const [download] = await Promise.all([copy.waitForEvent('download'), copy.locator('#wydropdown li', { hasText: 'HTML' }).dispatchEvent('click')]);
  const again = path.join(folder, 'again.html');
  await download.saveAs(again);
  assert.strictEqual(fs.readFileSync(again, 'utf8'), html, 'the copy exports the same file');

  const alerts = await app.waitForReports('alert', (values) => values.length === 2);
  assert.deepStrictEqual(alerts, ['Bitte zuerst die URL im Parameter "sendfile.url" setzen.', 'Erfolgreich gesendet.']);
  assert.strictEqual(endpoint.uploads.length, 1);
  assert.deepStrictEqual(endpoint.uploads[0].fields, { vid: 'fabA', buttonKey: 'factory' });
  assert.strictEqual(JSON.parse(endpoint.uploads[0].files.file.text).objects.length, JSON.parse(prepared.shown).objects.length + 2);

  const edited = await app.waitForReport('edited');
  assert.strictEqual(edited.error, undefined, 'the page script ran through');
  const [window] = await waitForWindow('NUDO3D maker');
  await pressKeys(window, ['ctrl+q']);
  assert.strictEqual(await app.waitForReport('undone'), String(JSON.parse(edited.before).objects.find((o) => o.vid === edited.vid).size.x));
  await pressKeys(window, ['ctrl+w']);
  assert.strictEqual(await app.waitForReport('redone'), '77');

  const merged = await app.waitForReport('merged');
  const open = JSON.parse(edited.edited).objects;
  const originals = JSON.parse(fs.readFileSync(START_DOCUMENT, 'utf8')).objects;
  assert.strictEqual(merged.length, open.length + originals.length, 'the start document\'s objects once more, after the open ones');
  const copies = merged.slice(open.length);
  const ids = new Map(originals.map((o, i) => [o.vid, copies[i].vid]));
  for (const [old, fresh] of ids) assert.ok(fresh !== old && !open.some((o) => o.vid === fresh), old);
  const texts = (value) => (typeof value === 'string' ? [value] : value && typeof value === 'object' ? Object.values(value).flatMap(texts) : []);
  let links = 0;
  for (const object of copies) {
    for (const value of texts({ ...object, vid: undefined })) {
      for (const [old, fresh] of ids) {
        assert.ok(value !== old && !value.includes(`{{${old}`), `${object.name} still names ${old}`);
        if (value === fresh || value.includes(`{{${fresh}`)) links++;
      }
    }
  }
  assert.ok(links > 0, 'the copies refer to each other');
});
