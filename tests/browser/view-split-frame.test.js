'use strict';
// Frames of scenes of millions of triangles are drawn in pieces over several tasks and then copied to the screen:
// the picture must be the one a whole frame draws, and the page's timers get their turn between the pieces and
// before the frame that shows a large mesh just uploaded.
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/view-page');

const DOC = {
  vid: 'vidDoc', fileformat: 'nudo3d', name: 'Stuecke', visible: true, attachments: [],
  objects: [
    { vid: 'vidA', type: 'cube', name: 'A', visible: true },
    { vid: 'vidB', type: 'sphere', name: 'B', visible: true },
    { vid: 'vidC', type: 'cylinder', name: 'C', visible: true },
    { vid: 'vidD', type: 'sphere', name: 'D', visible: true },
  ],
};

// A box, an opaque sphere of about a thousand triangles (split into stretches of its own), and a cylinder with a
// half-transparent group: the parts a frame draws in different pieces.
function feed() {
  const box = new THREE.BoxGeometry(20, 30, 10).translate(10, 15, 5);
  RAMU3D.threem.addCSGObject('vidA', { colorMesh: new THREE.Mesh(box, new THREE.MeshPhongMaterial({ color: 0xff5500 })) }, 1);
  const sphere = new THREE.SphereGeometry(12, 32, 16).translate(-15, 12, -10);
  RAMU3D.threem.addCSGObject('vidB', { colorMesh: new THREE.Mesh(sphere, new THREE.MeshPhongMaterial({ color: 0x33aa55 })) }, 1);
  const cylinder = new THREE.CylinderGeometry(8, 8, 30, 32).translate(-20, 15, 15);
  const count = cylinder.index.count;
  cylinder.clearGroups();
  cylinder.addGroup(0, count / 2, 0);
  cylinder.addGroup(count / 2, count - count / 2, 1);
  RAMU3D.threem.addCSGObject('vidC', { colorMesh: new THREE.Mesh(cylinder, [1, 0.6].map((a) => new THREE.MeshPhongMaterial({ color: 0x2266ee, opacity: a, transparent: a < 1 }))) }, 1);
}

