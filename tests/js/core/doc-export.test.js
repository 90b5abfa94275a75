'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

const logs = [];
const context = loadScripts(createPageContext({ console: { ...console, log: (...args) => logs.push(args.join(' ')) } }), [
  'app/core/namespace.js', 'app/core/utils.js', 'app/core/csg-ops.js', 'app/core/doc-export.js',
]);
const { RAMU3D } = context;
const MARKER = 'window.RAMU3DtemplateJson = ';
const PAGE = `<html><head><script>var a = 1;</script></head><body><script>${MARKER}{"vid":"old","objects":[]};var after = 2;</script><script>x()</script></body></html>`;

// The start document as the page would read it back: the value of the first statement.
function startDocument(page) {
  const at = page.indexOf(MARKER) + MARKER.length;
  const end = page.indexOf('</script>', at);
  const statement = page.slice(at, end);
  return JSON.parse(statement.slice(0, statement.lastIndexOf(';')));
}

test('the page gets the document as its start document, a doctype, and loses the add-on section', () => {
  const rows = [
    { name: 'plain page', source: PAGE, file: { vid: 'v', name: 'N', objects: [] },
      want: `<!DOCTYPE html><html><head><script>var a = 1;</script></head><body><script>${MARKER}{"vid":"v","name":"N","objects":[]};</script><script>x()</script></body></html>` },
    { name: 'a doctype is not doubled', source: `<!doctype html>${PAGE}`, file: { objects: [] },
      want: `<!doctype html><html><head><script>var a = 1;</script></head><body><script>${MARKER}{"objects":[]};</script><script>x()</script></body></html>` },
    { name: 'the add-on section goes, markers included', source: `<p>a</p><!--addon-start--><b>gone</b><!--addon-end--><p>b</p>${MARKER}1;</script>`, file: {},
      want: `<!DOCTYPE html><p>a</p><p>b</p>${MARKER}{};</script>` },
    { name: 'an end marker before the start marker removes nothing', source: `<!--addon-end--><i>kept</i><!--addon-start-->${MARKER}1;</script>`, file: {},
      want: `<!DOCTYPE html><!--addon-end--><i>kept</i><!--addon-start-->${MARKER}{};</script>` },
  ];
  for (const { name, source, file, want } of rows) assert.strictEqual(RAMU3D.doc.pageWithDocument(source, file), want, name);
});

test('document texts holding a script end or the marker itself survive two exports', () => {
  const file = { vid: 'v', objects: [{ vid: 't', type: 'text', text: { content: `</script><script>alert(1)</script> ${MARKER}{"objects":[]};` } }] };
  const once = RAMU3D.doc.pageWithDocument(PAGE, file);
  assert.strictEqual(once.split('</script>').length, PAGE.split('</script>').length, 'no script element ends inside the document');
  assert.deepStrictEqual(startDocument(once), file);
  const changed = { ...file, name: 'zweimal' };
  const twice = RAMU3D.doc.pageWithDocument(once, changed);
  assert.deepStrictEqual(startDocument(twice), changed);
  assert.strictEqual(twice.length, once.length + ',"name":"zweimal"'.length);
  assert.strictEqual(RAMU3D.doc.pageWithDocument(twice, file), once);
});

test('a page without the statement or its script end gives no file and a console line', () => {
  const rows = [
    { source: 'unset', log: 'Pattern NOT found in htmlContent!' },
    { source: `<script>${MARKER}{}`, log: ' script NOT found in rest!' },
  ];
  for (const { source, log } of rows) {
    logs.length = 0;
    assert.strictEqual(RAMU3D.doc.pageWithDocument(source, {}), null);
    assert.deepStrictEqual(logs, [log]);
  }
});

// The STL is the engine's build of the whole document; the 3MF packs the kit's meshes of its objects, each
// with its name and its own colour, and is named after the document.
test('the exports take the outermost document and name files after it', async () => {
  const calls = [];
  RAMU3D.async = { generate: (...args) => calls.push(args) };
  const mesh = { positions: [], triangles: [] };
  RAMU3D.exportKit = {
    exportMeshes: (...args) => {
      calls.push(['meshes', ...args]);
      return Promise.resolve({ parts: [{ name: 'Rot', mesh, object: { color: { color: '#ff000080' } } }, { name: 'Ohne', mesh, object: {} }] });
    },
  };
  RAMU3D['3mf'] = { exportMeshes: (parts) => { calls.push(['3mf', parts]); return Promise.resolve('package'); } };
  let offered;
  const downloaded = new Promise((resolve) => { RAMU3D.offerDownload = (blob, name) => { offered = [blob, name]; resolve(); }; });
  const root = { name: '', objects: [] };
  RAMU3D.docnav = { getRootFile: () => root };
  RAMU3D.doc.exportSTL();
  RAMU3D.doc.export3MF();
  await downloaded;
  assert.deepStrictEqual(JSON.parse(JSON.stringify(calls)), [[root, '_all_', 'stl', 64], ['meshes', '3MF', root, 64],
    ['3mf', [{ name: 'Rot', mesh, color: [1, 0, 0, 128 / 255] }, { name: 'Ohne', mesh, color: null }]]]);
  assert.deepStrictEqual(offered, ['package', 'model.3mf']);
  assert.strictEqual(RAMU3D.doc.exportFileName(root, '.html'), 'nudo3d.html');
  assert.strictEqual(RAMU3D.doc.exportFileName({ name: 'Teil' }, '.nudo'), 'Teil.nudo');
  RAMU3D.docnav = { getRootFile: () => null };
  RAMU3D.doc.exportSTL();
  RAMU3D.doc.export3MF();
  assert.strictEqual(calls.length, 3, 'no document, no export');
});
