'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { REPO } = require('../../support/page-scripts');

const SCRIPTS = [
  'addons/import_STLminify/vendor/meshfix-wasm/meshfix-core.js',
  'addons/VER_aviradazuruv/js/ramumanifold.js',
  'addons/import_STLminify/vendor/meshfix-wasm/worker.js',
  'addons/VER_aviradazuruv/js/torvane.js',
];

function generate(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-assets-'));
  const src = path.join(dir, 'zedov');
  for (const [key, content] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(src, key)), { recursive: true });
    fs.writeFileSync(path.join(src, key), content);
  }
  execFileSync(process.execPath, [path.join(REPO, 'tools/gen-asset-table.js'), src, path.join(dir, 'out')]);
  const cpp = fs.readFileSync(path.join(dir, 'out/asset_table_data.cpp'), 'utf8');
  const blob = fs.readFileSync(path.join(dir, 'out/assets.br.bin'));
  fs.rmSync(dir, { recursive: true });
  const rows = [...cpp.matchAll(/\{("[^"]*"), (\d+), (\d+)\},/g)].map((m) => ({ key: JSON.parse(m[1]), offset: +m[2], size: +m[3] }));
  const hashes = [...cpp.matchAll(/^ {4}"('sha256-[^']+')",$/gm)].map((m) => m[1]);
  return { rows, hashes, blob };
}

test('every file becomes one Brotli stream under its sorted key', () => {
  const files = { 'index.html': '<html>page</html>', 'b/x.json': '{"x":1}', 'a/y.js': 'y();' };
  const { rows, blob } = generate(files);
  assert.deepStrictEqual(rows.map((r) => r.key), ['/a/y.js', '/b/x.json', '/index.html']);
  for (const row of rows) {
    const bytes = zlib.brotliDecompressSync(blob.subarray(row.offset, row.offset + row.size));
    assert.strictEqual(bytes.toString(), files[row.key.slice(1)]);
  }
});

test('the four script hashes are digests of the decompressed files, in their fixed order', () => {
  const files = Object.fromEntries(SCRIPTS.map((key, i) => [key, `script ${i} ${'x'.repeat(i * 100)}`]));
  files['index.html'] = '<html></html>';
  const { hashes } = generate(files);
  const order = [
    'addons/VER_aviradazuruv/js/torvane.js',
    'addons/VER_aviradazuruv/js/ramumanifold.js',
    'addons/import_STLminify/vendor/meshfix-wasm/worker.js',
    'addons/import_STLminify/vendor/meshfix-wasm/meshfix-core.js',
  ];
  const expected = order.map((key) => `'sha256-${crypto.createHash('sha256').update(files[key]).digest('base64')}'`);
  assert.deepStrictEqual(hashes, expected);
  for (const hash of hashes) assert.strictEqual(hash.length, 53);
});
