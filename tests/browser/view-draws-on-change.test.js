'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/view-page');

const DOC = {
  vid: 'vidDoc', fileformat: 'nudo3d', name: 'Ruhe', visible: true, attachments: [],
  objects: [
    { vid: 'vidA', type: 'cube', name: 'A', visible: true },
    { vid: 'vidB', type: 'cube', name: 'B', visible: true },
  ],
};

// The frames a still view must go without drawing before it counts as idle, and the animation frames a test
// waits at most for that (far more than a camera fit or the controls' damping take).
const QUIET_FRAMES = 10;
const FRAME_LIMIT = 1000;

function addBox([vid, at]) {
  const geometry = new THREE.BoxGeometry(20, 20, 20);
  geometry.translate(at[0], at[1], at[2]);
  RAMU3D.threem.addCSGObject(vid, { colorMesh: new THREE.Mesh(geometry, new THREE.MeshPhongMaterial({ color: 0x3366ff })) }, 1);
}

// Frames drawn so far: the renderer counts each render call.
const drawn = (page) => page.evaluate(() => RAMU3D.threem.getRenderer().info.render.frame);

// Resolves with the frames drawn once no camera fit is due or running and QUIET_FRAMES animation frames went by
// without a frame drawn; rejects when that has not happened within FRAME_LIMIT animation frames.
const settle = (page) => page.evaluate(([quiet, limit]) => new Promise((resolve, reject) => {
  const info = RAMU3D.threem.getRenderer().info.render;
  let last = info.frame;
  let still = 0;
  (function next(left) {
    requestAnimationFrame(() => {
      if (info.frame !== last || RAMU3D.threem.isCameraFitting()) still = 0;
      else still += 1;
      last = info.frame;
      if (still >= quiet) resolve(last);
      else if (left <= 0) reject(new Error('the view kept drawing: ' + last + ' frames'));
      else next(left - 1);
    });
  })(limit);
}), [QUIET_FRAMES, FRAME_LIMIT]);

// Resolves with the frames drawn once more than `after` were drawn, within FRAME_LIMIT animation frames.
const drawnAfter = (page, after) => page.evaluate(([count, limit]) => new Promise((resolve, reject) => {
  const info = RAMU3D.threem.getRenderer().info.render;
  (function next(left) {
    requestAnimationFrame(() => {
      if (info.frame > count) resolve(info.frame);
      else if (left <= 0) reject(new Error('no frame drawn after ' + count));
      else next(left - 1);
    });
  })(limit);
}), [after, FRAME_LIMIT]);

async function dragCamera(page) {
  const box = await page.locator('#three-container canvas').boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + 60, y + 20, { steps: 4 });
  await page.mouse.up();
}

const CHANGES = [
  { name: 'a mesh added', run: (page) => page.evaluate(addBox, ['vidB', [40, 0, 10]]) },
  { name: 'a mesh replaced', run: (page) => page.evaluate(addBox, ['vidA', [0, 0, 20]]) },
  { name: 'an object hidden', run: (page) => page.evaluate(() => RAMU3D.threem.setObjectVisibility('vidB', false)) },
  { name: 'an object removed', run: (page) => page.evaluate(() => RAMU3D.threem.removeObject('vidB')) },
  { name: 'a selection', run: (page) => page.evaluate(() => RAMU3D.threem.selectObject('vidA')) },
  { name: 'the selection cleared', run: (page) => page.evaluate(() => RAMU3D.threem.selectObject(null)) },
  { name: 'a camera move through the controls', run: dragCamera },
  { name: 'a theme switch', run: (page) => page.evaluate(() => RAMU3D.ui.applyTheme('dark')) },
  { name: 'the grid hidden', run: (page) => page.evaluate(() => RAMU3D.threem.hideGrid()) },
  { name: 'the render mode changed', run: (page) => page.evaluate(() => RAMU3D.threem.setRenderMode('wireframe')) },
  { name: 'a resize', run: (page) => page.setViewportSize({ width: 1100, height: 700 }) },
];

test('the view draws only when what it shows changes', async (t) => {
  const session = await startSession();
  t.after(() => session.close());
  const { page, errors } = await session.open('#autorotate=0&lights=off', { doc: DOC });
  await page.waitForFunction(() => RAMU3D.threem.getRenderer() && RAMU3D.threem.getLightRotation().mode === 'off');
  await page.evaluate(addBox, ['vidA', [0, 0, 10]]);
  await page.waitForFunction(() => RAMU3D.threem.getObjectMap().has('vidA'));

  await t.test('a still view draws no frame', async () => {
    assert.ok(await settle(page) > 0);
  });

  for (const change of CHANGES) {
    await t.test(`${change.name} draws a frame, then the view goes still again`, async () => {
      const before = await drawn(page);
      await change.run(page);
      assert.ok(await drawnAfter(page, before) > before);
      await settle(page);
    });
  }

  await t.test('lights that turn draw every frame until they are turned off', async () => {
    const before = await settle(page);
    await page.evaluate(() => RAMU3D.threem.setLightRotation('spherical'));
    // Every animation frame now draws one: after 20 of them at least 19 more frames than before.
    const frames = await page.evaluate(() => new Promise((resolve) => {
      const next = (left) => (left ? requestAnimationFrame(() => next(left - 1)) : resolve());
      next(20);
    }).then(() => RAMU3D.threem.getRenderer().info.render.frame));
    assert.ok(frames >= before + 19, `${frames - before} frames in 20 animation frames`);
    await page.evaluate(() => RAMU3D.threem.setLightRotation('off'));
    await settle(page);
  });

  for (const frameMs of [200, 60]) {
    await t.test(`after a frame of ${frameMs} ms the next one waits until the page's timers had a turn`, async () => {
      await settle(page);
      const counts = await page.evaluate((seems) => new Promise((resolve) => {
        const renderer = RAMU3D.threem.getRenderer();
        const info = renderer.info.render;
        const render = renderer.render;
        const now = performance.now.bind(performance);
        const setTimer = window.setTimeout;
        // Every frame seems to take that long, and the page's timers are held while the turning lights ask for frames.
        let offset = 0;
        performance.now = () => now() + offset;
        renderer.render = function () {
          const result = render.apply(this, arguments);
          offset += seems;
          return result;
        };
        const held = [];
        window.setTimeout = (fn, ms, ...rest) => held.push(() => fn(...rest));
        RAMU3D.threem.setLightRotation('spherical');
        const start = info.frame;
        const next = (left, done) => (left ? requestAnimationFrame(() => next(left - 1, done)) : done());
        next(20, () => {
          const whileHeld = info.frame - start;
          window.setTimeout = setTimer;
          held.splice(0).forEach((fn) => fn());
          next(20, () => {
            const afterwards = info.frame - start - whileHeld;
            RAMU3D.threem.setLightRotation('off');
            renderer.render = render;
            performance.now = now;
            resolve({ whileHeld, afterwards });
          });
        });
      }), frameMs);
      assert.strictEqual(counts.whileHeld, 1, 'one frame while the timers were held');
      assert.ok(counts.afterwards >= 5, `${counts.afterwards} frames in 20 animation frames once they ran`);
      await settle(page);
    });
  }

  assert.deepStrictEqual(errors, []);
});
