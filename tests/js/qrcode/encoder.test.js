'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');
const { qrencodeModules, zbarReadModules } = require('../../support/qr-reader');

// Symbols are copied out of the page context so that they compare with this realm's arrays.
function encoder() {
  const context = createPageContext();
  loadScripts(context, ['addons/EXPORT_qrcode/record.js', 'addons/EXPORT_qrcode/encoder.js']);
  const qr = context.RAMU3Daddons.EXPORT_qrcode.qr;
  return { ...qr, encode: (bytes) => JSON.parse(JSON.stringify(qr.encode(bytes))) };
}

const qr = encoder();
const bytesOf = (length, seed) => Buffer.alloc(length).map((_, i) => (i * 37 + seed * 11) & 255);

// Format information, read back from the copy beside the top-left finder: level bits and mask number.
function formatOf(modules) {
  const cells = [[0, 8], [1, 8], [2, 8], [3, 8], [4, 8], [5, 8], [7, 8], [8, 8], [8, 7], [8, 5], [8, 4], [8, 3], [8, 2], [8, 1], [8, 0]];
  const bits = cells.reduce((value, [r, c], i) => value | ((modules[r][c] ? 1 : 0) << i), 0) ^ 0x5412;
  return { level: bits >>> 13, mask: (bits >>> 10) & 7 };
}

test('capacities in bytes at level L, and the smallest version for a length', () => {
  const capacities = { 1: 17, 2: 32, 3: 53, 4: 78, 5: 106, 6: 134, 7: 154, 8: 192, 9: 230, 10: 271, 40: 2953 };
  for (const [version, bytes] of Object.entries(capacities)) assert.strictEqual(qr.byteCapacity(Number(version)), bytes, `version ${version}`);
  const rows = [[0, 1], [17, 1], [18, 2], [230, 9], [231, 10], [271, 10], [272, 11], [2953, 40], [2954, 0]];
  for (const [length, version] of rows) assert.strictEqual(qr.versionForBytes(length), version, `${length} bytes`);
  for (const version of [0, 41, 2.5]) assert.strictEqual(qr.byteCapacity(version), 0);
});

test('every version at and just below its capacity is read back by zbarimg byte for byte', () => {
  for (let version = 1; version <= 40; version++) {
    for (const length of [qr.byteCapacity(version), qr.byteCapacity(version) - 1]) {
      const bytes = bytesOf(length, version);
      const symbol = qr.encode(bytes);
      assert.strictEqual(symbol.version, version, `${length} bytes`);
      assert.strictEqual(symbol.size, 4 * version + 17);
      assert.strictEqual(symbol.modules.length, symbol.size);
      assert.deepStrictEqual(zbarReadModules(symbol.modules), bytes, `version ${version}, ${length} bytes`);
    }
  }
});

test('the symbol is qrencode\'s for the same bytes whenever both choose the same mask', () => {
  let compared = 0;
  const masks = new Set();
  for (let version = 1; version <= 40; version++) {
    const bytes = bytesOf(qr.byteCapacity(version), version);
    const ours = qr.encode(bytes).modules;
    const reference = qrencodeModules(bytes, version);
    const format = formatOf(ours);
    assert.strictEqual(format.level, 1, 'level L');
    masks.add(format.mask);
    if (formatOf(reference).mask !== format.mask) continue;
    compared++;
    assert.deepStrictEqual(ours, reference, `version ${version}`);
  }
  assert.ok(compared >= 20, `only ${compared} symbols shared their mask with qrencode`);
  assert.strictEqual(masks.size, 8, `masks chosen: ${[...masks]}`);
});

test('the symbol is fully determined by its bytes, and longer payloads give nothing', () => {
  const bytes = bytesOf(500, 3);
  assert.deepStrictEqual(encoder().encode(bytes), qr.encode(bytes));
  assert.strictEqual(qr.encode(bytesOf(2954, 1)), null);
  assert.deepStrictEqual(zbarReadModules(qr.encode(Buffer.from('abc')).modules), Buffer.from('abc'));
});
