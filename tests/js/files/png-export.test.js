'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const vm = require('vm');
const JSZip = require('jszip');
const { createExportContext } = require('../../support/export-fixture');
const { textOf } = require('../../support/engine-context');
const { REPO } = require('../../support/page-scripts');

// The export add-ons in the page's order, so the Export menu lists their rows as the page does.
const EXPORT_BLOCKS = JSON.parse(fs.readFileSync(path.join(REPO, 'app/page.json'), 'utf8')).blocks
  .map((block) => block.id)
  .filter((id) => /^EXPORT_(mesh|png|scene|vector)$/.test(id));

// A binary STL of an axis-aligned box: 12 triangles between corner `from` and corner `to`.
function boxStl(from, to) {
  const corner = (i) => [0, 1, 2].map((axis) => ((i >> axis) & 1 ? to[axis] : from[axis]));
  const faces = [[0, 2, 3, 1], [4, 5, 7, 6], [0, 1, 5, 4], [2, 6, 7, 3], [0, 4, 6, 2], [1, 3, 7, 5]];
  const triangles = faces.flatMap(([a, b, c, d]) => [[a, b, c], [a, c, d]]);
  const bytes = Buffer.alloc(84 + 50 * triangles.length);
  bytes.writeUInt32LE(triangles.length, 80);
  triangles.forEach((triangle, i) => {
    triangle.forEach((index, k) => corner(index).forEach((value, axis) => bytes.writeFloatLE(value, 84 + 50 * i + 12 + 12 * k + 4 * axis)));
  });
  return bytes;
}

// The page's element for the main menu and the status line, with every status text recorded.
function fakeDocument() {
  const shown = [];
  const mainmenu = { style: { display: 'block' } };
  let status = null;
  return {
    shown,
    mainmenu,
    status: () => status,
    getElementById: (id) => (id === 'mainmenu' ? mainmenu : null),
    createElement: () => {
      let text = '';
      status = { style: {}, get textContent() { return text; }, set textContent(value) { text = value; shown.push(value); } };
      return status;
    },
    body: { appendChild() {} },
  };
}

// Stand-in for WebGL: each render notes what is visible and where, each encoding returns "picture <n>" as the
// PNG's bytes, so the archive shows which render each entry holds. failAt(n) makes the n-th render throw.
function fakeGpu(context) {
  const gpu = { renders: [], failAt: 0, pauses: [] };
  function note(scene, kind) {
    if (gpu.renders.length + 1 === gpu.failAt) throw new Error('Kontext verloren');
    scene.updateMatrixWorld(true);
    const meshes = [];
    scene.traverseVisible((object) => { if (object.isMesh || object.isViewMesh) meshes.push(object); });
    const box = new context.THREE.Box3();
    meshes.filter((mesh) => mesh.isMesh).forEach((mesh) => box.expandByObject(mesh));
    gpu.renders.push({ kind, meshes, box, colors: meshes.filter((m) => m.isMesh).map((m) => m.material.color.getHex()) });
  }
  function canvas() {
    return { toDataURL: () => 'data:image/png;base64,' + Buffer.from('picture ' + gpu.renders.length).toString('base64') };
  }
  const dispose = context.THREE.BufferGeometry.prototype.dispose;
  gpu.disposed = 0;
  context.THREE.BufferGeometry.prototype.dispose = function () {
    gpu.disposed++;
    return dispose.call(this);
  };
  context.THREE.WebGLRenderer = function (options) {
    gpu.options = options;
    this.domElement = canvas();
    this.setPixelRatio = (ratio) => { gpu.pixelRatio = ratio; };
    this.setSize = (width, height) => { gpu.size = [width, height]; };
    this.setClearColor = () => {};
    this.render = (scene) => note(scene, 'series');
  };
  // The live view: one mesh per vid, all shown, and a view renderer of its own.
  const viewMeshes = {};
  const viewScene = { updateMatrixWorld() {}, traverseVisible: (fn) => Object.values(viewMeshes).filter((m) => m.visible).forEach(fn) };
  const viewRenderer = { domElement: canvas(), render: () => note(viewScene, 'view') };
  context.RAMU3D.threem = {
    pause: () => { gpu.pauses.push('pause'); },
    resume: () => { gpu.pauses.push('resume'); },
    getRenderer: () => viewRenderer,
    getScene: () => viewScene,
    getCamera: () => ({}),
    getObject: (vid) => viewMeshes[vid],
  };
  gpu.showInView = (vids) => vids.forEach((vid) => { viewMeshes[vid] = { vid, visible: true, isViewMesh: true }; });
  gpu.viewMeshes = viewMeshes;
  return gpu;
}

