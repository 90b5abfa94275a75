'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { openBuiltPage } = require('../support/browser');
const { expectedFiles, table } = require('../support/locale-files');

const PROFILE_KEYS = ['profile', 'description', 'useCase', 'mainMenu', 'optMenu', 'addMenu', 'objectTypes', 'defaults',
  'paramLabels', 'dropdownLabels', 'zedovButtons', 'autosave', 'pageTexts'];
const CATEGORIES = ['3d-basis', 'modify', '2d', 'engrave', 'einfuegung', 'makers'];

function labels(page) {
  return page.evaluate(() => ({
    entry: document.querySelector('#langswitch-item .li-text').textContent,
    categories: Array.from(document.querySelectorAll('.addmenu-cat')).map((c) => c.textContent.trim()),
    newEntry: document.querySelectorAll('#mainmenu .li-text')[2].textContent,
    grid: document.querySelector('#opt-grid-row .opt-menu-label').textContent,
    tag: RAMU3Daddons.LANG_switch.activeTag,
  }));
}

test('the language menu: 30 entries, French relabels at once and after a restart, Default returns to German', async (t) => {
  const { page, url } = await openBuiltPage(t);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  const fr = table('fr-fr');
  await page.goto(`${url}/index.html`);
  await page.waitForFunction(() => document.getElementById('langswitch-item') && document.querySelector('.addmenu-cat'));
  const before = await labels(page);
  assert.deepStrictEqual([before.categories[0], before.newEntry, before.grid, before.tag], ['3D Basis', 'Neu', 'Raster:', 'de-de']);

  await page.click('#mainmenu ~ button, .menubar-start > button');
  await page.click('#langswitch-item');
  const items = await page.$$eval('#wydropdown li', (lis) => lis.map((li) => li.textContent));
  assert.strictEqual(items.length, 30);
  assert.strictEqual(items[0], '\u2713 Default (Deutsch)');
  assert.strictEqual(items[3], '\u2003 Français');
  await page.click('#wydropdown li:nth-child(4)');
  await page.waitForFunction(() => RAMU3Daddons.LANG_switch.activeTag === 'fr-fr');
  const french = await labels(page);
  assert.deepStrictEqual([french.categories, french.newEntry, french.grid, french.entry],
    [CATEGORIES.map((key) => fr[`categories.${key}`]).concat('Cache'), fr['mainMenu.new'], fr['optMenu.gridLabel'], 'Language \u25B6']);

  await page.reload();
  await page.waitForFunction(() => document.getElementById('langswitch-item') && document.querySelector('.addmenu-cat') && document.querySelector('#elementList .item'));
  const restarted = await labels(page);
  assert.deepStrictEqual([restarted.tag, restarted.categories[0], restarted.grid], ['fr-fr', fr['categories.3d-basis'], fr['optMenu.gridLabel']]);
  const panelText = await page.evaluate(() => [RAMU3D.locale.paramLabel('copies', ''), RAMU3D.locale.paramLabel('mirror', ''),
    document.querySelector('#elementList .item .delete-btn span').textContent]);
  assert.deepStrictEqual(panelText, [fr['paramLabels.copies'], fr['paramLabels.mirror'], fr['paramLabels.actionDelete']]);

  await page.evaluate(() => RAMU3Daddons.LANG_switch.openMenu(document.getElementById('langswitch-item')));
  assert.strictEqual(await page.textContent('#wydropdown li:nth-child(4)'), '\u2713 Français');
  await page.click('#wydropdown li:nth-child(1)');
  await page.waitForFunction(() => document.querySelector('.addmenu-cat').textContent.trim() === '3D Basis');
  const back = await labels(page);
  assert.deepStrictEqual([back.tag, back.newEntry, back.grid, await page.evaluate(() => localStorage.getItem('ramu3d.language'))],
    ['de-de', 'Neu', 'Raster:', null]);
  assert.deepStrictEqual(errors, []);
});

