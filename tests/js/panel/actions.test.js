'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const vm = require('vm');
const { REPO, createPageContext, loadScripts } = require('../../support/page-scripts');
const { blockText } = require('../../../tools/build-page');

const manifest = JSON.parse(fs.readFileSync(path.join(REPO, 'app/page.json'), 'utf8'));
const alerts = [];
const context = createPageContext({ alert: (text) => alerts.push(text) });
vm.runInContext(blockText(REPO, manifest.blocks.find((block) => block.id === 'csg-1')), context);
loadScripts(context, [
  'app/core/namespace.js', 'app/core/utils.js', 'app/ui/locale.js', 'app/ui/icons.js', 'app/core/doc.js', 'app/core/doc-export.js',
  'app/core/zedov-export.js', 'app/ui/panel/object.js', 'app/ui/panel/actions.js',
]);
const { RAMU3D, CAG } = context;
const object = RAMU3D.panel.object;
const zedov = RAMU3D.doc.zedovExport;

// Points made inside the context: the library checks for its own realm's arrays.
const square = vm.runInContext('(function (x0, y0, x1, y1) { return CAG.fromPoints([[x0, y0], [x1, y0], [x1, y1], [x0, y1]]); })', context);

test('contours become closed rings of absolute moves and lines with 5 decimals', () => {
  const rows = [
    { name: 'a missing contour', contour: null, want: '' },
    { name: 'a contour without sides', contour: new CAG(), want: '' },
    { name: 'a square', contour: square(0, 0, 2, 1),
      want: 'M 0.00000 1.00000L 0.00000 0.00000 L 2.00000 0.00000 L 2.00000 1.00000 L 0.00000 1.00000 Z' },
    { name: 'a square with a hole gives two rings', contour: square(0, 0, 10, 10).subtract(square(4, 4, 6, 6)),
      rings: 2 },
  ];
  for (const { name, contour, want, rings } of rows) {
    const text = context.cagToSvgPath(contour);
    if (want !== undefined) assert.strictEqual(text, want, name);
    else assert.strictEqual(text.match(/M /g).length, rings, name);
    if (text) assert.match(text, /^(M -?\d+\.\d{5} -?\d+\.\d{5}(L -?\d+\.\d{5} -?\d+\.\d{5})?( L -?\d+\.\d{5} -?\d+\.\d{5})* Z ?)+$/, name);
  }
});

test('the SVG file of a 50 x 20 rectangle: view box with y flipped, millimetre size, the colour without alpha', () => {
  const rows = [
    { color: { color: '#12ab34cc' }, fill: '#12ab34' },
    { color: { color: 'red" onload="x' }, fill: '#3498db' },
    { color: { color: 'url(#a)' }, fill: '#3498db' },
    { color: undefined, fill: '#3498db' },
  ];
  for (const { color, fill } of rows) {
    const text = object.svgDocument(square(0, 0, 50, 20), color);
    assert.match(text, /<svg xmlns="http:\/\/www.w3.org\/2000\/svg" viewBox="0.0000 -20.0000 50.0000 20.0000" width="50.0000mm" height="20.0000mm">/);
    assert.match(text, new RegExp(`fill="${fill}" fill-rule="evenodd"`), JSON.stringify(color));
    const d = text.match(/ d="([^"]*)"/)[1];
    const ys = [...d.matchAll(/ (-?\d+\.\d+) (-?\d+\.\d+)/g)].map((m) => Number(m[2]));
    assert.deepStrictEqual([Math.min(...ys), Math.max(...ys)], [-20, 0], 'y is mirrored');
  }
});

