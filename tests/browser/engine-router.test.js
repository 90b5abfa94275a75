'use strict';
// The engine router's WASM road in Chromium: no host bridge, so the page loads the WebAssembly build.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const JSZip = require('jszip');
const { openBuiltPage } = require('../support/browser');
const { measureStl, measureReply, assertSameSolid } = require('../support/mesh-measure');

// A plate with a hole and a sphere on a cone: booleans, circles and a union in one document; the sources
// are hidden, so the whole document is the two results.
const DOCUMENT = {
  name: 'probe/part',
  objects: [
    { vid: 'plate', type: 'cube', size: { x: 40, y: 30, z: 6 }, visible: false },
    { vid: 'hole', type: 'cylinder', size: { diameter: 12, height: 10 }, move: { x: 20, y: 15, z: -2 }, visible: false },
    { vid: 'cut', type: 'subtract', name: 'cut plate', baseObjects: ['plate'], subtractObjects: ['hole'], visible: true },
    { vid: 'ball', type: 'sphere', size: { diameter: 10 }, move: { x: 50, y: 0, z: 5 }, visible: false },
    { vid: 'cone', type: 'cone', size: { diameter: 8, height: 12 }, move: { x: 50, y: 0, z: 0 }, visible: false },
    { vid: 'joined', type: 'union', baseObjects: ['ball', 'cone'], color: { color: '#00ff00' } },
    { vid: 'outline', type: 'rectangle', size: { x: 20, y: 10, corners: 0 }, move: { x: 5, y: 0, rotate: 0 }, visible: false },
  ],
};
const TOOL = path.resolve(__dirname, '..', '..', 'build', 'resources', 'torvane-cli');
// Both engines run the same pipeline on floats rounded the same way: only the STL's 32-bit floats differ.
const SAME_PIPELINE = { relTol: 1e-4, absTol: 1e-3 };

function nativeRun(op, payload) {
  const run = spawnSync(process.env.TORVANE_CLI || TOOL, [op], { input: JSON.stringify(payload), encoding: 'utf8', maxBuffer: 1 << 28 });
  assert.strictEqual(run.status, 0, run.stderr);
  return JSON.parse(run.stdout);
}

const nativeBuild = (vid, segments) => nativeRun('build', { jsonStr: JSON.stringify(DOCUMENT), vid, segments, wantColors: false });

// The objects of a 3MF model text: name, vertex and triangle counts.
function modelObjects(xml) {
  return [...xml.matchAll(/<object id="\d+"[^>]*name="([^"]*)"[^>]*>([\s\S]*?)<\/object>/g)].map(([, name, body]) => ({
    name,
    vertices: (body.match(/<vertex /g) || []).length,
    triangles: (body.match(/<triangle /g) || []).length,
  }));
}

async function downloadedModel(download) {
  const zip = await JSZip.loadAsync(fs.readFileSync(await download.path()));
  return zip.file('3D/3dmodel.model').async('string');
}

// An empty start document, so that the router's first rebuild shows nothing; the view is replaced by a recorder.
async function openPage(t) {
  const { page, url } = await openBuiltPage(t);
  const lines = [];
  const requests = [];
  page.on('console', (message) => lines.push(message.text()));
  page.on('request', (request) => requests.push(request.url()));
  await page.addInitScript(() => {
    localStorage.clear();
    document.addEventListener('DOMContentLoaded', () => {
      window.RAMU3DtemplateJson = { vid: 'empty', fileformat: 'nudo3d', name: 'Leer', objects: [], attachments: [] };
    });
  });
  await page.goto(`${url}/index.html`);
  await page.waitForFunction(() => RAMU3Daddons.VER_aviradazuruv.status !== 'loading');
  await page.evaluate(() => {
    window.__shown = [];
    RAMU3D.threem.addCSGObject = function (vid, pair, opacity) {
      window.__shown.push({ vid, triangles: pair.colorMesh.geometry.attributes.position.count / 3, opacity, colors: Boolean(pair.colorMesh.geometry.attributes.color) });
    };
  });
  return { page, lines, requests };
}

