'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession, openDocument, openItem, openSub } = require('../support/panel-page');
const { boxTriangles, shelf } = require('../support/stl-addons');
const { binaryStl, torusStl } = require('../support/stl-fixtures');
const { admeshCheck } = require('../support/admesh');

const doc = () => ({ vid: 'vidDoc', fileformat: 'nudo3d', name: 'Import', attachments: [], objects: [] });
const TWO_BODIES = binaryStl(boxTriangles([0, 0, 0], [10, 10, 10]).concat(boxTriangles([20, 0, 0], [30, 10, 10])));

async function importFromMenu(page, name, bytes) {
  await page.click('#menubar .menubar-start button');
  await page.click('#mainmenu li:nth-child(5)');
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.locator('#wydropdown li', { hasText: 'STL' }).click()]);
  await chooser.setFiles({ name, mimeType: 'application/octet-stream', buffer: bytes });
}

// Drops files on the window the way a drag from the desktop does.
async function drop(page, files) {
  await page.evaluate((list) => {
    const transfer = new DataTransfer();
    list.forEach(({ name, base64 }) => transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name)));
    document.getElementById('app').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, files.map(({ name, bytes }) => ({ name, base64: Buffer.from(bytes).toString('base64') })));
}

const dialog = (page) => page.locator('#stlmenu-overlay .stlmenu-dialog');
const entries = (page) => page.evaluate(() => Array.from(document.querySelectorAll('#stlmenu-overlay .stlmenu-item')).map((item) => [
  item.querySelector('.stlmenu-item-head').textContent, item.querySelector('input[type=checkbox]').checked,
  Array.from(item.querySelectorAll('.stlmenu-param input')).map((input) => input.value)]));
const filenames = (page) => page.evaluate(() => RAMU3D.tabs.tab1.file.attachments.map((a) => a.filename));
const polygonObjects = (page) => page.evaluate(() => RAMU3D.tabs.tab1.file.objects.filter((o) => o.type === 'polygons').length);
const waitForFiles = (page, count) => page.waitForFunction((n) => RAMU3D.tabs.tab1.file.attachments.length === n, count);

