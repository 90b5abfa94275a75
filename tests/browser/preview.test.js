'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { admeshCheck } = require('../support/admesh');
const { startSession } = require('../support/view-page');

// A cube sized by the slider parameter; the other parameter is less important and comes second.
const PREVIEW_DOC = {
  vid: 'docPreview', fileformat: 'nudo3d', name: 'Vorschau', visible: true, attachments: [],
  objects: [
    { vid: 'pOther', type: 'parameter', name: 'Höhe', visible: true, info: { isimportant: 0.5 }, value: { value: 20 } },
    { vid: 'pSize', type: 'parameter', name: 'Breite', visible: true, info: { isimportant: 0.9, inputstyle: 'slider' }, value: { value: 25, min: 0, max: 0 }, color: { color: '#00aa00' } },
    { vid: 'cube1', type: 'cube', name: 'Würfel', visible: true, size: { x: '={{pSize}}', y: 20, z: '={{pOther}}' }, move: { x: 0, y: 0, z: 0 } },
  ],
};

// Size of the preview mesh along the document's x (the view's z).
function previewWidth(page) {
  return page.evaluate(() => {
    const mesh = RAMU3D.threem.getObject('_preview_');
    if (!mesh) return null;
    const box = new THREE.Box3().setFromObject(mesh);
    return box.max.z - box.min.z;
  });
}

// The main menu stays open after "Vorschau"; a second press on its button closes it so that it covers nothing.
async function chooseMainMenu(page, label) {
  const button = page.locator('#menubar .menubar-start .icon-btn');
  await button.click();
  await page.locator('#mainmenu li', { hasText: label }).click();
  if (await page.locator('#mainmenu').isVisible()) await button.click();
  await page.locator('#mainmenu').waitFor({ state: 'hidden' });
}