function setUp() {
  const context = createExportContext(['three', ...EXPORT_BLOCKS]);
  const page = fakeDocument();
  context.document = page;
  const gpu = fakeGpu(context);
  // STL bytes per vid ({ error } for a failed one); hold() keeps the engine's answer until release().
  const engine = { stl: {}, calls: [], held: null };
  context.RAMU3D.async = {
    generateStlBuffers(file, vids, resolution, progress, done) {
      engine.calls.push({ vids: [...vids], resolution });
      if (engine.throws) throw new Error(engine.throws);
      const answer = () => {
        const results = vids.map((vid, i) => {
          progress(vid, i + 1, vids.length);
          const stl = engine.stl[vid];
          return stl && stl.error ? { vid, stlBuffer: null, error: stl.error } : { vid, stlBuffer: stl ? new Uint8Array(stl).buffer : null, error: null };
        });
        done(results);
      };
      if (engine.hold) engine.held = answer;
      else setTimeout(answer, 0);
    },
  };
  const logs = [];
  context.console = { ...console, log() {}, warn: (...a) => logs.push(['warn', a.join(' ')]), error: (...a) => logs.push(['error', String(a[0])]) };
  return { context, page, gpu, engine, logs };
}

// Runs one export to its end: { alerts, download: { name, type, zip } | null }.
async function exportOnce(env, file) {
  env.context.RAMU3D.tabs.tab1.file = file;
  env.context.downloads.length = 0;
  env.context.alerts.length = 0;
  await env.context.RAMU3D.doc.exportPNG();
  const first = env.context.downloads[0];
  const download = first && { name: first.name, type: first.blob.type, zip: await JSZip.loadAsync(await first.blob.arrayBuffer()) };
  return { alerts: [...env.context.alerts], download: download || null };
}

const entryText = (zip, name) => zip.file(name).async('string');

const HALTERS = {
  name: 'Teil',
  objects: [
    { vid: 'p', type: 'parameter', name: 'Breite' },
    { vid: 'a', type: 'cube', name: 'Halter', color: { color: '#ff000080' } },
    { vid: 'h', type: 'cube', name: 'Versteckt', visible: false },
    { vid: 'b', type: 'cube', name: 'Halter' },
  ],
};

test('names: stems, the turntable views and the prefixes of repeated names', () => {
  const plan = createExportContext(['three', 'EXPORT_png']).RAMU3D.pngPlan;
  const stems = [
    ['Mein Projekt!', 'mein_projekt'],
    ['Würfel 1', 'w_rfel_1'],
    ['Äußeres Teil', 'u_eres_teil'],
    ['Halter 2.5', 'halter_2_5'],
    ['//Rad', 'rad'],
    ['///', 'modell'],
    ['***', 'modell'],
  ];
  for (const [name, stem] of stems) assert.strictEqual(plan.nameStem(name), stem, name);

  const names = Array.from(plan.views(), (view) => plan.pictureName('teil_all', view));
  assert.strictEqual(names.length, 32);
  assert.deepStrictEqual(names.slice(0, 9), [0, 45, 90, 135, 180, 225, 270, 315].map((az) => `teil_all_az${String(az).padStart(3, '0')}_el00.png`).concat('teil_all_az000_el23.png'));
  assert.deepStrictEqual([names[16], names[31]], ['teil_all_az000_el45.png', 'teil_all_az315_el68.png']);

  assert.deepStrictEqual(JSON.parse(JSON.stringify(plan.itemPrefixes(['Halter', 'Rad', 'Halter', 'halter!']))), [
    { stem: 'halter', prefix: 'halter' }, { stem: 'rad', prefix: 'rad' }, { stem: 'halter', prefix: 'halter_2' }, { stem: 'halter', prefix: 'halter_3' },
  ]);
  const colors = [[{ color: { color: '#ff000080' } }, 0xff0000], [{ color: { color: '3498db' } }, 0x3498db], [{ color: { color: '#abc' } }, null], [{}, null]];
  for (const [object, color] of colors) assert.strictEqual(plan.itemColor(object), color, JSON.stringify(object));
});

