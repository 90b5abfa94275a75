'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const { startSession } = require('../support/view-page');
const { readPictureZip, DRAWN, RED } = require('../support/export-readers');

const CUBE = {
  vid: 'cube', type: 'cube', name: 'Würfel', visible: true, color: { color: '#ff0000' },
  move: { x: 0, y: 0, z: 0 }, rotate: { x: 0, y: 0, z: 0 }, size: { x: 20, y: 30, z: 10 },
};
const CYLINDER = {
  vid: 'cyl', type: 'cylinder', name: 'Rolle', visible: true, color: { color: '#3498db' },
  move: { x: 40, y: 0, z: 0 }, rotate: { x: 0, y: 0, z: 0 }, size: { diameter: 10, height: 15 },
};
const doc = (objects) => ({ vid: 'doc', fileformat: 'nudo3d', name: 'Würfel Teil', visible: true, attachments: [], objects });

// A page on the document with the engine's real views, every alert recorded and dismissed. A small window
// keeps software rendering of the view's frames short.
async function openDocument(session, objects) {
  const { page, errors } = await session.open('', { doc: doc(objects), realViews: true });
  await page.setViewportSize({ width: 800, height: 600 });
  const alerts = [];
  page.on('dialog', (dialog) => {
    alerts.push(dialog.message());
    dialog.dismiss();
  });
  const vids = objects.map((object) => object.vid);
  await page.waitForFunction((all) => RAMU3Daddons.EXPORT_png.status === 'ready' && all.every((vid) => (window.__viewsDone || []).includes(vid)), vids);
  return { page, errors, alerts };
}

// Clicks by event, as a person opens Main menu ▶ Export.
async function exportMenuRows(page) {
  await page.locator('#menubar .menubar-start > button').dispatchEvent('click');
  await page.locator('#mainmenu li:nth-child(7)').dispatchEvent('click');
  return page.locator('#wydropdown li');
}

// The progress line: shown or not, and its text.
const statusLine = (page) => page.evaluate(() => {
  const line = Array.from(document.body.children).find((el) => el.style.zIndex === '100000' && el.style.pointerEvents === 'none');
  return line ? { shown: line.style.display !== 'none', text: line.textContent } : null;
});

const series = (prefix) => [0, 23, 45, 68].flatMap((el) => [0, 45, 90, 135, 180, 225, 270, 315].map((az) =>
  `${prefix}_az${String(az).padStart(3, '0')}_el${String(el).padStart(2, '0')}.png`));

test('PNG export', async (t) => {
  const session = await startSession();
  t.after(() => session.close());

  await t.test('Export ▶ PNG saves a ZIP of 65 + 33 pictures; a second export meanwhile is refused', async () => {
    const { page, errors, alerts } = await openDocument(session, [CUBE]);
    const rows = await exportMenuRows(page);
    assert.deepStrictEqual((await rows.allTextContents()).slice(0, 12), ['STL', '3MF', 'HTML', 'OBJ', 'PLY', 'AMF', 'PNG', 'glTF', 'GLB', 'X3D', 'DXF', 'PDF']);
    // The engine's answer waits until the second export has been tried.
    await page.evaluate(() => {
      const generate = RAMU3D.async.generateStlBuffers;
      RAMU3D.async.generateStlBuffers = function (file, vids, resolution, progress, done) {
        window.__releaseStl = () => generate.call(this, file, vids, resolution, progress, done);
      };
    });
    const downloaded = page.waitForEvent('download');
    await rows.filter({ hasText: /^PNG$/ }).dispatchEvent('click');
    await page.waitForFunction(() => typeof window.__releaseStl === 'function');
    assert.deepStrictEqual(await statusLine(page), { shown: true, text: 'Generiere STL 0/1 …' });
    await page.evaluate(() => RAMU3D.doc.exportPNG());
    assert.deepStrictEqual(alerts, ['Ein PNG-Export läuft bereits.']);
    await page.evaluate(() => window.__releaseStl());
    const download = await downloaded;
    assert.strictEqual(download.suggestedFilename(), 'w_rfel_teil_png.zip');

    const archive = readPictureZip(fs.readFileSync(await download.path()));
    assert.strictEqual(archive.badEntry, null);
    assert.deepStrictEqual(archive.names, [
      ...series('w_rfel_teil_all'), 'w_rfel_teil_all_current.png', ...series('w_rfel_teil_all_color'), ...series('w_rfel'), 'w_rfel_current.png',
    ]);
    assert.strictEqual(archive.names.length, 65 + 33);
    const view = await page.evaluate(() => [RAMU3D.threem.getRenderer().domElement.width, RAMU3D.threem.getRenderer().domElement.height]);
    for (const name of archive.names) {
      const { format, width, height } = archive.pictures[name];
      const size = name.endsWith('_current.png') ? view : [1024, 1024];
      assert.deepStrictEqual([format, width, height], ['PNG', ...size], name);
    }
    // The model drawn in beige, then in its own red.
    assert.ok(archive.share('w_rfel_teil_all_az045_el23.png', DRAWN) > 0.05);
    assert.strictEqual(archive.share('w_rfel_teil_all_az045_el23.png', RED), 0);
    assert.ok(archive.share('w_rfel_teil_all_color_az045_el23.png', RED) > 0.05);
    assert.deepStrictEqual(await statusLine(page), { shown: false, text: 'Erstelle ZIP (DEFLATE) …' });
    assert.deepStrictEqual([alerts.length, errors], [1, []]);
  });

  await t.test('a picture of the view that cannot be encoded ends the export: alert, line hidden, objects shown again', async () => {
    const { page, errors, alerts } = await openDocument(session, [CUBE, CYLINDER]);
    let downloads = 0;
    page.on('download', () => downloads++);
    // The view's canvas gives no PNG (as a browser answers when it cannot encode) once it shows the cube alone.
    await page.evaluate(() => {
      const canvas = RAMU3D.threem.getRenderer().domElement;
      const encode = canvas.toDataURL;
      canvas.toDataURL = function () {
        return RAMU3D.threem.getObject('cyl').visible ? encode.apply(this, arguments) : 'data:,';
      };
    });
    await page.evaluate(() => RAMU3D.doc.exportPNG());
    assert.deepStrictEqual(alerts, ['PNG-Rendering fehlgeschlagen: PNG-Kodierung nicht moeglich']);
    assert.deepStrictEqual(await statusLine(page), { shown: false, text: 'Rendere 3/4 — w_rfel' });
    assert.deepStrictEqual(await page.evaluate(() => ['cube', 'cyl'].map((vid) => RAMU3D.threem.getObject(vid).visible)), [true, true]);
    // The failed export is over: the next one is not refused.
    await page.evaluate(() => { RAMU3D.tabs.tab1.file.objects.forEach((object) => { object.visible = false; }); });
    await page.evaluate(() => RAMU3D.doc.exportPNG());
    assert.deepStrictEqual(alerts.slice(1), ['Keine sichtbaren 3D-Objekte im Dokument gefunden.']);
    assert.deepStrictEqual([downloads, errors], [0, []]);
  });
});
