'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { launchBrowser, serveFolder, pageDir } = require('../support/browser');
const { stlTriangles, unpairedEdges } = require('../support/mesh-measure');
const { until } = require('../support/poll');

// Before the page's scripts: an empty start document, so that the page builds nothing of its own, and a record
// of every geometry worker made and every message sent to one.
function recordWorkers() {
  // The pages of this file share one local storage; an earlier page's autosave would replace the start document.
  localStorage.clear();
  // Workers made while the page is parsed are add-ons' own (the undo history); geometry workers come later.
  let parsed = false;
  document.addEventListener('DOMContentLoaded', () => {
    parsed = true;
    window.RAMU3DtemplateJson = { vid: 'empty', fileformat: 'nudo3d', name: 'Leer', visible: true, objects: [], attachments: [] };
  });
  const RealWorker = window.Worker;
  window.__workers = [];
  window.__sent = [];
  window.Worker = function (url) {
    const worker = new RealWorker(url);
    if (!parsed) return worker;
    const post = worker.postMessage.bind(worker);
    worker.postMessage = (message, transfer) => {
      window.__sent.push({ vid: message.vid, op: message.op, resolution: message.resolution });
      post(message, transfer);
    };
    window.__workers.push(worker);
    return worker;
  };
}

// After load: a recording 3D view, the open document, and the document model's solver where the page
// does not carry it yet (the documents here hold no expressions).
function installView(file) {
  const R = window.RAMU3D;
  if (typeof R.parameter !== 'function') {
    R.parameter = (doc, value) => JSON.parse(JSON.stringify(value === undefined ? doc : value));
    R.parameter.solveAllObjects = (doc) => JSON.parse(JSON.stringify(doc));
  }
  R.utils = R.utils || {};
  if (typeof R.utils.resolveDropdowns !== 'function') R.utils.resolveDropdowns = (value) => value;
  // The 3D view is not looked at here: its software-rendered frames would take the page's thread (and, on a
  // loaded machine, the worker's core) from the engine.
  R.threem.pause();
  window.__shown = [];
  window.__errors = [];
  // A slow machine must not make the stall guard speak: its warning would count as the engine's.
  R.async.viewQueue.STALL_MS = 2 ** 31 - 1;
  R.threem = {
    addCSGObject: (id, record, opacity) => window.__shown.push({ id, opacity, triangles: record.colorMesh.geometry.index.count / 3 }),
    setErrorState: (id, message) => window.__errors.push({ id, message }),
    clear: () => R.async.viewQueue.clear(),
  };
  R.tabs = { tab1: { file } };
}

const cube = (vid, x = 0) => ({ vid, type: 'cube', size: { x: 2, y: 2, z: 2 }, move: { x, y: 0, z: 0 }, color: { color: '#5ffa05ff' } });

let browser;
let server;
test.before(async () => {
  server = await serveFolder(pageDir());
  browser = await launchBrowser();
});
test.after(async () => {
  await browser.close();
  await server.close();
});

async function openPage(file, { beforeScripts } = {}) {
  const page = await browser.context.newPage();
  const logs = [];
  page.on('console', (message) => logs.push(`${message.type()} ${message.text()}`));
  page.on('pageerror', (error) => logs.push(`pageerror ${error.message}`));
  await page.addInitScript(recordWorkers);
  if (beforeScripts) await page.addInitScript(beforeScripts);
  // The built-in engine alone: without its files the engine add-on gives up and leaves the core's functions.
  await page.route('**/addons/VER_aviradazuruv/js/**', (route) => route.abort());
  await page.goto(`${server.url}/index.html`);
  // The page starts once its language file is fetched, which may be after the load event and after the
  // add-on gave up; its start sets the open tab, so the test's view and document go in after it.
  await page.waitForFunction(() => RAMU3Daddons.VER_aviradazuruv.status === 'failed' && window.RAMU3D.tabs && RAMU3D.tabs.tab1);
  await page.evaluate(installView, file);
  return { page, logs };
}

