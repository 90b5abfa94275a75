'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession, artifactPath } = require('../support/view-page');

const SAMPLE_DOC = {
  vid: 'vidDoc', fileformat: 'nudo3d', name: 'Probe <b>fett</b>', visible: true, attachments: [],
  objects: [
    { vid: 'vidA', type: 'cube', name: 'A', visible: true },
    { vid: 'vidB', type: 'cylinder', name: 'B', visible: true },
    { vid: 'vidP', type: 'parameter', name: 'P', visible: true },
    { vid: 'vidH', type: 'sphere', name: 'H', visible: false },
  ],
};

// Hands the view meshes built from three.js geometry, as the engines do: document z up, mesh in document units.
function feedMeshes(items) {
  const made = {};
  for (const item of items) {
    let geometry;
    if (item.kind === 'box') {
      geometry = new THREE.BoxGeometry(item.size[0], item.size[1], item.size[2]);
    } else {
      geometry = new THREE.CylinderGeometry(item.radius, item.radius, item.height, 32);
      geometry.rotateX(Math.PI / 2);
    }
    geometry.translate(item.at[0], item.at[1], item.at[2]);
    let material = new THREE.MeshPhongMaterial({ color: item.color, opacity: item.opacity === undefined ? 1 : item.opacity });
    if (item.alphas) {
      // Built-in engine form: vertex colours and one material per alpha group.
      geometry = geometry.toNonIndexed();
      const count = geometry.getAttribute('position').count;
      geometry.setAttribute('color', new THREE.Float32BufferAttribute(new Array(count * 3).fill(0.5), 3));
      geometry.clearGroups();
      geometry.addGroup(0, count / 2, 0);
      geometry.addGroup(count / 2, count - count / 2, 1);
      material = item.alphas.map((a) => new THREE.MeshPhongMaterial({ opacity: a, transparent: a < 1 }));
    }
    RAMU3D.threem.addCSGObject(item.vid, { colorMesh: new THREE.Mesh(geometry, material), wireframe: null }, item.opacity);
    made[item.vid] = !!RAMU3D.threem.getObject(item.vid);
  }
  return made;
}

// Resolves after n frames of the page, each of which has run the view's render loop once.
const frames = (page, n) => page.evaluate((count) => new Promise((resolve) => {
  const next = (left) => (left ? requestAnimationFrame(() => next(left - 1)) : resolve());
  next(count);
}), n);

const CUBE = { vid: 'vidA', kind: 'box', size: [20, 30, 10], at: [10, 15, 5], color: 0xff5500 };
const CYLINDER = { vid: 'vidB', kind: 'cylinder', radius: 8, height: 30, at: [-20, 10, 15], color: 0x3366ff };

