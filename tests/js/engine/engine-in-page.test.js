'use strict';
const test = require('node:test');
const assert = require('node:assert');
const vm = require('vm');
const { createEngineContext } = require('../../support/engine-context');
const { until } = require('../../support/poll');

// The engine without workers (node offers none): every request is served in the page.
function setUp() {
  const logs = [];
  const alerts = [];
  const context = createEngineContext({
    blocks: ['three', 'jszip', 'export-mesh', 'geometry-engine', 'threemf-writer'],
    globals: { Blob, alert: (text) => alerts.push(text), console: { ...console, warn: (...a) => logs.push(['warn', a.map(String).join(' ')]), error: (...a) => logs.push(['error', a.map(String).join(' ')]), info: () => {} } },
  });
  const R = context.RAMU3D;
  const shown = [];
  const errors = [];
  const downloads = [];
  const done = [];
  R.threem = {
    addCSGObject: (id, record, opacity) => shown.push({ id, opacity, triangles: record.colorMesh.geometry.index.count / 3, previewColor: record.colorMesh.userData.previewColor }),
    setErrorState: (id, message) => errors.push({ id, message: String(message) }),
  };
  R.offerDownload = (blob, name) => downloads.push({ name, type: blob.type, size: blob.size });
  // The notices of exports under way, by key.
  const notices = new Map();
  R.exportStarted = (format, key) => notices.set(key, format);
  R.exportDone = (key) => notices.delete(key);
  const notifyDone = R.async.viewQueue.notifyDone;
  R.async.viewQueue.notifyDone = (vid) => {
    done.push(vid);
    notifyDone(vid);
  };
  const file = {
    name: 'Teil',
    objects: [
      { vid: 'red', type: 'cube', name: 'a/b', size: { x: 1, y: 1, z: 1 }, color: { color: '#f00' } },
      { vid: 'keep', type: 'union', baseObjects: ['red'], color: { color: '#ff000000' } },
      { vid: 'bare', type: 'union', baseObjects: ['plain'], color: { color: '#ff000000' } },
      { vid: 'plain', type: 'cube', size: { x: 1, y: 1, z: 1 }, visible: false },
      { vid: 'loop', type: 'union', baseObjects: ['loop'] },
    ],
  };
  R.tabs = { tab1: { file } };
  return { context, R, file, shown, errors, downloads, done, logs, alerts, notices };
}

test('view requests are built in the page and shown with the object opacity', async (t) => {
  const rows = [
    { name: 'an opaque object', vid: 'red', shown: { id: 'red', opacity: 1 } },
    { name: 'alpha 00 over coloured sources shows opaque', vid: 'keep', shown: { id: 'keep', opacity: 1 } },
    { name: 'alpha 00 over sources without colour stays transparent', vid: 'bare', shown: { id: 'bare', opacity: 0 } },
    { name: 'the whole document is the preview mesh', vid: '_all_', shown: { id: '_preview_', opacity: 1, previewColor: '#3498db' } },
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      const { R, file, shown, done, logs } = setUp();
      if (row.vid === '_all_') file.objects.pop();
      R.async.generate(file, row.vid, 'threem', 8);
      assert.strictEqual(shown.length, 1);
      const { triangles, ...seen } = shown[0];
      assert.ok(triangles >= 12);
      assert.deepStrictEqual(seen, { previewColor: undefined, ...row.shown });
      assert.deepStrictEqual(done, [row.vid]);
      assert.deepStrictEqual(logs, [['error', 'Web Workers are not supported']]);
    });
  }
});

test('requests that end early still tell the view queue', async (t) => {
  const rows = [
    { name: 'a hidden object', vid: 'plain' },
    { name: 'an id that is not in the open document', vid: 'gone' },
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      const { R, file, shown, done } = setUp();
      R.async.viewQueue.inFlight.add(row.vid);
      R.async.generate(file, row.vid, 'threem', 32);
      assert.deepStrictEqual(shown, []);
      assert.deepStrictEqual(done, [row.vid]);
      assert.strictEqual(R.async.viewQueue.inFlight.has(row.vid), false);
    });
  }
});

test('a failing build in the page is reported once', () => {
  const { R, file, shown, errors, done, logs } = setUp();
  R.async.generate(file, 'loop', 'threem', 32);
  assert.deepStrictEqual(shown, []);
  assert.deepStrictEqual(errors, [{ id: 'loop', message: 'Zirkelbezug: loop -> loop' }]);
  assert.deepStrictEqual(done, ['loop']);
  assert.deepStrictEqual(logs[1], ['error', 'CSG Error (sync): Error: Zirkelbezug: loop -> loop']);
});