test('a binary STL is read corner by corner, turned upright; short, empty or truncated ones are refused', () => {
  const read = createExportContext(['three', 'EXPORT_png']).RAMU3D.pngStl.readBinaryStl;
  const box = boxStl([1, 2, 3], [4, 5, 6]);
  const positions = Array.from(read(new Uint8Array(box).buffer));
  assert.strictEqual(positions.length, 12 * 9);
  // The first corner (1, 2, 3) of the model is (2, 3, 1) in the picture's frame.
  assert.deepStrictEqual(positions.slice(0, 3), [2, 3, 1]);
  const empty = Buffer.alloc(84);
  const truncated = box.subarray(0, box.length - 1);
  for (const [what, bytes] of [['83 bytes', Buffer.alloc(83)], ['no triangle', empty], ['truncated', truncated]]) {
    assert.strictEqual(read(new Uint8Array(bytes)), null, what);
  }
});

test('the Export menu lists PNG between the mesh and the scene rows', () => {
  const { context } = setUp();
  context.RAMU3D.menu.exportMenu(null);
  assert.deepStrictEqual(context.RAMU3D.ui.shown, [[['STL', '3MF', 'HTML', 'OBJ', 'PLY', 'AMF', 'PNG', 'glTF', 'GLB', 'X3D', 'DXF', 'PDF']]]);
  assert.deepStrictEqual({ ...context.RAMU3Daddons.EXPORT_png }, { status: 'ready', version: '0.2.0' });
});

test('without three.js or JSZip the add-on stays loading and adds no row', () => {
  for (const [missing, warning] of [['THREE', '[EXPORT_png] THREE nicht gefunden.'], ['JSZip', '[EXPORT_png] JSZip nicht gefunden.']]) {
    const context = createExportContext(['three']);
    const warnings = [];
    context.console = { ...console, warn: (text) => warnings.push(text) };
    vm.runInContext(`delete window.${missing};`, context);
    vm.runInContext(textOf('EXPORT_png'), context);
    context.RAMU3D.menu.exportMenu(null);
    assert.deepStrictEqual(context.RAMU3D.ui.shown, [[['STL', '3MF', 'HTML']]], missing);
    assert.deepStrictEqual([warnings, context.RAMU3Daddons.EXPORT_png.status], [[warning], 'loading']);
    assert.strictEqual(typeof context.RAMU3D.doc.exportPNG, 'function');
  }
});

