'use strict';
// Large meshes get their edge pass (smoothed normals, shared vertices, crease lines) in the view's mesh
// worker, not on the page's thread.
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/view-page');
const { torusStl } = require('../../bench/large-documents');

// A torus whose tube is a hexagon: its six rings of 60 degree creases are lines, the rest shades smoothly.
const AROUND = 5000;
const ALONG = 6;
const TRIANGLES = 2 * AROUND * ALONG;
// Each point of the tube lies on a crease between two of its six flat sides: a vertex for each side, shared by
// that side's triangles, where each of its corners was a vertex of its own.
const VERTICES = 2 * AROUND * ALONG;

const meshDocument = () => ({
  vid: 'vidDoc', fileformat: 'nudo3d', name: 'Netz', visible: true,
  attachments: [{ vid: 'stl', filetype: 'model/stl', filename: 'torus.stl', content: torusStl(AROUND, ALONG, 40, 12).toString('base64') }],
  objects: [{ vid: 'mesh', type: 'polygons', name: 'torus.stl', visible: true, attachmentVids: ['stl'] }],
});

test('large meshes get their edge pass in the view\'s mesh worker', async (t) => {
  const session = await startSession();
  t.after(() => session.close());

  // Where no worker can start, the page makes the same lists itself, the shading in one task and the lines in a later one.
  for (const road of ['worker', 'page']) await t.test(`the ${road} answers the arrays the page makes, byte for byte, the shading first`, async () => {
    const { page, errors } = await session.open('');
    const compared = await page.evaluate(async ({ around, along, road }) => {
      if (road === 'page') window.Worker = function () { throw new Error('kein Worker'); };
      // An indexed torus with a colour per vertex, as the engine's coloured meshes come.
      const vertices = around * along;
      const positions = new Float32Array(3 * vertices);
      const colors = new Float32Array(3 * vertices);
      for (let i = 0; i < around; i++) {
        for (let j = 0; j < along; j++) {
          const u = (2 * Math.PI * i) / around;
          const v = (2 * Math.PI * j) / along;
          const r = 40 + 12 * Math.cos(v);
          positions.set([r * Math.cos(u), r * Math.sin(u), 12 * Math.sin(v)], 3 * (i * along + j));
          colors.set([i % 2, j / along, 0.5], 3 * (i * along + j));
        }
      }
      const index = new Uint32Array(6 * vertices);
      const at = (i, j) => (i % around) * along + (j % along);
      for (let i = 0, n = 0; i < around; i++) {
        for (let j = 0; j < along; j++, n += 6) index.set([at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)], n);
      }
      const settings = RAMU3D.viewEdgeLines.settings();
      const made = RAMUEdge.viewArrays(positions, colors, index, settings.smoothDeg, settings.lineDeg);
      const pageParts = [RAMUEdge.viewArrays, RAMUEdge.analyse, RAMUEdge.viewMeshArrays, RAMUEdge.viewLineArrays];
      const onPage = () => { throw new Error('the page made the arrays'); };
      if (road === 'worker') RAMUEdge.viewArrays = RAMUEdge.analyse = RAMUEdge.viewMeshArrays = RAMUEdge.viewLineArrays = onPage;
      const order = [];
      let answered;
      try {
        const parts = RAMU3D.viewMeshWorker.viewArrays(positions, colors, index);
        const [shading, lines] = await Promise.all(['mesh', 'lines'].map((part) => parts[part].then((arrays) => {
          order.push(part);
          return arrays;
        })));
        answered = Object.assign({}, shading, lines);
      } finally {
        [RAMUEdge.viewArrays, RAMUEdge.analyse, RAMUEdge.viewMeshArrays, RAMUEdge.viewLineArrays] = pageParts;
      }
      const sameBytes = (a, b) => {
        const x = new Uint8Array(a.buffer, a.byteOffset, a.byteLength);
        const y = new Uint8Array(b.buffer, b.byteOffset, b.byteLength);
        if (x.length !== y.length) return false;
        for (let i = 0; i < x.length; i++) if (x[i] !== y[i]) return false;
        return true;
      };
      return { order, rows: Object.keys(made).map((key) => ({
        key,
        type: answered[key].constructor.name === made[key].constructor.name,
        length: [answered[key].length, made[key].length],
        same: sameBytes(answered[key], made[key]),
      })) };
    }, { around: AROUND, along: ALONG, road });
    assert.deepStrictEqual(compared.order, ['mesh', 'lines'], 'the shading first, the lines after it');
    for (const row of compared.rows) {
      assert.ok(row.type, `${row.key}: the same kind of list`);
      assert.strictEqual(row.length[0], row.length[1], `${row.key}: as long`);
      assert.ok(row.length[0] > 0 || row.key === 'linePairs', `${row.key}: not empty`);
      assert.ok(row.same, `${row.key}: the same bytes`);
    }
    assert.deepStrictEqual(errors, []);
  });

  await t.test('a large imported mesh shows in the view with its crease lines, its edge pass not on the page', async () => {
    const { page, errors, releaseEngineFiles } = await session.open('', { doc: meshDocument(), realViews: true, holdEngineFiles: true });
    await page.evaluate((triangles) => {
      window.__edgePassesOnPage = 0;
      const analyse = RAMUEdge.analyse;
      RAMUEdge.analyse = function (positions, index) {
        if ((index ? index.length : positions.length / 3) / 3 >= triangles) window.__edgePassesOnPage += 1;
        return analyse.apply(this, arguments);
      };
    }, TRIANGLES);
    releaseEngineFiles();
    await page.waitForFunction(() => {
      const mesh = RAMU3D.threem.getObject('mesh');
      return mesh && mesh.getObjectByName(RAMU3D.viewEdgeLines.name);
    }, null, { timeout: 120000 });
    const shown = await page.evaluate(() => {
      const mesh = RAMU3D.threem.getObject('mesh');
      const geometry = mesh.geometry;
      const lines = mesh.getObjectByName(RAMU3D.viewEdgeLines.name);
      return {
        corners: geometry.index ? geometry.index.count : 0,
        vertices: geometry.getAttribute('position').count,
        normals: geometry.getAttribute('normal') ? geometry.getAttribute('normal').count : 0,
        lineEnds: lines ? lines.geometry.index.count : 0,
        onPage: window.__edgePassesOnPage,
      };
    });
    // Six creases round the torus, each of AROUND edges, two ends each.
    assert.deepStrictEqual(shown, { corners: 3 * TRIANGLES, vertices: VERTICES, normals: VERTICES, lineEnds: 2 * ALONG * AROUND, onPage: 0 });

    // Once drawn, the page lets the normals' list go; the positions stay for picking, and the mesh is drawn again.
    await page.waitForFunction(() => RAMU3D.threem.getObject('mesh').geometry.getAttribute('normal').array === null, null, { timeout: 120000 });
    const afterUpload = await page.evaluate((around) => {
      const mesh = RAMU3D.threem.getObject('mesh');
      mesh.updateMatrixWorld(true);
      // A ray down onto the tube's flat top (the torus lies around the z axis), off every triangle's edge: it
      // meets the top from outside (the bottom it leaves from inside, which picking does not count).
      const u = (2.3 * 2 * Math.PI) / around;
      const from = mesh.localToWorld(new THREE.Vector3(41 * Math.cos(u), 41 * Math.sin(u), 100));
      const down = mesh.localToWorld(new THREE.Vector3(41 * Math.cos(u), 41 * Math.sin(u), 0)).sub(from).normalize();
      const hits = new THREE.Raycaster(from, down).intersectObject(mesh, false);
      const drawn = RAMU3D.threem.requestDraw ? (RAMU3D.threem.requestDraw(), true) : false;
      return { positions: mesh.geometry.getAttribute('position').array.length, normals: mesh.geometry.getAttribute('normal').count, hits: hits.map((h) => Math.round(mesh.worldToLocal(h.point.clone()).z)), drawn };
    }, AROUND);
    assert.deepStrictEqual(afterUpload, { positions: 3 * VERTICES, normals: VERTICES, hits: [10], drawn: true });
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    assert.deepStrictEqual(errors, []);
  });

  await t.test('a large mesh is drawn before its crease lines, which come later to the mesh still shown, without a new fit', async () => {
    const { page, errors, releaseEngineFiles } = await session.open('', { doc: meshDocument(), realViews: true, holdEngineFiles: true });
    // The lines that come after a mesh are held here, with what the view showed when they came.
    await page.evaluate(() => {
      window.__heldLines = [];
      window.__addLines = RAMU3D.threem.addEdgeLines;
      RAMU3D.threem.addEdgeLines = function (vid, mesh, lines) {
        window.__heldLines.push({ vid, mesh, lines });
      };
      // Every drawing of the scene with the large mesh in it: off the screen or on it, and what else it showed.
      window.__drawings = [];
      const renderer = RAMU3D.threem.getRenderer();
      const render = renderer.render;
      renderer.render = function (scene) {
        const large = scene.children.find((child) => child.userData.uid === 'mesh');
        if (large && large.visible) {
          const others = scene.children.filter((child) => child !== large && child.visible && !child.isLight).length;
          window.__drawings.push({ offScreen: renderer.getRenderTarget() !== null, alone: others === 0 });
        }
        return render.apply(this, arguments);
      };
    });
    releaseEngineFiles();
    await page.waitForFunction(() => RAMU3D.threem.getObject('mesh'), null, { timeout: 120000 });
    const name = await page.evaluate(() => RAMU3D.viewEdgeLines.name);
    const arrived = await page.evaluate((lineName) => {
      const mesh = RAMU3D.threem.getObject('mesh');
      window.__firstMesh = mesh;
      window.__framesAtArrival = RAMU3D.threem.getRenderer().info.render.frame;
      return { normals: mesh.geometry.getAttribute('normal') ? mesh.geometry.getAttribute('normal').count : 0, lines: !!mesh.getObjectByName(lineName) };
    }, name);
    assert.deepStrictEqual(arrived, { normals: VERTICES, lines: false }, 'shown with its normals, its lines not yet there');
    // Drawn while its lines are still held, and framed once.
    await page.waitForFunction(() => RAMU3D.threem.getRenderer().info.render.frame > window.__framesAtArrival && window.__heldLines.length === 1, null, { timeout: 120000 });
    await page.waitForFunction(() => !RAMU3D.threem.isCameraFitting(), null, { timeout: 120000 });
    // Its buffers went to the graphics library in a drawing of its own, off the screen, before the frames that show it.
    const drawings = await page.evaluate(() => window.__drawings);
    assert.deepStrictEqual(drawings[0], { offScreen: true, alone: true });
    assert.ok(drawings.length > 1 && drawings.slice(1).every((d) => !d.offScreen && !d.alone), JSON.stringify(drawings));
    const added = await page.evaluate((lineName) => {
      const view = RAMU3D.threem;
      const camera = view.getCamera();
      const before = { position: camera.position.toArray(), geometry: window.__firstMesh.geometry };
      const held = window.__heldLines[0];
      window.__addLines(held.vid, held.mesh, held.lines);
      const mesh = view.getObject('mesh');
      const lines = mesh.getObjectByName(lineName);
      return {
        sameMesh: held.mesh === mesh && mesh === window.__firstMesh && mesh.geometry === before.geometry,
        lineEnds: lines ? lines.geometry.index.count : 0,
        visible: lines ? lines.visible : null,
        fitting: view.isCameraFitting(),
        cameraStill: camera.position.toArray().every((x, i) => x === before.position[i]),
      };
    }, name);
    assert.deepStrictEqual(added, { sameMesh: true, lineEnds: 2 * ALONG * AROUND, visible: true, fitting: false, cameraStill: true });

    // A newer view of the object comes while the lines of the one before it are held: those lines go to neither.
    await page.evaluate(() => RAMU3D.async.generate(RAMU3D.tabs.tab1.file, 'mesh', 'threem', 32));
    await page.waitForFunction(() => window.__heldLines.length === 2, null, { timeout: 120000 });
    await page.evaluate(() => RAMU3D.async.generate(RAMU3D.tabs.tab1.file, 'mesh', 'threem', 32));
    await page.waitForFunction(() => window.__heldLines.length === 3, null, { timeout: 120000 });
    const replaced = await page.evaluate((lineName) => {
      const view = RAMU3D.threem;
      const [, older, newer] = window.__heldLines;
      const shownBefore = view.getObject('mesh') === newer.mesh && older.mesh !== newer.mesh;
      window.__addLines(older.vid, older.mesh, older.lines);
      const afterOlder = { older: !!older.mesh.getObjectByName(lineName), newer: !!newer.mesh.getObjectByName(lineName) };
      window.__addLines(newer.vid, newer.mesh, newer.lines);
      const lines = newer.mesh.getObjectByName(lineName);
      return { shownBefore, afterOlder, newerLineEnds: lines ? lines.geometry.index.count : 0 };
    }, name);
    assert.deepStrictEqual(replaced, { shownBefore: true, afterOlder: { older: false, newer: false }, newerLineEnds: 2 * ALONG * AROUND });
    assert.deepStrictEqual(errors, []);
  });
});