// 3MF packages are zipped asynchronously.
const arrived = (list) => () => list.length > 0 || undefined;

test('downloads are named by aim, object and document', async (t) => {
  const rows = [
    { name: '"stl" of an object named a/b', vid: 'red', aim: 'stl', file: 'a_b.stl' },
    { name: '"stl" of the whole document', vid: '_all_', aim: 'stl', file: 'Teil.stl' },
    { name: '"stl" of the whole unnamed document', vid: '_all_', aim: 'stl', docName: '', file: 'model.stl' },
    { name: '"3mf" of one object is named after the object', vid: 'red', aim: '3mf', file: 'a_b.3mf', type: 'application/zip' },
    { name: '"3mf" of the whole document is named after the document', vid: '_all_', aim: '3mf', file: 'Teil.3mf', type: 'application/zip' },
    { name: '"download!preview" names the file preview', vid: '_all_', aim: 'download!preview', file: 'preview.stl' },
    { name: '"download" without a name gives model', vid: '_all_', aim: 'download', file: 'model.stl' },
    { name: 'an aim without "download" does nothing', vid: '_all_', aim: 'svg', file: null },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      const { R, file, downloads } = setUp();
      file.objects.pop();
      if (row.docName !== undefined) file.name = row.docName;
      R.async.generate(file, row.vid, row.aim, 8);
      if (row.file) {
        await until('the download', arrived(downloads));
      } else {
        // Requests are served in order: once a later STL download has come, the first request is done.
        R.async.generate(file, 'red', 'stl', 8);
        await until('the later download', arrived(downloads));
        assert.strictEqual(downloads.pop().name, 'a_b.stl');
      }
      assert.deepStrictEqual(downloads.map((d) => d.name), row.file ? [row.file] : []);
      if (row.type) assert.strictEqual(downloads[0].type, row.type);
      if (row.aim !== '3mf' && row.file) assert.strictEqual((downloads[0].size - 84) % 50, 0);
    });
  }
  await t.test('an empty 3MF export is logged and told, no file', async () => {
    const { R, downloads, logs, alerts } = setUp();
    R.async.generate({ name: 'leer', objects: [] }, '_all_', '3mf', 8);
    await until('the alert', arrived(alerts));
    assert.deepStrictEqual(downloads, []);
    assert.deepStrictEqual(logs.pop(), ['error', '3MF Download Error: Error: No triangles to export']);
    assert.deepStrictEqual(alerts, ['3MF-Export fehlgeschlagen: No triangles to export']);
  });
  // With the bound at 5,000 triangles a sphere of 200 segments (40,000) is exported with 70 (4,900): the
  // largest count under it.
  for (const aim of ['stl', '3mf']) {
    await t.test(`a ${aim} export past the triangle bound gives a file with fewer segments and says so once`, async () => {
      const { R, downloads, alerts, notices } = setUp();
      R.csgOps.fields.LIMITS.triangles = 5000;
      R.async.generate({ name: 'kugel', objects: [{ vid: 's', type: 'sphere', size: { diameter: 10 } }] }, 's', aim, 200);
      await until('the alert', arrived(alerts));
      assert.deepStrictEqual(downloads.map((d) => d.name), [aim === 'stl' ? 'kugel.stl' : 'kugel.3mf']);
      if (aim === 'stl') assert.strictEqual((downloads[0].size - 84) / 50, 4900);
      assert.deepStrictEqual(alerts, [`${aim.toUpperCase()}-Export: mit 200 Segmenten wären es zu viele Dreiecke, die Datei hat 70 Segmente.`]);
      assert.deepStrictEqual([...notices.keys()], []);
    });
  }
  // Four spheres united: each alone would be lowered to 70 segments, 19,600 triangles together; their sum
  // is estimated before anything is built and fits the bound at 35 (4 x 1,225 = 4,900).
  await t.test('an export of a union is lowered until the sum of its parts fits the bound', async () => {
    const { R, downloads, alerts } = setUp();
    R.csgOps.fields.LIMITS.triangles = 5000;
    const spheres = ['a', 'b', 'c', 'd'].map((vid, i) => ({ vid, type: 'sphere', visible: false, size: { diameter: 10 }, move: { x: 8 * i } }));
    R.async.generate({ name: 'kugeln', objects: [...spheres, { vid: 'u', type: 'union', name: 'Haufen', baseObjects: ['a', 'b', 'c', 'd'] }] }, 'u', 'stl', 200);
    await until('the alert', arrived(alerts));
    assert.deepStrictEqual(downloads.map((d) => d.name), ['Haufen.stl']);
    assert.deepStrictEqual(alerts, ['STL-Export: mit 200 Segmenten wären es zu viele Dreiecke, die Datei hat 35 Segmente.']);
  });
  await t.test('an export whose triangles do not follow the segments fails naming the bound', async () => {
    const { R, downloads, alerts, notices } = setUp();
    R.csgOps.fields.LIMITS.triangles = 5000;
    const cubes = { objects: [{ vid: 'c', type: 'cube' }, { vid: 'g', type: 'grid', baseObjects: ['c'], grid: { rows: 30, columns: 30, x: 2, y: 2 } }] };
    R.async.generate(cubes, 'g', 'stl', 200);
    await until('the alert', arrived(alerts));
    assert.deepStrictEqual(downloads, []);
    assert.deepStrictEqual(alerts, ['STL-Export fehlgeschlagen: das Objekt g ergibt 10800 Dreiecke, mehr als 5000']);
    assert.deepStrictEqual([...notices.keys()], []);
  });
});