test('the archive holds 65 + 33n pictures in order: whole model, its view, in colour, then each object and its view', async () => {
  const env = setUp();
  env.engine.stl = { a: boxStl([0, 0, 0], [20, 30, 10]), b: boxStl([40, 0, 0], [50, 10, 10]) };
  env.gpu.showInView(['a', 'b', 'h']);
  const { alerts, download } = await exportOnce(env, HALTERS);
  assert.deepStrictEqual(alerts, []);
  assert.deepStrictEqual([download.name, download.type], ['teil_png.zip', 'application/zip']);
  assert.deepStrictEqual(env.engine.calls, [{ vids: ['a', 'b'], resolution: 256 }]);

  const names = Object.keys(download.zip.files);
  const series = (prefix) => Array.from({ length: 32 }, (_, i) => `${prefix}_az${String(45 * (i % 8)).padStart(3, '0')}_el${['00', '23', '45', '68'][i >> 3]}.png`);
  assert.deepStrictEqual(names, [
    ...series('teil_all'), 'teil_all_current.png', ...series('teil_all_color'),
    ...series('halter'), 'halter_current.png', ...series('halter_2'), 'halter_2_current.png',
  ]);
  assert.strictEqual(names.length, 65 + 33 * 2);
  // Entry i holds render i + 1: no render is lost or stored twice.
  for (const [i, name] of names.entries()) assert.strictEqual(await entryText(download.zip, name), `picture ${i + 1}`, name);

  const renders = env.gpu.renders;
  assert.deepStrictEqual([env.gpu.size, env.gpu.pixelRatio, env.gpu.options.preserveDrawingBuffer, env.gpu.options.alpha], [[1024, 1024], 1, true, false]);
  const beige = 0xc1b28c;
  assert.deepStrictEqual([renders[0].colors, renders[33].colors, renders[65].colors, renders[98].colors], [[beige, beige], [0xff0000, beige], [beige], [beige]]);
  // Seen straight on, the model's y runs to the right, its z up and its x towards the viewer; the largest
  // side spans the view's 2 units around the middle.
  const extent = (box) => ['x', 'y', 'z'].map((axis) => Math.round((box.max[axis] - box.min[axis]) * 1000) / 1000);
  const middle = (box) => ['x', 'y', 'z'].map((axis) => Math.round((box.max[axis] + box.min[axis]) * 1000) / 2000 + 0);
  assert.deepStrictEqual([extent(renders[0].box), middle(renders[0].box)], [[1.2, 0.4, 2], [0, 0, 0]]);
  assert.deepStrictEqual([extent(renders[65].box), middle(renders[65].box)], [[2, 0.667, 1.333], [0, 0, 0]]);
  assert.deepStrictEqual(extent(renders[98].box), [2, 2, 2]);
  // The live view shows everything for the whole model, then only the object of its step.
  const viewVids = (render) => render.meshes.map((mesh) => mesh.vid);
  assert.deepStrictEqual(renders.flatMap((render, i) => (render.kind === 'view' ? [i] : [])), [32, 97, 130]);
  assert.deepStrictEqual([viewVids(renders[32]), viewVids(renders[97]), viewVids(renders[130])], [['a', 'b', 'h'], ['a', 'h'], ['b', 'h']]);
  assert.deepStrictEqual(Object.values(env.gpu.viewMeshes).map((mesh) => mesh.visible), [true, true, true]);

  assert.deepStrictEqual(env.page.shown, [
    'Generiere STL 0/2 …', 'Generiere STL 1/2 …', 'Generiere STL 2/2 …',
    'Rendere 1/4 — _all (beige + current)', 'Rendere 2/4 — _all_color (farbig)', 'Rendere 3/4 — halter', 'Rendere 4/4 — halter',
    'Erstelle ZIP (DEFLATE) …',
  ]);
  assert.deepStrictEqual([env.page.status().style.display, env.page.mainmenu.style.display], ['none', 'none']);
  // The view held still only while the archive was built; both meshes were released.
  assert.deepStrictEqual([env.gpu.pauses, env.gpu.disposed], [['pause', 'resume'], 2]);
});

