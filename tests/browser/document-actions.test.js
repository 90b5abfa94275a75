'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startSession } = require('../support/view-page');
const { serveFolder } = require('../support/browser');
const { receiveUploads } = require('../support/upload-server');
const { until } = require('../support/poll');

const CUBE = {
  vid: 'vidCube', type: 'cube', name: 'Block 1', visible: true, color: { color: '#ff0000' },
  move: { x: 0, y: 0, z: 0 }, rotate: { x: 0, y: 0, z: 0 }, size: { x: 10, y: 10, z: 10 },
};
const RECT = {
  vid: 'vidRect', type: 'rectangle', name: 'Platte', visible: true, color: { color: '#12ab34cc' },
  move: { x: 0, y: 0, rotate: 0 }, size: { x: 50, y: 20 },
};
const doc = (objects, more = {}) => ({ vid: 'vidDoc', fileformat: 'nudo3d', name: 'Aktionen', visible: true, attachments: [], objects, ...more });

function tempDir(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-actions-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

async function saveDownload(download, dir) {
  const file = path.join(dir, download.suggestedFilename());
  await download.saveAs(file);
  return file;
}

async function openItem(page, vid) {
  const item = page.locator(`#elementList .item[data-vid="${vid}"]`);
  await item.locator('.head .title').click();
  await item.locator('.icon-row .x-btn').click();
  return item;
}

// Clicks by event: a copy of the page opened without the engine's files shows a notice over the menu bar.
async function exportMenuRow(page, text) {
  await page.locator('#menubar .menubar-start > button').dispatchEvent('click');
  await page.locator('#mainmenu li:nth-child(7)').dispatchEvent('click');
  return page.locator('#wydropdown li', { hasText: text });
}

const documentText = (page) => page.evaluate(() => JSON.stringify(RAMU3D.tabs.tab1.file));
const sizeX = (page, vid) => page.evaluate((v) => RAMU3D.tabs.tab1.file.objects.find((o) => o.vid === v).size.x, vid);
const undoReady = (page, flag = 'canUndo') => page.waitForFunction((f) => RAMU3Daddons.UI_undohistory[f](), flag);

// A page on the document whose undo history has started (the watcher has seen the document).
async function openWithHistory(session, start) {
  const opened = await session.open('', { doc: start, recordWorkerMessages: true });
  await opened.page.waitForFunction(() => window.__workerMessages.includes('reset'));
  return opened;
}

test('document actions', async (t) => {
  const session = await startSession();
  t.after(() => session.close());

  await t.test('an item exports its object as SVG at the chosen level; a second press closes the menu', async (t) => {
    const dir = tempDir(t);
    const { page, errors } = await session.open('', { doc: doc([CUBE, RECT]) });
    const item = await openItem(page, 'vidRect');
    const actions = item.locator('.x-action-buttons .x-action-btn');
    assert.deepStrictEqual(await actions.evaluateAll((as) => as.map((a) => a.className.split(' ')[1])),
      ['delete-btn', 'copy-btn', 'export-stl-btn', 'export-3mf-btn', 'export-svg-btn']);
    const menu = item.locator('#svgexportmenu');
    await item.locator('.export-svg-btn').click();
    assert.strictEqual(await menu.isVisible(), true);
    assert.deepStrictEqual(await menu.locator('li').allTextContents(), [2, 3, 4, 5, 6, 7, 8, 9, 10].map((n) => `${n} Multipoints`));
    await item.locator('.export-svg-btn').click();
    assert.strictEqual(await menu.isVisible(), false);
    await item.locator('.export-svg-btn').click();
    const [download] = await Promise.all([page.waitForEvent('download'), menu.locator('li', { hasText: '4 Multipoints' }).click()]);
    assert.strictEqual(download.suggestedFilename(), 'Platte.svg');
    const text = fs.readFileSync(await saveDownload(download, dir), 'utf8');
    assert.match(text, /viewBox="0.0000 -20.0000 50.0000 20.0000" width="50.0000mm" height="20.0000mm"/);
    assert.match(text, /fill="#12ab34" fill-rule="evenodd"/);
    assert.strictEqual(await menu.isVisible(), false);

    const cube = await openItem(page, 'vidCube');
    const warnings = [];
    page.on('console', (message) => { if (message.type() === 'warning') warnings.push(message.text()); });
    await cube.locator('.export-svg-btn').click();
    await cube.locator('#svgexportmenu li').first().click();
    await waitFor(() => warnings.some((w) => w.startsWith('SVG-Export nur für 2D-Objekte verfügbar: cube')));
    await cube.locator('.export-stl-btn').click();
    const [stl] = await Promise.all([page.waitForEvent('download'), cube.locator('#stlexportmenu li').first().click()]);
    assert.strictEqual(stl.suggestedFilename(), 'Block 1.stl');
    const bytes = fs.readFileSync(await saveDownload(stl, dir));
    assert.strictEqual(bytes.length, 84 + 50 * bytes.readUInt32LE(80));
    assert.deepStrictEqual(errors, []);
  });

  await t.test('Export HTML writes the page on the document; the copy opens on it and exports the same file', async (t) => {
    const dir = tempDir(t);
    const hostile = doc([{ ...CUBE, name: '</script><script>window.__ran = 1</script> window.RAMU3DtemplateJson = 1;' }]);
    const { page, errors } = await session.open('', { doc: hostile });
    const shown = await documentText(page);
    const row = await exportMenuRow(page, 'HTML');
    const [download] = await Promise.all([page.waitForEvent('download'), row.click()]);
    assert.strictEqual(download.suggestedFilename(), 'Aktionen.html');
    const first = fs.readFileSync(await saveDownload(download, dir), 'utf8');
    assert.ok(first.startsWith('<!DOCTYPE html>'), first.slice(0, 40));

    const server = await serveFolder(dir);
    t.after(() => server.close());
    const copy = await page.context().newPage();
    t.after(() => copy.close());
    const copyErrors = [];
    copy.on('pageerror', (error) => copyErrors.push(error.message));
    await copy.goto(`${server.url}/Aktionen.html`);
    await copy.waitForFunction(() => window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1 && document.querySelector('#elementList .item'));
    assert.deepStrictEqual(JSON.parse(await documentText(copy)), JSON.parse(shown));
    assert.strictEqual(await copy.evaluate(() => window.__ran), undefined);
    const again = await exportMenuRow(copy, 'HTML');
    const [second] = await Promise.all([copy.waitForEvent('download'), again.dispatchEvent('click')]);
    const secondDir = tempDir(t);
    assert.strictEqual(fs.readFileSync(await saveDownload(second, secondDir), 'utf8'), first);
    assert.deepStrictEqual(errors, []);
    assert.deepStrictEqual(copyErrors, []);
  });

  await t.test('a factory button uploads the document to the object address; without one it asks for it', async (t) => {
    const endpoint = await receiveUploads();
    t.after(() => endpoint.close());
    const factory = (vid, url) => ({ vid, type: 'factory', name: vid, sendfile: { url }, manufactory: { name: 'x' } });
    const { page, errors } = await session.open('', { doc: doc([factory('fabA', endpoint.url), factory('fabB', '')]) });
    endpoint.allow(new URL(page.url()).origin);
    const dialogs = [];
    page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.dismiss(); });
    await page.locator('#elementList .item[data-vid="fabB"] .head .title').click();
    await page.locator('#elementList .item[data-vid="fabB"] .zedov-btn').click();
    await waitFor(() => dialogs.length === 1);
    assert.deepStrictEqual(dialogs, ['Bitte zuerst die URL im Parameter "sendfile.url" setzen.']);
    await page.locator('#elementList .item[data-vid="fabA"] .head .title').click();
    await page.locator('#elementList .item[data-vid="fabA"] .zedov-btn[data-maker-key="factory"]').click();
    await waitFor(() => dialogs.length === 2);
    assert.strictEqual(dialogs[1], 'Erfolgreich gesendet.');
    assert.strictEqual(endpoint.uploads.length, 1);
    const { fields, files } = endpoint.uploads[0];
    assert.deepStrictEqual(fields, { vid: 'fabA', buttonKey: 'factory' });
    assert.strictEqual(files.file.name, 'Aktionen.nudo');
    assert.deepStrictEqual(JSON.parse(files.file.text), JSON.parse(await documentText(page)));
    assert.deepStrictEqual(errors, []);
  });

  await t.test('Ctrl+Q undoes an edit and Ctrl+W redoes it, with the focus in a text field', async () => {
    const { page, errors } = await openWithHistory(session, doc([CUBE]));
    const before = await documentText(page);
    const item = page.locator('#elementList .item[data-vid="vidCube"]');
    await item.locator('.head .title').click();
    const field = item.locator('input[data-key="size.x"]');
    await field.fill('45');
    const edited = await documentText(page);
    await undoReady(page);
    await field.focus();
    await page.keyboard.press('Control+q');
    await page.waitForFunction(() => RAMU3D.tabs.tab1.file.objects[0].size.x === 10);
    assert.strictEqual(await documentText(page), before);
    assert.strictEqual(await page.inputValue('#elementList input[data-key="size.x"]'), '10');
    assert.deepStrictEqual(await page.evaluate(() => window.__viewRequests.slice(-1)), [['vidCube', 32]], 'the view is rebuilt');
    await page.locator('#elementList input[data-key="size.x"]').focus();
    await page.keyboard.press('Control+w');
    await page.waitForFunction(() => RAMU3D.tabs.tab1.file.objects[0].size.x === 45);
    assert.strictEqual(await documentText(page), edited);
    assert.strictEqual(await page.inputValue('#elementList input[data-key="size.x"]'), '45');
    await undoReady(page, 'canUndo');
    assert.strictEqual(await page.evaluate(() => RAMU3Daddons.UI_undohistory.canRedo()), false);

    await page.click('#menubar .menubar-start button');
    const undoButton = page.locator('#mainmenu [data-undohistory-undo]');
    assert.strictEqual(await page.locator('#mainmenu > :first-child[data-undohistory-row]').count(), 1);
    await undoButton.click();
    await page.waitForFunction(() => RAMU3D.tabs.tab1.file.objects[0].size.x === 10);
    assert.strictEqual(await page.isVisible('#mainmenu'), true, 'the main menu stays open');
    await page.waitForFunction(() => document.querySelector('#mainmenu [data-undohistory-undo]').disabled);
    assert.deepStrictEqual(errors, []);
  });

  await t.test('edits closer than the commit delay make one entry; steps wait while the preview is shown', async () => {
    const { page, errors } = await openWithHistory(session, doc([CUBE]));
    // A delay longer than the test: however slowly the edits come, none is committed before the step, which
    // commits what is pending first.
    await page.evaluate(() => { window.RAMU3D_undohistoryCommitMs = 3600000; });
    const item = page.locator('#elementList .item[data-vid="vidCube"]');
    await item.locator('.head .title').click();
    for (const value of ['11', '12', '13']) await item.locator('input[data-key="size.x"]').fill(value);
    await page.waitForFunction(() => RAMU3D.tabs.tab1.file.objects[0].size.x === 13);
    await page.evaluate(() => { RAMU3D.panel.preview = { isActive: true }; });
    await page.keyboard.press('Control+q');
    assert.strictEqual(await sizeX(page, 'vidCube'), 13, 'no step while the preview is shown');
    await page.evaluate(() => { RAMU3D.panel.preview.isActive = false; });
    await page.keyboard.press('Control+q');
    await page.waitForFunction(() => RAMU3D.tabs.tab1.file.objects[0].size.x === 10);
    await page.waitForFunction(() => !RAMU3Daddons.UI_undohistory.canUndo() && RAMU3Daddons.UI_undohistory.canRedo());
    assert.deepStrictEqual(errors, []);
  });

  await t.test('an undo inside an included document stays when the document is left', async () => {
    const inner = { vid: 'vidInner', name: 'Innen', objects: [CUBE], attachments: [] };
    const { page, errors } = await openWithHistory(session, doc([], { attachments: [{ vid: 'att', filetype: 'ramu', filename: 'innen.nudo', content: inner }] }));
    await page.evaluate(() => RAMU3D.docnav.enter(document.getElementById('appBrand'), 'att'));
    await page.waitForFunction(() => window.__workerMessages.filter((type) => type === 'reset').length === 2);
    await page.waitForSelector('#elementList .item[data-vid="vidCube"]');
    const item = page.locator('#elementList .item[data-vid="vidCube"]');
    await item.locator('.head .title').click();
    await item.locator('input[data-key="size.x"]').fill('20');
    await undoReady(page);
    await item.locator('input[data-key="size.x"]').fill('30');
    await page.keyboard.press('Control+q');
    await page.waitForFunction(() => RAMU3D.tabs.tab1.file.objects[0].size.x === 20);
    await page.evaluate(() => RAMU3D.docnav.back(document.getElementById('appBrand')));
    assert.strictEqual(await page.evaluate(() => RAMU3D.tabs.tab1.file.attachments[0].content.objects[0].size.x), 20);
    assert.deepStrictEqual(errors, []);
  });

  await t.test('undo and redo across a change of a large attachment give back its content, sent to the worker as a number', async () => {
    const mesh = { vid: 'att', filetype: 'stl', filename: 'teil.stl', content: 'A'.repeat(1 << 20) };
    const { page, errors } = await openWithHistory(session, doc([CUBE], { attachments: [mesh] }));
    await page.evaluate(() => {
      window.__historyTexts = [];
      const send = Worker.prototype.postMessage;
      Worker.prototype.postMessage = function (message) {
        if (message && typeof message.raw === 'string') window.__historyTexts.push(message.raw.length);
        return send.apply(this, arguments);
      };
      window.__first = RAMU3D.tabs.tab1.file.attachments[0].content;
    });
    const item = page.locator('#elementList .item[data-vid="vidCube"]');
    await item.locator('.head .title').click();
    await item.locator('input[data-key="size.x"]').fill('30');
    await undoReady(page);
    const before = await documentText(page);
    await page.evaluate(() => {
      const file = RAMU3D.tabs.tab1.file;
      file.attachments[0].content = 'B'.repeat(1 << 20);
      file.lastmodify += 1;
    });
    await page.keyboard.press('Control+q');
    await page.waitForFunction(() => RAMU3D.tabs.tab1.file.attachments[0].content.charAt(0) === 'A');
    assert.strictEqual(await page.evaluate(() => RAMU3D.tabs.tab1.file.attachments[0].content === window.__first), true);
    assert.strictEqual(await documentText(page), before);
    await undoReady(page, 'canRedo');
    await page.keyboard.press('Control+w');
    await page.waitForFunction(() => RAMU3D.tabs.tab1.file.attachments[0].content.charAt(0) === 'B');
    const sent = await page.evaluate(() => window.__historyTexts);
    assert.ok(sent.length >= 2 && sent.every((length) => length < 10000), `texts sent to the worker: ${sent}`);
    // A change after an undo cuts the redo entry, and its content goes with it once the worker has seen it.
    await page.keyboard.press('Control+q');
    await page.waitForFunction(() => RAMU3D.tabs.tab1.file.attachments[0].content.charAt(0) === 'A');
    await undoReady(page);
    assert.strictEqual(await page.evaluate(() => RAMU3Daddons.UI_undohistory.keptContents()), 2);
    await page.evaluate(() => {
      const file = RAMU3D.tabs.tab1.file;
      file.objects[0].size.x = 40;
      file.lastmodify += 1;
    });
    await page.waitForFunction(() => !RAMU3Daddons.UI_undohistory.canRedo() && RAMU3Daddons.UI_undohistory.keptContents() === 1);
    assert.deepStrictEqual(errors, []);
  });

  await t.test('a history worker that never answers hands over to the page and leaves undo working', async () => {
    const { page, errors } = await openWithHistory(session, doc([CUBE]));
    await page.evaluate(() => { window.__silencedWorkerMessage = 'step'; });
    const warnings = [];
    page.on('console', (message) => { if (message.type() === 'warning') warnings.push(message.text()); });
    const item = page.locator('#elementList .item[data-vid="vidCube"]');
    await item.locator('.head .title').click();
    await item.locator('input[data-key="size.x"]').fill('21');
    await undoReady(page);
    await page.keyboard.press('Control+q');
    await waitFor(() => warnings.some((w) => w.startsWith('[UI_undohistory] Verlauf-Worker aufgegeben (keine Antwort)')));
    assert.deepStrictEqual(await page.evaluate(() => [RAMU3Daddons.UI_undohistory.canUndo(), RAMU3Daddons.UI_undohistory.canRedo()]), [false, false]);
    await item.locator('input[data-key="size.x"]').fill('22');
    await undoReady(page);
    await page.keyboard.press('Control+q');
    await page.waitForFunction(() => RAMU3D.tabs.tab1.file.objects[0].size.x === 21);
    assert.deepStrictEqual(errors, []);
  });

  await t.test('NUDO inkludieren of the document itself doubles every object under new ids', async (t) => {
    const dir = tempDir(t);
    const union = { vid: 'vidU', type: 'union', name: 'U', visible: true, baseObjects: ['vidCube', 'vidRect'] };
    const param = { vid: 'vidP', type: 'parameter', name: 'p', value: { value: 7 } };
    const start = doc([param, { ...CUBE, size: { x: '={{vidP}}', y: '={{vidP|2}}*2', z: 10 } }, RECT, union]);
    const { page, errors } = await session.open('', { doc: start });
    const file = path.join(dir, 'selbst.nudo');
    const shown = JSON.parse(await documentText(page));
    fs.writeFileSync(file, JSON.stringify(shown));
    await page.click('#menubar .menubar-start button');
    await page.click('#mainmenu li:nth-child(5)');
    const row = page.locator('#wydropdown li', { hasText: 'NUDO inkludieren' });
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), row.click()]);
    await chooser.setFiles(file);
    await page.waitForFunction(() => document.querySelectorAll('#elementList .item').length === 8);
    const objects = JSON.parse(await documentText(page)).objects;
    assert.deepStrictEqual(objects.slice(0, 4), shown.objects);
    const copies = objects.slice(4);
    const ids = Object.fromEntries(shown.objects.map((o, i) => [o.vid, copies[i].vid]));
    assert.strictEqual(new Set(objects.map((o) => o.vid)).size, 8);
    assert.deepStrictEqual(copies[1].size, { ...shown.objects[1].size, x: `={{${ids.vidP}}}`, y: `={{${ids.vidP}|2}}*2` });
    assert.deepStrictEqual(copies[3].baseObjects, [ids.vidCube, ids.vidRect]);
    assert.deepStrictEqual(errors, []);
  });
});

// Waits until check() (or the promise it gives) is true.
function waitFor(check) {
  return until('condition', async () => (await check()) || undefined);
}
