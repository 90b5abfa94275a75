'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { REPO, createPageContext, loadScripts } = require('../../support/page-scripts');
const { WORKER_BLOCKS } = require('../../support/engine-context');
const { buildPage, blockText, escapeForTag, LATE_TYPE } = require('../../../tools/build-page');

test('the page holds the worker blocks in the order the worker joins them', () => {
  const page = buildPage(REPO);
  const ids = [...page.matchAll(/<script(?: type="[^"]+")? id="([^"]+)">/g)].map((m) => m[1]);
  assert.deepStrictEqual(ids.filter((id) => WORKER_BLOCKS.includes(id)), WORKER_BLOCKS);
  assert.strictEqual(ids[ids.length - 1], 'boot');
  assert.ok(page.startsWith('<!DOCTYPE html>\n<html>'));
});

test('a block the page runs late is held whole under a type the browser does not run, the one its runner asks for', () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(REPO, 'app/page.json'), 'utf8'));
  const late = manifest.blocks.filter((block) => block.late);
  assert.ok(late.length);
  const page = buildPage(REPO);
  for (const block of late) {
    const opening = `<script type="${LATE_TYPE}" id="${block.id}">\n`;
    const start = page.indexOf(opening);
    assert.ok(start >= 0, block.id);
    const text = page.slice(start + opening.length, page.indexOf('\n</script>', start));
    assert.strictEqual(text, escapeForTag(blockText(REPO, block), 'script'), block.id);
  }
  const context = loadScripts(createPageContext(), ['app/core/namespace.js', 'app/core/late-blocks.js']);
  assert.strictEqual(context.RAMU3D.lateBlocks.TYPE, LATE_TYPE);
});

test('the start document statement occurs exactly once and parses', () => {
  const page = buildPage(REPO);
  const parts = page.split('window.RAMU3DtemplateJson = ');
  assert.strictEqual(parts.length, 2);
  const json = parts[1].slice(0, parts[1].indexOf(';\n'));
  const document = JSON.parse(json);
  assert.strictEqual(document.fileformat, 'nudo3d');
  assert.ok(Array.isArray(document.objects));
});

test('inlined text cannot close its element', () => {
  const rows = [
    { input: 'a</script>b', tag: 'script', expected: 'a<\\/script>b' },
    { input: 'x</SCRIPT y', tag: 'script', expected: 'x<\\/script y' },
    { input: 'p{}</style>', tag: 'style', expected: 'p{}<\\/style>' },
    { input: 'no closing tag', tag: 'script', expected: 'no closing tag' },
  ];
  for (const { input, tag, expected } of rows) assert.strictEqual(escapeForTag(input, tag), expected);
});

test('markup in the start document stays inside its script', () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-page-'));
  fs.mkdirSync(path.join(root, 'app'));
  fs.writeFileSync(path.join(root, 'app/index.html'), '<html><body><!--@styles--><!--@scripts--></body></html>');
  fs.writeFileSync(path.join(root, 'app/doc.nudo'), JSON.stringify({ name: '</script><script>alert(1)</script><!--', objects: [] }));
  fs.writeFileSync(
    path.join(root, 'app/page.json'),
    JSON.stringify({ template: 'app/index.html', styles: [], blocks: [{ id: 'start', files: [{ startDocument: 'app/doc.nudo' }] }] }),
  );
  const page = buildPage(root);
  assert.strictEqual((page.match(/<script/gi) || []).length, 1);
  const json = page.split('window.RAMU3DtemplateJson = ')[1].split(';\n')[0];
  assert.strictEqual(JSON.parse(json).name, '</script><script>alert(1)</script><!--');
  fs.rmSync(root, { recursive: true });
});