test('every locale file the page can fetch is a JSON record with the keys of its profile', async (t) => {
  const { page, url } = await openBuiltPage(t);
  await page.goto(`${url}/index.html`);
  const files = expectedFiles();
  const answers = await page.evaluate((addresses) => Promise.all(addresses.map(async (address) => {
    const response = await fetch(address);
    const text = await response.text();
    try {
      const record = JSON.parse(text);
      return { status: response.status, keys: Object.keys(record).sort(), profile: record.profile === undefined ? null : record.profile };
    } catch (error) {
      return { status: response.status, keys: null, profile: null };
    }
  })), files.map((entry) => entry.file));
  assert.strictEqual(files.length, 128);
  files.forEach((entry, i) => {
    const keys = (entry.profile ? PROFILE_KEYS : PROFILE_KEYS.slice(3)).slice().sort();
    assert.deepStrictEqual(answers[i], { status: 200, keys, profile: entry.profile }, entry.file);
  });
});

const NEXT_THEME = { light: 'designGray', gray: 'designDark', dark: 'designLight' };

// What the page shows in the places a language change relabels and the state buttons write.
function shownTexts() {
  const text = (selector) => document.querySelector(selector).textContent;
  return {
    actions: Array.from(document.querySelector('#elementList .item').querySelectorAll('.x-action-btn'), (button) => button.textContent),
    edgeLabel: text('#opt-edge-lines-row .opt-menu-label'),
    menuTitle: document.querySelector('#menubar .menubar-start > .icon-btn').title,
    addTitle: document.querySelector('#menubar .menubar-end > .icon-btn').title,
    history: text('#mainmenu [data-rememberfile-entry] .li-text'),
    autoCentre: text('#opt-autocenter-btn'),
    colourSetter: text('#opt-pagecolorsetter-btn'),
    edges: text('#opt-edge-lines-btn'),
    rotate: text('#opt-camera-rotate-btn'),
    theme: text('#opt-theme-btn'),
  };
}

// The same places as a language's table words them for the given states.
function tableTexts(tbl, state) {
  const opt = (key) => tbl[`optMenu.${key}`];
  return {
    actions: ['actionDelete', 'actionCopy', 'actionExportStl', 'actionExport3mf', 'actionExportSvg'].map((key) => tbl[`paramLabels.${key}`]),
    edgeLabel: opt('edgeLinesLabel'),
    menuTitle: tbl['mainMenu.menuButton'],
    addTitle: tbl['mainMenu.addButton'],
    history: tbl['mainMenu.history'],
    autoCentre: opt(state.autoCentre ? 'autoCenterActiveOn' : 'autoCenterActiveOff'),
    colourSetter: opt(state.colourSetter ? 'uiColorSetterOn' : 'uiColorSetterOff'),
    edges: opt(state.edges ? 'edgeLinesOn' : 'edgeLinesOff'),
    rotate: opt(state.rotate ? 'autoRotateStop' : 'autoRotateStart'),
    theme: opt(NEXT_THEME[state.theme]),
  };
}

test('after a change of language the relabelled places and every state a button shows are in that language', async (t) => {
  const { page, url } = await openBuiltPage(t);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(`${url}/index.html`);
  await page.waitForFunction(() => document.querySelector('#elementList .item') && document.querySelector('[data-rememberfile-entry]'));
  // An item built before the change, with its action row.
  const item = page.locator('#elementList .item').first();
  await item.locator('.head .title').click();
  await item.locator('.icon-row .x-btn').click();
  const state = { autoCentre: true, colourSetter: false, edges: true, rotate: true, theme: await page.evaluate(() => RAMU3D.ui.getTheme()) };
  const toggles = [
    ['autoCentre', 'RAMU3D.ui.toggleAutoCenterActive()'],
    ['colourSetter', 'RAMU3D.ui.togglePageColorSetter()'],
    ['edges', 'RAMU3D.ui.toggleEdgeLines()'],
    ['rotate', 'RAMU3D.threem.toggleCameraAutoRotate()'],
  ];
  for (const tag of ['fr-fr', 'en-en']) {
    const tbl = table(tag);
    await page.evaluate((next) => RAMU3Daddons.LANG_switch.select(next), tag);
    await page.waitForFunction((next) => RAMU3Daddons.LANG_switch.activeTag === next, tag);
    assert.deepStrictEqual(await page.evaluate(shownTexts), tableTexts(tbl, state), `${tag}: after the change`);
    for (const [key, call] of toggles) {
      await page.evaluate(call);
      state[key] = !state[key];
      assert.deepStrictEqual(await page.evaluate(shownTexts), tableTexts(tbl, state), `${tag}: ${call}`);
    }
    for (let i = 0; i < 3; i++) {
      await page.evaluate(() => RAMU3D.ui.toggleTheme());
      state.theme = await page.evaluate(() => RAMU3D.ui.getTheme());
      assert.deepStrictEqual(await page.evaluate(shownTexts), tableTexts(tbl, state), `${tag}: theme ${state.theme}`);
    }
  }
  assert.deepStrictEqual(errors, []);
});

