'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/view-page');
const { waitForStillCamera, pixelOf, pointAtHeight, openObject, drag } = require('../support/interaction-page');

// A lone cube, a union built on it standing 60 mm beside it, and a cube whose x is an expression.
const SCENE_DOC = {
  vid: 'docScene', fileformat: 'nudo3d', name: 'Szene', visible: true, attachments: [],
  objects: [
    { vid: 'cube1', type: 'cube', name: 'Würfel', visible: true, size: { x: 20, y: 20, z: 20 }, move: { x: 0, y: 0, z: 0 }, color: { color: '#ff0000' } },
    { vid: 'onCube', type: 'union', name: 'Auf Würfel', visible: true, baseObjects: ['cube1'], move: { x: 60, y: 0, z: 0 } },
    { vid: 'exprCube', type: 'cube', name: 'Ausdruck', visible: true, size: { x: 10, y: 10, z: 10 }, move: { x: '=-40', y: -40, z: 0 } },
  ],
};

// Mesh boxes in view coordinates, to see which mesh moved where.
function boxOf(page, vid) {
  return page.evaluate((id) => {
    const mesh = RAMU3D.threem.getObject(id);
    return mesh ? new THREE.Box3().setFromObject(mesh).min.toArray() : null;
  }, vid);
}

// Client pixel of a point given relative to the object's lower corner at its current move (meshes are built
// in document coordinates).
async function pixelAt(page, vid, offset) {
  const { move } = await openObject(page, vid);
  const at = ['x', 'y', 'z'].map((k, i) => (typeof move[k] === 'number' ? move[k] : Number(move[k].slice(1))) + offset[i]);
  return pixelOf(page, vid, at);
}

async function armMove(page) {
  const button = page.locator('button', { hasText: '✥' });
  await button.dispatchEvent('pointerdown');
  await page.waitForFunction(() => RAMU3D.threem.isMoveArmed());
}

