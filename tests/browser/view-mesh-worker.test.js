'use strict';
// Large meshes get their edge pass (expanded corners, smoothed normals, crease lines) in the view's mesh
// worker, not on the page's thread.
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/view-page');
const { torusStl } = require('../../bench/large-documents');

// A torus whose tube is a hexagon: its six rings of 60 degree creases are lines, the rest shades smoothly.
const AROUND = 5000;
const ALONG = 6;
const TRIANGLES = 2 * AROUND * ALONG;

const meshDocument = () => ({
  vid: 'vidDoc', fileformat: 'nudo3d', name: 'Netz', visible: true,
  attachments: [{ vid: 'stl', filetype: 'model/stl', filename: 'torus.stl', content: torusStl(AROUND, ALONG, 40, 12).toString('base64') }],
  objects: [{ vid: 'mesh', type: 'polygons', name: 'torus.stl', visible: true, attachmentVids: ['stl'] }],
});

test('large meshes get their edge pass in the view\'s mesh worker', async (t) => {
  const session = await startSession();
  t.after(() => session.close());

  await t.test('the worker answers the arrays the page makes, byte for byte, without the page making them', async () => {
    const { page, errors } = await session.open('');
    const compared = await page.evaluate(async ({ around, along }) => {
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
      const pageArrays = RAMUEdge.viewArrays;
      RAMUEdge.viewArrays = () => { throw new Error('the page made the arrays'); };
      let answered;
      try {
        answered = await RAMU3D.viewMeshWorker.viewArrays(positions, colors, index);
      } finally {
        RAMUEdge.viewArrays = pageArrays;
      }
      const sameBytes = (a, b) => {
        const x = new Uint8Array(a.buffer, a.byteOffset, a.byteLength);
        const y = new Uint8Array(b.buffer, b.byteOffset, b.byteLength);
        if (x.length !== y.length) return false;
        for (let i = 0; i < x.length; i++) if (x[i] !== y[i]) return false;
        return true;
      };
      return Object.keys(made).map((key) => ({
        key,
        type: answered[key].constructor.name === made[key].constructor.name,
        length: [answered[key].length, made[key].length],
        same: sameBytes(answered[key], made[key]),
      }));
    }, { around: AROUND, along: ALONG });
    for (const row of compared) {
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
    await page.waitForFunction(() => RAMU3D.threem.getObject('mesh'), null, { timeout: 120000 });
    const shown = await page.evaluate(() => {
      const mesh = RAMU3D.threem.getObject('mesh');
      const geometry = mesh.geometry;
      const lines = mesh.getObjectByName(RAMU3D.viewEdgeLines.name);
      return {
        indexed: geometry.index !== null,
        corners: geometry.getAttribute('position').count,
        normals: geometry.getAttribute('normal') ? geometry.getAttribute('normal').count : 0,
        lineEnds: lines ? lines.geometry.index.count : 0,
        onPage: window.__edgePassesOnPage,
      };
    });
    // Six creases round the torus, each of AROUND edges, two ends each.
    assert.deepStrictEqual(shown, { indexed: false, corners: 3 * TRIANGLES, normals: 3 * TRIANGLES, lineEnds: 2 * ALONG * AROUND, onPage: 0 });

    // Once drawn, the page lets the normals' list go; the corners stay for picking, and the mesh is drawn again.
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
      return { corners: mesh.geometry.getAttribute('position').array.length, normals: mesh.geometry.getAttribute('normal').count, hits: hits.map((h) => Math.round(mesh.worldToLocal(h.point.clone()).z)), drawn };
    }, AROUND);
    assert.deepStrictEqual(afterUpload, { corners: 9 * TRIANGLES, normals: 3 * TRIANGLES, hits: [10], drawn: true });
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    assert.deepStrictEqual(errors, []);
  });
});
