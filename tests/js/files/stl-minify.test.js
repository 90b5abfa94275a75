'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { stlAddonContext, boxTriangles } = require('../../support/stl-addons');
const { binaryStl, asciiCubeStl } = require('../../support/stl-fixtures');

const ADDON = ['addons/import_STLminify/worker-client.js', 'addons/import_STLminify/minify.js'];
const plain = (value) => JSON.parse(JSON.stringify(value));

// A binary STL big enough to pass the size test (over 3 MiB as Base64) whose header claims `count` triangles.
function largeBinary(count) {
  const bytes = Buffer.alloc(2400000);
  bytes.writeUInt32LE(count, 80);
  return bytes;
}
const attachmentOf = (bytes, filetype = 'model/stl') => ({ vid: 'v', filetype, filename: 'big.stl', content: bytes.toString('base64') });

// Stands in for the mesh worker: answers each request after a turn of the event loop with reply(method, params,
// buffer), records what it was sent, and can be made to fail.
function fakeWorkers(reply) {
  const made = [];
  class FakeWorker {
    constructor(url) {
      if (fakeWorkers.refuse) throw new Error('no worker here');
      this.url = url;
      this.sent = [];
      this.terminated = false;
      made.push(this);
    }
    postMessage(message, transfer) {
      this.sent.push({ message, transfer });
      setTimeout(() => {
        if (this.terminated) return;
        let answer;
        try {
          answer = { id: message.id, result: reply(message.method, message.params, message.buffer, this) };
        } catch (error) {
          answer = { id: message.id, error: { message: error.message } };
        }
        if (answer.result === 'crash') return this.onerror({ message: 'crashed' });
        this.onmessage({ data: { type: 'progress', requestId: message.id } });
        this.onmessage({ data: answer });
      }, 1);
    }
    terminate() {
      this.terminated = true;
    }
  }
  return { FakeWorker, made };
}

// Replies of a working worker; the export gives back the analysed bytes, so each reduction keeps its own file.
function workingReply(overrides = {}) {
  let loaded = null;
  return (method, params, buffer) => {
    if (overrides[method]) return overrides[method](params);
    switch (method) {
      case 'init': return true;
      case 'analyze': loaded = buffer; return { faceCount: 1 };
      case 'decimate': return { verticesBefore: 150000, verticesAfter: 50002, facesBefore: 300000, facesAfter: 100004, reachedTarget: true };
      case 'repair': return {
        weld: { verticesMerged: 0 }, removeDegenerates: null, splitVertices: { verticesAdded: 0 }, fillHoles: { holesFilled: 0 },
        fixNormals: { componentsFlipped: 0 }, verticesBefore: 50002, verticesAfter: 50002, facesBefore: 100004, facesAfter: 100004,
      };
      case 'exportMesh': return { buffer: loaded.slice(0, 1000) };
      default: throw new Error('Unknown method: ' + method);
    }
  };
}

function addonWith(reply) {
  const workers = fakeWorkers(reply);
  const context = stlAddonContext(ADDON, { Worker: workers.FakeWorker });
  const logs = [];
  context.console.log = (...args) => logs.push(args.join(' '));
  return { context, api: context.RAMU3D.stlMinify, workers, logs };
}