// Keeps, for every render call, whether it drew into a target and how many triangles it drew, and the screen's
// pixels after each call that drew onto the screen (read in the same task, while the drawing buffer holds them).
function recordRenders() {
  const renderer = RAMU3D.threem.getRenderer();
  const render = renderer.render;
  const gl = renderer.getContext();
  let corners = 0;
  ['drawElements', 'drawArrays'].forEach((name) => {
    const drawCall = gl[name].bind(gl);
    gl[name] = function (mode, a, b) {
      if (mode === gl.TRIANGLES) corners += name === 'drawElements' ? a : b;
      return drawCall.apply(null, arguments);
    };
  });
  window.__renders = [];
  window.__triangles = [];
  window.__screen = null;
  renderer.render = function () {
    corners = 0;
    const result = render.apply(this, arguments);
    const offScreen = this.getRenderTarget() !== null;
    window.__renders.push(offScreen ? 'target' : 'screen');
    window.__triangles.push(corners / 3);
    if (!offScreen) {
      const gl = this.getContext();
      const pixels = new Uint8Array(gl.drawingBufferWidth * gl.drawingBufferHeight * 4);
      gl.readPixels(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
      window.__screen = pixels;
    }
    return result;
  };
}

// Draws a frame, whole or in pieces of `piece` triangles, once one reached the screen resolves with the render
// calls it made, the pixels of another colour than the corner's, those that differ from the last whole frame's
// and those drawn in one of the two only.
const drawFrame = (page, piece) => page.evaluate((piece) => new Promise((resolve) => {
  const limits = RAMU3D.viewSplitFrame.limits;
  limits.sceneTriangles = piece ? 0 : Infinity;
  limits.pieceTriangles = piece || limits.pieceTriangles;
  window.__renders = [];
  window.__screen = null;
  RAMU3D.threem.requestDraw();
  (function wait() {
    if (!window.__screen) {
      requestAnimationFrame(wait);
      return;
    }
    const screen = window.__screen;
    if (!piece) window.__whole = screen;
    const whole = window.__whole;
    const drawnAt = (pixels, i) => [0, 1, 2].some((k) => pixels[i + k] !== pixels[k]);
    let drawn = 0;
    let differing = 0;
    let drawnElsewhere = 0;
    const examples = [];
    for (let i = 0; i < screen.length; i += 4) {
      if (drawnAt(screen, i)) drawn += 1;
      if (drawnAt(screen, i) !== drawnAt(whole, i)) drawnElsewhere += 1;
      if ([0, 1, 2, 3].some((k) => screen[i + k] !== whole[i + k])) {
        differing += 1;
        if (examples.length < 5) examples.push([i / 4, Array.from(whole.subarray(i, i + 4)), Array.from(screen.subarray(i, i + 4))]);
      }
    }
    resolve({ renders: window.__renders.slice(), drawn, differing, drawnElsewhere, examples: JSON.stringify(examples) });
  })();
}), piece);

test('frames drawn in pieces', async (t) => {
  const session = await startSession();
  t.after(() => session.close());
  const { page, errors } = await session.open('#autorotate=0&lights=off', { doc: DOC });
  await page.waitForFunction(() => RAMU3D.threem.getRenderer() && RAMU3D.threem.getLightRotation().mode === 'off');
  await page.evaluate(feed);
  await page.waitForFunction(() => RAMU3D.threem.isMatcapReady() && !RAMU3D.threem.isCameraFitting());
  await page.evaluate(recordRenders);

  const cases = [
    { mode: 'matcapauto', edges: true },
    { mode: 'matcap', edges: true },
    { mode: 'matcaplight', edges: false },
    { mode: 'standard', edges: true },
    { mode: 'standard', edges: true, selected: 'vidB', priority: 'vidA' },
    { mode: 'matcapauto', edges: true, theme: 'dark', selected: 'vidA' },
    { mode: 'wireframe', edges: false },
  ];
  for (const c of cases) {
    const name = `${c.mode}, crease lines ${c.edges ? 'shown' : 'hidden'}${c.theme ? ', ' + c.theme : ''}${c.selected ? ', ' + c.selected + ' selected' : ''}`;
    await t.test(`${name}: the same pixels as a whole frame`, async () => {
      await page.evaluate((c) => {
        RAMU3D.ui.applyTheme(c.theme || 'light');
        RAMU3D.threem.setRenderMode(c.mode);
        RAMU3D.threem.setEdgesVisible(c.edges);
        RAMU3D.threem.selectObject(c.selected || null);
        RAMU3D.threem.setObjectPriority(c.priority || null);
        // The software renderer blends the wires of a half-transparent group in an order of its own, different
        // from one drawing to the next: in wireframe the cylinder is left out.
        RAMU3D.threem.setObjectVisibility('vidC', c.mode !== 'wireframe');
      }, c);
      const whole = await drawFrame(page, 0);
      const split = await drawFrame(page, 200);
      assert.deepStrictEqual(whole.renders.filter((r) => r === 'screen'), ['screen'], 'a whole frame drawn on the screen');
      assert.ok(split.renders.filter((r) => r === 'target').length >= 6, `pieces drawn: ${split.renders.join(' ')}`);
      assert.deepStrictEqual(split.renders.slice(-1), ['screen'], 'one copy to the screen at the end');
      assert.ok(whole.drawn > 1000, `${whole.drawn} pixels drawn`);
      // Wires along an edge of two triangles are drawn once for each, in either direction, and the software
      // renderer's line rasterisation covers a few samples differently each way: which one comes last, and so
      // which shade a few pixels keep, follows the pieces. In wireframe the same pixels are drawn.
      if (c.mode === 'wireframe') assert.strictEqual(split.drawnElsewhere, 0, 'the same pixels drawn');
      else assert.strictEqual(split.differing, 0, `every pixel the same (pixel, whole, split: ${split.examples})`);
    });
  }

  await t.test('the pieces come one per task after the page\'s timers: none but the first while timers are held', async () => {
    const seen = await page.evaluate(() => new Promise((resolve) => {
      Object.assign(RAMU3D.viewSplitFrame.limits, { sceneTriangles: 0, pieceTriangles: 200 });
      const setTimer = window.setTimeout;
      const held = [];
      window.setTimeout = (fn, ms, ...rest) => held.push(() => fn(...rest));
      window.__renders = [];
      RAMU3D.threem.requestDraw();
      const next = (left, done) => (left ? requestAnimationFrame(() => next(left - 1, done)) : done());
      next(20, () => {
        const whileHeld = window.__renders.slice();
        window.setTimeout = setTimer;
        held.splice(0).forEach((fn) => fn());
        (function wait() {
          if (window.__renders.indexOf('screen') < 0) requestAnimationFrame(wait);
          else resolve({ whileHeld, afterwards: window.__renders.slice() });
        })();
      });
    }));
    assert.deepStrictEqual(seen.whileHeld, ['target'], 'one piece while the timers were held');
    assert.ok(seen.afterwards.filter((r) => r === 'target').length >= 6, seen.afterwards.join(' '));
  });

  await t.test('a large mesh\'s upload frame draws none of its triangles, and the next frame waits until the page\'s timers had a turn', async () => {
    const seen = await page.evaluate(() => new Promise((resolve) => {
      Object.assign(RAMU3D.viewSplitFrame.limits, { sceneTriangles: Infinity });
      RAMU3D.threem.setRenderMode('matcapauto');
      const setTimer = window.setTimeout;
      const held = [];
      window.setTimeout = (fn, ms, ...rest) => held.push(() => fn(...rest));
      // The turning lights ask for a frame at every animation frame.
      RAMU3D.threem.setLightRotation('spherical');
      const sphere = new THREE.SphereGeometry(10, 256, 128).translate(30, 10, -30);
      window.__renders = [];
      window.__triangles = [];
      RAMU3D.threem.addCSGObject('vidD', { colorMesh: new THREE.Mesh(sphere, new THREE.MeshPhongMaterial({ color: 0x999999 })) }, 1);
      const next = (left, done) => (left ? requestAnimationFrame(() => next(left - 1, done)) : done());
      next(20, () => {
        const whileHeld = window.__renders.slice();
        const uploaded = window.__triangles[0];
        window.setTimeout = setTimer;
        held.splice(0).forEach((fn) => fn());
        next(20, () => {
          RAMU3D.threem.setLightRotation('off');
          resolve({ whileHeld, uploaded, afterwards: window.__renders.slice(whileHeld.length) });
        });
      });
    }));
    assert.deepStrictEqual(seen.whileHeld, ['target'], 'only the upload frame while the timers were held');
    assert.ok(seen.uploaded < 1000, `${seen.uploaded} triangles drawn by the upload frame of a sphere of 65,024`);
    assert.ok(seen.afterwards.filter((r) => r === 'screen').length >= 5, seen.afterwards.join(' '));
  });

  await t.test('a large mesh that arrives between the pieces of a frame is uploaded before a piece draws it, a stretch at a time', async () => {
    const seen = await page.evaluate(() => new Promise((resolve) => {
      const limits = RAMU3D.viewSplitFrame.limits;
      Object.assign(limits, { sceneTriangles: 0, pieceTriangles: 2000 });
      const setTimer = window.setTimeout;
      const held = [];
      window.setTimeout = (fn, ms, ...rest) => held.push(() => fn(...rest));
      window.__renders = [];
      window.__triangles = [];
      RAMU3D.threem.requestDraw();
      const sphere = new THREE.SphereGeometry(10, 256, 128).translate(-30, 10, 30);
      const arrived = sphere.index.count / 3;
      (function firstPiece() {
        if (window.__renders.indexOf('target') < 0) {
          requestAnimationFrame(firstPiece);
          return;
        }
        const from = window.__renders.length;
        RAMU3D.threem.addCSGObject('vidD', { colorMesh: new THREE.Mesh(sphere, new THREE.MeshPhongMaterial({ color: 0x777777 })) }, 1);
        window.setTimeout = setTimer;
        held.splice(0).forEach((fn) => fn());
        (function shown() {
          const triangles = window.__triangles.slice(from);
          const drawn = triangles.reduce((sum, n) => sum + n, 0);
          if (drawn < arrived || window.__renders.lastIndexOf('screen') < from) {
            requestAnimationFrame(shown);
            return;
          }
          resolve({ piece: limits.pieceTriangles, largest: Math.max(...triangles), drawn, arrived });
        })();
      })();
    }));
    assert.ok(seen.drawn >= seen.arrived, `${seen.drawn} triangles drawn since the sphere of ${seen.arrived} arrived`);
    assert.ok(seen.largest <= 2 * seen.piece, `${seen.largest} triangles in one call, pieces of ${seen.piece}`);
  });

  assert.deepStrictEqual(errors, []);
});
