'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');
const { startSession } = require('../support/view-page');

const DOC = {
  vid: 'vidDoc', fileformat: 'nudo3d', name: 'Kopie', visible: true, attachments: [],
  objects: [
    { vid: 'vidCube', type: 'cube', name: 'Block', visible: true, color: { color: '#ff0000' }, size: { x: 10, y: 10, z: 10 } },
    { vid: 'vidBall', type: 'sphere', name: 'Kugel', visible: true, color: { color: '#00ff00' }, move: { x: 20, y: 0, z: 0 } },
  ],
};

test('the HTML copy of the page', async (t) => {
  const session = await startSession();
  t.after(() => session.close());

  await t.test('saved to a folder of its own and opened from the file, it draws the document without an error notice', async (t) => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-html-copy-'));
    t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
    const { page, errors } = await session.open('', { doc: DOC });
    const [download] = await Promise.all([page.waitForEvent('download'), page.evaluate(() => RAMU3D.doc.exportHTML())]);
    const file = path.join(dir, download.suggestedFilename());
    await download.saveAs(file);

    const copy = await page.context().newPage();
    t.after(() => copy.close());
    const copyErrors = [];
    copy.on('pageerror', (error) => copyErrors.push(error.message));
    await copy.goto(pathToFileURL(file).href);
    // The engine add-on has given up its own engines once its status is final; every object is then drawn.
    await copy.waitForFunction(() => window.RAMU3Daddons && RAMU3Daddons.VER_aviradazuruv.status !== 'loading');
    await copy.waitForFunction((vids) => vids.every((vid) => RAMU3D.threem.getObject(vid)), DOC.objects.map((o) => o.vid));
    assert.deepStrictEqual(await copy.evaluate(() => Array.from(document.querySelectorAll('[role="alert"]'), (n) => n.textContent)), []);
    assert.strictEqual(await copy.evaluate(() => RAMU3D.tabs.tab1.file.name), 'Kopie');
    assert.deepStrictEqual(errors, []);
    assert.deepStrictEqual(copyErrors, []);
  });
});
