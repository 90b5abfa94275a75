'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { openBuiltPage } = require('../support/browser');
const { zbarRead } = require('../support/qr-reader');

// A held document whose compact JSON is exactly `length` bytes: a name padded with "ä" (two bytes each) and "x".
function documentOfLength(length) {
  const base = Buffer.byteLength(JSON.stringify({ name: '' }));
  const wide = Math.floor((length - base) / 4);
  return { name: 'ä'.repeat(wide) + 'x'.repeat(length - base - 2 * wide) };
}

// The full-window layer of the shown code, the page's topmost element.
const SHOWN = 'body > div[style*="z-index: 100000"] canvas';

async function openPage(t) {
  const { page, url } = await openBuiltPage(t);
  const problems = [];
  const alerts = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('dialog', (dialog) => {
    alerts.push(dialog.message());
    dialog.dismiss();
  });
  await page.goto(`${url}/index.html`);
  await page.waitForFunction(() => window.RAMU3D.tabs && window.RAMU3D.tabs.tab1);
  return { page, problems, alerts };
}

const hold = (page, doc) => page.evaluate((held) => {
  window.RAMU3D.tabs.tab1.file = held;
}, doc);

// The Export menu's rows, the dropdown closed again afterwards.
const exportRows = (page) => page.evaluate(() => {
  const dropdown = document.getElementById('wydropdown');
  window.RAMU3D.menu.exportMenu(document.querySelector('#mainmenu li') || document.body);
  const rows = Array.from(dropdown.querySelectorAll('li'), (li) => li.textContent);
  dropdown._floatingHandle.close();
  return rows;
});

// The shown code's canvas as zbarimg reads it.
async function readShownCode(page) {
  const data = await page.evaluate((selector) => document.querySelector(selector).toDataURL('image/png'), SHOWN);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qr-shown-'));
  try {
    const png = path.join(dir, 'code.png');
    fs.writeFileSync(png, Buffer.from(data.split(',')[1], 'base64'));
    return zbarRead(png);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test('Export ▶ QR-Code shows a code that zbarimg reads as the document\'s compact JSON', async (t) => {
  const { page, problems, alerts } = await openPage(t);
  const overlay = () => page.evaluate((selector) => {
    const canvas = document.querySelector(selector);
    return canvas && { side: canvas.style.width, caption: canvas.nextSibling.textContent };
  }, SHOWN);
  for (const [length, version] of [[17, 1], [18, 2], [230, 9], [231, 10], [2953, 40]]) {
    const doc = documentOfLength(length);
    await hold(page, doc);
    assert.ok((await exportRows(page)).includes('QR-Code'), `${length} bytes`);
    await page.evaluate(() => window.RAMU3D.doc.exportQR());
    const size = 4 * version + 17;
    const unit = Math.max(3, Math.floor((900 - 48) / (size + 8)));
    assert.deepStrictEqual(await overlay(), { side: `${unit * (size + 8)}px`, caption: doc.name });
    assert.deepStrictEqual(await readShownCode(page), Buffer.from(JSON.stringify(doc)), `${length} bytes`);
    await page.keyboard.press('Escape');
    assert.strictEqual(await overlay(), null);
  }

  await hold(page, { name: '' });
  await page.evaluate(() => window.RAMU3D.doc.exportQR());
  assert.strictEqual((await overlay()).caption, 'nudo3d');
  await page.mouse.click(5, 5);
  assert.strictEqual(await overlay(), null);

  await hold(page, documentOfLength(2954));
  assert.ok(!(await exportRows(page)).includes('QR-Code'));
  await page.evaluate(() => window.RAMU3D.doc.exportQR());
  await hold(page, null);
  await page.evaluate(() => window.RAMU3D.doc.exportQR());
  assert.deepStrictEqual(alerts, ['Projekt ist zu gross fuer einen QR-Code (max. 2953 Bytes).', 'Kein aktives Dokument.']);
  assert.strictEqual(await overlay(), null);
  assert.deepStrictEqual(problems, []);
});

test('the QR-Code row is offered only while the code fits the window at three pixels a module', async (t) => {
  const { page, problems } = await openPage(t);
  await page.setViewportSize({ width: 800, height: 600 });
  for (const [length, offered] of [[2953, false], [2800, true], [17, true]]) {
    await hold(page, documentOfLength(length));
    assert.strictEqual((await exportRows(page)).includes('QR-Code'), offered, `${length} bytes`);
  }
  await page.setViewportSize({ width: 1440, height: 900 });
  await hold(page, documentOfLength(2953));
  assert.deepStrictEqual((await exportRows(page)).slice(0, 3), ['STL', '3MF', 'HTML']);
  assert.ok((await exportRows(page)).includes('QR-Code'));
  assert.deepStrictEqual(problems, []);
});
