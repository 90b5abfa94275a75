'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { until } = require('../support/poll');
const { startSession, openDocument, openItem, openSub, meshExtent, waitForExtent, stored } = require('../support/panel-page');

const HOSTILE = '<img src=x onerror=alert(1)>';
const SVG = '<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>';
const FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';
const doc = (objects, attachments = []) => ({ vid: 'vidDoc', fileformat: 'nudo3d', name: 'Anhang', attachments, objects });
const INNER = {
  vid: 'vidInner', fileformat: 'nudo3d', name: 'Innen', attachments: [],
  objects: [
    { vid: 'vidW', type: 'parameter', name: 'Weite', visible: true, value: { value: 10 }, info: { isimportant: 2 } },
    { vid: 'vidT', type: 'parameter', name: HOSTILE, visible: true, value: { value: 10 }, info: { isimportant: 1 } },
    { vid: 'vidBox', type: 'cube', name: 'Kiste', visible: true, move: { x: 0, y: 0, z: 0 }, rotate: { x: 0, y: 0, z: 0 }, size: { x: '= {{vidW}}', y: 10, z: 10 } },
  ],
};

// A dropped document's text is read as the file holds it, characters outside ASCII included.
const DROPPED_INNER = { ...INNER, name: 'Innen – Größe ∅ 😀' };

// A binary STL of two separate triangles-only bodies (two flat squares).
function twoBodyStl() {
  const triangles = [];
  for (const x0 of [0, 20]) {
    triangles.push([[x0, 0, 0], [x0 + 10, 0, 0], [x0, 10, 0]], [[x0 + 10, 0, 0], [x0 + 10, 10, 0], [x0, 10, 0]]);
  }
  const buffer = Buffer.alloc(84 + 50 * triangles.length);
  buffer.writeUInt32LE(triangles.length, 80);
  triangles.forEach((t, i) => t.flat().forEach((v, k) => buffer.writeFloatLE(v, 84 + 50 * i + 12 + 4 * k)));
  return buffer;
}

