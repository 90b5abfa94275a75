'use strict';
// Every level of an item's three export menus (STL, 3MF, SVG) on a cylinder, a sphere and a 2D circle, clicked as
// a user clicks them with the engine's WebAssembly build: each entry gives a file of its kind (where the level's
// segments would pass the triangle bound, with fewer segments and one notice saying so), or an alert that says
// why not.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { startSession, openDocument, openItem } = require('../support/panel-page');
const { admeshCheck } = require('../support/admesh');
const { xmlErrors } = require('../support/export-readers');
const { pageDir } = require('../support/browser');

// lib3mf in strict mode, built beside the program.
const READ_3MF = process.env.RAMU_READ_3MF || path.join(path.dirname(pageDir()), 'tests', 'pipeline', 'read-3mf');

const DOCUMENT = {
  vid: 'exports',
  name: 'Exporte',
  fileformat: 'nudo3d',
  objects: [
    { vid: 'cyl', type: 'cylinder', name: 'Rolle', size: { diameter: 10, height: 5 } },
    { vid: 'ball', type: 'sphere', name: 'Kugel', size: { diameter: 10 }, move: { x: 20, y: 0, z: 5 } },
    { vid: 'disc', type: 'circle', name: 'Scheibe', size: { diameter: 10 }, move: { x: -20, y: 0, rotate: 0 } },
  ],
  attachments: [],
};
const OBJECTS = {
  cyl: { name: 'Rolle', type: 'cylinder', solid: true },
  ball: { name: 'Kugel', type: 'sphere', solid: true },
  disc: { name: 'Scheibe', type: 'circle', solid: false },
};
const MENUS = ['stl', '3mf', 'svg'];
// The menus' levels and the resolution each hands to the engine, which builds round shapes of 3 x that many
// segments.
const RESOLUTION = { 2: 64, 3: 128, 4: 256, 5: 512, 6: 1024, 7: 2048, 8: 4096, 9: 5120, 10: 8192 };
const LEVELS = Object.keys(RESOLUTION).map(Number);
// A sphere of n segments is estimated at n * n triangles, more than 4,000,000 from level 6 on: there its file
// has 2000 segments, 2 x 2000 x 999 triangles.
const TRIANGLE_BOUND = 4000000;
const FITTING_SPHERE = { segments: 2000, triangles: 2 * 2000 * 999 };

// The triangles (STL, 3MF) or points (SVG) of a file, where they follow from the segments: a closed prism of
// n segments has 2n vertices and so 4n - 4 triangles; a circle's outline is n points and its start again; a
// sphere has no more triangles than the bound estimates.
function fileSize(vid, menu, segments) {
  if (vid === 'cyl') return { size: 4 * segments - 4 };
  if (vid === 'disc' && menu === 'svg') return { size: segments + 1 };
  if (vid === 'ball') return { atMost: segments * segments };
  return {};
}

// What one entry must give: a file named after the object (of the size above where known), or an alert.
function expected(vid, menu, level) {
  const format = menu.toUpperCase();
  const object = OBJECTS[vid];
  if (menu === 'svg' && object.solid) {
    return { alert: 'SVG-Export fehlgeschlagen: nur für 2D-Objekte verfügbar', warning: `SVG-Export nur für 2D-Objekte verfügbar: ${object.type}` };
  }
  const segments = 3 * RESOLUTION[level];
  if (vid === 'ball' && segments * segments > TRIANGLE_BOUND) {
    return { file: `${object.name}.${menu}`, size: FITTING_SPHERE.triangles, lowered: true,
      notice: `${format}-Export: mit ${segments} Segmenten wären es zu viele Dreiecke, die Datei hat ${FITTING_SPHERE.segments} Segmente.` };
  }
  return { file: `${object.name}.${menu}`, ...fileSize(vid, menu, segments) };
}

// The sphere's 3MF files of levels 7 to 10 are the one of level 6 (a model text of 300 MB, a minute to pack):
// left out; its STL files of every level are checked.
const SAME_AS_NEIGHBOURS = (vid, menu, level) => vid === 'ball' && menu === '3mf' && level > 6;
const ROWS = Object.keys(OBJECTS).flatMap((vid) => MENUS.flatMap((menu) => LEVELS.filter((level) => !SAME_AS_NEIGHBOURS(vid, menu, level))
  .map((level) => ({ vid, menu, level, want: expected(vid, menu, level) }))));