// Waits until the view got count objects; a timeout names what the view and the worker pool had come to.
async function waitForShown(page, logs, count) {
  try {
    await page.waitForFunction((n) => window.__shown.length === n, count);
  } catch (error) {
    const state = await page.evaluate(() => ({
      shown: window.__shown.map((s) => s.id),
      errors: window.__errors,
      sent: window.__sent.map((m) => m.vid),
      workers: window.__workers.length,
      inFlight: Array.from(window.RAMU3D.async.viewQueue.inFlight),
    }));
    throw new Error(`${error.message}\nview: ${JSON.stringify(state)}\nconsole:\n${logs.join('\n')}`);
  }
}

test('the real worker builds a document and hands each object to the view', async () => {
  const file = {
    name: 'Teil',
    objects: [
      cube('a'),
      { vid: 's', type: 'sphere', size: { diameter: 3 }, color: { color: '#3814ebff' } },
      { vid: 'u', type: 'union', baseObjects: ['a', 's'], move: { x: 10 }, color: { color: '#17d7e800' } },
      { vid: 'h', type: 'cube', visible: false },
    ],
  };
  const { page, logs } = await openPage(file);
  await page.evaluate((doc) => window.RAMU3D.csg.generateAll(doc), file);
  await waitForShown(page, logs, 3);
  const state = await page.evaluate(() => ({ shown: window.__shown, workers: window.__workers.length, inFlight: window.RAMU3D.async.viewQueue.inFlight.size }));
  assert.deepStrictEqual(state.shown.map((s) => [s.id, s.opacity]).sort(), [['a', 1], ['s', 1], ['u', 1]]);
  assert.ok(state.shown.every((s) => s.triangles >= 12));
  assert.strictEqual(state.workers, 1);
  assert.strictEqual(state.inFlight, 0);
  // The test server has no favicon, SwiftShader reports slow pixel reads of the 3D view and the engine add-on
  // reports the files kept from it; every other error or warning would be the engine's.
  const foreign = (line) => line.includes('Failed to load resource') || line.includes('GL Driver Message') || line.includes('[VER_aviradazuruv]');
  assert.deepStrictEqual(logs.filter((line) => /^(error|warning|pageerror)/.test(line) && !foreign(line)), []);
  await page.close();
});

test('the worker closes a loft from a square to a 32-gon: its caps meet the walls', async () => {
  const file = {
    name: 'Loft',
    objects: [
      { vid: 'square', type: 'rectangle', visible: false, size: { x: 10, y: 10, corners: 0 }, move: { x: -5, y: -5 } },
      { vid: 'round', type: 'circle', visible: false, size: { diameter: 8, segments: 32 } },
      { vid: 'loft', type: 'loft', bottom: ['square'], top: ['round'], size: { height: 3 } },
    ],
  };
  const { page } = await openPage(file);
  const bytes = await page.evaluate(
    (doc) => new Promise((resolve) => window.RAMU3D.async.generateStlBuffers(doc, ['loft'], 32, null, (list) => resolve(Array.from(list[0].stlBuffer)))),
    file,
  );
  assert.strictEqual(await page.evaluate(() => window.__workers.length), 1);
  assert.strictEqual(unpairedEdges(stlTriangles(Uint8Array.from(bytes))), 0);
  await page.close();
});

test('the worker is replaced after 10 results', async () => {
  const file = { name: 'Reihe', objects: Array.from({ length: 11 }, (_, i) => cube(`c${i}`, 3 * i)) };
  const { page, logs } = await openPage(file);
  await page.evaluate((doc) => doc.objects.forEach((o) => window.RAMU3D.async.requestView(doc, o.vid, 16)), file);
  await waitForShown(page, logs, 11);
  assert.strictEqual(await page.evaluate(() => window.__workers.length), 2);
  const recycles = logs.filter((line) => line.includes('CSG Worker recycelt'));
  assert.deepStrictEqual(recycles, ['info [RAMU3D.async] CSG Worker recycelt (periodic) - Speicher freigegeben.']);
  await page.close();
});