test('picking and moving in the 3D view', async (t) => {
  const session = await startSession();
  t.after(() => session.close());
  const { page, errors } = await session.open('#autorotate=0', { doc: SCENE_DOC, realViews: true });
  // Software WebGL draws a small view much faster; every pointer event waits for a frame.
  await page.setViewportSize({ width: 900, height: 600 });
  await page.waitForFunction(() => ['cube1', 'onCube', 'exprCube'].every((v) => RAMU3D.threem.getObject(v)), null);
  await waitForStillCamera(page);
  const activeItem = () => page.evaluate(() => {
    const item = document.querySelector('#elementList .item.active');
    return item ? item.getAttribute('data-vid') : null;
  });

  await t.test('a click on the cube selects it and opens its item', async () => {
    assert.strictEqual(await page.locator('button', { hasText: '✥' }).isVisible(), false);
    const top = await pixelAt(page, 'cube1', [10, 10, 20]);
    await page.mouse.click(top.x, top.y);
    await page.waitForFunction(() => document.querySelector('#elementList .item.active[data-vid="cube1"]'));
    assert.strictEqual(await page.locator('button', { hasText: '✥' }).isVisible(), true);
  });

  await t.test('with ✥ armed a drag moves the cube by the distance dragged, the panel and the union follow', async () => {
    const unionBefore = await boxOf(page, 'onCube');
    await armMove(page);
    const from = await pixelAt(page, 'cube1', [10, 10, 20]);
    const to = await pixelAt(page, 'cube1', [22, 5, 20]);
    await drag(page, from, to);
    const cube = await openObject(page, 'cube1');
    // The distance dragged: between the points of the top face under the pointer at press and release.
    const [a, b] = [await pointAtHeight(page, from, 20), await pointAtHeight(page, to, 20)];
    assert.ok(Math.abs(cube.move.x - (b.x - a.x)) < 0.002 && Math.abs(cube.move.y - (b.y - a.y)) < 0.002, JSON.stringify([cube.move, a, b]));
    assert.ok(Math.abs(cube.move.x - 12) < 1.5 && Math.abs(cube.move.y + 5) < 1.5, JSON.stringify(cube.move));
    assert.strictEqual(cube.move.z, 0);
    assert.strictEqual(await page.evaluate(() => RAMU3D.threem.isMoveArmed()), false);
    const shown = await page.evaluate(() => ['x', 'y'].map((k) => document.querySelector(`#elementList .item[data-vid="cube1"] .subpanel[data-sub="move"] [data-key="move.${k}"]`).value));
    assert.deepStrictEqual(shown.map(Number), [cube.move.x, cube.move.y]);
    // Document x is view z, document y view x.
    await page.waitForFunction(([before, x, y]) => {
      const mesh = RAMU3D.threem.getObject('onCube');
      const min = new THREE.Box3().setFromObject(mesh).min;
      return Math.abs(min.z - before[2] - x) < 0.01 && Math.abs(min.x - before[0] - y) < 0.01;
    }, [unionBefore, cube.move.x, cube.move.y]);
  });

  await t.test('Shift and a drag move the cube along z only', async () => {
    await page.waitForFunction(() => !RAMU3D.threem.getObject('cube1').position.lengthSq());
    await waitForStillCamera(page);
    const before = await openObject(page, 'cube1');
    const from = await pixelAt(page, 'cube1', [10, 10, 20]);
    const to = await pixelAt(page, 'cube1', [10, 10, 28]);
    await page.keyboard.down('Control');
    await page.keyboard.down('Shift');
    await drag(page, from, to);
    await page.keyboard.up('Shift');
    await page.keyboard.up('Control');
    const cube = await openObject(page, 'cube1');
    assert.ok(Math.abs(cube.move.z - 8) < 1, JSON.stringify(cube.move));
    assert.deepStrictEqual([cube.move.x, cube.move.y], [before.move.x, before.move.y]);
  });

  await t.test('a drag onto an axis held by an expression moves only the free axis', async () => {
    await waitForStillCamera(page);
    const from = await pixelAt(page, 'exprCube', [5, 5, 10]);
    const to = await pixelAt(page, 'exprCube', [11, 9, 10]);
    await page.keyboard.down('Control');
    await drag(page, from, to);
    await page.keyboard.up('Control');
    const cube = await openObject(page, 'exprCube');
    assert.strictEqual(cube.move.x, '=-40');
    const [a, b] = [await pointAtHeight(page, from, 10), await pointAtHeight(page, to, 10)];
    assert.ok(Math.abs(cube.move.y - (-40 + b.y - a.y)) < 0.002, JSON.stringify([cube.move, a, b]));
  });

  await t.test('a drag whose document was replaced meanwhile writes nothing and puts the mesh back', async () => {
    await page.waitForFunction(() => !RAMU3D.threem.getObject('cube1').position.lengthSq());
    await waitForStillCamera(page);
    const from = await pixelAt(page, 'cube1', [10, 10, 20]);
    const to = await pixelAt(page, 'cube1', [20, 20, 20]);
    const before = await openObject(page, 'cube1');
    await page.keyboard.down('Control');
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 8 });
    // As undo or opening a file does: a new document record becomes the open one.
    const replaced = await page.evaluate(() => {
      const old = RAMU3D.tabs.tab1.file;
      window.__oldDocument = old;
      RAMU3D.tabs.tab1 = { file: JSON.parse(JSON.stringify(old)) };
      return JSON.stringify(old);
    });
    await page.mouse.up();
    await page.keyboard.up('Control');
    const after = await page.evaluate(() => ({
      old: JSON.stringify(window.__oldDocument),
      open: RAMU3D.tabs.tab1.file.objects.find((o) => o.vid === 'cube1').move,
      position: RAMU3D.threem.getObject('cube1').position.toArray(),
    }));
    assert.strictEqual(after.old, replaced);
    assert.deepStrictEqual(after.open, before.move);
    assert.deepStrictEqual(after.position, [0, 0, 0]);
  });

  // Last, as the camera turns on for a while after an orbit.
  await t.test('an orbit drag that ends on another object does not select it', async () => {
    await waitForStillCamera(page);
    const from = await pixelAt(page, 'exprCube', [5, 5, 10]);
    const to = await pixelAt(page, 'onCube', [10, 10, 20]);
    const before = await activeItem();
    await drag(page, from, to);
    assert.strictEqual(await activeItem(), before);
    assert.notStrictEqual(before, 'onCube');
  });

  assert.deepStrictEqual(errors, []);
});

// A rectangle with a plate built on it, a circle whose x is an expression, and parameters for the preview.
const FLAT_DOC = {
  vid: 'docFlat', fileformat: 'nudo3d', name: 'Flach', visible: true, attachments: [],
  objects: [
    { vid: 'rect1', type: 'rectangle', name: 'Rechteck', visible: true, size: { x: 30, y: 20 }, move: { x: 10, y: 5 }, color: { color: '#ff0000' } },
    { vid: 'plate1', type: 'plate', name: 'Platte', visible: true, outershell: 'rect1', innercuts: [], size: { depth: 3 } },
    { vid: 'circ1', type: 'circle', name: 'Kreis', visible: true, size: { diameter: 10 }, move: { x: '=-20', y: -20 }, color: { color: '#00ff00' } },
  ],
};

