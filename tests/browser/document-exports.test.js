'use strict';
// The Export menu's formats of documents users feed to slicers, each exported as the menu's row exports it, with
// the engine's WebAssembly build in its worker (the tool's pipeline), and read back by an independent reader
// (admesh for STL, lib3mf for 3MF, assimp for OBJ, PLY, AMF, glTF, GLB and X3D): every file closed edge by edge
// and of the volume and triangles of its objects' STL files, the 3MF with one named object per shown object.
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const JSZip = require('jszip');
const { startSession, openDocument } = require('../support/panel-page');
const { pageDir } = require('../support/browser');
const { admeshCheck } = require('../support/admesh');
const { assimpTriangles, read3mfMeshes, xmlErrors } = require('../support/export-readers');
const { measure, stlTriangles, unpairedEdges } = require('../support/mesh-measure');
const { EXPORT_DOCUMENTS } = require('../support/export-documents');

const READ_3MF = process.env.RAMU_READ_3MF || path.join(path.dirname(pageDir()), 'tests', 'pipeline', 'read-3mf');
// The text formats round to five decimals, 10 nm: a volume moves by less than this share.
const ROUNDING = 1e-5;

function shownObjects(document) {
  return document.objects.filter((o) => o.visible !== false && !['parameter', 'slice', 'slicer'].includes(o.type));
}

// Resolves with the bytes of the download that call starts; an alert instead fails.
async function exported(page, call) {
  const alerts = [];
  const onDialog = (dialog) => {
    alerts.push(dialog.message());
    dialog.accept().catch(() => {});
  };
  page.on('dialog', onDialog);
  try {
    const download = page.waitForEvent('download', { timeout: 0 });
    await page.evaluate(call);
    const file = await download;
    assert.deepStrictEqual(alerts, [], call);
    const bytes = require('fs').readFileSync(await file.path());
    return { name: file.suggestedFilename(), bytes };
  } finally {
    page.off('dialog', onDialog);
  }
}

// Each shown object's binary STL as the engine writes it for its per-object export: null for an empty solid.
async function objectStls(page, vids) {
  const texts = await page.evaluate((ids) => new Promise((resolve) => {
    RAMU3D.async.generateStlBuffers(RAMU3D.tabs.tab1.file, ids, 64, null, (list) => resolve(list.map((entry) => {
      if (!entry.stlBuffer) return null;
      const bytes = new Uint8Array(entry.stlBuffer);
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(text);
    })));
  }), vids);
  return texts.map((text) => (text === null ? null : Buffer.from(text, 'base64')));
}

const positionLoops = (triangles) => triangles.map((t) => t.map(String));

// A file's triangles closed by position, of the reference's count and volume.
function assertSameSolid(triangles, reference, label) {
  assert.strictEqual(unpairedEdges(positionLoops(triangles)), 0, `${label}: unpaired edges`);
  const got = measure(triangles.length, (t) => triangles[t]);
  assert.strictEqual(got.triangles, reference.triangles, `${label}: triangles`);
  assert.ok(Math.abs(got.volume - reference.volume) <= ROUNDING * reference.volume, `${label}: volume ${got.volume} against ${reference.volume}`);
}

async function entry(zip, name) {
  const file = zip.file(name);
  assert.ok(file, `${name} in ${Object.keys(zip.files).join(', ')}`);
  return Buffer.from(await file.async('uint8array'));
}

