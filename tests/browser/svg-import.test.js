'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/view-page');

const DOC = { vid: 'vidDoc', fileformat: 'nudo3d', name: 'Zeichnungen', visible: true, attachments: [], objects: [] };
const DEFAULT = { x: 100, y: 100 };

// The root's attributes, the size the new object gets, and for a drawing that fills its viewBox the extent of
// its outline in millimetres.
const CASES = [
  { root: 'width="40mm" height="20mm" viewBox="0 0 40 20"', size: { x: 40, y: 20 }, outline: [40, 20] },
  { root: 'width="40mm" height="40mm" viewBox="0 0 400 400"', size: { x: 40, y: 40 }, outline: [40, 40] },
  { root: 'width="4cm" height="1in"', size: { x: 40, y: 25.4 } },
  { root: 'width="96px" height="48" viewBox="0 0 2 1"', size: { x: 25.4, y: 12.7 }, outline: [25.4, 12.7] },
  { root: 'width="72pt" height="6pc"', size: { x: 25.4, y: 25.4 } },
  { root: 'width="40mm" viewBox="0 0 200 100"', size: { x: 40, y: 20 }, outline: [40, 20] },
  { root: 'height="2.5cm" viewBox="0 0 200 100"', size: { x: 50, y: 25 }, outline: [50, 25] },
  { root: 'width="100%" height="100%" viewBox="0 0 40 20"', size: DEFAULT },
  { root: 'viewBox="0 0 40 20"', size: DEFAULT },
  { root: 'width="40mm"', size: DEFAULT },
  { root: 'width="-5mm" height="abc"', size: DEFAULT },
];

function drawing(root) {
  const box = /viewBox="([^"]*)"/.exec(root);
  const [x, y, w, h] = box ? box[1].split(' ').map(Number) : [0, 0, 10, 10];
  return `<svg xmlns="http://www.w3.org/2000/svg" ${root}><rect x="${x}" y="${y}" width="${w}" height="${h}"/></svg>`;
}

// Imports the text as a file the way the Import menu hands it over; gives the new object's size and outline.
function importDrawing(text) {
  const ctx = RAMU3D.get(document.getElementById('elementList'));
  return RAMU3D.panel.attachments.addFileFromDrop(new File([text], 'zeichnung.svg', { type: 'image/svg+xml' }), ctx).then(() => {
    const file = RAMU3D.tabs.tab1.file;
    const object = file.objects[file.objects.length - 1];
    const bounds = RAMU3D.engrave.svgToCAG(object, file, Number).getBounds();
    const round = (v) => Math.round(v * 1000) / 1000;
    return {
      type: object.type,
      size: { x: object.size.x, y: object.size.y, z: object.size.z, keepRatio: object.size.keepRatio },
      outline: [round(bounds[1].x - bounds[0].x), round(bounds[1].y - bounds[0].y)],
    };
  });
}

test('an imported SVG drawing gets the size its root gives', async (t) => {
  const session = await startSession();
  t.after(() => session.close());
  const { page, errors } = await session.open('', { doc: DOC });
  await page.evaluate(() => RAMU3D.threem.pause());

  for (const { root, size, outline } of CASES) {
    await t.test(root, async () => {
      const made = await page.evaluate(importDrawing, drawing(root));
      assert.strictEqual(made.type, 'svg');
      assert.deepStrictEqual(made.size, { ...size, z: 3, keepRatio: true });
      if (outline) assert.deepStrictEqual(made.outline, outline);
    });
  }
  assert.deepStrictEqual(errors, []);
});
