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
