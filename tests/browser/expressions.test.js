'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession, openDocument, openItem, waitForExtent, stored } = require('../support/panel-page');

const HOSTILE = '<img src=x onerror=alert(1)>';
const PARAM = { vid: 'vidP', type: 'parameter', name: 'Breite', visible: true, value: { value: 20 } };
const CUBE = {
  vid: 'vidCube', type: 'cube', name: 'Block', visible: true, color: { color: '#ff0000' },
  move: { x: 0, y: 0, z: 0 }, rotate: { x: 0, y: 0, z: 0 }, size: { x: 12, y: 10, z: 10 },
};
const doc = (objects) => ({ vid: 'vidDoc', fileformat: 'nudo3d', name: 'Ausdruck', attachments: [], objects });

const display = (item, key) => item.locator(`.expression-edit-div[data-key="${key}"]`);
const label = (item, key) => item.locator(`.param:has([data-key="${key}"]) > label`);
const key = (page, text) => page.locator('.expression-keypad span').filter({ hasText: new RegExp(`^${text.replace(/[+*]/g, '\\$&')}$`) });

async function longPress(page, target) {
  await target.hover();
  await page.mouse.down();
  await page.waitForSelector('.expression-keypad');
  await page.mouse.up();
}

test('expression fields', async (t) => {
  const session = await startSession();
  t.after(() => session.close());

  await t.test('a long press turns a size into "= 12" with a keypad; keys and a chip build an expression the cube is rebuilt from', async () => {
    const { page, errors } = await openDocument(session, doc([PARAM, CUBE]));
    const item = await openItem(page, 'vidCube');
    await waitForExtent(page, 'vidCube', 12);
    await longPress(page, label(item, 'size.x'));
    assert.strictEqual(await display(item, 'size.x').textContent(), '= 12');
    assert.ok(await page.locator('.expression-keypad').isVisible());
    assert.strictEqual((await stored(page, 'vidCube')).size.x, 12, 'nothing is stored before an edit');

    await key(page, '←').click();
    assert.strictEqual(await display(item, 'size.x').textContent(), '= 1');
    await page.waitForFunction(() => Date.now() - document.querySelector('.expression-edit-div[data-key="size.x"]')._lastBackspace > 300);
    await key(page, '←').click();
    assert.strictEqual(await display(item, 'size.x').textContent(), '= 0');
    await key(page, '5').click();
    assert.strictEqual(await display(item, 'size.x').textContent(), '= 5', 'the lone 0 is replaced');
    await key(page, '+').click();
    await key(page, 'Breite').click();
    assert.strictEqual(await display(item, 'size.x').textContent(), '= 5 + Breite');
    assert.ok(await page.locator('.expression-keypad .keypad-numbers.hide-numbers').isVisible(), 'after a chip only ← is offered');
    assert.strictEqual((await stored(page, 'vidCube')).size.x, '= 5 + {{vidP}}');
    await waitForExtent(page, 'vidCube', 25);
    assert.deepStrictEqual(errors, []);
  });

  await t.test('a click on the label shows the solved value for three seconds', async () => {
    const { page, errors } = await session.open('', { doc: doc([PARAM, { ...CUBE, size: { x: '= {{vidP}} / 4', y: 10, z: 10 } }]) });
    const item = await openItem(page, 'vidCube');
    await page.evaluate(() => {
      new MutationObserver((changes, observer) => {
        for (const change of changes) {
          change.addedNodes.forEach((n) => { if (n.className === 'expression-result-menu') window.__shownAt = performance.now(); });
          change.removedNodes.forEach((n) => { if (n.className === 'expression-result-menu') { window.__goneAt = performance.now(); observer.disconnect(); } });
        }
      }).observe(document.body, { childList: true });
    });
    await label(item, 'size.x').click();
    assert.match(await page.locator('.expression-result-menu').textContent(), / = 5$/);
    await page.waitForFunction(() => window.__goneAt, null);
    const shownFor = await page.evaluate(() => window.__goneAt - window.__shownAt);
    assert.ok(shownFor >= 2990, `shown for ${shownFor} ms`);
    assert.strictEqual((await stored(page, 'vidCube')).size.x, '= {{vidP}} / 4');
    assert.deepStrictEqual(errors, []);
  });

  await t.test('← twice within 300 ms on "= 0" turns the field back into the number 0', async () => {
    const { page, errors } = await session.open('', { doc: doc([PARAM, { ...CUBE, size: { x: '= 0', y: 10, z: 10 } }]) });
    const item = await openItem(page, 'vidCube');
    await display(item, 'size.x').click();
    await page.waitForSelector('.expression-keypad');
    await page.evaluate(() => {
      const back = Array.from(document.querySelectorAll('.expression-keypad span')).find((s) => s.textContent === '←');
      back.click();
      back.click();
    });
    const input = item.locator('input[data-key="size.x"]');
    assert.strictEqual(await input.getAttribute('type'), 'number');
    assert.strictEqual(await input.inputValue(), '0');
    assert.ok(await input.isVisible());
    assert.strictEqual(await page.locator('.expression-keypad').count(), 0);
    assert.strictEqual((await stored(page, 'vidCube')).size.x, 0);
    assert.deepStrictEqual(errors, []);
  });

  await t.test('expression text and parameter names holding markup show as text and run nothing', async () => {
    const hostileParam = { ...PARAM, name: HOSTILE };
    const { page, errors } = await session.open('', { doc: doc([hostileParam, { ...CUBE, size: { x: `= {{vidP}} + ${HOSTILE}`, y: 10, z: 10 } }]) });
    const dialogs = [];
    page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.dismiss(); });
    const item = await openItem(page, 'vidCube');
    await display(item, 'size.x').click();
    await page.waitForSelector('.expression-keypad');
    assert.strictEqual(await display(item, 'size.x').textContent(), `= ${HOSTILE} + ${HOSTILE}`);
    assert.strictEqual(await key(page, 'Breite').count(), 0);
    assert.strictEqual(await page.locator('.keypad-params span').first().textContent(), HOSTILE);
    await label(item, 'size.x').click();
    await page.locator('.expression-result-menu').waitFor();
    await display(item, 'size.x').locator('.expression-param-span').click();
    assert.strictEqual(await page.locator('.expression-context-menu span').last().textContent(), HOSTILE);
    await key(page, '+').click();
    assert.strictEqual((await stored(page, 'vidCube')).size.x, `= {{vidP}} + ${HOSTILE} +`);
    assert.strictEqual(await page.locator('img').count(), 0);
    assert.deepStrictEqual(dialogs, []);
    assert.deepStrictEqual(errors, []);
  });

  await t.test('a decimal comma typed into a number field is kept as a decimal point', async () => {
    const { page, errors } = await session.open('', { doc: doc([CUBE]) });
    const item = await openItem(page, 'vidCube');
    const input = item.locator('input[data-key="size.z"]');
    await input.click();
    await input.press('Control+a');
    await input.pressSequentially('2,5');
    assert.strictEqual((await stored(page, 'vidCube')).size.z, 2.5);
    assert.strictEqual(await input.inputValue(), '2.5');
    assert.deepStrictEqual(errors, []);
  });
});