test('each export menu lists its levels with its own handler', () => {
  const rows = [['stl', 'exportStl'], ['3mf', 'export3mf'], ['svg', 'exportSvg']];
  for (const [format, handler] of rows) {
    const text = object.renderMultipointsMenu(format);
    const entries = [...text.matchAll(/<li onclick="RAMU3D\.panel\.(\w+)\((\d+), this\)">.*?(\d+) Multipoints<\/li>/g)];
    assert.deepStrictEqual(entries.map((m) => [m[1], Number(m[2]), Number(m[3])]),
      [[handler, 64, 2], [handler, 128, 3], [handler, 256, 4], [handler, 512, 5], [handler, 1024, 6], [handler, 2048, 7]], format);
  }
  object.multipoints.svg.push({ mp: 8, res: 4096 });
  assert.match(object.renderMultipointsMenu('svg'), /exportSvg\(4096, this\)">.*8 Multipoints<\/li>$/);
  assert.doesNotMatch(object.renderMultipointsMenu('stl'), /4096/, 'the lists are independent');
  assert.strictEqual(object.renderMultipointsMenu('dxf'), '');
});

test('maker buttons for the object type, with the key quoted and escaped in the handler', () => {
  RAMU3D.locale.data = {
    paramLabels: { 'zedovButton.fdm': 'Bambu-Slice (FDM)' },
    zedovButtons: [
      { key: 'fdm', types: ['fdm'], icon: 'fdm', labelKey: 'zedovButton.fdm' },
      { key: "a');alert(1);('\"<b>", types: ['fdm', 'factory'], icon: 'nope', labelKey: 'missing' },
    ],
  };
  assert.strictEqual(object.generate.zedovButtons({ type: 'slicer' }), '');
  const markup = object.generate.zedovButtons({ type: 'fdm' });
  const handlers = [...markup.matchAll(/onclick="([^"]*)"/g)].map((m) => m[1].replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&'));
  const seen = [];
  const dispatcher = vm.createContext({ RAMU3D: { doc: { zedovExport: { dispatch: (key, element) => seen.push([key, element]) } } } });
  for (const handler of handlers) vm.runInContext(`(function () { 'use strict'; ${handler} }).call('button')`, dispatcher);
  assert.deepStrictEqual(seen, [['fdm', 'button'], ["a');alert(1);('\"<b>", 'button']]);
  assert.match(markup, /title="Bambu-Slice \(FDM\)" onclick="[^"]*"><span class="zedov-btn-icon"><svg/);
  assert.match(markup, /<span class="zedov-btn-icon">nope<\/span><span class="zedov-btn-label">a&#39;\);alert\(1\);\(&#39;&quot;&lt;b&gt;<\/span>/);
});

test('the factory upload sends only to web addresses, and prompts for the address otherwise', async () => {
  const sent = [];
  context.fetch = (url, options) => {
    sent.push([url, [...options.body.keys()]]);
    return Promise.resolve({ ok: true, redirected: false, status: 200, text: () => Promise.resolve('') });
  };
  context.FormData = FormData;
  context.Blob = Blob;
  RAMU3D.parameter = { solveAllObjects: (file) => file };
  const definition = { key: 'factory', target: 'paramUrl' };
  const rows = [
    { url: 'http://127.0.0.1:9/up', sent: ['http://127.0.0.1:9/up', ['file', 'vid', 'buttonKey']], alert: 'Erfolgreich gesendet.' },
    { url: 'https://example.org/x', sent: ['https://example.org/x', ['file', 'vid', 'buttonKey']], alert: 'Erfolgreich gesendet.' },
    { url: '', alert: 'Bitte zuerst die URL im Parameter "sendfile.url" setzen.' },
    { url: 'javascript:alert(1)', alert: 'Bitte zuerst die URL im Parameter "sendfile.url" setzen.' },
    { url: 'file:///etc/passwd', alert: 'Bitte zuerst die URL im Parameter "sendfile.url" setzen.' },
    { url: '/relative', alert: 'Bitte zuerst die URL im Parameter "sendfile.url" setzen.' },
  ];
  for (const row of rows) {
    sent.length = 0;
    alerts.length = 0;
    const target = { vid: 'f', type: 'factory', sendfile: { url: row.url } };
    await zedov.uploadToParamUrl(target, { name: 'Teil', objects: [target] }, definition);
    assert.deepStrictEqual(sent, row.sent ? [row.sent] : [], row.url);
    assert.deepStrictEqual(alerts, [row.alert], row.url);
  }
  assert.strictEqual(zedov.resolveFieldPath({ a: { b: null } }, 'a.b.c'), null);
  assert.strictEqual(zedov.resolveFieldPath({ a: {} }, 'a.b.c'), undefined);
  assert.strictEqual(zedov.resolveFieldPath({ a: 1 }, ''), undefined);
});

test('the fixed-endpoint upload sends target and key without credentials and shows the answer', async () => {
  const sent = [];
  const answer = (status, body) => () => Promise.resolve({ ok: status >= 200 && status < 300, status, redirected: false, text: () => Promise.resolve(body) });
  context.FormData = FormData;
  context.Blob = Blob;
  const definition = { key: 'fdm', target: 'remote', remoteUrl: 'https://upload.test/uploadexternal.php' };
  const rows = [
    { reply: answer(200, 'OK'), alert: 'Server-Antwort: OK' },
    { reply: answer(200, ''), alert: 'Server-Antwort: (leer)' },
    { reply: answer(200, 'x'.repeat(300)), alert: `Server-Antwort: ${'x'.repeat(200)}` },
    { reply: answer(503, 'busy'), alert: 'Upload-Fehler: HTTP 503' },
    { reply: () => Promise.reject(new TypeError('Load failed')), alert: 'Upload-Fehler: Load failed' },
  ];
  for (const row of rows) {
    sent.length = 0;
    alerts.length = 0;
    context.fetch = (url, options) => {
      sent.push([url, options.credentials, [...options.body.entries()].map(([k, v]) => [k, typeof v === 'string' ? v : v.name])]);
      return row.reply();
    };
    await zedov.uploadToRemote({ objects: [] }, definition);
    assert.deepStrictEqual(sent, [[definition.remoteUrl, 'omit', [['file', 'nudo3d.nudo'], ['target', 'fdm'], ['buttonKey', 'fdm']]]]);
    assert.deepStrictEqual(alerts, [row.alert]);
  }
  alerts.length = 0;
  await zedov.uploadToRemote({ objects: [] }, { key: 'fraese', target: 'remote' });
  assert.deepStrictEqual(alerts, ['Kein remoteUrl für fraese konfiguriert.']);
});