// The page's downloads and alerts, handed out in the order they come; every alert is accepted at once, so the
// page goes on (a dialog listener that neither accepts nor dismisses leaves the page blocked in its alert).
function outcomeQueue(page) {
  const arrived = [];
  const waiting = [];
  const deliver = (outcome) => (waiting.length ? waiting.shift()(outcome) : arrived.push(outcome));
  page.on('download', (download) => deliver({ download }));
  page.on('dialog', (dialog) => {
    deliver({ alert: dialog.message() });
    dialog.accept().catch(() => {});
  });
  page.on('crash', () => deliver({ crash: true }));
  return {
    next: () => (arrived.length ? Promise.resolve(arrived.shift()) : new Promise((resolve) => waiting.push(resolve))),
    unclaimed: () => arrived.map((outcome) => outcome.alert || (outcome.download && outcome.download.suggestedFilename())),
  };
}

// From now on window.noticesShown lists the text of every export notice the page shows, however briefly.
async function recordNotices(page) {
  await page.evaluate(() => {
    window.noticesShown = [];
    new MutationObserver((changes) => changes.forEach((change) => change.addedNodes.forEach((node) => {
      const list = node.id === 'export-progress' ? node : node.parentNode;
      if (list && list.id === 'export-progress' && node !== list) window.noticesShown.push(node.textContent);
    }))).observe(document.body, { childList: true, subtree: true });
  });
}

// A download and an alert that came for one entry, as one outcome.
function mergedOutcomes(first, second) {
  return { crash: first.crash || second.crash, download: first.download || second.download, alert: first.alert || second.alert };
}

function levelEntry(item, menu, level) {
  return item.locator(`[id="${menu}exportmenu"] li`).filter({ hasText: new RegExp(`^${level} Multipoints$`) });
}

// Opens the item's menu through its action (the action row open) and clicks the level's entry.
async function clickLevel(item, menu, level) {
  await item.locator(`.x-action-buttons .export-${menu}-btn`).click();
  await levelEntry(item, menu, level).click({ timeout: 0 });
}

// The page with the engine in its worker and the item's action row open.
async function exportPage(t, vid) {
  const session = await startSession();
  t.after(() => session.close());
  const { page, errors } = await openDocument(session, DOCUMENT);
  // Exports asked for before the engine is ready go to the built-in engine instead.
  await page.waitForFunction(() => RAMU3Daddons.VER_aviradazuruv.status === 'ready');
  assert.strictEqual(await page.evaluate(() => RAMU3Daddons.VER_aviradazuruv.worker !== null), true, 'the engine runs in its worker');
  const item = await openItem(page, vid);
  await item.locator('.icon-row .x-btn').click();
  return { page, errors, item };
}

function readStl(bytes, name) {
  assert.ok(bytes.length >= 84, `${name}: ${bytes.length} bytes`);
  const binary = bytes.subarray(0, 5).toString('latin1') !== 'solid';
  if (binary) assert.strictEqual(bytes.length, 84 + 50 * bytes.readUInt32LE(80), `${name}: the binary size for its triangle count`);
  const report = admeshCheck(bytes);
  if (binary) assert.strictEqual(report.facets, bytes.readUInt32LE(80), name);
  return report.facets;
}

// python3's zipfile: the archive's entries check out, and its model's triangles.
function read3mf(bytes, file, name) {
  assert.strictEqual(bytes.subarray(0, 4).toString('latin1'), 'PK\x03\x04', `${name}: a ZIP`);
  const script = `
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    bad = archive.testzip()
    model = archive.read('3D/3dmodel.model')
print(json.dumps({'bad': bad, 'model': model.lstrip()[:200].decode('utf-8', 'replace'), 'triangles': model.count(b'<triangle ')}))`;
  const report = JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, file], { encoding: 'utf8' }));
  assert.strictEqual(report.bad, null, name);
  assert.match(report.model, /<model[\s>]/, name);
  return report.triangles;
}