// The view transform the editor uses after fitting: the page's fit over the engine's contours.
function fittedView(page) {
  return page.evaluate(() => new Promise((resolve) => {
    const file = RAMU3D.tabs.tab1.file;
    const vids = file.objects.filter((o) => RAMU3D.is2DObjectType(o.type) && o.visible !== false).map((o) => o.vid);
    RAMU3D.async.generateCAGs(file, vids, 32, (results) => {
      const geo = RAMU3D.editor2dGeometry;
      const canvas = document.getElementById('editor2d-canvas');
      const rect = canvas.getBoundingClientRect();
      const view = geo.fit(geo.contoursBox(results.map((r) => r.cag).filter(Boolean)), rect.width, rect.height);
      resolve({ view, left: rect.left, top: rect.top, width: rect.width, height: rect.height });
    });
  }));
}

// Whole pixels, as the browser reports mouse positions.
function toClient(frame, x, y) {
  return {
    x: Math.round(frame.left + x * frame.view.scale + frame.view.originX),
    y: Math.round(frame.top + frame.view.originY - y * frame.view.scale),
  };
}

// Red channel of the canvas at client points (device pixels taken into account).
function redAt(page, points) {
  return page.evaluate((list) => {
    const canvas = document.getElementById('editor2d-canvas');
    const rect = canvas.getBoundingClientRect();
    const ratio = canvas.width / rect.width;
    const ctx = canvas.getContext('2d');
    return list.map((p) => {
      const data = ctx.getImageData(Math.round((p.x - rect.left) * ratio), Math.round((p.y - rect.top) * ratio), 1, 1).data;
      return data[0] > 200 && data[1] < 80 && data[2] < 80;
    });
  }, points);
}

// Waits until the canvas is red at every point of reds and at none of clears.
function waitForRed(page, reds, clears) {
  return page.waitForFunction(([shown, free]) => {
    const canvas = document.getElementById('editor2d-canvas');
    const rect = canvas.getBoundingClientRect();
    const ratio = canvas.width / rect.width;
    const red = (p) => {
      const px = canvas.getContext('2d').getImageData(Math.round((p.x - rect.left) * ratio), Math.round((p.y - rect.top) * ratio), 1, 1).data;
      return px[0] > 200 && px[1] < 80 && px[2] < 80;
    };
    return shown.every(red) && !free.some(red);
  }, [reds, clears]);
}

// The closed editor's contours are of no use and cost the page a solve and a copy of the document at every change.
test('the 2D editor works out contours only while it is open', async () => {
  const session = await startSession();
  try {
    const { page, errors } = await session.open('#autorotate=0', { doc: FLAT_DOC, realViews: true });
    await page.waitForFunction(() => RAMU3D.threem.getObject('plate1'), null);
    await page.clock.install();
    await page.evaluate(() => {
      const generate = RAMU3D.async.generateCAGs;
      window.contourRequests = [];
      RAMU3D.async.generateCAGs = function (file, vids) {
        window.contourRequests.push(vids.slice());
        return generate.apply(this, arguments);
      };
    });
    await page.evaluate(() => RAMU3D.editor2d.refresh(RAMU3D.tabs.tab1.file));
    await page.clock.runFor(5000);
    assert.deepStrictEqual(await page.evaluate(() => window.contourRequests), []);
    await page.evaluate(() => RAMU3D.editor2d.open(RAMU3D.tabs.tab1.file, 'rect1'));
    await page.clock.runFor(1000);
    assert.deepStrictEqual(await page.evaluate(() => window.contourRequests), [['rect1', 'circ1']]);
    assert.deepStrictEqual(errors, []);
  } finally {
    await session.close();
  }
});