test('without the host the router loads the WebAssembly build and its worker builds view meshes', async (t) => {
  const { page, lines, requests } = await openPage(t);
  const state = await page.evaluate(() => {
    const addon = RAMU3Daddons.VER_aviradazuruv;
    return { status: addon.status, native: addon.native, worker: addon.worker !== null, module: typeof addon.Module.RamuPipeline,
      helpers: typeof addon.ramumanifold.analyzeMeshClosure, crease: window.RAMU3DEdgeConfig.lineCreaseDeg };
  });
  assert.deepStrictEqual(state, { status: 'ready', native: false, worker: true, module: 'function', helpers: 'function', crease: 40 });
  for (const file of ['torvane.js', 'torvane.wasm', 'ramumanifold.js']) {
    assert.ok(requests.some((url) => url.endsWith(`/addons/VER_aviradazuruv/js/${file}?v=0.1.5`)), file);
  }
  assert.ok(lines.includes('[VER_aviradazuruv] torvane WASM build: 0.1.5'));
  assert.ok(lines.includes('[VER_aviradazuruv] aktiv (Manifold-Engine im Web Worker, ersetzt csg.js-Worker).'));

  await page.evaluate((doc) => ['cut', 'joined', '_all_'].forEach((vid) => RAMU3D.async.generate(doc, vid, 'threem', 32)), DOCUMENT);
  const shown = await page.waitForFunction(() => window.__shown.length === 3 && window.__shown).then((h) => h.jsonValue());
  const byVid = Object.fromEntries(shown.map((s) => [s.vid, s]));
  assert.deepStrictEqual(Object.keys(byVid).sort(), ['_preview_', 'cut', 'joined']);
  for (const entry of shown) assert.ok(entry.triangles > 12, entry.vid);
  assert.strictEqual(byVid.joined.opacity, 1);
  assert.strictEqual(byVid.cut.colors, false);
  assert.strictEqual(await page.evaluate(() => RAMU3Daddons.VER_aviradazuruv.worker !== null), true, 'the worker answered');
});

test('STL downloads come from the page-side pipeline and match the native tool', async (t) => {
  const { page } = await openPage(t);
  for (const [vid, aim, fileName] of [['cut', 'stl', 'cut plate.stl'], ['_all_', 'download!whole', 'whole.stl']]) {
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.evaluate(([doc, v, a]) => RAMU3D.async.generate(doc, v, a, 64), [DOCUMENT, vid, aim]),
    ]);
    assert.strictEqual(download.suggestedFilename(), fileName);
    const wasm = measureStl(fs.readFileSync(await download.path()));
    const native = measureReply(nativeBuild(vid, 192));
    assert.strictEqual(wasm.triangles, native.triangles, vid);
    assertSameSolid(assert, wasm, native, SAME_PIPELINE, vid);
  }
});

test('3MF downloads and contours come from the page-side pipeline and match the native tool', async (t) => {
  const { page } = await openPage(t);
  const text = JSON.stringify(DOCUMENT);
  const rows = [
    { vid: 'cut', fileName: 'cut plate.3mf', native: () => nativeRun('build_xml', { jsonStr: text, vid: 'cut', segments: 192, name: 'cut plate' }) },
    { vid: '_all_', fileName: 'probe_part.3mf', native: () => nativeRun('build_xml', { jsonStr: text, vid: '_all_', segments: 192, name: 'probe/part' }) },
  ];
  for (const row of rows) {
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.evaluate(([doc, vid]) => RAMU3D.async.generate(doc, vid, '3mf', 64), [DOCUMENT, row.vid]),
    ]);
    assert.strictEqual(download.suggestedFilename(), row.fileName);
    const wasm = modelObjects(await downloadedModel(download));
    assert.ok(wasm.length > 0 && wasm.every((o) => o.triangles > 12), row.vid);
    assert.deepStrictEqual(wasm, modelObjects(row.native().xml), row.vid);
  }

  const contours = await page.evaluate((doc) => new Promise((resolve) => RAMU3D.async.generateCAGs(doc, ['outline', 'none'], (list) => {
    resolve(list.map(({ vid, cag }) => ({ vid, points: cag && cag.sides.map((side) => [side.vertex0.pos.x, side.vertex0.pos.y]) })));
  })), DOCUMENT);
  const ring = nativeRun('cross_section', { jsonStr: text, vid: 'outline', segments: 96 }).rings[0];
  const nativePoints = ring.filter((_, i) => i % 2 === 0).map((x, i) => [x, ring[2 * i + 1]]);
  assert.deepStrictEqual(contours, [
    { vid: 'outline', points: nativePoints },
    { vid: 'none', points: null },
  ]);
  assert.deepStrictEqual([...nativePoints].sort(), [[5, 0], [25, 0], [25, 10], [5, 10]].sort());
});
