'use strict';
// Drawings dropped on the page engrave as they are painted, on the WebAssembly build's road and on the built-in
// engine's; a drawing of tangled outlines is refused with a message instead of holding the page, and one nested
// past the page's bound is refused as it is dropped.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { startSession } = require('../support/view-page');
const { renderedArea } = require('../support/svg-reference');

const DOC = { vid: 'vidDoc', fileformat: 'nudo3d', name: 'Zeichnungen', visible: true, attachments: [], objects: [] };

// A line icon with an invisible frame, arcs with compact flags and open subpaths, and a filled badge.
const BELL = `<svg xmlns="http://www.w3.org/2000/svg" width="48mm" height="48mm" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">
  <path stroke="none" d="M0 0h24v24H0z" fill="none"/>
  <path d="M10 5a2 2 0 1 1 4 0a7 7 0 0 1 4 6v3a4 4 0 0 0 2 3h-16a4 4 0 0 0 2-3v-3a7 7 0 0 1 4-6"/>
  <path d="M9 17v1a3 3 0 006 0v-1"/>
  <circle cx="18" cy="5" r="3" fill="currentColor" stroke="none"/>
</svg>`;
const TANGLE = zlib.gunzipSync(fs.readFileSync(path.join(__dirname, '../pipeline/hostile/svg-random-4000.svg.gz'))).toString('utf8');
const DEEP = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">${'<g>'.repeat(100000)}<rect width="5" height="5"/>${'</g>'.repeat(100000)}</svg>`;

// Records what the view is given: for each object its solid's volume and open edges, or the error it shows.
function recordView() {
  window.__shown = {};
  window.__failed = {};
  RAMU3D.threem.pause();
  RAMU3D.threem.addCSGObject = function (vid, pair) {
    const geometry = pair.colorMesh.geometry;
    const position = geometry.attributes.position;
    const index = geometry.index ? geometry.index.array : null;
    const count = index ? index.length : position.count;
    const corner = (i) => [position.getX(index ? index[i] : i), position.getY(index ? index[i] : i), position.getZ(index ? index[i] : i)];
    const key = (p) => p.map((v) => Math.round(v * 1e4)).join(',');
    const edges = new Map();
    let sixVolume = 0;
    for (let t = 0; t < count; t += 3) {
      const [a, b, c] = [corner(t), corner(t + 1), corner(t + 2)];
      sixVolume += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
      [[a, b], [b, c], [c, a]].forEach(([p, q]) => {
        const forward = key(p) + '>' + key(q);
        const back = key(q) + '>' + key(p);
        if (edges.get(back)) edges.set(back, edges.get(back) - 1);
        else edges.set(forward, (edges.get(forward) || 0) + 1);
      });
    }
    window.__shown[vid] = { volume: Math.abs(sixVolume / 6), openEdges: Array.from(edges.values()).filter((n) => n !== 0).length };
  };
  RAMU3D.threem.setErrorState = function (vid, message) {
    window.__failed[vid] = String(message && message.message ? message.message : message);
  };
}

// Drops the drawing as a file; gives the new object's vid and size, or null when none was added.
function dropDrawing(text) {
  const ctx = RAMU3D.get(document.getElementById('elementList'));
  const file = RAMU3D.tabs.tab1.file;
  const before = file.objects.length;
  return RAMU3D.panel.attachments.addFileFromDrop(new File([text], 'zeichnung.svg', { type: 'image/svg+xml' }), ctx).then(() => {
    if (file.objects.length === before) return null;
    const object = file.objects[file.objects.length - 1];
    return { vid: object.vid, size: { x: object.size.x, y: object.size.y, z: object.size.z } };
  });
}

async function waitForView(page, vid) {
  await page.waitForFunction((v) => window.__shown[v] || window.__failed[v], vid);
  return page.evaluate((v) => ({ shown: window.__shown[v], failed: window.__failed[v] }), vid);
}

// A page on the road, its view recording.
async function openRoad(session, road) {
  const opened = await session.open('', road.options);
  if (road.options.engineStatus !== null) await opened.page.waitForFunction(() => RAMU3Daddons.VER_aviradazuruv.status === 'ready');
  await opened.page.evaluate(recordView);
  return opened;
}

const ROADS = [
  { name: 'the WebAssembly build', options: { doc: DOC, realViews: true } },
  { name: 'the built-in engine', options: { doc: DOC, realViews: true, engineStatus: null } },
];

test('a dropped icon engraves as rsvg-convert paints it, closed, on each road', async (t) => {
  const session = await startSession();
  t.after(() => session.close());
  const painted = renderedArea(BELL, { w: 24, h: 24 }, 20);
  for (const road of ROADS) {
    await t.test(road.name, async () => {
      const { page, errors } = await openRoad(session, road);
      const made = await page.evaluate(dropDrawing, BELL);
      assert.deepStrictEqual(made.size, { x: 48, y: 48, z: 3 });
      const view = await waitForView(page, made.vid);
      assert.strictEqual(view.failed, undefined);
      assert.strictEqual(view.shown.openEdges, 0, 'the solid is closed');
      const area = view.shown.volume / made.size.z / 4;
      assert.ok(Math.abs(area - painted) <= 0.03 * painted, `area ${area} against ${painted} painted`);
      assert.deepStrictEqual(errors, []);
    });
  }
});

test('a drawing of 4,000 tangled points is refused naming _polygons; one nested 100,000 deep as it is dropped', async (t) => {
  const session = await startSession();
  t.after(() => session.close());
  for (const road of ROADS) {
    await t.test(road.name, async () => {
      const { page, errors } = await openRoad(session, road);
      const made = await page.evaluate(dropDrawing, TANGLE);
      const view = await waitForView(page, made.vid);
      assert.strictEqual(view.shown, undefined);
      assert.match(view.failed, /_polygons: die Umrisse treffen sich mehr als 100000 Mal/);

      const alerts = [];
      page.on('dialog', (dialog) => {
        alerts.push(dialog.message());
        dialog.dismiss();
      });
      assert.strictEqual(await page.evaluate(dropDrawing, DEEP), null, 'nothing is added');
      assert.deepStrictEqual(alerts, ['Error loading file: svgVid: die Zeichnung verschachtelt ihre Elemente tiefer als 256 Ebenen']);
      assert.deepStrictEqual(errors, []);
    });
  }
});
