'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/view-page');
const { sphereStl, PAGE_FUNCTIONS } = require('../support/camera-framing');

const DOC = {
  vid: 'vidDoc', fileformat: 'nudo3d', name: 'Rahmen', visible: true, attachments: [],
  objects: [
    { vid: 'vidPlate', type: 'cube', name: 'Platte', visible: true, color: { color: '#ff0000' }, size: { x: 200, y: 120, z: 4 } },
    { vid: 'vidPost', type: 'cube', name: 'Pfosten', visible: true, color: { color: '#00ff00' }, size: { x: 10, y: 10, z: 300 } },
  ],
};
// Meshes in the view's coordinates. A block seen across its corner has near corners far off the view's axis.
const BLOCK = { vid: 'vidPlate', size: [100, 100, 100], at: [0, 0, 0] };
const PLATE = { vid: 'vidPlate', size: [120, 4, 200], at: [0, 2, 0] };
const TALL_POST = { vid: 'vidPost', size: [10, 300, 10], at: [55, 150, 95] };

// Hands a mesh to the view as an engine does; the first view request for it has ended.
function deliver(items) {
  for (const item of items) {
    const geometry = new THREE.BoxGeometry(...item.size);
    geometry.translate(...item.at);
    RAMU3D.threem.addCSGObject(item.vid, { colorMesh: new THREE.Mesh(geometry, new THREE.MeshPhongMaterial()), wireframe: null }, 1);
    RAMU3D.async.viewQueue.notifyDone(item.vid);
  }
}

// A point on the view's right edge as far from the camera as the origin, in the document's coordinates (the
// view turns every mesh from them into its own): a box around it stands half outside the view.
function atViewEdge() {
  const camera = RAMU3D.threem.getCamera();
  camera.updateMatrixWorld();
  const ray = new THREE.Vector3(1, 0, 0.5).unproject(camera).sub(camera.position).normalize();
  const point = ray.multiplyScalar(camera.position.length()).add(camera.position);
  const turn = new THREE.Quaternion().setFromEuler(new THREE.Euler(-Math.PI / 2, 0, -Math.PI / 2, 'XYZ'));
  return point.applyQuaternion(turn.invert()).toArray();
}

// Resolves after two frames of the page, so that the camera looks where its controls point it.
function twoFrames() {
  return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
}

// The corners of every shown mesh's box in normalised device coordinates: within -1..1 means in the view.
function projectedBox() {
  const camera = RAMU3D.threem.getCamera();
  camera.updateMatrixWorld();
  const box = new THREE.Box3();
  RAMU3D.threem.getObjectMap().forEach((mesh) => box.union(new THREE.Box3().setFromObject(mesh)));
  const corners = [];
  for (const x of [box.min.x, box.max.x]) for (const y of [box.min.y, box.max.y]) for (const z of [box.min.z, box.max.z]) corners.push(new THREE.Vector3(x, y, z).project(camera));
  return { most: Math.max(...corners.map((p) => Math.max(Math.abs(p.x), Math.abs(p.y)))), meshes: RAMU3D.threem.getObjectMap().size };
}

// The fit has ended once none is due or running and the camera has moved.
function fitEnded(page) {
  return page.waitForFunction(() => !RAMU3D.threem.isCameraFitting() && RAMU3D.threem.getCamera().position.distanceTo(window.__fitFrom) > 1);
}

// A fresh page whose camera looks at the plate from close by, as after a user's zoom.
async function openClose(session) {
  const opened = await session.open('#autorotate=0', { doc: DOC });
  await opened.page.evaluate(() => {
    RAMU3D.threem.getCamera().position.set(30, 30, 30);
    window.__fitFrom = RAMU3D.threem.getCamera().position.clone();
  });
  return opened;
}

// Builds another document with the same objects as a load does: every view request is in flight until its mesh
// comes.
async function rebuild(page, now, later) {
  await page.addScriptTag({ content: deliver.toString() });
  await page.evaluate(([first, last]) => {
    RAMU3D.tabs.tab1 = { file: { ...RAMU3D.tabs.tab1.file, vid: 'vidLoaded' } };
    RAMU3D.csg.generateAll(RAMU3D.tabs.tab1.file);
    first.concat(last).forEach((mesh) => RAMU3D.async.viewQueue.inFlight.add(mesh.vid));
    deliver(first);
    // Ordered after the fit's quiet time, long before its deadline.
    if (last.length) setTimeout(() => deliver(last), 1500);
  }, [now, later]);
  await page.waitForFunction((n) => RAMU3D.threem.getObjectMap().size === n, now.length + later.length);
  await fitEnded(page);
  return page.evaluate(projectedBox);
}