test('every format of each document is closed with the volume of its objects\' STL files', async (t) => {
  const session = await startSession();
  t.after(() => session.close());
  for (const row of EXPORT_DOCUMENTS) {
    await t.test(row.name, async () => {
      const document = row.document();
      const { page, errors } = await openDocument(session, document);
      await page.waitForFunction(() => RAMU3Daddons.VER_aviradazuruv.status === 'ready');
      const shown = shownObjects(document);
      const stls = await objectStls(page, shown.map((o) => o.vid));
      const parts = shown.map((object, i) => ({ object, stl: stls[i] })).filter((part) => part.stl);
      const perObject = parts.map((part) => {
        const report = admeshCheck(part.stl);
        assert.deepStrictEqual([report.backwards, report.normalsFixed, report.added], [0, 0, 0], `${part.object.vid}: admesh`);
        const triangles = stlTriangles(part.stl);
        assert.strictEqual(unpairedEdges(positionLoops(triangles)), 0, `${part.object.vid}: its STL`);
        return measure(triangles.length, (k) => triangles[k]);
      });
      const all = { triangles: perObject.reduce((n, m) => n + m.triangles, 0), volume: perObject.reduce((v, m) => v + m.volume, 0) };
      if (row.volume !== undefined) assert.ok(Math.abs(all.volume - row.volume) < 1e-3, `volume ${all.volume} against ${row.volume}`);

      const stl = await exported(page, () => RAMU3D.doc.exportSTL());
      const whole = stlTriangles(stl.bytes);
      assert.strictEqual(unpairedEdges(positionLoops(whole)), 0, 'the whole document\'s STL');
      if (parts.length === 1) assertSameSolid(whole, all, 'the whole document\'s STL');

      const threeMf = read3mfMeshes(READ_3MF, (await exported(page, () => RAMU3D.doc.export3MF())).bytes);
      assert.deepStrictEqual([threeMf.warnings, threeMf.millimetres], [0, true]);
      assert.deepStrictEqual(threeMf.objects.map((o) => o.name), parts.map((part) => part.object.name || `obj_${part.object.vid}`));
      assert.deepStrictEqual(threeMf.items, threeMf.objects.map((o) => o.id));
      threeMf.objects.forEach((o, i) => assertSameSolid(o.mesh, perObject[i], `3MF object ${o.name}`));

      const meshZip = await JSZip.loadAsync((await exported(page, () => RAMU3D.doc.exportMeshOBJ())).bytes);
      const stem = Object.keys(meshZip.files)[0].replace(/\.obj$/, '');
      for (const format of ['obj', 'ply', 'amf']) {
        assertSameSolid(assimpTriangles(`mesh.${format}`, await entry(meshZip, `${stem}.${format}`)), all, format.toUpperCase());
      }
      assert.strictEqual(xmlErrors('mesh.amf', await entry(meshZip, `${stem}.amf`)), '');

      const sceneZip = await JSZip.loadAsync((await exported(page, () => RAMU3D.doc.exportSceneGLTF())).bytes);
      assertSameSolid(assimpTriangles('scene.gltf', await entry(sceneZip, `${stem}.gltf`)), all, 'glTF');
      assertSameSolid(assimpTriangles('scene.x3d', await entry(sceneZip, `${stem}.x3d`)), all, 'X3D');
      assertSameSolid(assimpTriangles('scene.glb', (await exported(page, () => RAMU3D.doc.exportSceneGLB())).bytes), all, 'GLB');
      assert.deepStrictEqual(errors, []);
    });
  }
});

// The rows of single formats write the texts the bundles hold.
test('the PLY, AMF and X3D rows save the texts of the bundles', async (t) => {
  const session = await startSession();
  t.after(() => session.close());
  const { page, errors } = await openDocument(session, EXPORT_DOCUMENTS[0].document());
  await page.waitForFunction(() => RAMU3Daddons.VER_aviradazuruv.status === 'ready');
  const meshZip = await JSZip.loadAsync((await exported(page, () => RAMU3D.doc.exportMeshOBJ())).bytes);
  const sceneZip = await JSZip.loadAsync((await exported(page, () => RAMU3D.doc.exportSceneGLTF())).bytes);
  const rows = [
    { call: () => RAMU3D.doc.exportMeshPLY(), zip: meshZip, name: 'Lochplatte.ply' },
    { call: () => RAMU3D.doc.exportMeshAMF(), zip: meshZip, name: 'Lochplatte.amf' },
    { call: () => RAMU3D.doc.exportSceneX3D(), zip: sceneZip, name: 'Lochplatte.x3d' },
  ];
  for (const row of rows) {
    const single = await exported(page, row.call);
    assert.strictEqual(single.name, row.name);
    assert.ok(single.bytes.equals(await entry(row.zip, row.name)), row.name);
  }
  assert.deepStrictEqual(errors, []);
});