test('messages end an export without an archive and with the status line hidden', async (t) => {
  const cube = boxStl([0, 0, 0], [1, 1, 1]);
  const rows = [
    { name: 'no open document', file: null, alert: 'Kein aktives Dokument.' },
    { name: 'only parameters and hidden objects', file: { objects: [{ vid: 'p', type: 'parameter' }, { vid: 'h', type: 'cube', visible: false }] }, alert: 'Keine sichtbaren 3D-Objekte im Dokument gefunden.' },
    { name: 'the STL request throws', engine: { throws: 'kaputt' }, alert: 'STL-Generierung fehlgeschlagen: kaputt', log: ['error', '[EXPORT_png] Generierung fehlgeschlagen:'] },
    { name: 'every object fails or is empty', stl: { a: { error: 'leer' }, b: Buffer.alloc(84) }, alert: 'Generierung fehlgeschlagen für alle Objekte.', log: ['warn', '[EXPORT_png] ueberspringe a: leer'] },
    { name: 'building the archive fails', stl: { a: cube, b: cube }, zipFails: true, alert: 'ZIP-Erzeugung fehlgeschlagen: voll', log: ['error', '[EXPORT_png] ZIP-Fehler:'] },
    { name: 'a series render fails', stl: { a: cube, b: cube }, failAt: 40, alert: 'PNG-Rendering fehlgeschlagen: Kontext verloren', log: ['error', '[EXPORT_png] Rendern fehlgeschlagen:'] },
    { name: 'the live view fails with one object shown', stl: { a: cube, b: cube }, failAt: 98, alert: 'PNG-Rendering fehlgeschlagen: Kontext verloren', log: ['error', '[EXPORT_png] Rendern fehlgeschlagen:'] },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      const env = setUp();
      Object.assign(env.engine, row.engine, { stl: row.stl || {} });
      env.gpu.failAt = row.failAt || 0;
      env.gpu.showInView(['a', 'b']);
      if (row.zipFails) vm.runInContext("JSZip.prototype.generateAsync = function () { return Promise.reject(new Error('voll')); };", env.context);
      const { alerts, download } = await exportOnce(env, row.file === undefined ? HALTERS : row.file);
      assert.deepStrictEqual([alerts, download], [[row.alert], null]);
      if (row.log) assert.ok(env.logs.some(([kind, text]) => kind === row.log[0] && text === row.log[1]), JSON.stringify(env.logs));
      const status = env.page.status();
      assert.ok(!status || status.style.display === 'none');
      assert.deepStrictEqual(Object.values(env.gpu.viewMeshes).map((mesh) => mesh.visible), [true, true]);
      assert.deepStrictEqual(env.gpu.pauses, row.zipFails ? ['pause', 'resume'] : []);
      if (!row.failAt) return;
      assert.strictEqual(env.gpu.disposed, 2);
      // The failed series left nothing behind: the next export's pictures show the model alone.
      env.gpu.failAt = 0;
      env.gpu.renders.length = 0;
      const again = await exportOnce(env, HALTERS);
      assert.strictEqual(Object.keys(again.download.zip.files).length, 131);
      assert.deepStrictEqual(env.gpu.renders[0].colors.length, 2);
    });
  }
});

test('a point-sized model is scaled by 2; without a 3D view the archive holds the series alone', async () => {
  const env = setUp();
  const point = boxStl([5, 5, 5], [5, 5, 5]);
  env.engine.stl = { a: point, b: point };
  env.context.RAMU3D.threem = undefined;
  const { download } = await exportOnce(env, HALTERS);
  const names = Object.keys(download.zip.files);
  assert.deepStrictEqual([names.length, names.filter((name) => name.endsWith('_current.png'))], [32 * 4, []]);
  assert.deepStrictEqual(env.gpu.renders.map((render) => render.meshes[0].matrixWorld.getMaxScaleOnAxis()).filter((scale) => scale !== 2), []);
});

test('an object whose STL failed is left out with a warning', async () => {
  const env = setUp();
  env.engine.stl = { a: { error: 'Worker weg' }, b: boxStl([0, 0, 0], [1, 1, 1]) };
  const { download } = await exportOnce(env, HALTERS);
  const names = Object.keys(download.zip.files);
  assert.strictEqual(names.length, 65 + 33);
  assert.ok(names.includes('halter_current.png') && !names.includes('halter_2_current.png'));
  assert.deepStrictEqual(env.logs, [['warn', '[EXPORT_png] ueberspringe a: Worker weg']]);
});

test('a second export while one runs is refused; the first one finishes', async () => {
  const env = setUp();
  env.engine.stl = { a: boxStl([0, 0, 0], [1, 1, 1]), b: boxStl([0, 0, 0], [1, 1, 1]) };
  env.engine.hold = true;
  env.context.RAMU3D.tabs.tab1.file = HALTERS;
  const first = env.context.RAMU3D.doc.exportPNG();
  await env.context.RAMU3D.doc.exportPNG();
  assert.deepStrictEqual([...env.context.alerts], ['Ein PNG-Export läuft bereits.']);
  while (!env.engine.held) await new Promise((resolve) => setImmediate(resolve));
  assert.strictEqual(env.engine.calls.length, 1);
  env.engine.held();
  await first;
  assert.deepStrictEqual([env.context.downloads.length, env.context.alerts.length], [1, 1]);
  env.engine.hold = false;
  const after = await exportOnce(env, HALTERS);
  assert.deepStrictEqual([after.alerts, after.download.name], [[], 'teil_png.zip']);
});