test('the 2D editor', async (t) => {
  const session = await startSession();
  t.after(() => session.close());
  const { page, errors } = await session.open('#autorotate=0&theme=light', { doc: FLAT_DOC, realViews: true });
  await page.setViewportSize({ width: 900, height: 600 });
  await page.waitForFunction(() => RAMU3D.threem.getObject('plate1'), null);
  let frame;

  await t.test('selecting the rectangle opens the editor with its contour fitted, rulers and grid', async () => {
    await page.locator('#elementList .item[data-vid="rect1"] .head').click();
    await page.waitForFunction(() => RAMU3D.editor2d.isOpen() && RAMU3D.editor2d.getSelectedVid() === 'rect1');
    assert.strictEqual(await page.locator('#three-container').isVisible(), false);
    frame = await fittedView(page);
    const inside = [toClient(frame, 11, 6), toClient(frame, 39, 24)];
    const outside = [toClient(frame, 9, 6), toClient(frame, 41, 24), toClient(frame, 25, 26)];
    await page.waitForFunction(([a, b]) => {
      const canvas = document.getElementById('editor2d-canvas');
      const rect = canvas.getBoundingClientRect();
      const ratio = canvas.width / rect.width;
      const px = (p) => canvas.getContext('2d').getImageData(Math.round((p.x - rect.left) * ratio), Math.round((p.y - rect.top) * ratio), 1, 1).data;
      return px(a)[0] > 200 && px(b)[0] > 200 && px(a)[1] < 80;
    }, inside);
    assert.deepStrictEqual(await redAt(page, outside), [false, false, false]);
    const ruler = await page.evaluate(() => {
      const canvas = document.getElementById('editor2d-canvas');
      const ratio = canvas.width / canvas.getBoundingClientRect().width;
      const ctx = canvas.getContext('2d');
      // Inside the bottom ruler, left of its first tick would need luck; sample the ruler's background row.
      const row = ctx.getImageData(0, Math.round(canvas.height - 3 * ratio), canvas.width, 1).data;
      let background = 0;
      for (let i = 0; i < row.length; i += 4) if (row[i] === 0xf4 && row[i + 1] === 0xf4 && row[i + 2] === 0xf4) background++;
      return background / (row.length / 4);
    });
    assert.ok(ruler > 0.5, `ruler background share ${ruler}`);
  });

  await t.test('the wheel zooms about the pointer', async () => {
    const pointer = toClient(frame, 35, 10);
    await page.mouse.move(pointer.x, pointer.y);
    await page.mouse.wheel(0, -100);
    const zoomed = { ...frame, view: await page.evaluate(([v, x, y]) => RAMU3D.editor2dGeometry.zoomAbout(v, 1.1, x, y), [frame.view, pointer.x - frame.left, pointer.y - frame.top]) };
    // Right edge of the rectangle moved away from the pointer by the factor, the pointer's point stayed.
    const edgeIn = toClient(zoomed, 39.6, 10);
    const edgeOut = toClient(zoomed, 40.4, 10);
    await page.waitForFunction(([a, b]) => {
      const canvas = document.getElementById('editor2d-canvas');
      const rect = canvas.getBoundingClientRect();
      const ratio = canvas.width / rect.width;
      const px = (p) => canvas.getContext('2d').getImageData(Math.round((p.x - rect.left) * ratio), Math.round((p.y - rect.top) * ratio), 1, 1).data;
      return px(a)[0] > 200 && px(a)[1] < 80 && !(px(b)[0] > 200 && px(b)[1] < 80);
    }, [edgeIn, edgeOut]);
    frame = zoomed;
  });

  await t.test('a guide pulled from the bottom ruler is stored, and a dragged rectangle snaps its edge to it', async () => {
    const before = await page.evaluate(() => RAMU3D.tabs.tab1.file.lastmodify);
    const start = { x: toClient(frame, 2, 0).x, y: frame.top + frame.height - 10 };
    // Released back on the ruler: nothing changes.
    await drag(page, start, { x: start.x, y: start.y - 4 });
    assert.deepStrictEqual(await page.evaluate(() => [RAMU3D.tabs.tab1.file.guides, RAMU3D.tabs.tab1.file.lastmodify]), [undefined, before]);
    await drag(page, start, toClient(frame, 2, 30.01));
    assert.deepStrictEqual(await page.evaluate(() => RAMU3D.tabs.tab1.file.guides), [{ axis: 'y', pos: 30 }]);

    // Dragging the rectangle up by 4.7 mm puts its top edge 0.3 mm under the guide: it snaps onto it.
    await page.keyboard.down('Control');
    await drag(page, toClient(frame, 20, 10), toClient(frame, 20, 14.7));
    await page.keyboard.up('Control');
    const rect = await openObject(page, 'rect1');
    assert.deepStrictEqual(rect.move, { x: 10, y: 10 });
    await page.waitForFunction(() => {
      const field = document.querySelector('#elementList .item[data-vid="rect1"] .subpanel[data-sub="move"] [data-key="move.y"]');
      return field && Number(field.value) === 10;
    });
  });

  await t.test('Shift+Right adds 10 mm to move.x and rebuilds the plate; an expression axis is never nudged', async () => {
    const plateBefore = await boxOf(page, 'plate1');
    await page.keyboard.press('Shift+ArrowRight');
    assert.deepStrictEqual((await openObject(page, 'rect1')).move, { x: 20, y: 10 });
    await page.waitForFunction((before) => {
      const min = new THREE.Box3().setFromObject(RAMU3D.threem.getObject('plate1')).min;
      return Math.abs(min.z - before[2] - 10) < 0.01;
    }, plateBefore);

    await page.locator('#elementList .item[data-vid="circ1"] .head').click();
    await page.waitForFunction(() => RAMU3D.editor2d.getSelectedVid() === 'circ1');
    await page.keyboard.press('Shift+ArrowRight');
    await page.keyboard.press('ArrowUp');
    assert.deepStrictEqual((await openObject(page, 'circ1')).move, { x: '=-20', y: -19 });
  });

  await t.test('with nothing selected the arrow keys pan by a tenth of the canvas: Left and Down move the origin back', async () => {
    const empty = toClient(frame, -5, 5);
    await page.mouse.click(empty.x, empty.y);
    await page.waitForFunction(() => RAMU3D.editor2d.getSelectedVid() === null);
    // The rectangle now spans x 20..50 and y 10..30 (its right edge may lie beyond the canvas): points just inside
    // its left, bottom and top edges are red, points just outside them are not.
    const rows = [['ArrowLeft', -0.1, 0], ['ArrowUp', 0, 0.1], ['ArrowRight', 0.1, 0], ['ArrowDown', 0, -0.1]];
    for (const [key, dx, dy] of rows) {
      await page.keyboard.press(key);
      const view = { ...frame.view, originX: frame.view.originX + dx * frame.width, originY: frame.view.originY + dy * frame.height };
      frame = { ...frame, view };
      const inside = [toClient(frame, 21, 20), toClient(frame, 35, 11), toClient(frame, 35, 29)];
      const outside = [toClient(frame, 19, 20), toClient(frame, 35, 9), toClient(frame, 35, 31)];
      await waitForRed(page, inside, outside);
    }
  });

  await t.test('a touch cancelled during a drag ends it and writes nothing; the next one-finger pan only pans', async () => {
    // One finger's touch events as the canvas receives them.
    const touch = (type, point) => page.evaluate(([kind, p]) => {
      const event = new Event(kind, { bubbles: true, cancelable: true });
      Object.defineProperty(event, 'touches', { value: p ? [{ clientX: p.x, clientY: p.y }] : [] });
      document.getElementById('editor2d-canvas').dispatchEvent(event);
    }, [type, point]);
    const before = await page.evaluate(() => RAMU3D.tabs.tab1.file.lastmodify);
    await armMove(page);
    await touch('touchstart', toClient(frame, 25, 20));
    await page.waitForFunction(() => RAMU3D.editor2d.getSelectedVid() === 'rect1');
    await touch('touchmove', toClient(frame, 35, 25));
    const moveField = (axis) => page.evaluate((key) => document.querySelector(
      `#elementList .item[data-vid="rect1"] .subpanel[data-sub="move"] [data-key="${key}"]`).value, `move.${axis}`);
    assert.notStrictEqual(await moveField('x'), '20', 'the drag shows its provisional position');
    await touch('touchcancel', null);
    assert.deepStrictEqual([await moveField('x'), await moveField('y')], ['20', '10']);

    const empty = toClient(frame, -5, 5);
    await touch('touchstart', empty);
    await touch('touchmove', { x: empty.x + 30, y: empty.y - 20 });
    await touch('touchend', null);
    frame = { ...frame, view: { ...frame.view, originX: frame.view.originX + 30, originY: frame.view.originY - 20 } };
    assert.deepStrictEqual(await page.evaluate(() => [RAMU3D.tabs.tab1.file.objects[0].move, RAMU3D.tabs.tab1.file.lastmodify]),
      [{ x: 20, y: 10 }, before]);
    await waitForRed(page, [toClient(frame, 21, 20)], [toClient(frame, 19, 20)]);
  });

  await t.test('a right click on empty space closes the editor and the 3D view comes back', async () => {
    const empty = toClient(frame, -5, 5);
    await page.mouse.click(empty.x, empty.y, { button: 'right' });
    await page.waitForFunction(() => !RAMU3D.editor2d.isOpen());
    assert.strictEqual(await page.locator('#editor2d-canvas').isVisible(), false);
    assert.strictEqual(await page.locator('#three-container').isVisible(), true);
    // Rendering resumed: the renderer draws frames again.
    const frames = await page.evaluate(() => RAMU3D.threem.getRenderer().info.render.frame);
    await page.waitForFunction((n) => RAMU3D.threem.getRenderer().info.render.frame > n + 2, frames);
  });

  assert.deepStrictEqual(errors, []);
});
