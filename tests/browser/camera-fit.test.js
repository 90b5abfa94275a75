'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/view-page');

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

// Rebuilds the whole document as a load and an undo do: every view request is in flight until its mesh comes.
async function rebuild(page, now, later) {
  await page.addScriptTag({ content: deliver.toString() });
  await page.evaluate(([first, last]) => {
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
