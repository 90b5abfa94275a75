'use strict';
// While idle after its first frame, the view draws a plain mesh and its crease lines once off the screen, into a
// target like its canvas: the software renderer uploads the matcap texture and makes the code of each program
// for the canvas's state at their first draw, which the first mesh shown would otherwise wait for.
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/view-page');

const DOC = { vid: 'vidDoc', fileformat: 'nudo3d', name: 'Leer', visible: true, attachments: [], objects: [] };

// Runs in the page before its scripts: every draw call with what it draws and where, and the mipmaps made.
function recordDraws() {
  window.__draws = [];
  window.__mipmaps = 0;
  const context = WebGL2RenderingContext.prototype;
  ['drawElements', 'drawArrays'].forEach((name) => {
    const draw = context[name];
    context[name] = function (mode) {
      window.__draws.push({
        lines: mode === this.LINES,
        count: arguments[name === 'drawElements' ? 1 : 2],
        offScreen: this.getParameter(this.DRAW_FRAMEBUFFER_BINDING) !== null,
        samples: this.getParameter(this.SAMPLES),
      });
      return draw.apply(this, arguments);
    };
  });
  const mipmaps = context.generateMipmap;
  context.generateMipmap = function () {
    window.__mipmaps += 1;
    return mipmaps.apply(this, arguments);
  };
}

// The animation frames a test waits at most for the view's idle work after its first frame.
const FRAME_LIMIT = 1000;

// Resolves once an off-screen draw of crease lines was made, within FRAME_LIMIT animation frames.
const linesDrawnOffScreen = (page) => page.evaluate((limit) => new Promise((resolve, reject) => {
  (function next(left) {
    requestAnimationFrame(() => {
      if (window.__draws.some((d) => d.offScreen && d.lines && d.count > 0)) resolve();
      else if (left <= 0) reject(new Error('no crease lines drawn off the screen'));
      else next(left - 1);
    });
  })(limit);
}), FRAME_LIMIT);

test('the view draws a plain mesh and its crease lines off the screen while idle, like its canvas', async () => {
  const session = await startSession();
  try {
    const { page, errors } = await session.open('#autorotate=0&lights=off&rendermode=matcapauto', { doc: DOC, pageScript: [recordDraws] });
    await linesDrawnOffScreen(page);
    const seen = await page.evaluate(() => {
      const gl = RAMU3D.threem.getRenderer().getContext();
      const onScreen = gl.getParameter(gl.DRAW_FRAMEBUFFER_BINDING) === null;
      return { onScreen, samples: gl.getParameter(gl.SAMPLES), draws: window.__draws.filter((d) => d.offScreen && d.count > 0) };
    });
    assert.ok(seen.onScreen, 'the canvas is the target between frames');
    assert.ok(seen.draws.some((d) => !d.lines), `no triangles drawn off the screen: ${JSON.stringify(seen.draws)}`);
    assert.deepStrictEqual(seen.draws.filter((d) => d.samples !== seen.samples), [], `drawn off the screen with other samples than the canvas's ${seen.samples}`);

    // The first mesh's frames then make no mipmaps of the matcap texture.
    const before = await page.evaluate(() => ({ frame: RAMU3D.threem.getRenderer().info.render.frame, mipmaps: window.__mipmaps }));
    assert.ok(before.mipmaps > 0, 'the matcap texture was uploaded with its mipmaps');
    await page.evaluate(() => {
      const geometry = new THREE.BoxGeometry(20, 20, 20);
      RAMU3D.threem.addCSGObject('_preview_', { colorMesh: new THREE.Mesh(geometry, new THREE.MeshPhongMaterial({ color: 0x3366ff })) }, 1);
    });
    await page.waitForFunction((frame) => RAMU3D.threem.getRenderer().info.render.frame > frame
      && window.__draws.some((d) => !d.offScreen && !d.lines && d.count === 36), before.frame);
    assert.strictEqual(await page.evaluate(() => window.__mipmaps), before.mipmaps);
    assert.deepStrictEqual(errors, []);
  } finally {
    await session.close();
  }
});