test('the 3D view', async (t) => {
  const session = await startSession();
  t.after(() => session.close());

  await t.test('boots with an empty local storage into the skeleton with its context records', async () => {
    const { page, errors } = await session.open('', { doc: SAMPLE_DOC });
    const state = await page.evaluate(() => {
      const app = document.getElementById('app');
      const inside = RAMU3D.get(document.getElementById('elementList'));
      return {
        // The autosave may already have stored the shown document; nothing else is in the storage.
        storage: Object.keys(localStorage).filter((k) => !k.startsWith('ramu3d.rememberfile.')).length,
        attributes: ['data-ramu3d-tab', 'data-ramu3d-app', 'data-ramu3d-tabs', 'data-ramu3d-apps'].map((a) => app.getAttribute(a)),
        ids: ['three-container', 'menubar', 'mainmenu', 'appBrand', 'addmenu', 'addmenu-items', 'docnav-bar', 'elementList',
          'attachments-panel', 'attachments-list', 'preview-panel', 'preview-list', 'pagecolorsetter', 'pagecolorsetter-list',
          'wydropdown', 'opt-dropdown'].filter((id) => !document.getElementById(id)),
        menu: [...document.querySelectorAll('#mainmenu .li-text')].map((s) => s.textContent),
        brand: document.getElementById('appBrand').textContent,
        brandMarkup: document.getElementById('appBrand').children.length,
        brandVid: document.getElementById('appBrand').getAttribute('data-vid'),
        context: inside && inside.tabnode === app && inside.tabid === 'tab1' && inside.apps === 'RAMU3D.apps',
        outside: RAMU3D.get(document.body),
        copy: RAMU3D.tabs.tab1.file !== RAMU3D.template.ramu && RAMU3D.tabs.tab1.file.name === RAMU3D.template.ramu.name,
        current: RAMU3D.currentCtx.tabnode === app,
        htmlSource: RAMU3D_HTML_SOURCE.includes('<div id="app"></div>'),
        canvas: !!document.querySelector('#three-container canvas'),
        title: document.title,
        icon: (document.querySelector('link[rel="icon"]') || {}).href.slice(0, 22),
        globals: [RAMU3D_defaultLocaleProfile, RAMU3D_buildName],
        locale: RAMU3D.locale.data && RAMU3D.locale.data.profile,
      };
    });
    assert.deepStrictEqual(errors, []);
    assert.strictEqual(state.storage, 0);
    assert.deepStrictEqual(state.attributes, ['tab1', 'RAMU3D', 'RAMU3D.tabs', 'RAMU3D.apps']);
    assert.deepStrictEqual(state.ids, []);
    assert.deepStrictEqual(state.menu, ['Vorschau', 'Umbenennen', 'Neu', 'Öffnen', 'Import ▶', 'Speichern', 'Export ▶', 'Letzte Dateien ▶', 'Sprache ▶']);
    assert.strictEqual(state.brand, 'Probe <b>fett</b>');
    assert.strictEqual(state.brandMarkup, 0);
    assert.strictEqual(state.brandVid, 'vidDoc');
    assert.ok(state.context && state.current && state.copy && state.htmlSource && state.canvas);
    assert.strictEqual(state.outside, null);
    assert.strictEqual(state.title, 'NUDO3D');
    assert.strictEqual(state.icon, 'data:image/png;base64,');
    assert.deepStrictEqual(state.globals, ['vintral', 'zedov']);
    assert.strictEqual(state.locale, 'vintral');
    await page.close();
  });

  await t.test('shows the start document\'s visible objects as meshes', async () => {
    const { page, errors } = await session.open();
    // The sphere and the torus of the intersection only touch along a circle: the pipeline finds nothing there.
    const built = await page.evaluate(() => RAMU3D.tabs.tab1.file.objects
      .filter((o) => o.visible !== false && o.type !== 'parameter').map((o) => ({ vid: o.vid, type: o.type })));
    const expected = built.filter((o) => o.type !== 'intersect').map((o) => o.vid).sort();
    // Every build has ended, the intersection's too: nothing more will arrive.
    await page.waitForFunction((vids) => vids.every((vid) => window.__viewsDone.includes(vid)), built.map((o) => o.vid));
    const shown = await page.evaluate(() => [...RAMU3D.threem.getObjectMap().keys()].sort());
    assert.deepStrictEqual(shown, expected);
    assert.strictEqual(await page.evaluate(() => RAMU3Daddons.VER_aviradazuruv.status), 'ready');
    assert.deepStrictEqual(errors, []);
    await page.screenshot({ path: artifactPath('start-document.png') });
    await page.close();
  });

  await t.test('the start sequence makes the first view requests exactly when no engine add-on will', async () => {
    const rows = [
      { name: 'no engine add-on', engineStatus: null, requests: [['vidA', 32], ['vidB', 32], ['vidP', 32]] },
      { name: 'engine add-on still loading', engineStatus: 'loading', requests: [] },
      { name: 'engine add-on ready before the tab existed', engineStatus: 'ready', requests: [['vidA', 32], ['vidB', 32], ['vidP', 32]] },
      { name: 'engine add-on failed before the tab existed', engineStatus: 'failed', requests: [['vidA', 32], ['vidB', 32], ['vidP', 32]] },
    ];
    for (const row of rows) {
      const { page, errors } = await session.open('', { doc: SAMPLE_DOC, engineStatus: row.engineStatus, recordViews: true });
      const requests = await page.evaluate(() => new Promise((resolve) => RAMU3D.threem.afterFirstFrame(() => resolve(window.__viewRequests))));
      assert.deepStrictEqual(requests, row.requests, row.name);
      assert.deepStrictEqual(errors, [], row.name);
      await page.close();
    }
  });

  await t.test('does not ask again for a view asked for before the first frame', async () => {
    const { page, errors } = await session.open('#autorotate=0', { doc: SAMPLE_DOC, engineStatus: null, realViews: true, viewBeforeFirstFrame: 'vidA' });
    const builds = await page.evaluate(() => new Promise((resolve) => RAMU3D.threem.afterFirstFrame(() => {
      RAMU3D.async.viewQueue.whenIdle(() => resolve(Object.fromEntries(RAMU3D.async.viewQueue.builds)));
    })));
    assert.deepStrictEqual(builds, { vidA: 1, vidB: 1, vidP: 1 });
    assert.deepStrictEqual(errors, []);
    await page.close();
  });

  await t.test('draws its first frame before the first builds start, and shows every mesh once they come', async () => {
    const { page, errors } = await session.open('#autorotate=0', { doc: SAMPLE_DOC, engineStatus: null, realViews: true, recordFirstRender: true });
    await page.waitForFunction(() => ['vidA', 'vidB'].every((vid) => RAMU3D.threem.getObject(vid)));
    assert.strictEqual(await page.evaluate(() => window.__firstRender.dispatched), 0);
    assert.deepStrictEqual(errors, []);
    await page.close();
  });

  await t.test('accepts meshes of the open document only and turns them into view coordinates', async () => {
    const { page } = await session.open('', { doc: SAMPLE_DOC });
    const result = await page.evaluate(feedMeshes, [CUBE, { ...CYLINDER, vid: 'vidGone' }]);
    assert.deepStrictEqual(result, { vidA: true, vidGone: false });
    const checks = await page.evaluate(() => {
      const mesh = RAMU3D.threem.getObject('vidA');
      const point = new THREE.Vector3(10, 20, 30).applyEuler(mesh.rotation);
      RAMU3D.threem.markDead('vidA');
      const geometry = new THREE.BoxGeometry(1, 1, 1);
      RAMU3D.threem.addCSGObject('vidA', { colorMesh: new THREE.Mesh(geometry, new THREE.MeshPhongMaterial()) }, 1);
      const refusedWhileDead = RAMU3D.threem.getObject('vidA') === mesh;
      RAMU3D.threem.clear();
      const cleared = RAMU3D.threem.getObjectMap().size;
      RAMU3D.threem.addCSGObject('vidA', { colorMesh: new THREE.Mesh(geometry, new THREE.MeshPhongMaterial()) }, 1);
      RAMU3D.threem.addCSGObject('_preview_', { colorMesh: new THREE.Mesh(new THREE.BoxGeometry(2, 2, 2), new THREE.MeshPhongMaterial()) }, 1);
      return {
        point: point.toArray().map((v) => Math.round(v * 1000) / 1000),
        vertices: [mesh.geometry.getAttribute('position').count, mesh.geometry.index.count],
        edges: !!mesh.getObjectByName('ramuEdgeLines'),
        uid: mesh.userData.uid,
        refusedWhileDead,
        cleared,
        acceptedAfterClear: !!RAMU3D.threem.getObject('vidA'),
        preview: !!RAMU3D.threem.getObject('_preview_'),
      };
    });
    assert.deepStrictEqual(checks, {
      point: [20, 30, 10], vertices: [24, 36], edges: true, uid: 'vidA', refusedWhileDead: true, cleared: 0, acceptedAfterClear: true, preview: true,
    });
    await page.close();
  });

  await t.test('a mesh that arrives while no animation frame comes is drawn all the same', async () => {
    const { page, errors } = await session.open('', { doc: SAMPLE_DOC });
    const before = await page.evaluate(async () => {
      // The loop's frame already asked for runs once more; after it no frame comes.
      const frame = window.requestAnimationFrame.bind(window);
      window.requestAnimationFrame = () => 0;
      await new Promise((resolve) => frame(resolve));
      const info = RAMU3D.threem.getRenderer().info.render;
      return { frame: info.frame, triangles: info.triangles };
    });
    await page.evaluate(feedMeshes, [CUBE]);
    await page.waitForFunction((frame) => RAMU3D.threem.getRenderer().info.render.frame > frame, before.frame);
    const after = await page.evaluate(() => {
      const info = RAMU3D.threem.getRenderer().info.render;
      return { frame: info.frame, triangles: info.triangles };
    });
    assert.deepStrictEqual(after, { frame: before.frame + 1, triangles: before.triangles + 12 });
    assert.deepStrictEqual(errors, []);
    await page.close();
  });

  await t.test('colours, alpha groups and the depth order of overlapping objects', async () => {
    const { page } = await session.open('#theme=light', { doc: SAMPLE_DOC });
    await page.evaluate(feedMeshes, [CUBE, { vid: 'vidB', kind: 'box', size: [20, 30, 10], at: [15, 15, 5], alphas: [1, 0.5] }]);
    const state = await page.evaluate(() => {
      const units = () => ['vidA', 'vidB'].map((v) => [].concat(RAMU3D.threem.getObject(v).material).map((m) => m.polygonOffsetUnits));
      RAMU3D.threem.setDepthOrder(['vidA', 'vidB']);
      const ordered = units();
      RAMU3D.threem.setObjectPriority('vidA');
      const prioritised = units();
      const a = RAMU3D.threem.getObject('vidA');
      const b = RAMU3D.threem.getObject('vidB');
      const bMaterials = b.material.map((m) => ({ opacity: m.opacity, vertexColors: m.vertexColors, color: m.color.getHex() }));
      const disposed = [];
      b.material.forEach((m) => m.addEventListener('dispose', () => disposed.push(m.opacity)));
      RAMU3D.threem.removeObject('vidB');
      return {
        ordered, prioritised, renderOrder: a.renderOrder, aColor: a.material.color.getHex(), aOriginal: a.userData.originalColor,
        bMaterials, groupOpacities: b.userData.originalGroupOpacities, disposed, left: [...RAMU3D.threem.getObjectMap().keys()],
      };
    });
    assert.deepStrictEqual(state.ordered, [[128], [120, 120]]);
    assert.deepStrictEqual(state.prioritised, [[104], [120, 120]]);
    assert.strictEqual(state.renderOrder, 1);
    assert.strictEqual(state.aOriginal, 0xff5500);
    assert.strictEqual(state.aColor, (242 << 16) | (115 << 8) | 52);
    assert.deepStrictEqual(state.bMaterials, [{ opacity: 1, vertexColors: true, color: 0xffffff }, { opacity: 0.5, vertexColors: true, color: 0xffffff }]);
    assert.deepStrictEqual(state.groupOpacities, [1, 0.5]);
    assert.deepStrictEqual(state.disposed.sort(), [0.5, 1]);
    assert.deepStrictEqual(state.left, ['vidA']);
    await page.close();
  });

  await t.test('each render mode takes effect and is written to the fragment', async () => {
    const { page, errors } = await session.open('', { doc: SAMPLE_DOC });
    await page.evaluate(feedMeshes, [CUBE, CYLINDER]);
    await page.waitForFunction(() => RAMU3D.threem.isMatcapReady());
    const rows = [
      { mode: 'matcapauto', material: 'MeshMatcapMaterial', edges: true },
      { mode: 'matcap', material: 'MeshMatcapMaterial', edges: true, embedded: true },
      { mode: 'matcaplight', material: 'MeshMatcapMaterial', edges: true },
      { mode: 'standard', material: 'MeshStandardMaterial', edges: true },
      { mode: 'wireframe', material: 'MeshBasicMaterial', edges: false, wireframe: true },
      { mode: 'fancy', material: 'MeshStandardMaterial', edges: true },
    ];
    for (const row of rows) {
      const state = await page.evaluate((mode) => {
        RAMU3D.threem.setRenderMode(mode);
        const mesh = RAMU3D.threem.getObject('vidA');
        return {
          material: mesh.material.type,
          wireframe: !!mesh.material.wireframe,
          embedded: mesh.material.matcap === RAMU3D.threem.getMatcapTexture(),
          edges: mesh.getObjectByName('ramuEdgeLines').visible,
          hash: RAMU3D.hash.get('rendermode'),
          mode: RAMU3D.threem.getRenderMode(),
        };
      }, row.mode);
      assert.strictEqual(state.material, row.material, row.mode);
      assert.strictEqual(state.wireframe, !!row.wireframe, row.mode);
      assert.strictEqual(state.edges, row.edges, row.mode);
      if (row.embedded) assert.ok(state.embedded, row.mode);
      assert.strictEqual(state.hash, row.mode);
      assert.strictEqual(state.mode, row.mode);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    }
    assert.deepStrictEqual(errors, []);
    await page.close();
  });

  await t.test('fragment keys take effect at start; unknown values are ignored', async () => {
    const rows = [
      {
        fragment: '#grid=0&autorotate=0&rendermode=wireframe&edges=0&lights=off&rotationspeed=10',
        expected: { floor: false, autorotate: false, mode: 'wireframe', edges: false, lights: 'off', hash: 'grid=0&autorotate=0&rendermode=wireframe&edges=0&lights=off&rotationspeed=10' },
      },
      { fragment: '', expected: { floor: true, autorotate: true, mode: 'matcapauto', edges: true, lights: 'circular', hash: '' } },
      {
        fragment: '#grid=OFF&rendermode=fancy&edges=yes&lights=disco&rotationspeed=11&autorotate=1',
        expected: { floor: true, autorotate: true, mode: 'matcapauto', edges: true, lights: 'circular', hash: 'grid=OFF&rendermode=fancy&edges=yes&lights=disco&rotationspeed=11&autorotate=1' },
      },
    ];
    for (const { fragment, expected } of rows) {
      const { page, errors } = await session.open(fragment, { doc: SAMPLE_DOC });
      const state = await page.evaluate(() => {
        const floor = RAMU3D.threem.getScene().children.filter((c) => c.type === 'GridHelper' || (c.type === 'Mesh' && c.geometry.type === 'PlaneGeometry'));
        return {
          floor: floor.length === 3 && floor.every((f) => f.visible),
          mode: RAMU3D.threem.getRenderMode(),
          edges: RAMU3D.threem.getEdgesVisible(),
          lights: RAMU3D.threem.getLightRotation().mode,
          hash: location.hash.replace(/^#/, ''),
        };
      });
      // Rotation shows in the camera: it moves by itself between frames only while rotating.
      const before = await page.evaluate(() => RAMU3D.threem.getCamera().position.toArray());
      await frames(page, 3);
      state.autorotate = await page.evaluate((at) => RAMU3D.threem.getCamera().position.distanceTo(new THREE.Vector3(...at)) > 1e-6, before);
      assert.deepStrictEqual(state, expected, fragment);
      assert.deepStrictEqual(errors, [], fragment);
      await page.close();
    }
  });

  await t.test('setters write their fragment keys', async () => {
    const { page } = await session.open('#preview', { doc: SAMPLE_DOC });
    const hashes = await page.evaluate(() => {
      const out = [];
      RAMU3D.threem.setEdgesVisible(false);
      out.push(location.hash);
      RAMU3D.threem.toggleGrid();
      RAMU3D.threem.setLightRotation('spherical');
      RAMU3D.threem.setCameraRotationSpeed('3');
      RAMU3D.threem.toggleCameraAutoRotate();
      out.push(location.hash);
      // A speed that is no step is refused instead of turning the camera position into NaN.
      RAMU3D.threem.startCameraAutoRotate();
      RAMU3D.threem.setCameraRotationSpeed('abc');
      out.push(location.hash);
      return out;
    });
    assert.deepStrictEqual(hashes, [
      '#preview=&edges=0',
      '#preview=&edges=0&grid=0&lights=spherical&rotationspeed=3&autorotate=0',
      '#preview=&edges=0&grid=0&lights=spherical&rotationspeed=3&autorotate=0',
    ]);
    await frames(page, 3);
    assert.ok(await page.evaluate(() => RAMU3D.threem.getCamera().position.toArray().every(Number.isFinite)));
    await page.close();
  });

  await t.test('the shared dropdown opens, runs an entry and closes like every floating menu', async () => {
    const { page, errors } = await session.open('', { doc: SAMPLE_DOC });
    const open = () => page.evaluate(() => {
      const menu = document.getElementById('wydropdown');
      return !!menu._floatingHandle && getComputedStyle(menu).display !== 'none';
    });
    await page.evaluate(() => {
      window.__ran = [];
      RAMU3D.ui.dropdown(document.getElementById('appBrand'), [[], [{ key: '<b>Eins</b>', value: 'window.__ran.push(1)' }, { text: 'Leer', action: '' }], ['window.__ran.push(3)']]);
    });
    assert.ok(await open());
    const groups = await page.evaluate(() => [...document.querySelectorAll('#wydropdown ul')].map((ul) => [...ul.children].map((li) => li.innerHTML)));
    assert.deepStrictEqual(groups, [[], ['<b>Eins</b>', 'Leer'], ['window.__ran.push(3)']]);
    await page.click('#wydropdown li >> text=Eins');
    await page.waitForFunction(() => !document.getElementById('wydropdown')._floatingHandle);
    assert.deepStrictEqual(await page.evaluate(() => window.__ran), [1]);

    // Outside clicks are watched from the turn after the opening; a later timer runs after that turn.
    const nextTurn = () => page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    await page.evaluate(() => RAMU3D.ui.dropdown(document.getElementById('appBrand'), ['a', 'b']));
    await nextTurn();
    await page.keyboard.press('Escape');
    assert.strictEqual(await open(), false);

    await page.evaluate(() => RAMU3D.ui.dropdown(document.getElementById('appBrand'), ['a']));
    await nextTurn();
    await page.mouse.click(300, 300);
    await page.waitForFunction(() => !document.getElementById('wydropdown')._floatingHandle);

    await page.evaluate(() => RAMU3D.ui.dropdown(document.getElementById('appBrand'), ['a']));
    await page.evaluate(() => RAMU3D.ui.dropdown(document.getElementById('appBrand'), ['other']));
    assert.strictEqual(await open(), false, 'a second call only closes');
    assert.deepStrictEqual(errors, []);
    await page.close();
  });

  await t.test('a picture of the view is kept for a person to look at', async () => {
    const { page, errors } = await session.open('#autorotate=0', { doc: SAMPLE_DOC });
    await page.evaluate(feedMeshes, [CUBE, CYLINDER]);
    await page.evaluate(() => {
      window.__fitFrom = RAMU3D.threem.getCamera().position.clone();
      RAMU3D.threem.scheduleAutoFit();
    });
    // The fit has ended once the camera has left its place and stands still from one frame to the next.
    await page.waitForFunction(() => {
      const now = RAMU3D.threem.getCamera().position.clone();
      const last = window.__fitLast;
      window.__fitLast = now;
      if (!now.toArray().every(Number.isFinite)) return true;
      return Boolean(last) && now.distanceTo(last) < 1e-6 && now.distanceTo(window.__fitFrom) > 1;
    });
    const center = await page.evaluate(() => RAMU3D.threem.getCamera().position.toArray());
    assert.ok(center.every(Number.isFinite));
    const picture = await page.screenshot({ path: artifactPath('view.png') });
    // The picture's pixel where each object's centre is drawn, as the page decodes the picture.
    const seen = await page.evaluate(async ({ png, vids }) => {
      const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(png), (c) => c.charCodeAt(0))]));
      const canvas = document.createElement('canvas');
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      const box = RAMU3D.threem.getRenderer().domElement.getBoundingClientRect();
      return vids.map((vid) => {
        const at = new THREE.Box3().setFromObject(RAMU3D.threem.getObject(vid)).getCenter(new THREE.Vector3());
        at.project(RAMU3D.threem.getCamera());
        const x = Math.round(box.left + (at.x + 1) / 2 * box.width);
        const y = Math.round(box.top + (1 - at.y) / 2 * box.height);
        return Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3));
      });
    }, { png: picture.toString('base64'), vids: [CUBE.vid, CYLINDER.vid] });
    const [cube, cylinder] = seen;
    assert.ok(cube[0] > cube[2] + 60 && cube[0] > cube[1], `the orange cube is drawn at its centre: ${cube}`);
    assert.ok(cylinder[2] > cylinder[0] + 60 && cylinder[2] > cylinder[1], `the blue cylinder is drawn at its centre: ${cylinder}`);
    assert.deepStrictEqual(errors, []);
    await page.close();
  });
});