test('STL buffers: one slot per id, in order, with progress', async (t) => {
  await t.test('an empty list calls done at once and never progress', () => {
    const { R, file } = setUp();
    const seen = [];
    R.async.generateStlBuffers(file, [], 8, () => seen.push('progress'), (list) => seen.push(list.length));
    assert.deepStrictEqual(seen, [0]);
  });
  await t.test('three ids give three progress calls and one done', () => {
    const { R, file } = setUp();
    const progress = [];
    const results = [];
    R.async.generateStlBuffers(file, ['red', 'loop', 'plain'], 8, (vid, n, total) => progress.push([vid, n, total]), (list) => results.push(list));
    assert.deepStrictEqual(progress, [['red', 1, 3], ['loop', 2, 3], ['plain', 3, 3]]);
    assert.strictEqual(results.length, 1);
    assert.deepStrictEqual(results[0].map((r) => [r.vid, r.stlBuffer ? r.stlBuffer.length : null, r.error]), [
      ['red', 84 + 50 * 12, null],
      ['loop', null, 'Zirkelbezug: loop -> loop'],
      ['plain', 84 + 50 * 12, null],
    ]);
  });
});

test('outlines in the page', () => {
  const { R, file } = setUp();
  const lists = [];
  R.async.generateCAGs(file, [], 32, (list) => lists.push(list));
  R.async.generateCAGs(file, ['red', 'loop'], 32, (list) => lists.push(list));
  assert.strictEqual(lists[0].length, 0);
  assert.deepStrictEqual(lists[1].map((entry) => [entry.vid, entry.cag === null]), [['red', false], ['loop', true]]);
});

test('a message to the geometry worker carries only the attachments its build reads', () => {
  const context = createEngineContext({ blocks: ['three', 'document', 'geometry-engine'], globals: { console: { ...console, info: () => {} } } });
  const R = context.RAMU3D;
  const pool = R.async.workerPool;
  const sent = [];
  pool.ensureWorker = () => ({});
  pool.request = (worker, message) => {
    sent.push(message);
    return sent.length;
  };
  const mesh = (vid) => ({ vid, filetype: 'model/stl', filename: `${vid}.stl`, content: 'AAAA' });
  const file = {
    name: 'Netze',
    objects: [{ vid: 'c', type: 'cube', size: { x: '= {{p}}' } }, { vid: 'p', type: 'parameter', value: { value: 2 } },
      { vid: 'm', type: 'polygons', attachmentVids: ['a'] }, { vid: 'u', type: 'union', baseObjects: ['c', 'm'] }],
    attachments: [mesh('a'), mesh('b')],
  };
  R.tabs = { tab1: { file } };
  for (const vid of ['c', 'm', 'u']) R.async.generate(file, vid, 'threem', 8);
  R.async.generateCAGs(file, ['c'], 8, () => {});
  R.async.generateStlBuffers(file, ['m', 'c'], 8);
  const attachments = (message) => message.file.attachments.map((a) => a.vid).join();
  assert.deepStrictEqual(sent.map((m) => [m.op || m.aim, m.vid || m.vids.join(), attachments(m)]),
    [['threem', 'c', ''], ['threem', 'm', 'a'], ['threem', 'u', 'a'], ['cag-list', 'c', ''], ['stl', 'm', 'a'], ['stl', 'c', '']]);
  assert.strictEqual(sent[0].file.objects[0].size.x, 2, 'the worker still gets the solved document');
  assert.strictEqual(file.objects[0].size.x, '= {{p}}');
});