test('the camera fit after a rebuild of the whole document keeps the part in the view', async (t) => {
  const session = await startSession();
  t.after(() => session.close());

  const cases = [
    { name: 'a block seen across its corner: its near corners', now: [BLOCK], later: [] },
    { name: 'the last mesh after a pause longer than the quiet time', now: [PLATE], later: [TALL_POST] },
  ];
  for (const { name, now, later } of cases) {
    await t.test(name, async () => {
      const { page, errors } = await openClose(session);
      const seen = await rebuild(page, now, later);
      assert.ok(seen.most <= 1, `the part reaches ${seen.most} of the view's half size`);
      assert.deepStrictEqual(errors, []);
    });
  }
});

// The sphere of a user's import after New.
const BALL = { centre: [100, 80, 40], radius: 40 };

const CUBE_DOC = {
  vid: 'vidSession', fileformat: 'nudo3d', name: 'Sitzung', visible: true, attachments: [],
  objects: [{ vid: 'vidCube', type: 'cube', name: 'Würfel 1', visible: true, color: { color: '#ff0000' }, size: { x: 20, y: 30, z: 10 } }],
};
const CUBE = { vid: 'vidCube', size: [30, 10, 20], at: [15, 5, 10] };

// Where the camera stands and looks, and whether a fit is due or running.
function pose() {
  const camera = RAMU3D.threem.getCamera();
  return { at: camera.position.toArray(), looks: camera.quaternion.toArray(), fitting: RAMU3D.threem.isCameraFitting() };
}

// A page on a 20 x 30 mm cube, seen from farther away than a fit would put the camera, as after a user's zoom.
async function openZoomedOut(session) {
  const opened = await session.open('#autorotate=0', { doc: CUBE_DOC, recordWorkerMessages: true });
  const { page } = opened;
  await page.setViewportSize({ width: 900, height: 600 });
  await page.addScriptTag({ content: deliver.toString() });
  await page.evaluate((cube) => {
    deliver([cube]);
    RAMU3D.threem.getCamera().position.set(120, 120, 120);
  }, CUBE);
  // The history has seen the document, so that an edit can be undone.
  await page.waitForFunction(() => window.__workerMessages.includes('reset'));
  return opened;
}

test('the operations of a session leave the camera where the user put it', async (t) => {
  const session = await startSession();
  t.after(() => session.close());
  const { page, errors } = await openZoomedOut(session);
  const start = await page.evaluate(pose);
  assert.strictEqual(start.fitting, false);

  const operations = [
    ['a rebuild of the open document, as an agent\'s edit makes it', () => {
      RAMU3D.csg.generateAll(JSON.parse(JSON.stringify(RAMU3D.tabs.tab1.file)));
      deliver([window.__cube]);
    }],
    ['the object built again after an edit', () => deliver([window.__cube])],
    ['a theme change', () => RAMU3D.ui.toggleTheme()],
    ['a language change', async () => {
      RAMU3Daddons.LANG_switch.select('en-en');
      await new Promise((resolve) => { (function poll() { if (RAMU3Daddons.LANG_switch.activeTag === 'en-en') resolve(); else setTimeout(poll, 20); })(); });
    }],
    ['an added object in the view', () => {
      const item = document.querySelector('#addmenu-items li[data-type="cube"]');
      RAMU3D.menu.addObject(item, 'cube');
      const added = RAMU3D.tabs.tab1.file.objects[RAMU3D.tabs.tab1.file.objects.length - 1];
      deliver([{ vid: added.vid, size: [30, 10, 20], at: [15, 5, 10] }]);
    }],
  ];
  await page.evaluate((cube) => { window.__cube = cube; }, CUBE);
  await page.addScriptTag({ content: `${atViewEdge}\n${twoFrames}` });
  await page.evaluate(twoFrames);
  operations.push(['the part built again half past the view\'s edge', () => {
    deliver([{ vid: 'vidCube', size: [30, 10, 20], at: atViewEdge() }]);
  }]);
  for (const [name, operation] of operations) {
    await page.evaluate(operation);
    assert.deepStrictEqual(await page.evaluate(pose), start, name);
  }
  await page.setViewportSize({ width: 700, height: 500 });
  await page.waitForFunction((width) => RAMU3D.threem.getCamera().aspect !== width, 900 / 600);
  assert.deepStrictEqual(await page.evaluate(pose), start, 'a resize of the window');

  // Ctrl+Q takes the added cube back: the whole document is built again.
  await page.waitForFunction(() => RAMU3Daddons.UI_undohistory.canUndo());
  await page.keyboard.press('Control+q');
  await page.waitForFunction(() => RAMU3D.tabs.tab1.file.objects.length === 1);
  assert.deepStrictEqual(await page.evaluate(pose), start, 'an undo');
  assert.deepStrictEqual(errors, []);
});