test('STL import chooser', async (t) => {
  const session = await startSession();
  t.after(() => session.close());

  await t.test('asks once per upload: cancel adds nothing, the splitter gives one object per closed body', async () => {
    const { page, errors } = await session.open('', { doc: doc() });
    await importFromMenu(page, 'duo.stl', TWO_BODIES);
    await dialog(page).waitFor();
    assert.strictEqual(await page.textContent('.stlmenu-title'), 'STL-Import');
    assert.strictEqual(await page.textContent('.stlmenu-file'), 'duo.stl');
    const listed = await entries(page);
    assert.ok(listed.length >= 1 && listed.every(([, ticked]) => ticked));
    assert.deepStrictEqual(listed[0], ['STL in Bauteile aufteilen', true, []]);
    assert.deepStrictEqual(listed.find(([label]) => label === 'Stuetzen einbauen'), ['Stuetzen einbauen', true, ['70']]);

    await page.click('.stlmenu-btn:text-is("Abbrechen")');
    await page.waitForFunction(() => !document.getElementById('stlmenu-overlay'));
    await importFromMenu(page, 'duo.stl', TWO_BODIES);
    await dialog(page).waitFor();
    await page.evaluate(() => { window.__escapes = []; window.addEventListener('keydown', (e) => { if (e.key === 'Escape') window.__escapes.push(e.defaultPrevented); }); });
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('stlmenu-overlay'));
    assert.deepStrictEqual(await page.evaluate(() => window.__escapes), [true], 'the Escape goes on to the page, its default prevented');
    assert.deepStrictEqual(await filenames(page), []);

    await importFromMenu(page, 'duo.stl', TWO_BODIES);
    await page.click('.stlmenu-btn.primary');
    await waitForFiles(page, 2);
    assert.deepStrictEqual((await filenames(page)).sort(), ['duo_1.stl', 'duo_2.stl']);
    assert.strictEqual(await polygonObjects(page), 2);
    const pieces = await page.evaluate(() => RAMU3D.tabs.tab1.file.attachments.map((a) => [a.content, a.triCount]));
    assert.strictEqual(pieces.reduce((sum, [, count]) => sum + count, 0), 24);
    assert.deepStrictEqual(await page.evaluate(() => RAMU3D.tabs.tab1.file.attachments.map((a) => a._stlsupport)),
      [0, 1].map(() => ({ applied: false, reason: 'no-overhang', angleDeg: 70 })));
    for (const [content] of pieces) {
      const report = admeshCheck(Buffer.from(content, 'base64'));
      assert.deepStrictEqual([report.facets, report.parts, report.disconnected, report.backwards, report.normalsFixed], [12, 1, 0, 0, 0]);
    }
    assert.deepStrictEqual(errors, []);
  });

  await t.test('while the chooser is open the mesh and what the chosen steps look for are read for the steps after it', async () => {
    const { page, errors } = await session.open('', { doc: doc() });
    await page.evaluate(() => {
      window.__readAhead = [];
      const spy = (holder, name) => {
        const readAhead = holder.readAhead;
        holder.readAhead = (attachment, params) => {
          readAhead(attachment, params);
          window.__readAhead.push([name, attachment.filename, params || null, Boolean(document.getElementById('stlmenu-overlay'))]);
        };
      };
      spy(RAMU3D.stlMesh, 'mesh');
      spy(RAMU3Daddons.import_STLsplitter.api, 'split');
      spy(RAMU3Daddons.import_STLsupport.api, 'wedges');
    });
    // A turn after the chooser's second frame: the read ahead, if any, has run by then.
    const settled = () => page.evaluate(() => new Promise((resolve) => {
      requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0)));
    }));
    const cases = [
      ['both ticked', {}, [['mesh', 'duo.stl', null, true], ['split', 'duo.stl', {}, true], ['wedges', 'duo.stl', { angleDeg: 70 }, true]]],
      ['the wedges at a stored angle', { 'RAMU3D.stlmenu.import_STLsplitter.enabled': '0', 'RAMU3D.stlmenu.import_STLsupport.angleDeg': '55' },
        [['mesh', 'duo.stl', null, true], ['wedges', 'duo.stl', { angleDeg: 55 }, true]]],
      ['splitter and wedges unticked', { 'RAMU3D.stlmenu.import_STLsplitter.enabled': '0', 'RAMU3D.stlmenu.import_STLsupport.enabled': '0' }, []],
    ];
    for (const [name, stored, expected] of cases) {
      await page.evaluate((entries) => {
        localStorage.clear();
        Object.entries(entries).forEach(([key, value]) => localStorage.setItem(key, value));
        window.__readAhead = [];
      }, stored);
      const before = (await filenames(page)).length;
      await importFromMenu(page, 'duo.stl', TWO_BODIES);
      await dialog(page).waitFor();
      if (expected.length) await page.waitForFunction((count) => window.__readAhead.length === count, expected.length);
      else await settled();
      assert.deepStrictEqual(await page.evaluate(() => window.__readAhead), expected, name);
      await page.click('.stlmenu-btn.primary');
      await page.waitForFunction(() => !document.getElementById('stlmenu-overlay'));
      await waitForFiles(page, before + (stored['RAMU3D.stlmenu.import_STLsplitter.enabled'] === '0' ? 1 : 2));
    }
    const pieces = await page.evaluate(() => RAMU3D.tabs.tab1.file.attachments.map((a) => [a.filename, a.triCount]));
    assert.deepStrictEqual(pieces.slice(0, 2).sort(), [['duo_1.stl', 12], ['duo_2.stl', 12]]);
    assert.strictEqual(pieces[2][0], 'duo.stl');
    assert.deepStrictEqual(errors, []);
  });

  await t.test('the chooser of a file that may hold a large mesh has the view\'s mesh worker run its pass once ahead', async () => {
    // 2 x 160 x 160 triangles, a file of 2.56 MB, and the 24 of two boxes; cancelled once the chooser has drawn
    // two frames, or confirmed as it opens, before its first frame.
    const torus = torusStl({ tube: 160, ring: 160, radius: 30, thickness: 10 });
    const cases = [
      ['large', 'torus.stl', torus, false, true],
      ['large, confirmed at once', 'torus.stl', torus, true, true],
      ['small', 'duo.stl', TWO_BODIES, false, false],
    ];
    for (const [name, file, bytes, atOnce, warmed] of cases) {
      const { page, errors } = await session.open('', { doc: doc() });
      await page.evaluate((confirmAtOnce) => {
        // The meshes posted to a worker: their triangles.
        window.__workerMeshes = [];
        const post = Worker.prototype.postMessage;
        Worker.prototype.postMessage = function (message) {
          if (message && message.index) window.__workerMeshes.push(message.index.length / 3);
          return post.apply(this, arguments);
        };
        if (!confirmAtOnce) return;
        new MutationObserver((changes, observer) => {
          const confirm = document.querySelector('#stlmenu-overlay .stlmenu-btn.primary');
          if (!confirm) return;
          observer.disconnect();
          confirm.click();
        }).observe(document.body, { childList: true });
      }, atOnce);
      await importFromMenu(page, file, bytes);
      if (atOnce) await page.waitForFunction(() => !document.getElementById('stlmenu-overlay'));
      else await dialog(page).waitFor();
      // A turn after two more frames: the worker was asked by then, if at all.
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0)))));
      const meshes = await page.evaluate(() => window.__workerMeshes);
      // Its mesh is small: the worker's first run costs a few milliseconds.
      assert.ok(warmed ? meshes.length >= 1 && meshes[0] < 50000 : meshes.length === 0, `${name}: ${meshes}`);
      if (!atOnce) {
        await page.click('.stlmenu-btn:text-is("Abbrechen")');
        await page.waitForFunction(() => !document.getElementById('stlmenu-overlay'));
      }
      assert.deepStrictEqual(errors, [], name);
    }
  });

  await t.test('a second file while the dialog is open goes on with the stored choice; cancel drops only the first', async () => {
    const { page, errors } = await session.open('', { doc: doc() });
    await drop(page, [{ name: 'a.stl', bytes: TWO_BODIES }, { name: 'b.stl', bytes: TWO_BODIES }]);
    await dialog(page).waitFor();
    const asked = await page.textContent('.stlmenu-file');
    const other = asked === 'a.stl' ? 'b' : 'a';
    // Nothing stored yet: the other file is split at once while the dialog stays open.
    await waitForFiles(page, 2);
    assert.deepStrictEqual((await filenames(page)).sort(), [`${other}_1.stl`, `${other}_2.stl`]);
    assert.strictEqual(await page.locator('#stlmenu-overlay').count(), 1);
    await page.locator('.stlmenu-item', { hasText: 'STL in Bauteile aufteilen' }).locator('input[type=checkbox]').uncheck();
    await page.click('.stlmenu-btn.primary');
    await waitForFiles(page, 3);
    assert.deepStrictEqual((await filenames(page)).sort(), [asked, `${other}_1.stl`, `${other}_2.stl`].sort());
    assert.strictEqual(await polygonObjects(page), 3);

    // Stored now: the splitter unticked, so the other file comes whole; cancelling the dialog drops only its own file.
    await drop(page, [{ name: 'c.stl', bytes: TWO_BODIES }, { name: 'd.stl', bytes: TWO_BODIES }]);
    await dialog(page).waitFor();
    const cancelled = await page.textContent('.stlmenu-file');
    await waitForFiles(page, 4);
    await page.click('.stlmenu-btn:text-is("Abbrechen")');
    await page.waitForFunction(() => !document.getElementById('stlmenu-overlay'));
    const names = await filenames(page);
    assert.deepStrictEqual(names.slice(3), [cancelled === 'c.stl' ? 'd.stl' : 'c.stl']);

    assert.strictEqual(await page.evaluate(() => localStorage.getItem('RAMU3D.stlmenu.import_STLsplitter.enabled')), '0');
    await importFromMenu(page, 'duo.stl', TWO_BODIES);
    await dialog(page).waitFor();
    assert.deepStrictEqual((await entries(page))[0], ['STL in Bauteile aufteilen', false, []]);
    await page.click('.stlmenu-btn.primary');
    await waitForFiles(page, 5);

    const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');
    await drop(page, [{ name: 'bild.png', bytes: png }]);
    await waitForFiles(page, 6);
    assert.strictEqual(await page.locator('#stlmenu-overlay').count(), 0);
    assert.deepStrictEqual(errors, []);
  });

  await t.test('a file that holds no readable mesh is refused on every road, saying what is wrong with it', async () => {
    const mesh = { vid: 'vidMesh', type: 'polygons', name: 'Netz', visible: true, attachmentVids: [], move: { x: 0, y: 0, z: 0 },
      rotate: { x: 0, y: 0, z: 0 }, color: { color: '#5ffa05ff' } };
    const { page, errors } = await openDocument(session, { ...doc(), objects: [mesh] });
    const box = boxTriangles([0, 0, 0], [10, 10, 10]);
    const notNumbers = binaryStl(box.map((t, i) => (i % 5 === 0 ? [[NaN, 0, 0], ...t.slice(1)] : t)));
    const files = [
      { name: 'kurz.stl', bytes: Buffer.alloc(40), message: 'kurz.stl: Mit 40 Bytes ist die Datei kürzer als der 84 Byte lange Kopf einer STL-Datei. Nichts wurde importiert.' },
      { name: 'leer.stl', bytes: binaryStl([]), message: 'leer.stl: Die Datei enthält keine Dreiecke. Nichts wurde importiert.' },
      { name: 'abgerissen.stl', bytes: binaryStl(box).subarray(0, 84 + 50 * 5 + 17),
        message: 'abgerissen.stl: Die Datei nennt 12 Dreiecke, enthält aber nur 5. Nichts wurde importiert.' },
      { name: 'nan.stl', bytes: notNumbers, message: 'nan.stl: 3 Dreiecke haben Ecken, die keine Zahlen sind. Nichts wurde importiert.' },
    ];
    const choose = async (click, file) => {
      const [chooser] = await Promise.all([page.waitForEvent('filechooser'), click()]);
      await chooser.setFiles({ name: file.name, mimeType: 'application/octet-stream', buffer: file.bytes });
    };
    const roads = [
      ['Import menu', (file) => importFromMenu(page, file.name, file.bytes)],
      ['drop', (file) => drop(page, [file])],
      ['attachment list', (file) => choose(() => page.click('#attachments-count'), file)],
      ['upload of the mesh object', async (file) => {
        const item = await openItem(page, 'vidMesh');
        const sub = await openSub(item, 'attachmentVids');
        await choose(() => sub.locator('.attachment-multi-upload').click(), file);
      }],
    ];
    for (const [road, send] of roads) {
      for (const file of files) {
        const [alert] = await Promise.all([page.waitForEvent('dialog'), send(file)]);
        assert.strictEqual(alert.message(), file.message, `${road}: ${file.name}`);
        await alert.dismiss();
      }
    }
    assert.deepStrictEqual(await filenames(page), []);
    assert.deepStrictEqual(await page.evaluate(() => RAMU3D.tabs.tab1.file.objects.map((o) => o.vid)), ['vidMesh']);
    assert.strictEqual(await page.locator('#stlmenu-overlay').count(), 0);
    assert.deepStrictEqual(errors, []);
  });

  await t.test('wedges under a shelf at the clamped angle: 5 degrees are stored and used as 30', async () => {
    const { page, errors } = await session.open('', { doc: doc() });
    const part = shelf(0);
    await importFromMenu(page, 'regal.stl', binaryStl(part));
    await dialog(page).waitFor();
    await page.locator('.stlmenu-item', { hasText: 'Stuetzen einbauen' }).locator('.stlmenu-param input').fill('5');
    await page.click('.stlmenu-btn.primary');
    await waitForFiles(page, 1);
    assert.strictEqual(await page.evaluate(() => localStorage.getItem('RAMU3D.stlmenu.import_STLsupport.angleDeg')), '30');
    const [content, record] = await page.evaluate(() => [RAMU3D.tabs.tab1.file.attachments[0].content, RAMU3D.tabs.tab1.file.attachments[0]._stlsupport]);
    assert.deepStrictEqual([record.applied, record.angleDeg, record.wedges, record.trisAfter], [true, 30, 1, part.length + 8]);
    const bytes = Buffer.from(content, 'base64');
    const wedge = Buffer.alloc(84 + 50 * 8);
    wedge.writeUInt32LE(8, 80);
    bytes.copy(wedge, 84, 84 + 50 * part.length);
    const report = admeshCheck(wedge);
    assert.deepStrictEqual([report.parts, report.disconnected, report.backwards, report.normalsFixed], [1, 0, 0, 0]);
    assert.ok(report.volume > 0);
    assert.deepStrictEqual(errors, []);
  });
});