test('a failing object is retried at once and then in waves at 32, 24 and 16', async () => {
  const file = { name: 'Schleife', objects: [{ vid: 'loop', type: 'union', baseObjects: ['loop'] }] };
  const { page, logs } = await openPage(file);
  await page.evaluate((doc) => window.RAMU3D.async.requestView(doc, 'loop', 32), file);
  // Each attempt on its own: every one after the first starts a fresh worker, which a loaded machine is slow to bring up.
  const resolutions = [32, 32, 32, 24, 16];
  for (let attempt = 0; attempt < resolutions.length; attempt++) {
    await page.waitForFunction((count) => window.__sent.length > count, attempt);
  }
  // The last attempt's console line comes with the error state; after it nothing is retried.
  await until('the last attempt\'s error line', () => (logs.some((line) => line.startsWith('error CSG Worker Error (loop):')) || undefined));
  const state = await page.evaluate(() => ({ sent: window.__sent, errors: window.__errors, workers: window.__workers.length }));
  assert.deepStrictEqual(state.sent.map((m) => m.resolution), resolutions);
  assert.strictEqual(state.workers, resolutions.length);
  assert.deepStrictEqual(state.errors, [{ id: 'loop', message: 'Zirkelbezug: loop -> loop' }]);
  assert.strictEqual(logs.filter((line) => line.startsWith('error CSG Worker Error (loop):')).length, 1);
  assert.strictEqual(logs.filter((line) => line.includes('Fertigstellungs-Welle fuer 1 Objekt(e) eingeplant.')).length, 3);
  assert.ok(logs.includes('info [RAMU3D.async] CSG Worker recycelt (error-retry) - Speicher freigegeben.'));
  await page.close();
});

test('without a required script block every request is built in the page', async () => {
  const file = { name: 'Ohne', objects: [cube('a')] };
  const { page, logs } = await openPage(file);
  await page.evaluate(() => document.getElementById('parameter').removeAttribute('id'));
  await page.evaluate((doc) => window.RAMU3D.async.requestView(doc, 'a', 32), file);
  await waitForShown(page, logs, 1);
  assert.strictEqual(await page.evaluate(() => window.__workers.length), 0);
  assert.ok(logs.includes('warning CSG Script tags not found - using sync fallback'));
  await page.close();
});

test('batch callbacks are answered when the worker crashes under them', async (t) => {
  const file = { name: 'Absturz', objects: [cube('a'), cube('b', 5)] };
  const { page, logs } = await openPage(file);
  await t.test('STL buffers: the waiting id gets an error, the next one is built on a new worker', async () => {
    const slots = await page.evaluate(
      (doc) =>
        new Promise((resolve) => {
          window.RAMU3D.async.generateStlBuffers(doc, ['a', 'b'], 16, null, (list) =>
            resolve(list.map((slot) => ({ vid: slot.vid, bytes: slot.stlBuffer ? slot.stlBuffer.length : null, error: slot.error }))),
          );
          window.__workers[0].dispatchEvent(new ErrorEvent('error', { message: 'Absturz' }));
        }),
      file,
    );
    assert.deepStrictEqual(slots, [
      { vid: 'a', bytes: null, error: 'CSG Worker ersetzt (crash)' },
      { vid: 'b', bytes: 84 + 50 * 12, error: null },
    ]);
    assert.ok(logs.includes('error [RAMU3D.async] CSG Worker-Crash: Absturz'));
  });
  await t.test('outlines: the callback gets an empty list', async () => {
    const count = await page.evaluate(
      (doc) =>
        new Promise((resolve) => {
          window.RAMU3D.async.generateCAGs(doc, ['a'], 32, (list) => resolve(list.length));
          window.__workers[window.__workers.length - 1].dispatchEvent(new ErrorEvent('error', { message: 'Absturz' }));
        }),
      file,
    );
    assert.strictEqual(count, 0);
  });
  await page.close();
});
