'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/view-page');

const DOC = { vid: 'vidDoc', fileformat: 'nudo3d', name: 'Teil', visible: true, attachments: [], objects: [] };

const titleState = (page) => page.evaluate(() => {
  const brand = document.getElementById('appBrand');
  return { name: RAMU3D.tabs.tab1.file.name, brand: brand.innerHTML, editable: brand.isContentEditable, focused: document.activeElement === brand };
});

test('renaming the document in the menu bar', async (t) => {
  const session = await startSession();
  t.after(() => session.close());

  await t.test('typing renames the document; Enter ends the rename and adds no line', async () => {
    const { page, errors } = await session.open('', { doc: DOC });
    await page.evaluate(() => RAMU3D.threem.pause());
    await page.click('#menubar .menubar-start > button');
    await page.click('#mainmenu li:nth-child(2)');
    assert.strictEqual((await titleState(page)).editable, true);
    await page.keyboard.type(' B');
    await page.keyboard.press('Enter');
    assert.deepStrictEqual(await titleState(page), { name: 'Teil B', brand: 'Teil B', editable: false, focused: false });
    // A second Enter after the rename has ended changes nothing either.
    await page.keyboard.press('Enter');
    assert.deepStrictEqual(await titleState(page), { name: 'Teil B', brand: 'Teil B', editable: false, focused: false });
    assert.deepStrictEqual(errors, []);
  });
});