function readSvg(bytes, name) {
  const text = bytes.toString('utf8');
  assert.match(text, /^(<\?xml[^>]*\?>\s*)?<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg"/, name);
  assert.strictEqual(xmlErrors(`${name}.svg`, bytes), '', name);
  const path = /<path d="([^"]*)"/.exec(text);
  assert.ok(path, `${name}: a path`);
  return (path[1].match(/[ML] /g) || []).length;
}

// Checks a downloaded file and returns its size in triangles (STL, 3MF) or points (SVG).
async function checkFile(download, menu, name) {
  assert.strictEqual(await download.failure(), null, name);
  const file = await download.path();
  const bytes = fs.readFileSync(file);
  assert.ok(bytes.length > 0, `${name}: an empty file`);
  if (menu === 'stl') return readStl(bytes, name);
  if (menu === '3mf') return read3mf(bytes, file, name);
  return readSvg(bytes, name);
}

// A row waits for its file or alert as long as the machine needs; the row named last in the output is the one
// that gave neither.
test('each level of each per-object export menu gives a file or says why not', async (t) => {
  let { page, errors, item } = await exportPage(t, ROWS[0].vid);
  const warnings = [];
  page.on('console', (message) => { if (message.type() === 'warning') warnings.push(message.text()); });
  const outcomes = outcomeQueue(page);
  const sizes = {};
  for (const { vid, menu, level, want } of ROWS) {
    const name = `${menu} of ${vid} at level ${level}`;
    if ((await item.getAttribute('data-vid')) !== vid) {
      item = await openItem(page, vid);
      await item.locator('.icon-row .x-btn').click();
    }
    await clickLevel(item, menu, level);
    t.diagnostic(name);
    // A lowered file comes with its notice, in either order.
    const got = want.notice ? mergedOutcomes(await outcomes.next(), await outcomes.next()) : await outcomes.next();
    assert.ok(!got.crash, `${name}: the page crashed`);
    if (want.file) {
      assert.ok(got.download, `${name}: no file but the alert ${JSON.stringify(got.alert)}`);
      assert.strictEqual(got.download.suggestedFilename(), want.file, name);
      assert.strictEqual(got.alert, want.notice, name);
      const size = await checkFile(got.download, menu, name);
      if (want.size !== undefined) assert.strictEqual(size, want.size, name);
      if (want.atMost !== undefined) assert.ok(size <= want.atMost, `${name}: ${size} triangles, more than ${want.atMost}`);
      const earlier = sizes[`${vid} ${menu}`];
      if (earlier !== undefined && !want.lowered) assert.ok(size > earlier, `${name}: ${size}, not finer than the level before (${earlier})`);
      sizes[`${vid} ${menu}`] = size;
    } else {
      assert.ok(got.alert, `${name}: a file ${got.download && got.download.suggestedFilename()} instead of an alert`);
      assert.ok(got.alert.startsWith(want.alert), `${name}: ${got.alert}`);
      if (want.reason) assert.ok(got.alert.includes(want.reason), `${name}: ${got.alert}`);
      if (want.warning) assert.ok(warnings.some((line) => line.startsWith(want.warning)), `${name}: ${warnings.join(' | ')}`);
    }
  }
  assert.deepStrictEqual(outcomes.unclaimed(), []);
  assert.deepStrictEqual(errors, []);
});

// The engine's worker builds the export: a timer set just after the click runs before the file is offered (a
// build on the page would hold the page until its end, timers included). The file still checks out.
test('while an item exports, the page goes on', async (t) => {
  const { page, errors, item } = await exportPage(t, 'ball');
  for (const menu of ['stl', '3mf']) {
    await item.locator(`.x-action-buttons .export-${menu}-btn`).click();
    const entry = await levelEntry(item, menu, 4).elementHandle();
    const downloaded = page.waitForEvent('download', { timeout: 0 });
    const order = await page.evaluate((clicked) => new Promise((resolve) => {
      const order = [];
      const offer = RAMU3D.offerDownload;
      RAMU3D.offerDownload = function () {
        RAMU3D.offerDownload = offer;
        order.push('file');
        resolve(order);
        return offer.apply(this, arguments);
      };
      clicked.click();
      setTimeout(() => order.push('timer'), 0);
    }), entry);
    assert.deepStrictEqual(order, ['timer', 'file'], menu);
    assert.ok((await checkFile(await downloaded, menu, `${menu} of ball at level 4`)) > 0, menu);
  }
  assert.deepStrictEqual(errors, []);
});