// Chromium's fake camera, granted without asking: the Import menu offers the QR scan.
const FAKE_CAMERA = ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'];
const SCAN_LAYER = 'div[style*="z-index: 100000"]';
const STL_ADDONS = ['import_STLsplitter', 'import_STLminify', 'import_STLsupport'];
// Panel tabs whose title names a field, on objects that have them.
const TAB_OBJECTS = [
  { vid: 'vidT', type: 'text', name: 'T', fontVid: '', text: { content: 'A' }, size: { z: 3 }, move: { x: 0, y: 0, z: 0 }, color: { color: '#ff0000' } },
  { vid: 'vidS', type: 'subtract', name: 'S', baseObjects: [], subtractObjects: [] },
  { vid: 'vidP', type: 'plate', name: 'P', outershell: '', innercuts: [], size: { depth: 3, offset: 0, faseTopOuter: 0, faseTopInner: 0 } },
  { vid: 'vidI', type: 'includepart', name: 'I', attachmentVid: '', partvalues: {} },
  { vid: 'vidM', type: 'polygons', name: 'M', attachmentVids: [] },
];
const TAB_KEYS = ['actionMore', 'fontVid', 'text', 'size', 'move', 'color', 'baseObjects', 'subtractObjects', 'outershell', 'innercuts',
  'attachmentVid', 'partvalues', 'attachmentVids'];
// A saved time whose day, month, hour and minute each differ from the others.
const SAVED = new Date(2026, 11, 25, 5, 43).getTime();

function fill(text, values) {
  return text.replace(/\{(\w+)\}/g, (whole, name) => (name in values ? values[name] : whole));
}

// What the page shows in the places a language must reach beyond its menus.
async function placesShown(page) {
  return page.evaluate(async ({ addons, objects, keys, saved, layer }) => {
    const texts = (selector) => Array.from(document.querySelectorAll(selector), (node) => node.textContent);
    const dialog = RAMU3D.stlMenu.showMenu({ filename: 'teil.stl' }, RAMU3D.stlMenu.listImportAddons().filter((e) => addons.includes(e.name)));
    const stl = {
      title: texts('.stlmenu-title'), items: texts('.stlmenu-item-head'), descriptions: texts('.stlmenu-desc'),
      params: Array.from(document.querySelectorAll('.stlmenu-param'), (label) => label.firstChild.textContent), buttons: texts('.stlmenu-btn'),
    };
    document.querySelector('.stlmenu-btn:not(.primary)').click();
    await dialog;

    const box = document.createElement('div');
    box.innerHTML = objects.map((o) => RAMU3D.panel.object.generate(o, RAMU3D.currentCtx)).join('');
    const titles = {};
    box.querySelectorAll('.icon-row .i-btn').forEach((button) => { titles[button.getAttribute('data-sub')] = button.title; });
    const chamfers = ['size.faseTopOuter', 'size.faseTopInner'].map((key) => box.querySelector(`[data-key="${key}"]`).closest('.param').querySelector('label').textContent);

    const historyKey = 'ramu3d.rememberfile.history' + (window.RAMU3D_buildName ? `.${window.RAMU3D_buildName}` : '');
    // The history menu's rows; a second call closes the menu again.
    const menuRows = () => {
      const entry = document.querySelector('[data-rememberfile-entry]');
      RAMU3Daddons.UI_rememberfile.historyMenu(entry);
      const rows = texts('#wydropdown li');
      RAMU3Daddons.UI_rememberfile.historyMenu(entry);
      return rows;
    };
    localStorage.setItem(historyKey, '[]');
    const empty = menuRows();
    localStorage.setItem(historyKey, JSON.stringify([{ vid: 'vidH', name: 'Zahnrad', saved, file: { vid: 'vidH', objects: [] } }]));
    const dated = menuRows();

    RAMU3D.menu.importMenu(document.querySelector('#mainmenu li'));
    const scanRow = texts('#wydropdown li').pop();
    const hints = [];
    const devices = navigator.mediaDevices;
    const request = devices.getUserMedia;
    for (const name of ['NotAllowedError', 'NotFoundError', '']) {
      devices.getUserMedia = () => Promise.reject(name ? new DOMException('', name) : {});
      RAMU3D.menu.importQR();
      const shown = document.querySelector(layer).textContent;
      await new Promise((resolve) => { (function poll() { if (document.querySelector(layer).textContent !== shown) resolve(); else setTimeout(poll, 20); })(); });
      hints.push([shown, document.querySelector(layer).textContent]);
      document.querySelector(layer).click();
    }
    devices.getUserMedia = request;
    return { stl, titles: keys.map((key) => titles[key === 'actionMore' ? 'X' : key]), chamfers, empty, dated, scanRow, hints };
  }, { addons: STL_ADDONS, objects: TAB_OBJECTS, keys: TAB_KEYS, saved: SAVED, layer: SCAN_LAYER });
}

