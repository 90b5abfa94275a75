'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/view-page');

const DOC = {
  vid: 'vidDoc', fileformat: 'nudo3d', name: 'Erstes Bild', visible: true, attachments: [],
  objects: [{ vid: 'vidA', type: 'cube', name: 'A', visible: true }],
};

// The colour of the view's middle column at its top and bottom row, drawn with the floor hidden, so that only
// the background shows.
function backgroundEdges() {
  RAMU3D.threem.hideGrid();
  const renderer = RAMU3D.threem.getRenderer();
  renderer.render(RAMU3D.threem.getScene(), RAMU3D.threem.getCamera());
  const gl = renderer.getContext();
  const x = Math.floor(gl.drawingBufferWidth / 2);
  const pixel = (y) => {
    const bytes = new Uint8Array(4);
    gl.readPixels(x, y, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, bytes);
    return Array.from(bytes.slice(0, 3));
  };
  return { top: pixel(gl.drawingBufferHeight - 1), bottom: pixel(0) };
}

test('the view\'s first frame', async (t) => {
  const session = await startSession();
  t.after(() => session.close());

  await t.test('hands no canvas to WebGL in the dark theme, whose background runs from #1c1c20 to #0a0a0c', async () => {
    const { page, errors } = await session.open('#theme=dark&autorotate=0', { doc: DOC, recordCanvasUploads: true });
    await page.evaluate(() => new Promise((resolve) => RAMU3D.threem.afterFirstFrame(resolve)));
    const uploads = await page.evaluate(() => window.__canvasUploads);
    assert.deepStrictEqual(uploads.filter((upload) => !upload.afterFirstFrame), [], 'canvases uploaded up to the first frame');
    const edges = await page.evaluate(backgroundEdges);
    const near = (got, want) => got.every((value, i) => Math.abs(value - want[i]) <= 2);
    assert.ok(near(edges.top, [0x1c, 0x1c, 0x20]), `top ${edges.top}`);
    assert.ok(near(edges.bottom, [0x0a, 0x0a, 0x0c]), `bottom ${edges.bottom}`);
    assert.deepStrictEqual(errors, []);
    await page.close();
  });
});
