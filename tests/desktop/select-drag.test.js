'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { startApp, waitForWindow } = require('../support/desktop');

const DOC = {
  fileformat: 'nudo3d', vid: 'vidDrag', name: 'Ziehen', visible: true, attachments: [],
  objects: [{ vid: 'cube1', type: 'cube', name: 'Würfel', visible: true, size: { x: 20, y: 20, z: 20 }, move: { x: 0, y: 0, z: 0 } }],
};

// Once the cube is shown and the camera has been still for half a second, reports whole client pixels on its top:
// the centre (to click) and a start and an end point 12 mm apart in x and 5 mm in y (to drag). Then reports the
// selected item, and the cube's move once a drag has written it, with the document points under the drag's pixels.
const PAGE_SCRIPT = `
  (function () {
    var stillTicks = 0;
    var last = null;
    var pixels = null;
    var selected = false;
    function view() { return window.RAMU3D && RAMU3D.threem; }
    function pixelOf(p) {
      var mesh = view().getObject('cube1');
      var v = mesh.localToWorld(new THREE.Vector3(p[0], p[1], p[2])).project(view().getCamera());
      var rect = view().getRenderer().domElement.getBoundingClientRect();
      return { x: Math.round(rect.left + (v.x + 1) / 2 * rect.width), y: Math.round(rect.top + (1 - v.y) / 2 * rect.height) };
    }
    function onTop(pixel) {
      var rect = view().getRenderer().domElement.getBoundingClientRect();
      var ray = new THREE.Raycaster();
      ray.setFromCamera(new THREE.Vector2((pixel.x - rect.left) / rect.width * 2 - 1, -(pixel.y - rect.top) / rect.height * 2 + 1), view().getCamera());
      var hit = ray.ray.intersectPlane(new THREE.Plane(new THREE.Vector3(0, 1, 0), -20), new THREE.Vector3());
      return { x: hit.z, y: hit.x };
    }
    var timer = setInterval(function () {
      if (!view() || !view().getObject || !view().getObject('cube1')) return;
      if (!pixels) {
        view().stopCameraAutoRotate();
        var position = view().getCamera().position.toArray().join(',');
        stillTicks = position === last ? stillTicks + 1 : 0;
        last = position;
        if (stillTicks < 5) return;
        pixels = { click: pixelOf([10, 10, 20]), from: pixelOf([5, 15, 20]), to: pixelOf([17, 10, 20]) };
        window.__report('pixels', pixels);
        return;
      }
      var active = document.querySelector('#elementList .item.active');
      if (!selected && active) {
        selected = true;
        window.__report('selected', active.getAttribute('data-vid'));
      }
      var cube = RAMU3D.tabs.tab1.file.objects[0];
      if (cube.move.x !== 0 || cube.move.y !== 0) {
        clearInterval(timer);
        window.__report('moved', { move: cube.move, from: onTop(pixels.from), to: onTop(pixels.to) });
      }
    }, 100);
  })();
`;

function xdotool(...args) {
  execFileSync('xdotool', args.map(String));
}

test('a click selects the cube in the real program and a Ctrl+drag moves it by the distance dragged', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-drag-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const file = path.join(folder, 'ziehen.nudo');
  fs.writeFileSync(file, JSON.stringify(DOC));
  const app = await startApp([file], { pageScript: PAGE_SCRIPT });
  t.after(() => app.stop());
  const [id] = await waitForWindow('NUDO3D maker');
  const { click, from, to } = await app.waitForReport('pixels');

  xdotool('mousemove', '--window', id, click.x, click.y);
  xdotool('click', 1);
  assert.strictEqual(await app.waitForReport('selected'), 'cube1');

  // The drag starts away from the click, so its press does not make a double click (which focuses the camera).
  xdotool('mousemove', '--window', id, from.x, from.y);
  xdotool('keydown', 'ctrl');
  xdotool('mousedown', 1);
  for (let step = 1; step <= 4; step++) {
    xdotool('mousemove', '--window', id, Math.round(from.x + ((to.x - from.x) * step) / 4), Math.round(from.y + ((to.y - from.y) * step) / 4));
  }
  xdotool('mouseup', 1);
  xdotool('keyup', 'ctrl');

  const moved = await app.waitForReport('moved');
  assert.ok(Math.abs(moved.move.x - (moved.to.x - moved.from.x)) < 0.01, JSON.stringify(moved));
  assert.ok(Math.abs(moved.move.y - (moved.to.y - moved.from.y)) < 0.01, JSON.stringify(moved));
  assert.ok(Math.abs(moved.move.x - 12) < 1.5 && Math.abs(moved.move.y + 5) < 1.5, JSON.stringify(moved));
  assert.strictEqual(moved.move.z, 0);
});
