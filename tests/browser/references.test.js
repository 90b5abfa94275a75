'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession, openDocument, openItem, openSub, waitForExtent, stored } = require('../support/panel-page');

const cube = (vid, name, x) => ({
  vid, type: 'cube', name, visible: true, color: { color: '#ff0000' }, move: { x, y: 0, z: 0 }, rotate: { x: 0, y: 0, z: 0 }, size: { x: 10, y: 10, z: 10 },
});
const doc = (objects) => ({ vid: 'vidDoc', fileformat: 'nudo3d', name: 'Bezug', attachments: [], objects });

test('reference pickers', async (t) => {
  const session = await startSession();
  t.after(() => session.close());

  await t.test("a union's source list shows the objects; ticking one hides it and rebuilds the union", async () => {
    const union = { vid: 'vidU', type: 'union', name: 'Vereinigung', visible: true, color: { color: '#00ff00' }, baseObjects: ['vidA'] };
    const { page, errors } = await openDocument(session, doc([{ ...cube('vidA', 'A', 0), visible: false }, cube('vidB', '<b>B</b>', 20), union]));
    const item = await openItem(page, 'vidU');
    const sub = await openSub(item, 'baseObjects');
    const bars = sub.locator('.objbar');
    assert.deepStrictEqual(await bars.locator('.objbar-center').allTextContents(), ['A', '<b>B</b>']);
    assert.deepStrictEqual(await bars.evaluateAll((all) => all.map((b) => b.classList.contains('selected'))), [true, false]);
    await waitForExtent(page, 'vidU', 10);

    await bars.filter({ hasText: '<b>B</b>' }).click();
    assert.deepStrictEqual((await stored(page, 'vidU')).baseObjects, ['vidA', 'vidB']);
    assert.strictEqual((await stored(page, 'vidB')).visible, false);
    assert.strictEqual(await page.getAttribute('#elementList .item[data-vid="vidB"] .visibility-icon', 'data-visible'), 'false');
    await waitForExtent(page, 'vidU', 30);
    assert.strictEqual(await page.evaluate(() => RAMU3D.threem.getObject('vidB').visible), false);
    assert.deepStrictEqual(await sub.locator('.objbar.selected .objbar-center').allTextContents(), ['<b>B</b>', 'A']);

    await sub.locator('.objbar').filter({ hasText: 'A' }).first().click();
    assert.deepStrictEqual((await stored(page, 'vidU')).baseObjects, ['vidB']);
    assert.strictEqual((await stored(page, 'vidA')).visible, true);
    assert.strictEqual(await page.getAttribute('#elementList .item[data-vid="vidA"] .visibility-icon', 'data-visible'), 'true');
    assert.deepStrictEqual(errors, []);
  });

  await t.test('a plate inner cut takes a depth typed as 1.23456 and stores 1.235', async () => {
    const rect = { vid: 'vidR', type: 'rectangle', name: 'Rechteck', visible: false, size: { x: 40, y: 40 } };
    const circle = { vid: 'vidC', type: 'circle', name: 'Kreis', visible: false, size: { radius: 5 } };
    const plate = { vid: 'vidPl', type: 'plate', name: 'Platte', visible: true, outershell: 'vidR', innercuts: ['vidC'], size: { z: 4 } };
    const { page, errors } = await session.open('', { doc: doc([rect, circle, plate]) });
    const item = await openItem(page, 'vidPl');
    const sub = await openSub(item, 'innercuts');
    const bar = sub.locator('.objbar').filter({ hasText: 'Kreis' });
    assert.strictEqual(await bar.getAttribute('class'), 'objbar', 'a plain id of the older form is not a chosen cut');
    await bar.click();
    assert.deepStrictEqual((await stored(page, 'vidPl')).innercuts, ['vidC', { vid: 'vidC', depth: 0 }]);
    const depth = sub.locator('input[data-cutvid="vidC"]');
    await depth.fill('1.23456');
    assert.deepStrictEqual((await stored(page, 'vidPl')).innercuts[1], { vid: 'vidC', depth: 1.235 });
    assert.strictEqual(await depth.inputValue(), '1.235');
    assert.strictEqual(await page.evaluate(() => window.__viewRequests.filter(([vid]) => vid === 'vidPl').length > 0), true);
    assert.deepStrictEqual(errors, []);
  });
});
