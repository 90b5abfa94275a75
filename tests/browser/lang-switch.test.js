'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { openBuiltPage } = require('../support/browser');
const { expectedFiles, table } = require('../support/locale-files');

const PROFILE_KEYS = ['profile', 'description', 'useCase', 'mainMenu', 'optMenu', 'addMenu', 'objectTypes', 'defaults',
  'paramLabels', 'dropdownLabels', 'zedovButtons'];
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
