'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { openBuiltPage } = require('../support/browser');
const { expectedFiles, table } = require('../support/locale-files');

const PROFILE_KEYS = ['profile', 'description', 'useCase', 'mainMenu', 'optMenu', 'addMenu', 'objectTypes', 'defaults',
  'paramLabels', 'dropdownLabels', 'zedovButtons', 'autosave'];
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