test('STL reduction add-on', async (t) => {
  await t.test('registers itself and takes over the prepare hook', () => {
    const { context, api } = addonWith(workingReply());
    const record = context.RAMU3Daddons.import_STLminify;
    assert.strictEqual(record.status, 'ready');
    assert.strictEqual(record.version, '2.0.0');
    assert.strictEqual(record.api, api);
    assert.strictEqual(context.RAMU3D.prepareStlAttachment, api.prepareAttachment);
    assert.strictEqual(context.RAMU3D.prepareStlAttachment._stlMinifyWrapped, true);
    assert.deepStrictEqual(plain(record.importMenu.params), [
      { key: 'triLimit', label: 'Dreiecksgrenze', type: 'number', default: 200000, min: 10000, max: 5000000, step: 10000 },
    ]);
  });

  await t.test('counts triangles from the binary header or the ASCII facets', () => {
    const { api } = addonWith(workingReply());
    const cube = binaryStl(boxTriangles([0, 0, 0], [1, 1, 1]), 'solid but binary');
    const noZero = Buffer.concat([Buffer.from('solid x'.padEnd(80, ' ')), cube.subarray(80)]);
    noZero.writeUInt32LE(0x20202020, 80);
    const cases = [
      ['binary', cube, 12],
      ['binary with a solid header and a zero byte', cube, 12],
      ['"solid" without a zero byte: ASCII, no facets', noZero, 0],
      ['ASCII', Buffer.from(asciiCubeStl(1)), 12],
      ['ASCII in capitals', Buffer.from(asciiCubeStl(1).toUpperCase()), 12],
      ['shorter than a header', Buffer.alloc(40), 0],
    ];
    for (const [name, bytes, count] of cases) assert.strictEqual(api.countSTLTriangles(new Uint8Array(bytes)), count, name);
  });

  await t.test('reduces only large files above the triangle limit', async () => {
    const cases = [
      ['small, however many triangles', largeBinary(5e6).subarray(0, 2359296), undefined, false],
      ['at the limit', largeBinary(200000), undefined, false],
      ['above the limit', largeBinary(200001), undefined, true],
      ['above the chosen limit', largeBinary(10001), { triLimit: 10000 }, true],
      ['a chosen limit that is no number', largeBinary(10001), { triLimit: 'x' }, false],
      ['another file type', largeBinary(300000), undefined, false, 'application/sla'],
    ];
    for (const [name, bytes, options, reduced, filetype] of cases) {
      const { api, workers } = addonWith(workingReply());
      const attachment = attachmentOf(bytes, filetype);
      const content = attachment.content;
      assert.strictEqual(await api.prepareAttachment(attachment, options), attachment, name);
      assert.strictEqual(attachment.content !== content, reduced, name);
      assert.strictEqual(workers.made.length, reduced ? 1 : 0, name);
    }
  });

  await t.test('a reduction sends four requests and records what was done', async () => {
    const { api, workers, logs } = addonWith(workingReply());
    const bytes = largeBinary(300000);
    const attachment = attachmentOf(bytes);
    const sizeBefore = attachment.content.length;
    await api.prepareAttachment(attachment);
    const [worker] = workers.made;
    assert.strictEqual(worker.url, 'addons/import_STLminify/vendor/meshfix-wasm/worker.js');
    assert.deepStrictEqual(worker.sent.map(({ message }) => [message.id, message.method]), [
      [1, 'init'], [2, 'analyze'], [3, 'decimate'], [4, 'repair'], [5, 'exportMesh'],
    ]);
    assert.deepStrictEqual(plain(worker.sent[0].message.params), { coreUrl: 'meshfix-core.js', wasmUrl: 'meshfix-core.wasm' });
    const analyze = worker.sent[1];
    assert.ok(analyze.transfer.length === 1 && analyze.transfer[0] === analyze.message.buffer, 'the copy is transferred');
    assert.strictEqual(analyze.message.buffer.byteLength, bytes.length);
    assert.deepStrictEqual(plain(worker.sent[2].message.params), { targetFaces: 100000, aspectRatio: 0.1, normalDeviation: 15, hausdorffError: 0.1 });
    assert.deepStrictEqual(plain(worker.sent[3].message.params), { weldEpsilon: 1e-6, minArea: 1e-10, maxHoleEdges: 100 });

    assert.strictEqual(attachment.content, bytes.subarray(0, 1000).toString('base64'));
    const record = plain(attachment._stlminify);
    assert.deepStrictEqual(Object.keys(record), ['reduced', 'before', 'after', 'sizeBefore', 'sizeAfter', 'engine', 'version', 'decimate', 'repair']);
    assert.deepStrictEqual(record.decimate, {
      verticesBefore: 150000, verticesAfter: 50002, facesBefore: 300000, facesAfter: 100004, reachedTarget: true,
      aspectRatio: 0.1, normalDeviation: 15, hausdorffError: 0.1,
    });
    assert.deepStrictEqual([record.reduced, record.before, record.after, record.sizeBefore, record.sizeAfter, record.engine, record.version],
      [true, 300000, 100004, sizeBefore, attachment.content.length, 'meshfix-wasm-pmp', '0.3.1']);
    assert.deepStrictEqual(Object.keys(record.repair), [
      'engine', 'version', 'applied', 'weld', 'removeDegenerates', 'splitVertices', 'fillHoles', 'fixNormals', 'facesBefore', 'facesAfter',
    ]);
    assert.strictEqual(record.repair.removeDegenerates, null);
    assert.strictEqual(record.repair.facesBefore, 100004);
    assert.ok(logs.includes(`[import_STLminify] PMP decimate+repair: 300000 -> 100004 (Ziel 100000, reached=true) -> 100004 faces (${Math.round(sizeBefore / 1024)} -> ${Math.round(attachment.content.length / 1024)} KB base64) [meshfix-wasm-pmp]`), logs.join('\n'));
  });

  await t.test('parts of one import are reduced one after the other, each with its own geometry', async () => {
    const { api, workers } = addonWith(workingReply());
    const parts = [1, 2, 3].map((k) => {
      const bytes = largeBinary(300000);
      bytes.fill(k, 84, 1000);
      return attachmentOf(bytes);
    });
    await Promise.all(parts.map((part) => api.prepareAttachment(part)));
    const methods = workers.made[0].sent.map(({ message }) => message.method);
    assert.deepStrictEqual(methods.slice(1), [].concat(...[1, 2, 3].map(() => ['analyze', 'decimate', 'repair', 'exportMesh'])));
    parts.forEach((part, k) => assert.strictEqual(Buffer.from(part.content, 'base64')[100], k + 1));
  });

  await t.test('every failure leaves the attachment unchanged with the pipeline warning', async () => {
    const cases = [
      ['decimate answers nonsense', { decimate: () => ({}) }, 'meshfix decimate returned invalid result'],
      ['repair answers nonsense', { repair: () => null }, 'meshfix repair returned invalid result'],
      ['repair leaves no face', { repair: () => ({ facesAfter: 0 }) }, 'meshfix produced empty mesh'],
      ['export is empty', { exportMesh: () => ({ buffer: new ArrayBuffer(0) }) }, 'meshfix exportMesh returned empty'],
      ['the worker reports an error', { decimate: () => { throw new Error('Failed to decimate mesh'); } }, 'Failed to decimate mesh'],
      ['the worker dies', { repair: () => 'crash' }, 'meshfix worker terminated'],
    ];
    for (const [name, overrides, message] of cases) {
      const { api, context } = addonWith(workingReply(overrides));
      const attachment = attachmentOf(largeBinary(300000));
      const content = attachment.content;
      await api.prepareAttachment(attachment);
      assert.strictEqual(attachment.content, content, name);
      assert.strictEqual(attachment._stlminify, undefined, name);
      assert.deepStrictEqual(context.warnings, [`[import_STLminify] PMP pipeline fehlgeschlagen, STL unveraendert: ${message}`], name);
    }
  });

  await t.test('a worker that cannot start is tried anew at the next import', async () => {
    let initFails = true;
    const { api, workers, context } = addonWith(workingReply({ init: () => { if (initFails) throw new Error('no module'); return true; } }));
    const first = attachmentOf(largeBinary(300000));
    await api.prepareAttachment(first);
    assert.strictEqual(first._stlminify, undefined);
    assert.strictEqual(workers.made[0].terminated, true);
    assert.match(context.warnings[0], /PMP pipeline fehlgeschlagen, STL unveraendert: no module$/);
    initFails = false;
    const second = attachmentOf(largeBinary(300000));
    await api.prepareAttachment(second);
    assert.strictEqual(workers.made.length, 2);
    assert.strictEqual(second._stlminify.reduced, true);

    fakeWorkers.refuse = true;
    try {
      const { api: other, context: otherContext } = addonWith(workingReply());
      const third = attachmentOf(largeBinary(300000));
      await other.prepareAttachment(third);
      assert.strictEqual(third._stlminify, undefined);
      assert.deepStrictEqual(otherContext.warnings, ['[import_STLminify] PMP pipeline fehlgeschlagen, STL unveraendert: no worker here']);
    } finally {
      fakeWorkers.refuse = false;
    }
  });

  await t.test('welds and writes meshes with the shared STL toolkit', () => {
    const { api } = addonWith(workingReply());
    const record = api.parseSTLToMesh(new Uint8Array(binaryStl(boxTriangles([0, 0, 0], [1, 1, 1]))));
    assert.strictEqual(record.positions.length, 8 * 3);
    assert.strictEqual(record.indices.length, 36);
    assert.deepStrictEqual(plain(api.indexMesh([0, 0, 0, 0.000001, 0, 0, 1, 0, 0], null, 0)), { positions: [0, 0, 0, 1, 0, 0], indices: [0, 0, 1] });
    assert.strictEqual(api.writeSTLBinary(record.positions, record.indices).length, 84 + 50 * 12);
  });
});