// The same places as the language's table has them.
function placesInTable(tbl) {
  const page = (key) => tbl[`pageTexts.${key}`];
  const stl = (key) => page(`stlImport.${key}`);
  const when = new Date(SAVED);
  const two = (n) => String(n).padStart(2, '0');
  const scan = (key, values = {}) => fill(page(`qrScan.${key}`), values);
  return {
    stl: {
      title: [stl('title')], items: STL_ADDONS.map((name) => stl(`addons.${name}.label`)),
      descriptions: STL_ADDONS.map((name) => stl(`addons.${name}.description`)),
      params: [stl('addons.import_STLminify.params.triLimit'), stl('addons.import_STLsupport.params.angleDeg')],
      buttons: [stl('cancel'), stl('confirm')],
    },
    titles: TAB_KEYS.map((key) => page(`fieldLabels.${key}`)),
    chamfers: [page('fieldLabels.faseTopOuter'), page('fieldLabels.faseTopInner')],
    empty: [page('history.empty')],
    dated: [`Zahnrad \u00B7 ${fill(page('history.date'), { DD: two(when.getDate()), MM: two(when.getMonth() + 1), hh: two(when.getHours()), mm: two(when.getMinutes()) })}`],
    scanRow: scan('row'),
    hints: [scan('denied'), scan('unavailable', { reason: 'NotFoundError' }), scan('unavailable', { reason: scan('error') })]
      .map((reason) => [scan('hint'), scan('close', { reason })]),
  };
}

test('the STL import dialog, the QR scan, the plate\'s chamfers, the history\'s dates and the panel\'s tab titles speak the chosen language', async (t) => {
  const { page, url } = await openBuiltPage(t, { args: FAKE_CAMERA });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(`${url}/index.html`);
  await page.waitForFunction(() => document.querySelector('#elementList .item') && document.querySelector('[data-rememberfile-entry]')
    && RAMU3Daddons.scan_qr.status === 'ready' && RAMU3Daddons.scan_qr.hasCamera === true);
  for (const tag of ['de-de', 'en-en', 'ja-ja']) {
    await t.test(tag, async () => {
      if (tag !== 'de-de') {
        await page.evaluate((next) => RAMU3Daddons.LANG_switch.select(next), tag);
        await page.waitForFunction((next) => RAMU3Daddons.LANG_switch.activeTag === next, tag);
      }
      assert.deepStrictEqual(await placesShown(page), placesInTable(table(tag)));
    });
  }
  assert.deepStrictEqual(errors, []);
});
