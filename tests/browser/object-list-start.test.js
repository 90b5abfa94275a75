'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/view-page');

const DOC = {
  vid: 'vidDoc', fileformat: 'nudo3d', name: 'Reihenfolge', visible: true, attachments: [],
  objects: [
    { vid: 'vidA', type: 'cube', name: 'A', visible: true },
    { vid: 'vidB', type: 'cylinder', name: 'B', visible: true },
    { vid: 'vidC', type: 'sphere', name: 'C', visible: true },
  ],
};
const OPENED = {
  vid: 'vidOpened', fileformat: 'nudo3d', name: 'Geöffnet', visible: true, attachments: [],
  objects: [{ vid: 'vidX', type: 'cube', name: 'X', visible: true }, { vid: 'vidY', type: 'cube', name: 'Y', visible: true }],
};

// Runs in the page: makes the call the row names at the end of the start sequence, before the list is built, and
// keeps how many items the list had then.
function callBeforeBuild({ call, opened, drawing }) {
  document.addEventListener('DOMContentLoaded', () => {
    const buildAfter = RAMU3D.panel.buildAfter;
    RAMU3D.panel.buildAfter = function (schedule, ctx) {
      const result = buildAfter.apply(this, arguments);
      window.__itemsAtCall = document.querySelectorAll('#elementList .item').length;
      const file = RAMU3D.tabs.tab1.file;
      if (call === 'open') RAMU3D.documentLoad.show(RAMU3D.documentLoad.prepare(opened, 'Geöffnet.nudo'));
      if (call === 'agent') {
        file.objects.find((o) => o.vid === 'vidB').name = 'B geändert';
        RAMU3D.panel.refreshChanged(ctx);
      }
      if (call === 'select') RAMU3D.panel.selectobject({ tabId: 'tab1', vid: 'vidB' });
      if (call === 'field') RAMU3D.tabfile.updateobject(ctx, 'vidC', 'name', 'C neu');
      if (call === 'add') RAMU3D.menu.addObject(ctx.tabnode.querySelector('#addmenu'), 'cube');
      if (call === 'drop') {
        const transfer = new DataTransfer();
        transfer.items.add(new File([drawing], 'Zeichnung.svg', { type: 'image/svg+xml' }));
        // A drop nobody takes is not cancelled: WebKit would open the file in place of the page.
        const drop = new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true });
        window.__dropTaken = !document.getElementById('app').dispatchEvent(drop);
      }
      return result;
    };
  });
}

function listed() {
  return Array.from(document.querySelectorAll('#elementList .item'), (item) => ({
    vid: item.getAttribute('data-vid'),
    title: item.querySelector('.head .title').textContent,
    active: item.classList.contains('active'),
  }));
}

const DRAWING = '<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="20" height="10"/></svg>';
const item = (vid, title, active = false) => ({ vid, title, active });

test('the start sequence', async (t) => {
  const session = await startSession();
  t.after(() => session.close());

  await t.test('draws the view\'s first frame before it builds the object list', async () => {
    const { page, errors } = await session.open('#autorotate=0', { doc: DOC, recordFirstRender: true });
    assert.strictEqual(await page.evaluate(() => window.__firstRender.items), 0);
    assert.deepStrictEqual(await page.evaluate(listed), [item('vidC', 'C'), item('vidB', 'B'), item('vidA', 'A')]);
    assert.deepStrictEqual(errors, []);
    await page.close();
  });

  await t.test('callers before the list is built find it as they expect once it is', async () => {
    // added: the item of the object added last, on top, active when added from the menu.
    const rows = [
      { name: 'a document opened at once', call: 'open', list: [item('vidY', 'Y'), item('vidX', 'X')] },
      { name: 'an agent\'s change', call: 'agent', list: [item('vidC', 'C'), item('vidB', 'B geändert'), item('vidA', 'A')] },
      { name: 'a selection', call: 'select', list: [item('vidC', 'C'), item('vidB', 'B', true), item('vidA', 'A')] },
      { name: 'a field changed', call: 'field', list: [item('vidC', 'C neu'), item('vidB', 'B'), item('vidA', 'A')] },
      { name: 'an object added from the menu', call: 'add', list: ['added', item('vidC', 'C'), item('vidB', 'B'), item('vidA', 'A')], active: true },
      { name: 'a drawing dropped on the window', call: 'drop', list: ['added', item('vidC', 'C'), item('vidB', 'B'), item('vidA', 'A')], attachments: ['Zeichnung.svg'] },
      { name: 'the oldest first, from the fragment', fragment: '&order=oldest', list: [item('vidA', 'A'), item('vidB', 'B'), item('vidC', 'C')] },
    ];
    for (const row of rows) {
      const { page, errors } = await session.open(`#autorotate=0${row.fragment || ''}`,
        { doc: DOC, pageScript: [callBeforeBuild, { call: row.call, opened: OPENED, drawing: DRAWING }] });
      assert.strictEqual(await page.evaluate(() => window.__itemsAtCall), 0, row.name);
      if (row.call === 'drop') assert.strictEqual(await page.evaluate(() => window.__dropTaken), true, row.name);
      await page.waitForFunction((count) => document.querySelectorAll('#elementList .item').length === count, row.list.length);
      const added = await page.evaluate(() => RAMU3D.tabs.tab1.file.objects.at(-1));
      const expected = row.list.map((entry) => (entry === 'added' ? item(added.vid, added.name, row.active === true) : entry));
      assert.deepStrictEqual(await page.evaluate(listed), expected, row.name);
      const attachments = await page.evaluate(() => Array.from(document.querySelectorAll('#attachments-list .attachment-name'), (name) => name.textContent));
      assert.deepStrictEqual(attachments, row.attachments || [], row.name);
      assert.deepStrictEqual(errors, [], row.name);
      await page.close();
    }
  });
});
