'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const JSZip = require('jszip');
const { appPath, startApp } = require('../support/desktop');
const { SLOW_MACHINE_MS } = require('../support/poll');
const { DOCUMENT } = require('../support/export-fixture');
const { assimpInfo, assimpTriangles, read3mfMeshes, xmlErrors, readDxf, readPdf, validateGltf, readPictureZip, DRAWN, RED } = require('../support/export-readers');
const { measure, stlTriangles, unpairedEdges } = require('../support/mesh-measure');

// lib3mf in strict mode, built beside the program.
const read3mfPath = () => process.env.RAMU_READ_3MF || path.join(path.dirname(appPath()), 'tests', 'pipeline', 'read-3mf');

// The rows but HTML, with the extension the save dialog's answer gets and how a complete file ends.
const ROWS = [
  { key: 'STL', ext: 'stl', complete: (bytes) => bytes.length >= 84 && bytes.length === 84 + 50 * bytes.readUInt32LE(80) },
  { key: '3MF', ext: '3mf', complete: zipComplete },
  { key: 'OBJ', ext: 'zip', complete: zipComplete },
  { key: 'PLY', ext: 'ply', complete: endsWith('\n') },
  { key: 'AMF', ext: 'amf', complete: endsWith('</amf>\n') },
  { key: 'PNG', ext: 'zip', complete: zipComplete },
  { key: 'glTF', ext: 'zip', complete: zipComplete },
  { key: 'GLB', ext: 'glb', complete: (bytes) => bytes.length >= 12 && bytes.readUInt32LE(8) === bytes.length },
  { key: 'X3D', ext: 'x3d', complete: endsWith('</X3D>\n') },
  { key: 'DXF', ext: 'dxf', complete: endsWith('EOF\n') },
  { key: 'PDF', ext: 'pdf', complete: endsWith('%%EOF\n') },
];

function endsWith(tail) {
  return (bytes) => bytes.toString('latin1').endsWith(tail);
}

async function zipComplete(bytes) {
  return JSZip.loadAsync(bytes).then(() => true, () => false);
}

// Opens the Export menu, reports its rows, clicks each add-on row in turn and waits for the test's go-ahead
// (a marker file) before the next, so every save has the dialog's answer to itself.
const pageScript = (answer) => `
  (function () {
    var host = window.__RAMU_HOST__;
    var rows = ${JSON.stringify(ROWS.map((row) => row.key))};
    function ready() {
      var tab = window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1;
      var addons = window.RAMU3Daddons || {};
      return tab && tab.file && tab.file.name === 'Halter 2.5' && ['EXPORT_mesh', 'EXPORT_png', 'EXPORT_scene', 'EXPORT_vector'].every(function (name) {
        return addons[name] && addons[name].status === 'ready';
      });
    }
    function menuRows() {
      RAMU3D.menu.exportMenu(document.body);
      return Array.prototype.slice.call(document.querySelectorAll('#wydropdown li'));
    }
    function next(i) {
      if (i === rows.length) return;
      var row = menuRows().filter(function (li) { return li.textContent === rows[i]; })[0];
      window.__report('clicking', rows[i]);
      row.click();
      awaitGoAhead(i);
    }
    // One read at a time: reads that overlap on a busy machine would each go on to the next row.
    function awaitGoAhead(i) {
      host.fs.readFile(${JSON.stringify(answer)} + '.go-' + i).then(function () { next(i + 1); }, function () {
        setTimeout(function () { awaitGoAhead(i); }, 200);
      });
    }
    var start = setInterval(function () {
      if (!ready()) return;
      clearInterval(start);
      window.__report('menu', menuRows().map(function (li) { return li.textContent; }));
      var canvas = RAMU3D.threem.getRenderer().domElement;
      window.__report('view', [canvas.width, canvas.height]);
      next(0);
    }, 200);
  })();
`;

async function completeFile(file, complete, label, timeoutMs = SLOW_MACHINE_MS) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (fs.existsSync(file)) {
      const bytes = fs.readFileSync(file);
      if (bytes.length && (await complete(bytes))) return bytes;
    }
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  throw new Error(`${label}: ${file} not complete within ${timeoutMs} ms`);
}

