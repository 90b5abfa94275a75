'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('child_process');
const { openBuiltPage } = require('../support/browser');

// Chromium's fake camera (a moving test picture), granted without asking.
const FAKE_CAMERA = ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'];
const LAYER = 'div[style*="z-index: 100000"]';

// The built page with the fake camera; every stream the page gets is kept in window.__streams, and
// window.__decoderRuns counts the runs of the decoder's code (each sets the global jsQR).
async function scanPage(t) {
  const { page, url } = await openBuiltPage(t, { args: FAKE_CAMERA });
  const alerts = [];
  page.on('dialog', (dialog) => {
    alerts.push(dialog.message());
    dialog.dismiss();
  });
  await page.addInitScript(() => {
    const devices = navigator.mediaDevices;
    const request = devices.getUserMedia.bind(devices);
    window.__streams = [];
    window.__decoderRuns = 0;
    let decoder;
    Object.defineProperty(window, 'jsQR', {
      configurable: true,
      get: () => decoder,
      set: (value) => {
        window.__decoderRuns += 1;
        decoder = value;
      },
    });
    devices.getUserMedia = (constraints) => request(constraints).then((stream) => {
      window.__streams.push(stream);
      return stream;
    });
  });
  await page.goto(`${url}/index.html`);
  await page.waitForFunction(() => window.RAMU3D.tabs && window.RAMU3D.tabs.tab1 && window.RAMU3Daddons.scan_qr.status === 'ready');
  return { page, alerts };
}

const streamsEnded = () => window.__streams.length > 0 &&
  window.__streams.every((stream) => stream.getTracks().every((track) => track.readyState === 'ended'));

test('Import ▶ "QR-Code scannen" shows the camera full-window; Escape closes it and stops the camera', async (t) => {
  const { page, alerts } = await scanPage(t);
  assert.strictEqual(await page.evaluate(() => window.RAMU3Daddons.scan_qr.hasCamera), true);
  assert.strictEqual(await page.evaluate(() => typeof window.jsQR), 'undefined');
  await page.evaluate(() => window.RAMU3D.menu.importMenu(document.querySelector('#mainmenu li')));
  const rows = await page.$$eval('#wydropdown li', (items) => items.map((li) => li.textContent));
  assert.strictEqual(rows[rows.length - 1], 'QR-Code scannen');
  await page.click('#wydropdown li:last-child');
  await page.waitForFunction((layer) => {
    const video = document.querySelector(`${layer} video`);
    return video && video.videoWidth > 0 && window.__streams.length === 1;
  }, LAYER);
  assert.strictEqual(await page.$eval(LAYER, (layer) => layer.textContent),
    'QR-Code in die Kamera halten - klicken oder ESC bricht ab');
  await page.keyboard.press('Escape');
  await page.waitForFunction((layer) => !document.querySelector(layer), LAYER);
  await page.waitForFunction(streamsEnded);
  assert.deepStrictEqual(alerts, []);
});

test('a scanned document becomes the open one; other texts are refused with their messages', async (t) => {
  const { page, alerts } = await scanPage(t);
  const scan = (text) => page.evaluate(({ text, layer }) => {
    // The camera's picture stands in for a code carrying `text`; the decoder itself is read against qrencode below.
    window.RAMU3Daddons.scan_qr.decode = () => ({ data: text });
    window.RAMU3D.menu.importQR();
    return new Promise((resolve) => {
      const poll = setInterval(() => {
        if (document.querySelector(layer)) return;
        clearInterval(poll);
        resolve(window.RAMU3D.tabs.tab1.file.name);
      }, 50);
    });
  }, { text, layer: LAYER });
  const before = await page.evaluate(() => window.RAMU3D.tabs.tab1.file.name);
  const cases = [
    ['hello', before, /^Der gescannte QR-Code enthaelt kein gueltiges Projekt \(JSON-Fehler: .+\)\.$/],
    ['42', before, /^„QR-Code“ ist keine gültige NUDO-Datei \(keine Objektliste\)\.$/],
    ['[1,2]', before, /^„QR-Code“ ist keine gültige NUDO-Datei \(keine Objektliste\)\.$/],
    [JSON.stringify({ fileformat: 'nudo3d', name: 'Gescannt', vid: 'scan1', objects: [] }), 'Gescannt', null],
  ];
  for (const [text, name, alert] of cases) {
    alerts.length = 0;
    assert.strictEqual(await scan(text), name, text);
    if (alert) {
      assert.strictEqual(alerts.length, 1, text);
      assert.match(alerts[0], alert);
    } else {
      assert.deepStrictEqual(alerts, [], text);
    }
  }
  assert.strictEqual(await page.$eval('#appBrand', (brand) => brand.textContent), 'Gescannt');
  await page.waitForFunction(streamsEnded);
});

test('the add-on\'s decoder reads the pixels of a code drawn by qrencode', async (t) => {
  const { page } = await scanPage(t);
  // The start leaves the decoder's code unrun; the first read runs it, once.
  assert.strictEqual(await page.evaluate(() => window.__decoderRuns), 0);
  const text = JSON.stringify({ name: 'Würfel', objects: [{ vid: 'b', type: 'cube' }] });
  const png = execFileSync('qrencode', ['-8', '-l', 'L', '-s', '4', '-t', 'PNG', '-o', '-'], { input: Buffer.from(text) });
  const decoded = await page.evaluate(async (source) => {
    const picture = new Image();
    picture.src = source;
    await picture.decode();
    const canvas = document.createElement('canvas');
    canvas.width = picture.width;
    canvas.height = picture.height;
    const context = canvas.getContext('2d');
    context.drawImage(picture, 0, 0);
    const found = window.RAMU3Daddons.scan_qr.decode(context.getImageData(0, 0, canvas.width, canvas.height).data, canvas.width, canvas.height);
    return found && found.data;
  }, `data:image/png;base64,${png.toString('base64')}`);
  assert.strictEqual(decoded, text);
  assert.deepStrictEqual(await page.evaluate(() => [window.__decoderRuns, window.RAMU3Daddons.scan_qr.decode(new Uint8ClampedArray(4), 1, 1),
    typeof window.jsQR]), [1, null, 'undefined']);
});
