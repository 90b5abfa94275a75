'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { launchBrowser, serveFolder, pageDir } = require('../support/browser');

// A French record made from the built-in German one, with the texts this test looks for translated.
function frenchRecord(german) {
  const record = JSON.parse(JSON.stringify(german));
  const categories = { '3d-basis': 'Bases 3D', modify: 'Modifier', '2d': 'CNC', engrave: 'Graver', einfuegung: 'Insérer', makers: 'Fabrication' };
  record.addMenu.categories.forEach((category) => { category.label = categories[category.key]; });
  Object.assign(record.mainMenu, { new: 'Nouveau', open: 'Ouvrir', save: 'Enregistrer' });
  Object.assign(record.optMenu, { gridLabel: 'Grille :', designLabel: 'Thème :' });
  Object.assign(record.paramLabels, { copies: 'Copies', mirror: 'Miroir', wall: 'Épaisseur de paroi', color: 'Couleur', name: 'Nom' });
  return record;
}

const FRENCH_FILE = '/addons/LANG_switch/fr-fr/locale.vintral.json';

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
  const server = await serveFolder(pageDir());
  const browser = await launchBrowser();
  t.after(async () => {
    await browser.close();
    await server.close();
  });
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  let german = null;
  await page.route(`**${FRENCH_FILE}`, (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(frenchRecord(german)) }));
  await page.goto(`${server.url}/index.html`);
  await page.waitForFunction(() => document.getElementById('langswitch-item') && document.querySelector('.addmenu-cat'));
  german = await page.evaluate(() => window.RAMU3DlocaleJson);
  const before = await labels(page);
  assert.deepStrictEqual([before.categories[0], before.newEntry, before.grid, before.tag], ['3D Basis', 'Neu', 'Raster:', null]);

  await page.click('#mainmenu ~ button, .menubar-start > button');
  await page.click('#langswitch-item');
  const items = await page.$$eval('#wydropdown li', (lis) => lis.map((li) => li.textContent));
  assert.strictEqual(items.length, 30);
  assert.ok(items[0].startsWith('\u2713 Default'), items[0]);
  assert.strictEqual(items[3], '\u2003 Français');
  await page.click('#wydropdown li:nth-child(4)');
  await page.waitForFunction(() => RAMU3Daddons.LANG_switch.activeTag === 'fr-fr');
  const french = await labels(page);
  assert.deepStrictEqual([french.categories, french.newEntry, french.grid, french.entry],
    [['Bases 3D', 'Modifier', 'CNC', 'Graver', 'Insérer', 'Fabrication', 'Cache'], 'Nouveau', 'Grille :', 'Language \u25B6']);

  await page.reload();
  await page.waitForFunction(() => document.getElementById('langswitch-item') && document.querySelector('.addmenu-cat') && document.querySelector('#elementList .item'));
  const restarted = await labels(page);
  assert.deepStrictEqual([restarted.tag, restarted.categories[0], restarted.grid], ['fr-fr', 'Bases 3D', 'Grille :']);
  const panelText = await page.evaluate(() => RAMU3D.locale.paramLabel('copies', '') + '|' + RAMU3D.locale.paramLabel('mirror', ''));
  assert.strictEqual(panelText, 'Copies|Miroir');

  await page.evaluate(() => RAMU3Daddons.LANG_switch.openMenu(document.getElementById('langswitch-item')));
  assert.strictEqual(await page.textContent('#wydropdown li:nth-child(4)'), '\u2713 Français');
  await page.click('#wydropdown li:nth-child(1)');
  await page.waitForFunction(() => document.querySelector('.addmenu-cat').textContent.trim() === '3D Basis');
  const back = await labels(page);
  assert.deepStrictEqual([back.tag, back.newEntry, back.grid, await page.evaluate(() => localStorage.getItem('ramu3d.language'))],
    [null, 'Neu', 'Raster:', null]);
  assert.deepStrictEqual(errors, []);
});
