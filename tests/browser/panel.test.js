'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { until } = require('../support/poll');
const { startSession } = require('../support/view-page');
const { openSub } = require('../support/panel-page');

const CUBE = {
  vid: 'vidCube', type: 'cube', name: 'Block 1', visible: true, color: { color: '#ff0000' },
  move: { x: 0, y: 0, z: 0 }, rotate: { x: 0, y: 0, z: 0 }, size: { x: 10, y: 10, z: 10 },
};
const DOC = { vid: 'vidDoc', fileformat: 'nudo3d', name: 'Flows', visible: true, attachments: [], objects: [CUBE] };
const HOSTILE = '<img src=x onerror=alert(1)>';
const HOSTILE_DOC = {
  vid: 'vidDoc', fileformat: 'nudo3d', name: HOSTILE, visible: true, attachments: [],
  objects: [
    { ...CUBE, vid: "v'); alert(2); ('", name: HOSTILE, note: '"><img src=x onerror=alert(3)>', color: { color: '#00ff00' } },
    { vid: 'vidSel', type: 'merge2d', name: 'x', size: { copies: '|*none|"><img src=x onerror=alert(4)>' } },
  ],
};

// The mesh's extent along the document's x axis, which the view draws along its z axis.
function meshExtent(vid) {
  const mesh = RAMU3D.threem.getObject(vid);
  if (!mesh) return null;
  const box = new THREE.Box3().setFromObject(mesh);
  return Math.round(box.max.z - box.min.z);
}

// A short press of a step button: down and up in one task, so the hold-to-repeat timer never fires.
function press(button) {
  return button.evaluate((node) => ['mousedown', 'mouseup'].forEach((type) => node.dispatchEvent(new MouseEvent(type, { bubbles: true }))));
}

// The panel's tests look at no picture: the view's render loop (software WebGL) would take most of a slow
// machine, and every click waits for frames of it.
async function openPanel(session, options) {
  const opened = await session.open('', options);
  await opened.page.evaluate(() => RAMU3D.threem.pause());
  return opened;
}

async function openItem(page, vid) {
  const item = page.locator(`#elementList .item[data-vid="${vid}"]`);
  await item.locator('.head .title').click();
  return item;
}