// The document is named apart from its objects: one object's 3MF names its object after that object, whichever
// engine builds it.
test('a per-object 3MF names its file and its object after the object', async (t) => {
  const { page, errors, item } = await exportPage(t, 'cyl');
  const roads = [
    { name: 'the engine\'s worker', status: 'ready' },
    { name: 'the built-in engine', status: 'failed' },
  ];
  for (const road of roads) {
    await page.evaluate((status) => { RAMU3Daddons.VER_aviradazuruv.status = status; }, road.status);
    const [download] = await Promise.all([page.waitForEvent('download', { timeout: 0 }), clickLevel(item, '3mf', 2)]);
    assert.strictEqual(download.suggestedFilename(), 'Rolle.3mf', road.name);
    const read = JSON.parse(execFileSync(READ_3MF, [await download.path()], { encoding: 'utf8' }));
    assert.deepStrictEqual(read.objects.map((object) => object.name), ['Rolle'], road.name);
  }
  assert.deepStrictEqual(errors, []);
});

// A torus at level 5 (1536 segments, 2 x 1536 x 1536 triangles) is exported with 1414: a notice stands while the
// engine works, the file comes with one notice saying so, and the notice goes.
test('a level past the triangle bound gives a file with fewer segments, a notice meanwhile and one saying so', async (t) => {
  const session = await startSession();
  t.after(() => session.close());
  const document = { ...DOCUMENT, objects: [{ vid: 'tor', type: 'torus', name: 'Ring', size: { majorDiameter: 20, tubeDiameter: 5 } }] };
  const { page, errors } = await openDocument(session, document);
  await page.waitForFunction(() => RAMU3Daddons.VER_aviradazuruv.status === 'ready');
  const outcomes = outcomeQueue(page);
  const item = await openItem(page, 'tor');
  await item.locator('.icon-row .x-btn').click();
  await recordNotices(page);
  await clickLevel(item, 'stl', 5);
  const got = mergedOutcomes(await outcomes.next(), await outcomes.next());
  assert.deepStrictEqual(await page.evaluate(() => window.noticesShown), ['STL-Export wird berechnet …']);
  assert.strictEqual(got.alert, 'STL-Export: mit 1536 Segmenten wären es zu viele Dreiecke, die Datei hat 1414 Segmente.');
  assert.strictEqual(got.download.suggestedFilename(), 'Ring.stl');
  assert.strictEqual(await checkFile(got.download, 'stl', 'torus at level 5'), 2 * 1414 * 1414);
  await page.waitForFunction(() => document.getElementById('export-progress').textContent === '');
  assert.deepStrictEqual(outcomes.unclaimed(), []);
  assert.deepStrictEqual(errors, []);
});

// A worker that dies while it builds a 3MF file leaves no export waiting: the user is told.
test('an export whose engine worker fails says so', async (t) => {
  const { page, item } = await exportPage(t, 'cyl');
  const outcomes = outcomeQueue(page);
  await page.evaluate(() => {
    const addon = RAMU3Daddons.VER_aviradazuruv;
    const send = addon.wasm.sendBuild;
    addon.wasm.sendBuild = function (request, handler) {
      addon.wasm.sendBuild = send;
      send(request, handler);
      addon.worker.dispatchEvent(new ErrorEvent('error', { message: 'out of memory' }));
    };
  });
  await recordNotices(page);
  await clickLevel(item, '3mf', 4);
  const got = await outcomes.next();
  assert.strictEqual(got.alert, '3MF-Export fehlgeschlagen: WASM-Worker abgebrochen: out of memory');
  assert.deepStrictEqual(await page.evaluate(() => window.noticesShown), ['3MF-Export wird berechnet …']);
  await page.waitForFunction(() => document.getElementById('export-progress').textContent === '');
  assert.deepStrictEqual(outcomes.unclaimed(), []);
});
