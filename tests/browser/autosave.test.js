'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { launchBrowser, serveFolder, pageDir } = require('../support/browser');

const ODD_ID = 'vid1_x\'"<b>&\\';
const ODD_NAME = '<img src=x onerror="window.__ran=1">';

async function openPage(t) {
  const server = await serveFolder(pageDir());
  const browser = await launchBrowser();
  t.after(async () => {
    await browser.close();
    await server.close();
  });
  const page = await browser.context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('dialog', (dialog) => {
    problems.push(`dialog: ${dialog.message()}`);
    dialog.dismiss();
  });
  const booted = () => page.waitForFunction(() => window.RAMU3D.tabs && window.RAMU3D.tabs.tab1);
  await page.goto(`${server.url}/index.html`);
  await booted();
  return { page, problems, booted };
}

const openDocument = (page) => page.evaluate(() => {
  const file = window.RAMU3D.tabs.tab1.file;
  return { vid: file.vid, name: file.name, objects: file.objects.length, brand: document.getElementById('appBrand').textContent };
});

test('the open document survives a reload, and the history menu reopens each stored document', async (t) => {
  const { page, problems, booted } = await openPage(t);
  const start = await openDocument(page);

  await page.evaluate(() => {
    const file = window.RAMU3D.tabs.tab1.file;
    file.name = 'Gemerkt';
    file.objects.push({ vid: 'vid2_param', type: 'parameter', name: 'p', value: 1 });
    file.lastmodify = Date.now();
    window.dispatchEvent(new Event('pagehide'));
  });
  await page.reload();
  await booted();
  const restored = await openDocument(page);
  assert.deepStrictEqual(restored, { vid: start.vid, name: 'Gemerkt', objects: start.objects + 1, brand: 'Gemerkt' });

  await page.evaluate(([vid, name]) => {
    window.RAMU3D.documentLoad.show({ vid, name, lastmodify: 1, objects: [] });
    window.dispatchEvent(new Event('pagehide'));
  }, [ODD_ID, ODD_NAME]);
  const rows = async () => {
    // A row's click closes the dropdown one turn later; opening it before that would close it instead.
    await page.waitForFunction(() => !document.getElementById('wydropdown')._floatingHandle);
    await page.evaluate(() => document.querySelector('#mainmenu [data-rememberfile-entry]').click());
    return page.$$eval('#wydropdown li', (items) => items.map((li) => li.textContent));
  };
  const listed = await rows();
  assert.strictEqual(listed.length, 2);
  assert.ok(listed[0].startsWith(`${ODD_NAME} · `), listed[0]);
  assert.match(listed[1], /^Gemerkt · \d\d\.\d\d\. \d\d:\d\d$/);

  // Each reopened document moves to the top at the next autosave, so rows are chosen by their text.
  await page.locator('#wydropdown li', { hasText: 'Gemerkt' }).click();
  assert.deepStrictEqual(await openDocument(page), restored);
  await rows();
  await page.locator('#wydropdown li', { hasText: ODD_NAME }).click();
  assert.deepStrictEqual(await openDocument(page), { vid: ODD_ID, name: ODD_NAME, objects: 0, brand: ODD_NAME });
  assert.strictEqual(await page.evaluate(() => window.__ran), undefined);
  assert.deepStrictEqual(problems, []);
});

// The HTML copy in a browser: a document larger than local storage fails at every step, and says so once.
test('an autosave that local storage refuses is told once, in an alert and in the console, not at every step', async (t) => {
  const { page, problems } = await openPage(t);
  const lines = [];
  page.on('console', (message) => {
    if (message.text().includes('Speichern fehlgeschlagen')) lines.push(message.text());
  });
  // Console events sent while the page runs this arrive before its answer.
  await page.evaluate(() => {
    const file = window.RAMU3D.tabs.tab1.file;
    file.note = 'x'.repeat(11 * 1024 * 1024);
    for (let step = 0; step < 5; step++) {
      file.lastmodify = Date.now() + step;
      window.dispatchEvent(new Event('pagehide'));
    }
  });
  assert.strictEqual(lines.length, 1, lines.join('\n'));
  assert.match(lines[0], /^\[UI_rememberfile\] Speichern fehlgeschlagen \(.+\)$/);
  assert.deepStrictEqual(problems.map((text) => text.replace(/\(.*\)/s, '(…)')), [
    'dialog: Automatisches Speichern nicht mehr möglich: das Dokument passt nicht in den Speicher (…). Bitte als Datei speichern – beim nächsten Start käme sonst ein älterer Stand zurück.',
  ]);
});