test('a new object the view does not show whole, or a replaced one that shows nowhere in it, is framed with the rest', async (t) => {
  const session = await startSession();
  t.after(() => session.close());
  const rows = [
    { name: 'a new object far beside the part', mesh: { vid: 'vidFar', size: [20, 20, 20], at: [0, 10, -600] }, added: true },
    { name: 'a new object half past the view\'s edge', mesh: { vid: 'vidEdge', size: [20, 20, 20] }, added: true, atEdge: true },
    { name: 'a merged object half past the view\'s edge: the document is built again with it', mesh: { vid: 'vidMerged', size: [20, 20, 20] },
      added: true, atEdge: true, rebuilt: true },
    { name: 'the part built again around the camera', mesh: { vid: 'vidCube', size: [600, 600, 600], at: [0, 0, 0] } },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      const { page, errors } = await openZoomedOut(session);
      await page.addScriptTag({ content: `${atViewEdge}\n${twoFrames}` });
      await page.evaluate(twoFrames);
      await page.evaluate(() => { window.__fitFrom = RAMU3D.threem.getCamera().position.clone(); });
      const due = await page.evaluate(({ mesh, added, atEdge, rebuilt, cube }) => {
        const at = atEdge ? atViewEdge() : mesh.at;
        if (added) RAMU3D.tabs.tab1.file.objects.push({ vid: mesh.vid, type: 'cube', name: 'Fern', visible: true });
        if (rebuilt) {
          RAMU3D.csg.generateAll(RAMU3D.tabs.tab1.file);
          deliver([cube]);
        }
        deliver([{ ...mesh, at }]);
        return RAMU3D.threem.isCameraFitting();
      }, { ...row, cube: CUBE });
      assert.strictEqual(due, true, 'a fit is due');
      await fitEnded(page);
      const seen = await page.evaluate(projectedBox);
      assert.ok(seen.most <= 1, `the objects reach ${seen.most} of the view's half size`);
      const inside = await page.evaluate(() => [...RAMU3D.threem.getObjectMap().values()]
        .some((mesh) => new THREE.Box3().setFromObject(mesh).containsPoint(RAMU3D.threem.getCamera().position)));
      assert.strictEqual(inside, false, 'the camera stands outside every object');
      assert.deepStrictEqual(errors, []);
    });
  }
});

test('an STL imported after New outside the view is framed', async (t) => {
  const session = await startSession();
  t.after(() => session.close());
  const { page, errors } = await session.open('#autorotate=0');
  await page.addScriptTag({ content: PAGE_FUNCTIONS });
  // The start document is shown and framed.
  await page.waitForFunction(() => {
    const shown = RAMU3D.threem.getObjectMap();
    return RAMU3D.tabs.tab1.file.objects.every((o) => o.visible === false || o.type === 'parameter' || o.type === 'intersect' || shown.has(o.vid))
      && shown.size > 0 && !RAMU3D.threem.isCameraFitting();
  });
  const target = await page.evaluate(() => sceneCentre());
  await page.click('#menubar .menubar-start button');
  await page.click('#mainmenu li:nth-child(3)');
  // The new document's fit, which finds nothing to frame, has passed.
  await page.waitForFunction(() => RAMU3D.tabs.tab1.file.objects.length === 0 && RAMU3D.threem.getObjectMap().size === 0
    && !RAMU3D.threem.isCameraFitting());
  // As after a user's zoom: the sphere's middle just beyond the view's edge, a sliver of it inside.
  await page.evaluate(([at, centre]) => {
    cameraBeside(at, centre, 1.1);
    window.__fitFrom = RAMU3D.threem.getCamera().position.clone();
    recordFitsDue();
  }, [target, BALL.centre]);
  await page.click('#menubar .menubar-start button');
  await page.click('#mainmenu li:nth-child(5)');
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.locator('#wydropdown li', { hasText: 'STL' }).click()]);
  await chooser.setFiles({ name: 'kugel.stl', mimeType: 'application/octet-stream', buffer: sphereStl(BALL.centre, BALL.radius, 24) });
  await page.click('#stlmenu-overlay .stlmenu-btn.primary');
  await page.waitForFunction(() => window.__fitDue.length > 0);
  const before = await page.evaluate(() => window.__fitDue[0][1] ? null : sceneInView());
  assert.strictEqual(before, null, `a fit is due when the sphere comes (the view showed ${JSON.stringify(before)})`);
  await fitEnded(page);
  const seen = await page.evaluate(() => sceneInView());
  assert.ok(seen.most <= 1 && !seen.inside, `the sphere reaches ${seen.most} of the view's half size`);
  assert.deepStrictEqual(errors, []);
});
