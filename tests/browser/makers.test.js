'use strict';
// The manufacturing objects in the running page: each type of the active edition can be created from its
// defaults, and the add menu offers the maker types the active record lists and holds defaults of.
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/view-page');

const DOC = { vid: 'vidDoc', fileformat: 'nudo3d', name: 'Werkstatt', visible: true, attachments: [], objects: [] };
const MAKERS = ['slicer', 'fdm', 'factory', 'drillbit', 'fraese', 'toolbit', 'cncLathe'];

// Makes the German full edition the active record, as a locale address does.
function useFullEdition(page) {
  return page.evaluate(async () => {
    RAMU3D.locale.data = await (await fetch('addons/LANG_switch/de-de/locale.full.json')).json();
  });
}

// The active record with every maker type listed in the add menu's category.
function listAllMakers(page) {
  return page.evaluate((makers) => {
    const data = RAMU3D.locale.data;
    RAMU3D.locale.data = { ...data, addMenu: { ...data.addMenu, types: { ...data.addMenu.types, makers } } };
  }, MAKERS);
}

test('maker objects in the page', async (t) => {
  const session = await startSession();
  t.after(() => session.close());

  await t.test('addObject creates every manufacturing type of the edition with the values of its default', async () => {
    const { page, errors } = await session.open('', { doc: DOC });
    const children = await page.evaluate((types) => types.map((type) => Boolean(RAMU3D.doc.addObject(RAMU3D.tabs.tab1.file, type, undefined, false))), MAKERS);
    assert.deepStrictEqual(children, [true, true, true, false, false, false, false], 'the children\'s edition makes no machines nor their tools');
    await useFullEdition(page);
    const rows = [
      { type: 'slicer', variant: 'PETG', name: '3D-Druck PETG 1', path: 'filament.nozzle_temperature', value: 255, coloured: false },
      { type: 'fdm', variant: 'A2L', name: 'A2L 2', path: 'slicer', value: 'first slicer', coloured: false },
      { type: 'factory', name: 'Hersteller 3', path: 'sendfile.format', value: 'stl', coloured: false },
      { type: 'drillbit', name: 'Bohrer / Fräser 4', path: 'tool.diameter', value: 6, coloured: true },
      { type: 'drillbit', variant: 'chamfer45', name: 'Kantenfräser 45° 5', path: 'tool.cuttingAngle', value: 45, coloured: true },
      { type: 'fraese', name: 'CNC-Fräse 6', path: 'finish.tabCount', value: 2, coloured: true },
      { type: 'toolbit', name: 'Dreh-Werkzeug 7', path: 'tool.rpm', value: 2000, coloured: true },
      { type: 'cncLathe', name: 'Drehmaschine 8', path: 'stock.stockDiameter', value: 50, coloured: true },
    ];
    const created = await page.evaluate((list) => {
      const file = RAMU3D.tabs.tab1.file;
      return list.map(({ type, variant, path }) => {
        const object = RAMU3D.doc.addObject(file, type, variant);
        if (!object) return null;
        const value = path.split('.').reduce((v, key) => v[key], object);
        return { vid: object.vid, type: object.type, name: object.name, color: object.color, value: value === file.objects[0].vid ? 'first slicer' : value };
      });
    }, rows);
    rows.forEach((row, i) => {
      const object = created[i];
      assert.ok(object, `${row.type} ${row.variant || ''}: created`);
      assert.deepStrictEqual([object.type, object.name, object.value], [row.type, row.name, row.value]);
      assert.ok(!object.vid.startsWith('vidTEMPLATE'), object.vid);
      assert.strictEqual(Boolean(object.color && object.color.color), row.coloured, `${row.type}: colour`);
    });
    assert.strictEqual(new Set(created.map((o) => o.vid)).size, rows.length);
    assert.deepStrictEqual(errors, []);
  });

  await t.test('the add menu offers the maker types of the active record that it holds defaults of, each once', async () => {
    const { page, errors } = await session.open('', { doc: DOC });
    const makerEntries = () => page.evaluate(() => {
      RAMU3D.menu.init(RAMU3D.currentCtx);
      return Array.from(document.querySelectorAll('.addmenu-submenu[data-category="makers"] li'), (li) => li.textContent);
    });
    assert.deepStrictEqual(await makerEntries(), ['Hersteller']);
    await listAllMakers(page);
    assert.deepStrictEqual(await makerEntries(), ['PLA Slicer', 'PETG Slicer', 'TPU Slicer', 'A1 3D-Drucker', 'A1 Mini', 'A2L', 'Hersteller']);

    await useFullEdition(page);
    await listAllMakers(page);
    assert.deepStrictEqual(await makerEntries(), [
      'PLA Slicer', 'PETG Slicer', 'TPU Slicer', 'A1 3D-Drucker', 'A1 Mini', 'A2L', 'Hersteller',
      'Flachfräser', 'Kantenfräser 45°', 'CNC-Fräse', 'Dreh-Werkzeug', 'Drehmaschine',
    ]);

    await page.click('#menubar .menubar-end button');
    await page.evaluate(() => RAMU3D.menu.showCategory('makers'));
    await page.click('.addmenu-submenu[data-category="makers"] li[data-type="drillbit"][data-variant="chamfer45"]');
    const added = await page.evaluate(() => RAMU3D.tabs.tab1.file.objects.map((o) => [o.type, o.name, o.tool && o.tool.diameter]));
    assert.deepStrictEqual(added, [['drillbit', 'Kantenfräser 45° 1', 12]]);
    await page.waitForSelector('#elementList .item[data-vid]');
    assert.deepStrictEqual(errors, []);
  });
});
