'use strict';
// Helpers for tests that click and drag in the page's 3D view and 2D editor: waiting for a still camera,
// projecting document points to client pixels, and reading the open document.
const { SLOW_MACHINE_MS } = require('./poll');

// Waits until the camera has not moved over a few animation frames (fit animation and damping done).
// waitForFunction takes a returned promise as a truthy value, so the frames are awaited through evaluate.
async function waitForStillCamera(page, timeoutMs = SLOW_MACHINE_MS) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const still = await page.evaluate(() => new Promise((resolve) => {
      const camera = RAMU3D.threem.getCamera();
      const before = camera.position.toArray().concat(camera.quaternion.toArray());
      let frames = 0;
      const step = () => {
        if (++frames < 5) return requestAnimationFrame(step);
        const after = camera.position.toArray().concat(camera.quaternion.toArray());
        // A hundredth of a millimetre is far below a pixel.
        resolve(after.every((v, i) => Math.abs(v - before[i]) < (i < 3 ? 1e-2 : 1e-5)));
      };
      requestAnimationFrame(step);
    }));
    if (still) return;
    if (Date.now() > deadline) throw new Error('the camera did not come to rest');
  }
}

// Client pixel of a point given in the mesh's own (document) coordinates.
async function pixelOf(page, vid, point) {
  const exact = await page.evaluate(([id, p]) => {
    const mesh = RAMU3D.threem.getObject(id);
    const camera = RAMU3D.threem.getCamera();
    mesh.updateMatrixWorld(true);
    const v = mesh.localToWorld(new THREE.Vector3(p[0], p[1], p[2])).project(camera);
    const rect = RAMU3D.threem.getRenderer().domElement.getBoundingClientRect();
    return { x: rect.left + ((v.x + 1) / 2) * rect.width, y: rect.top + ((1 - v.y) / 2) * rect.height };
  }, [vid, point]);
  // Whole pixels, as the browser reports mouse positions.
  return { x: Math.round(exact.x), y: Math.round(exact.y) };
}

// Document x and y where the ray through a whole client pixel meets the level plane at document height z.
async function pointAtHeight(page, pixel, z) {
  return page.evaluate(([p, height]) => {
    const rect = RAMU3D.threem.getRenderer().domElement.getBoundingClientRect();
    const ndc = new THREE.Vector2(((p.x - rect.left) / rect.width) * 2 - 1, -((p.y - rect.top) / rect.height) * 2 + 1);
    const raycaster = new THREE.Raycaster();
    raycaster.setFromCamera(ndc, RAMU3D.threem.getCamera());
    const hit = raycaster.ray.intersectPlane(new THREE.Plane(new THREE.Vector3(0, 1, 0), -height), new THREE.Vector3());
    return { x: hit.z, y: hit.x };
  }, [pixel, z]);
}

function openObject(page, vid) {
  return page.evaluate((id) => JSON.parse(JSON.stringify(RAMU3D.tabs.tab1.file.objects.find((o) => o.vid === id))), vid);
}

// Drags with the left button in small steps, so every listener sees moves between press and release.
async function drag(page, from, to, steps = 4) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps });
  await page.mouse.up();
}

module.exports = { waitForStillCamera, pixelOf, pointAtHeight, openObject, drag };