test('the object panel', async (t) => {
  const session = await startSession();
  t.after(() => session.close());

  await t.test('a cube added from the add menu gets its item and mesh; typing and stepping its size rebuild it', async () => {
    const { page, errors } = await openPanel(session);
    const before = await page.locator('#elementList .item').count();
    await page.click('#menubar .menubar-end button');
    assert.ok(await page.isVisible('.addmenu-submenu[data-category="3d-basis"]'));
    await page.click('.addmenu-submenu[data-category="3d-basis"] li[data-type="cube"]');
    const vid = await page.getAttribute('#elementList .item.active', 'data-vid');
    assert.strictEqual(await page.isVisible('#addmenu'), false);
    assert.strictEqual(await page.locator('#elementList .item').count(), before + 1);
    assert.strictEqual(await page.locator('#elementList .item').first().getAttribute('data-vid'), vid);
    const stored = (key) => page.evaluate(([v, k]) => RAMU3D.tabs.tab1.file.objects.find((o) => o.vid === v).size[k], [vid, key]);
    await page.waitForFunction(meshExtent, vid);

    const item = page.locator('#elementList .item.active');
    await item.locator('input[data-key="size.x"]').fill('45');
    assert.strictEqual(await stored('x'), 45);
    await page.waitForFunction(([fn, v]) => new Function(`return (${fn})`)()(v) === 45, [meshExtent.toString(), vid]);

    const sizeY = item.locator('input[data-key="size.y"]');
    await sizeY.fill('0.1');
    const plus = item.locator('input[data-key="size.y"] + .obj-input-buttons span').first();
    await press(plus);
    const minusTen = item.locator('.obj-input-buttons-left:has(+ input[data-key="size.y"]) span').nth(1);
    await press(minusTen);
    assert.strictEqual(await stored('y'), -8.9);
    await sizeY.fill('0.1');
    await page.evaluate(() => RAMU3D.ui.incrementInput(document.querySelector('#elementList .item.active input[data-key="size.y"]'), 0.2));
    assert.strictEqual(await stored('y'), 0.3);
    assert.deepStrictEqual(errors, []);
  });

  await t.test('a colour changes by slider and by a typed code, only once the code is complete', async () => {
    const { page, errors } = await openPanel(session, { doc: DOC });
    const item = await openItem(page, 'vidCube');
    await item.locator('.icon-row .i-btn[data-sub="color"]').click();
    const stored = () => page.evaluate(() => RAMU3D.tabs.tab1.file.objects[0].color.color);
    await item.locator('.colorinput #light').fill('25');
    assert.strictEqual(await stored(), '#800000');
    assert.strictEqual(await item.locator('.head .color-icon').evaluate((e) => e.style.background), 'rgb(128, 0, 0)');
    const hex = item.locator('.colorinput #hex');
    await page.evaluate(() => {
      const editor = RAMU3D.apps.RAMU3D.prozessconnect.editor;
      const original = editor.updateobject;
      window.__routed = [];
      editor.updateobject = (change) => { window.__routed.push(change.value); return original(change); };
    });
    await hex.fill('');
    await hex.pressSequentially('#12ab');
    assert.strictEqual(await stored(), '#800000');
    await hex.pressSequentially('ef');
    assert.strictEqual(await stored(), '#12abef');
    assert.deepStrictEqual(await page.evaluate(() => window.__routed), ['#12abef']);
    await hex.fill('#1');
    await hex.blur();
    assert.strictEqual(await stored(), '#12abef');
    assert.strictEqual(await hex.inputValue(), '#12abef');
    assert.deepStrictEqual(errors, []);
  });

  await t.test('the colour clipboard: right click or a held touch copies on a chip and pastes on a slider', async () => {
    const BLUE = { ...CUBE, vid: 'vidBlue', name: 'Block 2', color: { color: '#3498db80' } };
    const PLAIN = { vid: 'vidPlain', type: 'cube', name: 'Block 3', visible: true, size: { x: 5, y: 5, z: 5 } };
    const { page, errors } = await openPanel(session, { doc: { ...DOC, objects: [CUBE, BLUE, PLAIN] } });
    const colour = (vid) => page.evaluate((v) => RAMU3D.tabs.tab1.file.objects.find((o) => o.vid === v).color.color, vid);
    const clipboard = () => page.evaluate(() => RAMU3D.panel.object.colorClipboard);
    const chip = (vid) => page.locator(`#elementList .item[data-vid="${vid}"] .head .color-icon`);
    await page.evaluate(() => {
      window.__menus = [];
      document.addEventListener('contextmenu', (event) => window.__menus.push(event.defaultPrevented));
    });

    await chip('vidPlain').click({ button: 'right' });
    assert.strictEqual(await clipboard(), null, 'an object without a colour gives nothing');
    await chip('vidBlue').click({ button: 'right' });
    assert.strictEqual(await clipboard(), '#3498db80');
    const red = await openItem(page, 'vidCube');
    await red.locator('.icon-row .i-btn[data-sub="color"]').click();
    await red.locator('.colorinput #hue').click({ button: 'right' });
    // The sliders hold whole degrees and percents, so the code comes back rounded.
    assert.strictEqual(await colour('vidCube'), '#3398db80');
    assert.strictEqual(await red.locator('.colorinput #hex').inputValue(), '#3398db80');
    assert.deepStrictEqual(await page.evaluate(() => window.__menus), [true, true, true], 'no context menu');

    // Touches as the browser sends them: the press ends only when the finger lifts.
    const cdp = await page.context().newCDPSession(page);
    let at = null;
    const touch = async (type, locator, share = 0.5) => {
      if (locator) {
        const box = await locator.boundingBox();
        at = { x: box.x + box.width * share, y: box.y + box.height / 2 };
      }
      await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [at] });
    };
    await red.locator('.colorinput #hex').fill('#00ff00');
    await touch('touchStart', chip('vidCube'));
    await page.waitForFunction(() => RAMU3D.panel.object.colorClipboard === '#00ff00');
    await touch('touchEnd');
    const blue = await openItem(page, 'vidBlue');
    await blue.locator('.icon-row .i-btn[data-sub="color"]').click();
    const light = blue.locator('.colorinput #light');
    await light.scrollIntoViewIfNeeded();
    await touch('touchStart', light, 0.2);
    await page.waitForFunction(() => RAMU3D.tabs.tab1.file.objects.find((o) => o.vid === 'vidBlue').color.color === '#00ff00');
    assert.strictEqual(await light.isDisabled(), true);
    at.x += 6;
    await touch('touchMove');
    await touch('touchEnd');
    await page.waitForFunction(() => !document.querySelector('#elementList .item[data-vid="vidBlue"] .colorinput #light').disabled);
    assert.strictEqual(await light.inputValue(), '50', 'the thumb shows the pasted colour, not where the finger was');
    assert.strictEqual(await colour('vidBlue'), '#00ff00');
    assert.strictEqual(await chip('vidBlue').evaluate((e) => e.style.background), 'rgb(0, 255, 0)');
    assert.deepStrictEqual(errors, []);
  });

  await t.test('a delete needs two clicks and leaves what was built on the object', async () => {
    const withUnion = { ...DOC, objects: [CUBE, { vid: 'vidU', type: 'union', name: 'U', visible: true, baseObjects: ['vidCube'] }] };
    const { page, errors } = await openPanel(session, { doc: withUnion });
    await page.evaluate(() => RAMU3D.threem.addCSGObject('vidCube', { colorMesh: new THREE.Mesh(new THREE.BoxGeometry(10, 10, 10), new THREE.MeshPhongMaterial()) }, 1));
    assert.ok(await page.evaluate(() => !!RAMU3D.threem.getObject('vidCube')));
    const item = await openItem(page, 'vidCube');
    await item.locator('.icon-row .x-btn').click();
    const remove = item.locator('.x-action-buttons .delete-btn');
    await remove.click();
    assert.strictEqual(await remove.getAttribute('data-aktiv'), 'true');
    assert.strictEqual(await page.evaluate(() => RAMU3D.tabs.tab1.file.objects.length), 2);
    await remove.click();
    assert.strictEqual(await page.locator('#elementList .item[data-vid="vidCube"]').count(), 0);
    assert.deepStrictEqual(await page.evaluate(() => RAMU3D.tabs.tab1.file.objects.map((o) => [o.vid, o.baseObjects])), [['vidU', []]]);
    assert.strictEqual(await page.evaluate(() => !!RAMU3D.threem.getObject('vidCube')), false);
    assert.deepStrictEqual(errors, []);
  });

  await t.test('a yes/no switch shows its state: accent track and thumb on the right when on', async () => {
    const ratioCube = { ...CUBE, size: { ...CUBE.size, keepRatio: true } };
    const { page, errors } = await openPanel(session, { doc: { ...DOC, objects: [ratioCube] } });
    const item = await openItem(page, 'vidCube');
    await item.locator('.icon-row .i-btn[data-sub="size"]').click();
    const look = () => item.locator('.toggle-switch-track').evaluate((track) => {
      const colour = (value) => {
        const probe = document.createElement('div');
        probe.style.background = value;
        document.body.appendChild(probe);
        const computed = getComputedStyle(probe).backgroundColor;
        probe.remove();
        return computed;
      };
      const box = track.getBoundingClientRect();
      const thumb = track.querySelector('.toggle-switch-thumb').getBoundingClientRect();
      const background = getComputedStyle(track).backgroundColor;
      return {
        checked: track.querySelector('.toggle-input').checked,
        track: background === colour('var(--ui-accent)') ? 'accent' : background === colour('var(--icon-bg)') ? 'icon' : background,
        thumb: [Math.round(thumb.left - box.left), Math.round(box.right - thumb.right)],
      };
    });
    assert.deepStrictEqual(await look(), { checked: true, track: 'accent', thumb: [74, 2] });
    await item.locator('.toggle-switch-track').click();
    assert.strictEqual(await page.evaluate(() => RAMU3D.tabs.tab1.file.objects[0].size.keepRatio), false);
    assert.deepStrictEqual(await look(), { checked: false, track: 'icon', thumb: [2, 74] });
    assert.deepStrictEqual(errors, []);
  });

  await t.test('an agent\'s edits make only the items of what they touch anew: the item open in the panel stays open', async () => {
    const doc = {
      ...DOC,
      objects: [CUBE, { ...CUBE, vid: 'vidOther', name: 'Block 2' }, { vid: 'vidUnion', type: 'union', name: 'Vereinigung', baseObjects: [] }],
    };
    const { page, errors } = await openPanel(session, { doc });
    const call = (tool, args) => page.evaluate(([name, given]) => RAMU3D.mcpTools.callTool(name, given).isError, [tool, args]);
    const order = () => page.locator('#elementList > .item').evaluateAll((items) => items.map((item) => item.getAttribute('data-vid')));
    const open = await openItem(page, 'vidCube');
    await openSub(open, 'move');
    await open.evaluate((node) => { node.markedByTest = true; });
    const picker = await openSub(await openItem(page, 'vidUnion'), 'baseObjects');
    const stillOpen = () => page.evaluate(() => {
      const item = document.querySelector('#elementList .item[data-vid="vidCube"]');
      return item.markedByTest === true && item.querySelector('.subpanel[data-sub="move"]').style.display !== 'none';
    });

    assert.notStrictEqual(await call('nudo_add_object', { object: { vid: 'vidNew', type: 'cube', name: 'Neu' } }), true);
    assert.deepStrictEqual(await order(), ['vidNew', 'vidUnion', 'vidOther', 'vidCube']);
    assert.ok(await stillOpen(), 'the open item is the same element, its subpanel open');
    assert.ok((await picker.locator('.objbar-center').allTextContents()).includes('Neu'), 'the open picker offers the new object');

    assert.notStrictEqual(await call('nudo_update_object', { vid: 'vidOther', patch: { name: 'Block zwei' } }), true);
    assert.strictEqual(await page.locator('#elementList .item[data-vid="vidOther"] .head .title').textContent(), 'Block zwei');
    assert.notStrictEqual(await call('nudo_remove_object', { vid: 'vidNew' }), true);
    assert.deepStrictEqual(await order(), ['vidUnion', 'vidOther', 'vidCube']);
    assert.ok(await stillOpen());
    assert.deepStrictEqual(errors, []);
  });

  await t.test('an object an agent adds with its size alone gets Move, Rotate and colour tabs; an edit writes the record shown', async () => {
    const { page, errors } = await openPanel(session, { doc: DOC });
    const answer = await page.evaluate(() => JSON.parse(RAMU3D.mcpTools.callTool('nudo_add_object', {
      object: { type: 'cube', size: { x: 20, y: 20, z: 10 } },
    }).content[0].text));
    const sent = { vid: answer.vid, type: 'cube', name: 'Wuerfel', visible: true, size: { x: 20, y: 20, z: 10 } };
    const storedObject = () => page.evaluate((v) => RAMU3D.tabs.tab1.file.objects.find((o) => o.vid === v), answer.vid);
    assert.deepStrictEqual(answer.file.objects.find((o) => o.vid === answer.vid), sent);
    const item = await openItem(page, answer.vid);
    assert.deepStrictEqual(await item.locator('.icon-row .i-btn').evaluateAll((all) => all.map((b) => b.getAttribute('data-sub'))),
      ['X', 'size', 'move', 'rotate', 'color']);
    assert.strictEqual(await item.locator('input[data-key="size.offset"]').inputValue(), '0');
    assert.deepStrictEqual(await storedObject(), sent);

    await item.locator('.icon-row .i-btn[data-sub="color"]').click();
    assert.strictEqual(await item.locator('.colorinput #hex').inputValue(), '#3498db');
    await item.locator('.icon-row .i-btn[data-sub="move"]').click();
    await item.locator('input[data-key="move.x"]').fill('5');
    assert.deepStrictEqual(await storedObject(), { ...sent, move: { x: 5, y: 0, z: 0 } });
    await item.locator('.icon-row .i-btn[data-sub="size"]').click();
    await item.locator('input[data-key="size.z"]').fill('12');
    assert.deepStrictEqual((await storedObject()).size, { x: 20, y: 20, z: 12, offset: 0 });
    assert.deepStrictEqual(errors, []);
  });

  await t.test('a saved document opens again through the menu', async () => {
    const { page, errors } = await openPanel(session, { doc: DOC });
    const item = await openItem(page, 'vidCube');
    await item.locator('input[data-key="size.z"]').fill('33');
    await page.click('#menubar .menubar-start button');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#mainmenu li:nth-child(6)')]);
    assert.strictEqual(download.suggestedFilename(), 'Flows.nudo');
    const saved = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-save-')), 'Flows.nudo');
    await download.saveAs(saved);
    const text = fs.readFileSync(saved, 'utf8');
    assert.strictEqual(JSON.parse(text).objects[0].size.z, 33);
    assert.match(text, /^\{\n {2}"vid"/);

    await page.click('#menubar .menubar-start button');
    await page.click('#mainmenu li:nth-child(3)');
    assert.strictEqual(await page.locator('#elementList .item').count(), 0);
    await page.click('#menubar .menubar-start button');
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#mainmenu li:nth-child(4)')]);
    await chooser.setFiles(saved);
    await page.waitForSelector('#elementList .item[data-vid="vidCube"]');
    assert.strictEqual(await page.inputValue('#elementList input[data-key="size.z"]'), '33');
    assert.strictEqual(await page.textContent('#appBrand'), 'Flows');
    assert.deepStrictEqual(errors, []);
  });

  await t.test('a file the main menu cannot open or include is told, and the open document stays', async () => {
    const { page, errors } = await openPanel(session, { doc: DOC });
    const alerts = [];
    page.on('dialog', (dialog) => { alerts.push(dialog.message()); dialog.dismiss(); });
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-refused-'));
    const open = () => page.click('#mainmenu li:nth-child(4)');
    const include = async () => {
      await page.click('#mainmenu li:nth-child(5)');
      await page.locator('#wydropdown li', { hasText: 'NUDO inkludieren' }).click();
    };
    const rows = [
      { name: 'open: no JSON', entry: open, text: '{"objects": [', alert: /^Fehler beim Öffnen der Datei: .*JSON/ },
      { name: 'open: no object list', entry: open, text: '{"name": "x"}', alert: /^Fehler beim Öffnen der Datei: „refused-1\.nudo“ ist keine gültige NUDO-Datei \(keine Objektliste\)\.$/ },
      { name: 'include: no JSON', entry: include, text: '{"objects": [', alert: /^Fehler beim Importieren der Datei: .*JSON/ },
      { name: 'include: objects not a list', entry: include, text: '{"objects": {"a": 1}}', alert: /^Fehler beim Importieren der Datei: .+/ },
    ];
    for (const [i, row] of rows.entries()) {
      const file = path.join(folder, `refused-${i}.nudo`);
      fs.writeFileSync(file, row.text);
      await page.click('#menubar .menubar-start button');
      const [chooser] = await Promise.all([page.waitForEvent('filechooser'), row.entry()]);
      await chooser.setFiles(file);
      await until(row.name, () => alerts.length > i || undefined);
      assert.match(alerts[i], row.alert, row.name);
      assert.deepStrictEqual(await page.evaluate(() => [RAMU3D.tabs.tab1.file.name, RAMU3D.tabs.tab1.file.objects.map((o) => o.vid)]),
        ['Flows', ['vidCube']], row.name);
    }
    assert.strictEqual(alerts.length, rows.length);
    fs.rmSync(folder, { recursive: true, force: true });
    assert.deepStrictEqual(errors, []);
  });

  await t.test('of two choices in "Öffnen", or one and "Neu", the later wins, also when the earlier file\'s text comes last', async () => {
    const { page, errors } = await openPanel(session, { doc: DOC });
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-opens-'));
    const fileOf = (name) => {
      const file = path.join(folder, `${name}.nudo`);
      fs.writeFileSync(file, JSON.stringify({ ...DOC, vid: `vid${name}`, name, objects: [{ ...CUBE, vid: `vidCube${name}` }] }));
      return file;
    };
    const choose = async (file) => {
      await page.click('#menubar .menubar-start button');
      const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#mainmenu li:nth-child(4)')]);
      await chooser.setFiles(file);
    };
    const shown = (name) => until(`${name} shown`, () => page.evaluate((shownName) => (RAMU3D.tabs.tab1.file.name === shownName &&
      document.querySelector(`#elementList .item[data-vid="vidCube${shownName}"]`) !== null) || undefined, name));
    // The text of the next file chosen waits until the test lets it go; the documents the view is asked for are noted.
    await page.evaluate(() => {
      const text = RAMU3D.chosenFile.text;
      RAMU3D.chosenFile.text = function () {
        const read = text.apply(this, arguments);
        if (!window.__hold) return read;
        window.__hold = false;
        return new Promise((resolve) => { window.__letGo = () => resolve(read); });
      };
      const generateAll = RAMU3D.csg.generateAll;
      RAMU3D.csg.generateAll = function (file) {
        window.__built.push(file.name);
        return generateAll.apply(this, arguments);
      };
    });
    const rows = [
      { name: 'a second open', between: async () => { await choose(fileOf('Zweite')); await shown('Zweite'); return 'Zweite'; } },
      {
        name: '"Neu"',
        between: async () => {
          await page.click('#menubar .menubar-start button');
          await page.click('#mainmenu li:nth-child(3)');
          return page.evaluate(() => RAMU3D.tabs.tab1.file.name);
        },
      },
    ];
    for (const row of rows) {
      await page.evaluate(() => { window.__hold = true; window.__built = []; });
      await choose(fileOf('Erste'));
      await until(`${row.name}: the first text asked for`, () => page.evaluate(() => !window.__hold || undefined));
      const between = await row.between();
      await page.evaluate(() => window.__letGo());
      await choose(fileOf('Dritte'));
      await shown('Dritte');
      // The list comes a turn before the view's requests.
      await until(`${row.name}: Dritte built`, () => page.evaluate(() => window.__built.includes('Dritte') || undefined));
      assert.deepStrictEqual(await page.evaluate(() => window.__built), [between, 'Dritte'], row.name);
      assert.deepStrictEqual(await page.evaluate(() => Array.from(document.querySelectorAll('#elementList .item'), (item) => item.getAttribute('data-vid'))),
        ['vidCubeDritte'], row.name);
    }
    fs.rmSync(folder, { recursive: true, force: true });
    assert.deepStrictEqual(errors, []);
  });

  await t.test('document text holding markup shows as text and runs nothing', async () => {
    const { page, errors } = await openPanel(session, { doc: HOSTILE_DOC });
    const dialogs = [];
    page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.dismiss(); });
    assert.strictEqual(await page.locator('#elementList img').count(), 0);
    // Every image of the document's markup put into the page from here on, also one that is gone again.
    await page.evaluate(() => {
      window.__hostileImages = 0;
      new MutationObserver((records) => records.forEach((record) => record.addedNodes.forEach((node) => {
        if (node.nodeType === 1 && (node.matches('img[src="x"]') || node.querySelector('img[src="x"]'))) window.__hostileImages++;
      }))).observe(document.documentElement, { childList: true, subtree: true });
    });
    const item = page.locator('#elementList .item').last();
    assert.strictEqual(await item.locator('.head .title').textContent(), HOSTILE);
    await item.locator('.head .title').click();
    await item.locator('.edit-icon').first().click();
    await item.locator('input[data-key="name"]').fill(`${HOSTILE}!`);
    await item.locator('.icon-row .x-btn').click();
    await item.locator('.x-action-buttons .copy-btn').click();
    await page.locator('#elementList .item').first().locator('.head .visibility-icon').click();
    assert.strictEqual(await page.evaluate(() => window.__hostileImages), 0);
    assert.strictEqual(await page.locator('#elementList img').count(), 0);
    assert.strictEqual(await page.locator('#elementList .item .title').first().textContent(), `${HOSTILE}! 3`);
    assert.deepStrictEqual(dialogs, []);
    assert.deepStrictEqual(errors, []);
  });
});
