'use strict';
// An STL dropped on the real program: the import chooser asks, and the splitter makes one object per body.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { playOnce, startApp } = require('../support/desktop');
const { boxTriangles } = require('../support/stl-addons');
const { binaryStl } = require('../support/stl-fixtures');
const { admeshCheck } = require('../support/admesh');
const { sphereStl, PAGE_FUNCTIONS } = require('../support/camera-framing');

// The sphere of a user's import after New.
const BALL = { centre: [100, 80, 40], radius: 40 };

const DOC = { vid: 'vidDoc', fileformat: 'nudo3d', name: 'Import', attachments: [], objects: [] };
const TWO_BODIES = binaryStl(boxTriangles([0, 0, 0], [10, 10, 10]).concat(boxTriangles([20, 0, 0], [30, 10, 10])));

const PAGE_SCRIPT = playOnce(`
  await until(function () { return RAMU3D.tabs && RAMU3D.tabs.tab1 && file().vid === 'vidDoc'; });
  var bytes = Uint8Array.from(atob(${JSON.stringify(TWO_BODIES.toString('base64'))}), function (c) { return c.charCodeAt(0); });
  var transfer = new DataTransfer();
  transfer.items.add(new File([bytes], 'duo.stl'));
  document.getElementById('app').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  var confirm = await until(function () { return document.querySelector('#stlmenu-overlay .stlmenu-btn.primary'); });
  var ticked = Array.from(document.querySelectorAll('#stlmenu-overlay .stlmenu-item input[type=checkbox]')).map(function (b) { return b.checked; });
  confirm.click();
  await until(function () { return file().attachments.length === 2; });
  window.__report('stl', {
    ticked: ticked,
    attachments: file().attachments.map(function (a) { return [a.filename, a.triCount, a.content]; }).sort(),
    objects: file().objects.map(function (o) { return o.type; }),
  });
`);

test('an STL dropped on the real program is split into its bodies', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-stl-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const documentFile = path.join(folder, 'import.nudo');
  fs.writeFileSync(documentFile, JSON.stringify(DOC));
  const app = await startApp([documentFile], { pageScript: PAGE_SCRIPT });
  t.after(() => app.stop());

  const report = await app.waitForReport('stl');
  assert.ok(report.ticked.length >= 2 && report.ticked.every(Boolean));
  assert.deepStrictEqual(report.attachments.map(([name, count]) => [name, count]), [['duo_1.stl', 12], ['duo_2.stl', 12]]);
  assert.deepStrictEqual(report.objects, ['polygons', 'polygons']);
  for (const [, , content] of report.attachments) {
    const checked = admeshCheck(Buffer.from(content, 'base64'));
    assert.deepStrictEqual([checked.facets, checked.parts, checked.backwards, checked.normalsFixed], [12, 1, 0, 0]);
  }
});

// New, the camera close to where the start document was framed (as after a user's zoom) with only a sliver of
// the sphere to come inside the view, then Import -> STL: reports whether a fit was due when the sphere came and
// how the view shows it once the camera stands still.
const FRAMING_SCRIPT = playOnce(`
  ${PAGE_FUNCTIONS}
  function shown() {
    var map = RAMU3D.threem.getObjectMap();
    return file().objects.every(function (o) { return o.visible === false || o.type === 'parameter' || o.type === 'intersect' || map.has(o.vid); });
  }
  await until(function () { return RAMU3D.threem && RAMU3D.threem.getObjectMap().size > 0 && shown() && !RAMU3D.threem.isCameraFitting(); });
  RAMU3D.threem.stopCameraAutoRotate();
  var target = sceneCentre();
  var newEntry = document.querySelector('#mainmenu [onclick*="newFile"]');
  newEntry.click();
  // The new document's fit, which finds nothing to frame, has passed.
  await until(function () { return file().objects.length === 0 && RAMU3D.threem.getObjectMap().size === 0 && !RAMU3D.threem.isCameraFitting(); });
  var placed = cameraBeside(target, ${JSON.stringify(BALL.centre)}, 1.1);
  recordFitsDue();
  RAMU3D.menu.importAs(newEntry, 'stl');
  var confirm = await until(function () { return document.querySelector('#stlmenu-overlay .stlmenu-btn.primary'); });
  confirm.click();
  await until(function () { return window.__fitDue.length > 0; });
  var due = window.__fitDue[0][1];
  var last = null;
  await until(function () {
    var now = RAMU3D.threem.getCamera().position.toArray();
    var still = last && now.every(function (v, i) { return v === last[i]; });
    last = now;
    return !due || (still && !RAMU3D.threem.isCameraFitting() && now.some(function (v, i) { return v !== placed[i]; }));
  });
  window.__report('framing', { due: due, seen: sceneInView() });
`);

test('an STL imported after New outside the view is framed in the real program', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-stl-frame-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const ball = path.join(folder, 'kugel.stl');
  fs.writeFileSync(ball, sphereStl(BALL.centre, BALL.radius, 24));
  const app = await startApp([], { pageScript: FRAMING_SCRIPT, env: { RAMU_TEST_DIALOG_ANSWER: ball } });
  t.after(() => app.stop());
  const { due, seen } = await app.waitForReport('framing');
  assert.strictEqual(due, true, `a fit is due when the sphere comes (the view showed ${JSON.stringify(seen)})`);
  assert.ok(seen.most <= 1 && !seen.inside, `the sphere reaches ${seen.most} of the view's half size`);
});