test('every export row of the Export menu saves through the dialog a file its readers accept', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-exports-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const documentFile = path.join(folder, 'halter.nudo');
  fs.writeFileSync(documentFile, JSON.stringify({ fileformat: 'nudo3d', attachments: [], ...DOCUMENT }));
  const answer = path.join(folder, 'export');
  const app = await startApp([documentFile], { pageScript: pageScript(answer), env: { RAMU_TEST_DIALOG_ANSWER: answer } });
  t.after(() => app.stop());

  const menu = await app.waitForReports('menu', (values) => values.length > 0);
  assert.deepStrictEqual(menu[0].slice(0, 1 + ROWS.length), ['STL', '3MF', 'HTML', ...ROWS.slice(2).map((row) => row.key)]);

  const files = {};
  for (const [i, row] of ROWS.entries()) {
    await app.waitForReports('clicking', (values) => values.length > i);
    const written = `${answer}.${row.ext}`;
    files[row.key] = await completeFile(written, row.complete, row.key);
    fs.unlinkSync(written);
    fs.writeFileSync(`${answer}.go-${i}`, '');
  }
  const clicked = app.reports().filter((report) => report.tag === 'clicking').map((report) => report.value);
  assert.deepStrictEqual(clicked, ROWS.map((row) => row.key), 'each row clicked once, in turn');

  const height = (info, axis) => [info.min[axis], info.max[axis]];
  assert.deepStrictEqual(height(assimpInfo('desk.ply', files.PLY), 2), [0, 15]);
  const amf = assimpInfo('desk.amf', files.AMF);
  assert.deepStrictEqual([amf.meshes, ...height(amf, 2)], [4, 0, 15]);
  assert.strictEqual(xmlErrors('desk.amf', files.AMF), '');
  const meshZip = await JSZip.loadAsync(files.OBJ);
  const obj = assimpInfo('desk.obj', Buffer.from(await meshZip.file('Halter_2.obj').async('uint8array')));
  assert.deepStrictEqual([obj.meshes, obj.faces, ...height(obj, 1)], [4, amf.faces, 0, 15]);

  // 65 + 33n pictures for the five visible objects; those of the live view have the view's size.
  const pictures = readPictureZip(files.PNG);
  const items = ['w_rfel', 'rolle', 'platte', 'schrift', 'schnitt'];
  assert.strictEqual(pictures.badEntry, null);
  assert.strictEqual(pictures.names.length, 65 + 33 * items.length);
  assert.deepStrictEqual(pictures.names.filter((name) => name.endsWith('_current.png')), ['halter_2_5_all_current.png', ...items.map((item) => `${item}_current.png`)]);
  const [view] = await app.waitForReports('view', (values) => values.length > 0);
  for (const name of pictures.names) {
    const { format, width, height } = pictures.pictures[name];
    assert.deepStrictEqual([format, width, height], ['PNG', ...(name.endsWith('_current.png') ? view : [1024, 1024])], name);
  }
  // Drawn, not blank: the model in beige, then with the cube's red.
  assert.ok(pictures.share('halter_2_5_all_az045_el23.png', DRAWN) > 0.05);
  assert.deepStrictEqual([pictures.share('halter_2_5_all_az045_el23.png', RED), pictures.share('w_rfel_az045_el23.png', RED)], [0, 0]);
  assert.ok(pictures.share('halter_2_5_all_color_az045_el23.png', RED) > 0.02);

  const sceneZip = await JSZip.loadAsync(files.glTF);
  for (const bytes of [Buffer.from(await sceneZip.file('Halter_2.gltf').async('uint8array')), files.GLB]) {
    const issues = await validateGltf(bytes);
    assert.deepStrictEqual([issues.numErrors, issues.numWarnings], [0, 0], JSON.stringify(issues.messages));
  }
  assert.strictEqual(xmlErrors('desk.x3d', files.X3D), '');
  const x3d = assimpInfo('desk.x3d', files.X3D);
  assert.deepStrictEqual([x3d.faces, ...height(x3d, 1)], [amf.faces, 0, 15]);

  // Every mesh file holds the tool's closed solids of the four shown solids: the STL's volume and, but for the
  // STL's union, its triangles.
  const solids = { triangles: stlTriangles(files.STL), label: 'STL' };
  const threeMf = read3mfMeshes(read3mfPath(), files['3MF']);
  assert.deepStrictEqual([threeMf.objects.map((o) => o.name), threeMf.millimetres], [['Würfel', 'Rolle', 'Platte', 'Schrift'], true]);
  const mesh = [
    { triangles: threeMf.objects.flatMap((o) => o.mesh), label: '3MF' },
    { triangles: assimpTriangles('desk.obj', Buffer.from(await meshZip.file('Halter_2.obj').async('uint8array'))), label: 'OBJ' },
    { triangles: assimpTriangles('desk.ply', files.PLY), label: 'PLY' },
    { triangles: assimpTriangles('desk.amf', files.AMF), label: 'AMF' },
    { triangles: assimpTriangles('desk.gltf', Buffer.from(await sceneZip.file('Halter_2.gltf').async('uint8array'))), label: 'glTF' },
    { triangles: assimpTriangles('desk.glb', files.GLB), label: 'GLB' },
    { triangles: assimpTriangles('desk.x3d', files.X3D), label: 'X3D' },
  ];
  const volumeOf = (triangles) => measure(triangles.length, (k) => triangles[k]).volume;
  for (const { triangles, label } of [solids, ...mesh]) {
    assert.strictEqual(unpairedEdges(triangles.map((t) => t.map(String))), 0, `${label}: closed`);
    assert.ok(Math.abs(volumeOf(triangles) - volumeOf(solids.triangles)) < 1e-5 * volumeOf(solids.triangles), `${label}: the STL's volume`);
  }
  for (const { triangles, label } of mesh) assert.strictEqual(triangles.length, mesh[0].triangles.length, `${label}: the 3MF's triangles`);

  const drawing = readDxf(files.DXF);
  assert.strictEqual(drawing.errors, 0);
  assert.deepStrictEqual(drawing.entities.filter((e) => e[1] !== 'Schrift'), [['POLYLINE', 'W_rfel', 4], ['CIRCLE', 'Rolle', 5], ['POLYLINE', 'Platte', 4]]);
  const pdf = readPdf(files.PDF);
  assert.strictEqual(pdf.checkStatus, 0, pdf.checkOutput);
  assert.match(pdf.text, /Würfel\nBreite: 20\.00 mm\s+Hoehe: 30\.00 mm\s+\(Slice z=5\.00\)/);
});
