'use strict';
// The first mesh of a session is drawn with a program the view built while it was idle: building it takes the
// software renderer a fifth of a second, which would otherwise come on top of the first import's wait.
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/view-page');

const DOC = { vid: 'vidDoc', fileformat: 'nudo3d', name: 'Leer', visible: true, attachments: [], objects: [{ vid: 'vidA', type: 'cube', name: 'A', visible: true }] };

// The animation frames a test waits at most for the view's idle work after its first frame.
const FRAME_LIMIT = 1000;

// Resolves once the renderer holds a program of the material named, within FRAME_LIMIT animation frames.
const programBuilt = (page, material) => page.evaluate(([name, limit]) => new Promise((resolve, reject) => {
  (function next(left) {
    requestAnimationFrame(() => {
      const renderer = RAMU3D.threem.getRenderer();
      if (renderer && renderer.info.programs.some((p) => p.name === name)) resolve();
      else if (left <= 0) reject(new Error('no program of ' + name + ' built'));
      else next(left - 1);
    });
  })(limit);
}), [material, FRAME_LIMIT]);

const programs = (page) => page.evaluate(() => RAMU3D.threem.getRenderer().info.programs.map((p) => p.name));

test('the first mesh shown in each mode with a mesh program finds it built after the first frame', async (t) => {
  const session = await startSession();
  t.after(() => session.close());
  for (const [mode, material] of [['matcapauto', 'MeshMatcapMaterial'], ['standard', 'MeshStandardMaterial']]) {
    await t.test(mode, async () => {
      const { page, errors } = await session.open(`#autorotate=0&lights=off&rendermode=${mode}`, { doc: DOC });
      await programBuilt(page, material);
      const before = await programs(page);
      const frame = await page.evaluate(() => RAMU3D.threem.getRenderer().info.render.frame);
      await page.evaluate(() => {
        const geometry = new THREE.BoxGeometry(20, 20, 20);
        RAMU3D.threem.addCSGObject('vidA', { colorMesh: new THREE.Mesh(geometry, new THREE.MeshPhongMaterial({ color: 0x3366ff })) }, 1);
      });
      await page.waitForFunction((count) => RAMU3D.threem.getRenderer().info.render.frame > count, frame);
      assert.strictEqual(await page.evaluate(() => RAMU3D.threem.getRenderMode()), mode);
      assert.deepStrictEqual(await programs(page), before);
      assert.deepStrictEqual(errors, []);
    });
  }
});
