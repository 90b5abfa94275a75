'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { openBuiltPage } = require('../support/browser');

const ODD_NAME = '<img src=x onerror="window.__ran=1">\'';

test('Export ▶ App Cache stores the document; the add menu lists, inserts and, after a hold, deletes entries', async (t) => {
  const { page, url } = await openBuiltPage(t);
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('dialog', (dialog) => {
    problems.push(`dialog: ${dialog.message()}`);
    dialog.dismiss();
  });
  await page.goto(`${url}/index.html`);
  await page.waitForFunction(() => window.RAMU3D.tabs && window.RAMU3D.tabs.tab1 && window.RAMU3Daddons.UI_appcache.status === 'ready');

  const saveThroughMenu = async () => {
    await page.waitForFunction(() => !document.getElementById('wydropdown')._floatingHandle);
    await page.evaluate(() => window.RAMU3D.menu.exportMenu(document.querySelector('#mainmenu li')));
    const rows = await page.$$eval('#wydropdown li', (items) => items.map((li) => li.textContent));
    await page.click('#wydropdown li:last-child');
    return rows;
  };
  await page.evaluate((name) => {
    const file = window.RAMU3D.tabs.tab1.file;
    file.name = name;
  }, ODD_NAME);
  const rows = await saveThroughMenu();
  assert.strictEqual(rows[rows.length - 1], 'App Cache');
  await page.evaluate(() => (window.RAMU3D.tabs.tab1.file.name = 'Zweiter'));
  await saveThroughMenu();

  const cacheRows = async () => {
    await page.evaluate(() => {
      const button = document.querySelector('[onclick*="\'addmenu\'"]');
      const menu = document.getElementById('addmenu');
      if (!menu._floatingHandle) button.click();
      window.RAMU3D.menu.showCategory('appcache');
    });
    return page.$$eval('.addmenu-submenu[data-category="appcache"] li', (items) => items.map((li) => ({
      text: li.textContent, id: li.getAttribute('data-cache-id'), onclick: li.getAttribute('onclick'),
    })));
  };
  const listed = await cacheRows();
  assert.deepStrictEqual(listed.map((r) => r.text), [ODD_NAME, 'Zweiter']);
  for (const row of listed) {
    assert.match(row.id, /^cache\d+_/);
    assert.ok(!row.onclick.includes(row.id), 'the id is read from the data attribute');
  }
  assert.strictEqual(await page.$$eval('.addmenu-cat[data-category="appcache"]', (items) => items.length), 1);

  const before = await page.evaluate(() => window.RAMU3D.tabs.tab1.file.objects.length);
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('ramu3d.appcache'))[1].file.objects.length);
  await page.click('.addmenu-submenu[data-category="appcache"] li:nth-child(2)');
  await cacheRows();
  await page.click('.addmenu-submenu[data-category="appcache"] li:nth-child(2)');
  const objects = await page.evaluate(() => window.RAMU3D.tabs.tab1.file.objects.map((o) => o.vid));
  assert.strictEqual(objects.length, before + 2 * stored);
  assert.strictEqual(new Set(objects).size, objects.length);
  assert.strictEqual(await page.$$eval('#elementList [data-vid]', (items) => new Set(items.map((i) => i.getAttribute('data-vid'))).size >= 1), true);

  await cacheRows();
  const first = '.addmenu-submenu[data-category="appcache"] li:first-child';
  await page.hover(first);
  await page.mouse.down();
  await page.waitForFunction((selector) => document.querySelector(selector).getAttribute('data-armed') === '1', first);
  // Releasing the armed row is the click that deletes it.
  await page.mouse.up();
  assert.deepStrictEqual((await cacheRows()).map((r) => r.text), ['Zweiter']);
  assert.strictEqual(await page.evaluate(() => window.__ran), undefined);
  assert.deepStrictEqual(problems, []);
});

// The cache is bounded by what local storage takes, not by a budget of its own far below it.
test('App Cache stores a document of 3 MiB characters while local storage has room for it', async (t) => {
  const { page, url } = await openBuiltPage(t);
  const dialogs = [];
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.message());
    dialog.dismiss();
  });
  // The autosave, which would store the document too, stays out of the way.
  await page.addInitScript(() => { window.RAMU3D_rememberfileIntervalMs = 2 ** 31 - 1; });
  await page.goto(`${url}/index.html`);
  await page.waitForFunction(() => window.RAMU3D.tabs && window.RAMU3D.tabs.tab1 && window.RAMU3Daddons.UI_appcache.status === 'ready');
  const stored = await page.evaluate(() => {
    window.RAMU3D.tabs.tab1.file.note = 'x'.repeat(3 * 1024 * 1024);
    window.RAMU3Daddons.UI_appcache.saveCurrent();
    return (JSON.parse(localStorage.getItem('ramu3d.appcache')) || []).map((entry) => entry.file.note.length);
  });
  assert.deepStrictEqual({ stored, dialogs }, { stored: [3 * 1024 * 1024], dialogs: [] });
});
