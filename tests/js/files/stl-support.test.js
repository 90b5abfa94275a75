'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { stlAddonContext, boxTriangles, base64Of, prism, shelf } = require('../../support/stl-addons');
const { binaryStl } = require('../../support/stl-fixtures');
const { admeshCheck } = require('../../support/admesh');

const plain = (value) => JSON.parse(JSON.stringify(value));

const stl = (triangles) => ({ vid: 'v', filetype: 'model/stl', filename: 's.stl', content: base64Of(triangles) });
const degrees = (radians) => (radians * 180) / Math.PI;

// The wedges of a processed file (the triangles after the part's own), each as its triangles and its own STL file.
function wedgesOf(attachment, partTriangles) {
  const bytes = Buffer.from(attachment.content, 'base64');
  const files = [];
  for (let start = partTriangles; start < bytes.readUInt32LE(80); start += 8) {
    const file = Buffer.alloc(84 + 50 * 8);
    file.writeUInt32LE(8, 80);
    bytes.copy(file, 84, 84 + 50 * start, 84 + 50 * (start + 8));
    files.push(file);
  }
  const triangles = [];
  for (let t = partTriangles; t < bytes.readUInt32LE(80); t++) {
    const f = (k) => bytes.readFloatLE(84 + 50 * t + 4 * k);
    triangles.push([[f(3), f(4), f(5)], [f(6), f(7), f(8)], [f(9), f(10), f(11)]]);
  }
  const wedges = [];
  for (let w = 0; w < triangles.length; w += 8) wedges.push(triangles.slice(w, w + 8));
  return { wedges, files };
}

// The angle from straight down of the wedge's sloped face (the face that touches neither the part's wall nor shelf).
function slopeAngle(wedge) {
  const sloped = wedge.find((tri) => {
    const u = tri[1].map((v, i) => v - tri[0][i]), w = tri[2].map((v, i) => v - tri[0][i]);
    const n = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]];
    return Math.abs(n[0]) > 1e-6 && Math.abs(n[2]) > 1e-6;
  });
  const u = sloped[1].map((v, i) => v - sloped[0][i]), w = sloped[2].map((v, i) => v - sloped[0][i]);
  const n = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]];
  return degrees(Math.acos(-n[2] / Math.hypot(...n)));
}

test('support wedges', async (t) => {
  const context = stlAddonContext(['addons/import_STLsupport/support.js']);
  const api = context.RAMU3D.stlSupport;
  const edgesOf = (triangles, angle) => api.findOverhangEdges(api.parseSTLToMesh(binaryStl(triangles)), angle);

  await t.test('overhang edges: where a critical face meets a wall below it', () => {
    const tiltedShelf = prism([[0, 0], [4, 0], [4, 10], [14, 20], [0, 20]], [[0, 1, 2], [0, 2, 4], [2, 3, 4]]);
    const tilted = prism([[0, 0], [10, 0], [10, 10], [0, 20]], [[0, 1, 2], [0, 2, 3]]);
    const cases = [
      ['box', boxTriangles([0, 0, 0], [5, 5, 5]), 70, 0],
      ['shelf', shelf(0), 70, 1],
      ['face tilted 45 degrees down at 70', tiltedShelf, 70, 1],
      ['face tilted 45 degrees down at 30', tiltedShelf, 30, 0],
      ['no overhang on a slanted roof', tilted, 70, 0],
    ];
    for (const [name, triangles, angle, count] of cases) assert.strictEqual(edgesOf(triangles, angle).length, count, name);
  });

  await t.test('each wedge is a closed outward prism at the chosen angle, also under a low wall', async () => {
    for (const [floor, angle, legs] of [[0, 70, [5, 13.737]], [0, 45, [5, 5]], [10, 70, [6 / Math.tan((70 * Math.PI) / 180), 6]]]) {
      const part = shelf(floor);
      const attachment = await api.process(stl(part), { angleDeg: angle });
      assert.deepStrictEqual(plain(attachment._stlsupport), {
        applied: true, angleDeg: angle, wedgeLen: 5, edges: 1, wedges: 1, trisBefore: part.length, trisAfter: part.length + 8,
        sizeBefore: 84 + 50 * part.length, sizeAfter: 84 + 50 * (part.length + 8), version: '0.1.0',
      });
      const { wedges: [wedge], files: [file] } = wedgesOf(attachment, part.length);
      const report = admeshCheck(file);
      assert.deepStrictEqual([report.facets, report.parts, report.disconnected, report.backwards, report.normalsFixed], [8, 1, 0, 0, 0], `floor ${floor}`);
      assert.ok(report.volume > 0);
      assert.ok(Math.abs(slopeAngle(wedge) - angle) <= 0.5, `slope ${slopeAngle(wedge)} at ${angle}`);
      const xs = wedge.flat().map((p) => p[0]), zs = wedge.flat().map((p) => p[2]);
      assert.ok(Math.abs(Math.max(...xs) - 4 - legs[0]) < 1e-3 && Math.abs(16 - Math.min(...zs) - legs[1]) < 1e-3, `legs at floor ${floor}`);
    }
  });

  await t.test('records why nothing was added and never adds twice', async () => {
    const box = await api.process(stl(boxTriangles([0, 0, 0], [5, 5, 5])), {});
    assert.deepStrictEqual(plain(box._stlsupport), { applied: false, reason: 'no-overhang', angleDeg: 70 });
    const once = await api.process(stl(shelf(0)), { angleDeg: 95 });
    assert.strictEqual(once._stlsupport.angleDeg, 70);
    const content = once.content;
    await api.process(once, {});
    assert.strictEqual(once.content, content);
    const sla = { ...stl(shelf(0)), filetype: 'application/sla' };
    assert.strictEqual((await api.process(sla, {}))._stlsupport, undefined);
    const broken = { filetype: 'model/stl', content: '%%%' };
    await api.process(broken, {});
    assert.strictEqual(broken.content, '%%%');
    assert.match(context.warnings.at(-1), /^\[import_STLsupport\] Keilbau fehlgeschlagen, STL unveraendert:/);
  });
});