// Drops files on the window the way a drag from the desktop does; each file is {name, base64}.
async function drop(page, files) {
  await page.evaluate((list) => {
    const transfer = new DataTransfer();
    list.forEach(({ name, base64 }) => transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name)));
    const app = document.getElementById('app');
    app.dispatchEvent(new DragEvent('dragenter', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    app.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, files.map(({ name, bytes }) => ({ name, base64: Buffer.from(bytes).toString('base64') })));
}

// A hostile input of tests/browser/hostile, unpacked.
const hostile = (name) => zlib.gunzipSync(fs.readFileSync(path.join(__dirname, 'hostile', `${name}.gz`)));
const NOT_INCLUDED = (name) => `Error loading file: „${name}“ kann nicht eingefügt werden: Werte tiefer als 253 Ebenen verschachtelt ` +
  '(an dieser Stelle; ein Dokument mit allem, was es einbindet, hat höchstens 256)';

const rowNames = (page) => page.locator('#attachments-list .attachment-name').allTextContents();
const attachmentsOf = (page) => page.evaluate(() => RAMU3D.tabs.tab1.file.attachments);
const objectsOf = (page) => page.evaluate(() => RAMU3D.tabs.tab1.file.objects);

test('attachments', async (t) => {
  const session = await startSession();
  t.after(() => session.close());

  await t.test('files dropped on the window become attachments and the objects that use them', async () => {
    const { page, errors } = await session.open('', { doc: doc([]) });
    const dialogs = [];
    page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.dismiss(); });
    assert.deepStrictEqual(await page.locator('#attachments-list > div').evaluateAll((all) => all.map((d) => [d.className, d.textContent])), [['attachment-empty', '.']]);
    // The split hook of the STL import cuts a mesh in two parts; every part passes the prepare hook.
    await page.evaluate(() => {
      window.__prepared = [];
      RAMU3D.splitStlAttachment = (a) => Promise.resolve(['links.stl', 'rechts.stl'].map((filename, i) => ({ ...a, vid: `${a.vid}_${i}`, filename })));
      const prepare = RAMU3D.prepareStlAttachment;
      RAMU3D.prepareStlAttachment = (a) => { window.__prepared.push(a.filename); return prepare(a); };
    });
    const png = await page.evaluate(() => {
      const canvas = document.createElement('canvas');
      canvas.width = 2;
      canvas.height = 1;
      const c = canvas.getContext('2d');
      c.fillStyle = '#ff0000';
      c.fillRect(0, 0, 1, 1);
      return canvas.toDataURL('image/png').split(',')[1];
    });
    // The clock stands still, as it may for files read within one millisecond.
    await page.evaluate(() => { const now = Date.now(); Date.now = () => now; });
    await drop(page, [
      { name: `${HOSTILE}.png`, bytes: Buffer.from(png, 'base64') },
      { name: 'logo.svg', bytes: Buffer.from(SVG) },
      { name: 'zwei.STL', bytes: twoBodyStl() },
      { name: 'teil.nudo', bytes: Buffer.from(JSON.stringify(DROPPED_INNER)) },
      { name: 'leer.nudo', bytes: Buffer.from('{"name":"ohne Objekte"}') },
      { name: 'notiz.txt', bytes: Buffer.from('x') },
    ]);
    await page.waitForFunction(() => RAMU3D.tabs.tab1.file.attachments.length === 5 && RAMU3D.tabs.tab1.file.objects.length === 4);
    const attachments = await attachmentsOf(page);
    assert.deepStrictEqual(attachments.map((a) => [a.filename, a.filetype]).sort(), [
      [`${HOSTILE}.png`, 'image/png'], ['links.stl', 'model/stl'], ['logo.svg', 'image/svg+xml'], ['rechts.stl', 'model/stl'], ['teil.nudo', 'ramu'],
    ]);
    assert.strictEqual(new Set(attachments.map((a) => a.vid)).size, 5, 'files dropped at once get ids of their own');
    const picture = attachments.find((a) => a.filetype === 'image/png');
    assert.deepStrictEqual([picture.grayWidth, picture.grayHeight, [...Buffer.from(picture.grayBase64, 'base64')]], [2, 1, [76, 255]]);
    assert.deepStrictEqual(await page.evaluate(() => window.__prepared), ['links.stl', 'rechts.stl']);
    assert.strictEqual(attachments.find((a) => a.filename === 'teil.nudo').content.name, DROPPED_INNER.name);
    const byVid = Object.fromEntries(attachments.map((a) => [a.filename, a.vid]));
    const objects = await objectsOf(page);
    assert.deepStrictEqual(objects.map((o) => [o.type, o.name, o.attachmentVids || o.svgVid || o.attachmentVid]).sort(), [
      ['includepart', 'teil.nudo', byVid['teil.nudo']], ['polygons', 'links.stl', [byVid['links.stl']]], ['polygons', 'rechts.stl', [byVid['rechts.stl']]],
      ['svg', 'logo.svg', byVid['logo.svg']],
    ]);
    assert.deepStrictEqual((await rowNames(page)).sort(), [`${HOSTILE}.png`, 'links.stl', 'logo.svg', 'rechts.stl', 'teil.nudo']);
    assert.strictEqual(await page.locator('#elementList .item').count(), 4);
    assert.deepStrictEqual(dialogs, ['Error loading file: keine Objektliste']);
    assert.strictEqual(await page.locator('img').count(), 0);
    assert.deepStrictEqual(errors, []);
  });

  await t.test('three quick clicks on × delete an attachment, a single click only flashes it', async () => {
    const files = [{ vid: 'vidA', filetype: 'font/ttf', filename: 'a.ttf', content: '' }, { vid: 'vidB', filetype: 'image/svg+xml', filename: 'b.svg', content: '' }];
    const { page, errors } = await session.open('', { doc: doc([], files) });
    const cross = page.locator('#attachments-list .attachment-delete').first();
    // The red flash lasts a second; a listener after the span's own records it whatever the test's pace.
    await cross.evaluate((c) => c.addEventListener('mouseup', () => { window.__flash = c.style.color; }));
    await cross.click();
    assert.strictEqual(await page.evaluate(() => window.__flash), 'red');
    await page.waitForFunction(() => document.querySelector('#attachments-list .attachment-delete').style.color === '');
    assert.strictEqual((await attachmentsOf(page)).length, 2);
    await cross.evaluate((c) => {
      for (let i = 0; i < 3; i++) {
        c.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
        c.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }));
      }
    });
    assert.deepStrictEqual((await attachmentsOf(page)).map((a) => a.vid), ['vidB']);
    assert.deepStrictEqual(await rowNames(page), ['b.svg']);
    assert.strictEqual(await page.getAttribute('#attachments-list .attachment-delete', 'data-index'), '0');
    assert.deepStrictEqual(errors, []);
  });

  await t.test('holding × deletes its attachment, and the release on the row that moves up counts no click there', async () => {
    const files = [{ vid: 'vidA', filetype: 'font/ttf', filename: 'a.ttf', content: '' }, { vid: 'vidB', filetype: 'image/svg+xml', filename: 'b.svg', content: '' }];
    const { page, errors } = await session.open('', { doc: doc([], files) });
    // The release goes where the pointer is once the list has moved: onto the second row's ×. Release and the
    // two clicks after it run in one task, so the click window cannot run out between them.
    const after = await page.evaluate(() => new Promise((resolve) => {
      const cross = document.querySelector('#attachments-list .attachment-delete');
      const box = cross.getBoundingClientRect();
      const list = document.getElementById('attachments-list');
      const observer = new MutationObserver(() => {
        if (list.querySelectorAll('.attachment-item').length !== 1) return;
        observer.disconnect();
        const under = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2).closest('.attachment-delete');
        under.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }));
        const colour = under.style.color;
        for (let i = 0; i < 2; i++) {
          under.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
          under.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }));
        }
        resolve({ colour, vids: RAMU3D.tabs.tab1.file.attachments.map((a) => a.vid) });
      });
      observer.observe(list, { childList: true, subtree: true });
      cross.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    }));
    assert.deepStrictEqual(after, { colour: '', vids: ['vidB'] });
    assert.deepStrictEqual(await rowNames(page), ['b.svg']);
    assert.deepStrictEqual(errors, []);
  });

  await t.test("the Import menu's STL, NUDO and SVG rows reach the attachments panel", async () => {
    const { page, errors } = await session.open('', { doc: doc([]) });
    const rows = [['STL', 'teil.stl', twoBodyStl(), 'polygons'], ['NUDO', 'innen.nudo', Buffer.from(JSON.stringify(INNER)), 'includepart'], ['SVG', 'bild.svg', Buffer.from(SVG), 'svg']];
    for (const [entry, name, bytes, type] of rows) {
      await page.click('#menubar .menubar-start button');
      await page.click('#mainmenu li:nth-child(5)');
      const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.locator('#wydropdown li', { hasText: new RegExp(`^${entry}$`) }).click()]);
      await chooser.setFiles({ name, mimeType: 'application/octet-stream', buffer: bytes });
      if (entry === 'STL') {
        await page.locator('.stlmenu-item', { hasText: 'STL in Bauteile aufteilen' }).locator('input[type=checkbox]').uncheck();
        await page.click('.stlmenu-btn.primary');
      }
      await page.waitForFunction((n) => Array.from(document.querySelectorAll('#attachments-list .attachment-name')).some((s) => s.textContent === n), name);
      const objects = await objectsOf(page);
      assert.strictEqual(objects[objects.length - 1].type, type, entry);
    }
    assert.deepStrictEqual((await attachmentsOf(page)).map((a) => a.filename), ['teil.stl', 'innen.nudo', 'bild.svg']);
    assert.deepStrictEqual(errors, []);
  });

  await t.test('a document nested past the bound or a picture too large for a relief is refused with its message on every road', async () => {
    const { page, errors } = await session.open('', { doc: doc([{ vid: 'vidK', type: 'cube', name: 'Kiste', visible: true }]) });
    const dialogs = [];
    page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.dismiss(); });
    const before = await page.evaluate(() => JSON.stringify(RAMU3D.tabs.tab1.file));
    await drop(page, [
      { name: 'include-deep-50000.nudo', bytes: hostile('include-deep-50000.nudo') },
      { name: 'include-deep-300.nudo', bytes: hostile('include-deep-300.nudo') },
      { name: 'png-bomb-16384.png', bytes: hostile('png-bomb-16384.png') },
    ]);
    const picked = async (entry, name) => {
      await page.click('#menubar .menubar-start button');
      await page.click('#mainmenu li:nth-child(5)');
      const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.locator('#wydropdown li', { hasText: new RegExp(`^${entry}$`) }).click()]);
      await chooser.setFiles({ name, mimeType: 'application/octet-stream', buffer: hostile(name) });
    };
    await picked('NUDO', 'include-deep-300.nudo');
    await picked('NUDO inkludieren', 'include-deep-50000.nudo');
    await picked('NUDO inkludieren', 'include-deep-300.nudo');
    const expected = [
      NOT_INCLUDED('include-deep-50000.nudo'), NOT_INCLUDED('include-deep-300.nudo'),
      'Das Bild „png-bomb-16384.png“ hat 16384 x 16384 Pixel; ein Relief nimmt Bilder bis 50.000.000 Pixel.',
      NOT_INCLUDED('include-deep-300.nudo'),
      'Fehler beim Importieren der Datei: Werte tiefer als 256 Ebenen verschachtelt',
      'Fehler beim Importieren der Datei: Werte tiefer als 256 Ebenen verschachtelt',
    ];
    await until('every refusal told', () => (dialogs.length >= expected.length ? true : undefined));
    assert.deepStrictEqual(dialogs.slice().sort(), expected.slice().sort());
    assert.strictEqual(await page.evaluate(() => JSON.stringify(RAMU3D.tabs.tab1.file)), before, 'the open document stays as it was');
    assert.deepStrictEqual(errors, []);
  });

  await t.test("a text object's font picker lists the uploaded TTF and the text rebuilds in it", async () => {
    const text = {
      vid: 'vidText', type: 'text', name: 'Text', visible: true, move: { x: 0, y: 0, z: 0 }, rotate: { x: 0, y: 0, z: 0 }, fontVid: '',
      text: { content: 'Wg', fontSize: 10, lineHeight: 1.2, letterSpacing: 0, align: '|*left|center|right' }, size: { z: 3, offset: 0 }, color: { color: '#55ccffff' },
    };
    const { page, errors } = await openDocument(session, doc([text], [{ vid: 'vidSvg', filetype: 'image/svg+xml', filename: 'b.svg', content: '' }]));
    const item = await openItem(page, 'vidText');
    await page.waitForFunction(() => RAMU3D.threem.getObject('vidText'));
    const before = await meshExtent(page, 'vidText');
    const sub = await openSub(item, 'fontVid');
    assert.strictEqual(await sub.locator('.attachment-multi-item').count(), 0, 'an SVG is not offered as a font');
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), sub.locator('.attachment-multi-upload').click()]);
    await chooser.setFiles({ name: 'DejaVu.TTF', mimeType: 'font/ttf', buffer: fs.readFileSync(FONT) });
    await page.waitForFunction(() => RAMU3D.tabs.tab1.file.objects[0].fontVid);
    const font = (await attachmentsOf(page))[1];
    assert.deepStrictEqual([font.filename, font.filetype, (await stored(page, 'vidText')).fontVid], ['DejaVu.TTF', 'font/ttf', font.vid]);
    const shown = page.locator('#elementList .item[data-vid="vidText"] .subpanel[data-sub="fontVid"] .attachment-multi-item');
    assert.deepStrictEqual(await shown.evaluateAll((all) => all.map((i) => [i.textContent, i.classList.contains('selected')])), [['DejaVu.TTF', true]]);
    await page.waitForFunction(([vid, old]) => {
      const mesh = RAMU3D.threem.getObject(vid);
      if (!mesh) return false;
      const box = new THREE.Box3().setFromObject(mesh);
      return Math.abs(box.max.z - box.min.z - old) > 0.01;
    }, ['vidText', before]);
    await (await openSub(item, 'fontVid')).locator('.attachment-multi-item').click();
    assert.strictEqual((await stored(page, 'vidText')).fontVid, '', 'choosing the chosen font again clears the field');
    assert.deepStrictEqual(errors, []);
  });

  await t.test('an included part shows its important parameters as rows, a changed value rebuilds it, and "Nudo öffnen" enters the document', async () => {
    const part = {
      vid: 'vidPart', type: 'includepart', name: 'Teil', visible: true, move: { x: 0, y: 0, z: 0 }, rotate: { x: 0, y: 0, z: 0 },
      attachmentVid: 'vidInc', partvalues: [], color: { color: '#5ffa05ff' },
    };
    const { page, errors } = await openDocument(session, doc([part], [{ vid: 'vidInc', filetype: 'ramu', filename: 'innen.nudo', content: INNER }]));
    const item = await openItem(page, 'vidPart');
    await waitForExtent(page, 'vidPart', 10);
    const values = await openSub(item, 'partvalues');
    assert.deepStrictEqual(await values.locator('.param > label').allTextContents(), ['Weite', HOSTILE]);
    assert.deepStrictEqual((await stored(page, 'vidPart')).partvalueVids, ['vidW', 'vidT']);
    const weite = values.locator('input[data-index="0"]');
    assert.strictEqual(await weite.inputValue(), '10');
    await weite.fill('30');
    assert.deepStrictEqual((await stored(page, 'vidPart')).partvalues, [30, null]);
    await waitForExtent(page, 'vidPart', 30);

    const picker = await openSub(item, 'attachmentVid');
    assert.ok(await picker.locator('.attachment-multi-item[data-vid="vidInc"]').evaluate((i) => i.classList.contains('selected')));
    await picker.locator('.attachment-enter').click();
    await page.waitForSelector('#elementList .item[data-vid="vidBox"]');
    assert.strictEqual(await page.textContent('#appBrand'), 'innen.nudo');
    assert.strictEqual(await page.evaluate(() => RAMU3D.tabs.tab1.file.vid), 'vidInner');
    await page.click('#docnav-bar .docnav-back-btn');
    await page.waitForSelector('#elementList .item[data-vid="vidPart"]');
    assert.strictEqual(await page.evaluate(() => RAMU3D.tabs.tab1.file.vid), 'vidDoc');
    assert.ok(await page.locator('#docnav-bar').isHidden());
    assert.strictEqual(await page.locator('img').count(), 0);
    assert.deepStrictEqual(errors, []);
  });
});
