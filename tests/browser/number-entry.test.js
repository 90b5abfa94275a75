'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/view-page');

const DOC = {
  vid: 'vidDoc', fileformat: 'nudo3d', name: 'Zahlen', visible: true, attachments: [],
  objects: [
    { vid: 'vidP', type: 'parameter', name: 'Breite', visible: true, value: { value: 4 } },
    { vid: 'vidCube', type: 'cube', name: 'Block', visible: true, color: { color: '#ff0000' }, size: { x: 10, y: '={{vidP}}', z: 10 } },
  ],
};

// Typed text (each key is an input event: "1e" stores 1 before the "e"), what the document holds afterwards,
// whether the field is marked while it holds the text, and what it shows once the focus has left it.
const CASES = [
  { typed: '10+5', stored: 10, marked: true, shown: '10' },
  { typed: '1e', stored: 1, marked: true, shown: '1' },
  { typed: '--3', stored: 10, marked: true, shown: '10' },
  // Letters never reach a number field in Chromium: the field stays empty, which it takes no more than a clear.
  { typed: 'abc', stored: 10, marked: false, shown: '10' },
  { typed: '', stored: 10, marked: false, shown: '10' },
  { typed: '12.5', stored: 12.5, marked: false, shown: '12.5' },
];

const fieldState = (input) => input.evaluate((node) => ({
  stored: RAMU3D.tabs.tab1.file.objects.find((o) => o.vid === 'vidCube').size.x,
  marked: node.classList.contains('input-rejected') && node.getAttribute('aria-invalid') === 'true',
}));

test('number fields and text that is not a number', async (t) => {
  const session = await startSession();
  t.after(() => session.close());

  for (const { typed, stored, marked, shown } of CASES) {
    await t.test(`"${typed}"`, async () => {
      const { page, errors } = await session.open('', { doc: DOC });
      await page.evaluate(() => RAMU3D.threem.pause());
      const item = page.locator('#elementList .item[data-vid="vidCube"]');
      await item.locator('.head .title').click();
      const input = item.locator('input[data-key="size.x"]');
      await input.fill('');
      await input.pressSequentially(typed);
      assert.deepStrictEqual(await fieldState(input), { stored, marked });
      await page.evaluate(() => document.activeElement && document.activeElement.blur());
      assert.strictEqual(await input.inputValue(), shown);
      assert.deepStrictEqual(await fieldState(input), { stored, marked: false });
      assert.deepStrictEqual(errors, []);
    });
  }

  await t.test('an expression stays valid input', async () => {
    const { page, errors } = await session.open('', { doc: DOC });
    await page.evaluate(() => RAMU3D.threem.pause());
    const stored = await page.evaluate(() => {
      const input = document.querySelector('#elementList .item[data-vid="vidCube"] input.obj-input[data-key="size.y"]');
      input.value = '= {{vidP}} * 2';
      RAMU3D.panel.oninput(input);
      return { value: RAMU3D.tabs.tab1.file.objects.find((o) => o.vid === 'vidCube').size.y, marked: input.classList.contains('input-rejected') };
    });
    assert.deepStrictEqual(stored, { value: '= {{vidP}} * 2', marked: false });
    assert.deepStrictEqual(errors, []);
  });
});