test('preview mode', async (t) => {
  const session = await startSession();
  t.after(() => session.close());

  await t.test('shows the important parameters, rebuilds one mesh per frame, downloads a closed STL and leaves the document alone', async () => {
    const { page, errors } = await session.open('#autorotate=0', { doc: PREVIEW_DOC, realViews: true });
    await page.waitForFunction(() => RAMU3D.threem.getObject('cube1'), null);
    const before = await page.evaluate(() => JSON.stringify(RAMU3D.tabs.tab1.file));

    await chooseMainMenu(page, 'Vorschau');
    await page.waitForFunction(() => RAMU3D.panel.preview.isActive && RAMU3D.threem.getObject('_preview_'), null);
    assert.strictEqual(await page.locator('#elementList').isVisible(), false);
    const listed = await page.evaluate(() => [...document.querySelectorAll('#preview-list .preview-item')].map((item) => item.getAttribute('data-vid')));
    assert.deepStrictEqual(listed, ['pSize', 'pOther']);
    const slider = page.locator('#preview-list input[type="range"]');
    assert.deepStrictEqual([await slider.getAttribute('min'), await slider.getAttribute('max')], ['15', '35']);
    assert.strictEqual(await page.evaluate(() => RAMU3D.threem.getObject('cube1').visible), false);
    assert.ok(Math.abs((await previewWidth(page)) - 25) < 1e-6);

    // Thirty slider values within one frame: one preview request in the next frame.
    const requests = await page.evaluate(() => new Promise((resolve) => {
      let count = 0;
      const request = RAMU3D.async.requestView;
      RAMU3D.async.requestView = function (file, vid) {
        if (vid === '_all_') count++;
        return request.apply(this, arguments);
      };
      const input = document.querySelector('#preview-list input[type="range"]');
      for (let i = 1; i <= 30; i++) {
        input.value = String(15 + i * (20 / 30));
        input.dispatchEvent(new Event('input'));
      }
      requestAnimationFrame(() => requestAnimationFrame(() => resolve(count)));
    }));
    assert.strictEqual(requests, 1);
    await page.waitForFunction(() => {
      const mesh = RAMU3D.threem.getObject('_preview_');
      const box = new THREE.Box3().setFromObject(mesh);
      return Math.abs(box.max.z - box.min.z - 35) < 1e-6;
    }, null);

    const [download] = await Promise.all([page.waitForEvent('download'), page.locator('.preview-download-btn').click()]);
    const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-preview-')), 'preview.stl');
    await download.saveAs(file);
    t.after(() => fs.rmSync(path.dirname(file), { recursive: true, force: true }));
    const report = admeshCheck(fs.readFileSync(file));
    assert.ok(report.facets >= 12, JSON.stringify(report));
    assert.deepStrictEqual([report.disconnected, report.added, report.parts], [0, 0, 1], JSON.stringify(report));
    assert.ok(Math.abs(report.size.x - 35) < 1e-3, JSON.stringify(report));

    await chooseMainMenu(page, 'Vorschau');
    await page.waitForFunction(() => !RAMU3D.panel.preview.isActive);
    const after = await page.evaluate(() => ({
      doc: JSON.stringify(RAMU3D.tabs.tab1.file),
      cube: RAMU3D.threem.getObject('cube1').visible,
      preview: !!RAMU3D.threem.getObject('_preview_'),
      hash: location.hash,
    }));
    assert.deepStrictEqual(after, { doc: before, cube: true, preview: false, hash: '#autorotate=0' });
    assert.strictEqual(await page.locator('#elementList').isVisible(), true);
    assert.deepStrictEqual(errors, []);
  });

  await t.test('a start with "#preview" keeps the regenerated object meshes hidden until preview ends', async () => {
    const { page, errors } = await session.open('#preview', { doc: PREVIEW_DOC, realViews: true });
    await page.waitForFunction(() => RAMU3D.threem.getObject('_preview_') && RAMU3D.threem.getObject('cube1'), null);
    const during = await page.evaluate(() => ({
      cube: RAMU3D.threem.getObject('cube1').visible,
      preview: RAMU3D.threem.getObject('_preview_').visible,
      menu: [...document.querySelectorAll('#menubar button')].every((b) => b.style.display === 'none'),
    }));
    assert.deepStrictEqual(during, { cube: false, preview: true, menu: true });
    await page.evaluate(() => RAMU3D.panel.preview.toggle());
    const after = await page.evaluate(() => ({ cube: RAMU3D.threem.getObject('cube1').visible, hash: location.hash }));
    assert.deepStrictEqual(after, { cube: true, hash: '' });
    assert.deepStrictEqual(errors, []);
  });

  await t.test('a start with "#preview" after the engine add-on ended its start builds the object meshes too, shown when preview ends', async () => {
    // The add-on's files never come: ready before the tab existed, it regenerates nothing of its own.
    const { page, errors } = await session.open('#preview', { doc: PREVIEW_DOC, engineStatus: 'ready', realViews: true, holdEngineFiles: true });
    await page.waitForFunction(() => RAMU3D.threem.getObject('_preview_') && RAMU3D.threem.getObject('cube1'), null);
    assert.strictEqual(await page.evaluate(() => window.__viewsDone[0]), '_all_');
    assert.strictEqual(await page.evaluate(() => RAMU3D.threem.getObject('cube1').visible), false);
    await page.evaluate(() => RAMU3D.panel.preview.toggle());
    assert.strictEqual(await page.evaluate(() => RAMU3D.threem.getObject('cube1').visible), true);
    assert.deepStrictEqual(errors, []);
  });

  await t.test('a start with "#preview" while the engine add-on loads leaves the preview mesh to it, which builds that mesh first', async () => {
    const { page, errors, releaseEngineFiles } = await session.open('#preview', { doc: PREVIEW_DOC, realViews: true, holdEngineFiles: true });
    await page.waitForFunction(() => RAMU3D.panel.preview.isActive);
    const askedOfBuiltIn = await page.evaluate(() => {
      window.__engineViews = [];
      const road = RAMU3Daddons.VER_aviradazuruv.roads.wasm;
      const view = road.view;
      road.view = function (job) {
        window.__engineViews.push(job.vid);
        return view.apply(this, arguments);
      };
      return RAMU3D.async.viewQueue.inFlight.has('_all_') || window.__viewsDone.includes('_all_');
    });
    assert.strictEqual(askedOfBuiltIn, false);
    releaseEngineFiles();
    await page.waitForFunction(() => RAMU3D.threem.getObject('_preview_') && RAMU3D.threem.getObject('cube1'), null);
    assert.deepStrictEqual(await page.evaluate(() => [RAMU3Daddons.VER_aviradazuruv.status, window.__engineViews]), ['ready', ['_all_', 'cube1']]);
    assert.strictEqual(await page.evaluate(() => RAMU3D.threem.getObject('cube1').visible), false);
    assert.deepStrictEqual(errors, []);
  });
});
