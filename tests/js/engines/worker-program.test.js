'use strict';
// The WASM worker's program in a context of its own, as a worker runs it, with a stand-in geometry module
// that the program imports through node's own module loader.
const test = require('node:test');
const assert = require('node:assert');
const vm = require('node:vm');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

const ADDON = 'addons/VER_aviradazuruv';
const program = loadScripts(createPageContext(), [`${ADDON}/record.js`, `${ADDON}/worker-program.js`])
  .RAMU3Daddons.VER_aviradazuruv.workerProgram;

const LOADER_URL = 'data:text/javascript,export default (options) => globalThis.__standInTorvane(options);';
const WASM_URL = 'http://page.test/addons/VER_aviradazuruv/js/torvane.wasm?v=0.1.5';

// A module whose pipelines build by vid: "empty" nothing, "broken" throws, "inside-out" a solid of
// negative volume, anything else one triangle; its model texts name what they were made of. Notes every
// pipeline made and every solid released.
function standInModule() {
  const made = [];
  const released = [];
  class RamuPipeline {
    constructor() {
      this.note = { segments: null, colours: [] };
      made.push(this.note);
    }
    setDefaultCircularSegments(count) { this.note.segments = count; }
    setWantColors(on) { this.note.colours.push(on); }
    // "sphere" is built with 2000 segments within the triangle bound, anything else as asked.
    buildWithinTriangles(text, vid) {
      this.built = vid === 'sphere' ? 2000 : this.note.segments;
      return this.build(text, vid);
    }
    segmentsBuilt() { return this.built === undefined ? this.note.segments : this.built; }
    build(text, vid) {
      if (vid === 'broken') throw new Error('kaputt');
      return {
        vid,
        isEmpty: () => vid === 'empty',
        getMesh: () => ({ numTri: 1, numProp: 3, vertProperties: new Float32Array(9), triVerts: new Uint32Array([0, 1, 2]) }),
        volume: () => (vid === 'inside-out' ? -1 : 1),
        delete: () => released.push(vid),
      };
    }
  }
  const module = {
    RamuPipeline,
    setup() { this.ready = true; },
    _ramuModelXML: (solid, name) => `model of ${solid.vid} named ${name}`,
  };
  return { module, made, released };
}

// Runs the program; fetch answers the module file with `status`.
function startWorker(stand, status = 200) {
  globalThis.__standInTorvane = async () => stand.module;
  const posted = [];
  const context = vm.createContext({
    self: { postMessage: (message, transfer) => posted.push({ message, transfer }) },
    fetch: async () => ({ ok: status === 200, status, arrayBuffer: async () => new ArrayBuffer(8) }),
  });
  new vm.Script(program, { importModuleDynamically: vm.constants.USE_MAIN_CONTEXT_DEFAULT_LOADER }).runInContext(context);
  return {
    posted,
    send: (message) => context.self.onmessage({ data: message }),
    init: () => context.self.onmessage({ data: { op: 'init', urlJs: LOADER_URL, urlWasm: WASM_URL } }),
  };
}

const build = (id, vid, resolution, wantColors = false) =>
  ({ op: 'build', kind: 'mesh', id, jsonStr: '{"objects":[]}', vid, resolution, wantColors });
// Until the worker has posted a reply of this op (its start ends in "ready" or "init-error").
async function posted(worker, op) {
  while (!worker.posted.some(({ message }) => message.op === op)) await new Promise((resolve) => setImmediate(resolve));
}
// [op, id, what came back]: the error text, "empty", "mesh", "flipped mesh" or the model text; other replies
// [op] or [op, error].
function summary({ message }) {
  if (message.op !== 'build') return message.error === undefined ? [message.op] : [message.op, message.error];
  const outcome = message.error || (message.empty && 'empty') || message.xml ||
    (message.meshGL.flipWinding ? 'flipped mesh' : 'mesh');
  return [message.op, message.id, outcome];
}

test('builds sent during init are answered before "ready"; a pipeline is made whenever the segment count changes', async () => {
  const stand = standInModule();
  const worker = startWorker(stand);
  worker.send(build(1, 'a', 32, true));
  worker.init();
  worker.send(build(2, 'b', 32));
  await posted(worker, 'ready');
  worker.send(build(3, 'inside-out', 64));
  worker.send(build(4, 'empty', 32));
  worker.send({ op: 'other', id: 5 });
  assert.deepStrictEqual(worker.posted.map(summary), [
    ['build', 1, 'mesh'], ['build', 2, 'mesh'], ['ready'], ['build', 3, 'flipped mesh'], ['build', 4, 'empty'],
  ]);
  assert.strictEqual(stand.module.ready, true, 'setup was called');
  assert.deepStrictEqual(stand.made.map((p) => [p.segments, p.colours]), [[96, [true, false]], [192, [false]], [96, [false]]]);
  assert.deepStrictEqual(stand.released, ['a', 'b', 'inside-out', 'empty']);
  const { message, transfer } = worker.posted[0];
  assert.deepStrictEqual([message.vid, message.meshGL.numTri, message.meshGL.triVerts.length], ['a', 1, 3]);
  // The worker's list is of its own realm: compared item by item.
  assert.deepStrictEqual(Array.from(transfer, (buffer, i) => buffer === [message.meshGL.vertProperties.buffer, message.meshGL.triVerts.buffer][i]), [true, true]);
});

test('a failed init answers every queued and every later build with its error', async () => {
  const worker = startWorker(standInModule(), 404);
  worker.send(build(1, 'a', 32));
  worker.send(build(2, 'b', 32));
  worker.init();
  await posted(worker, 'init-error');
  worker.send(build(3, 'c', 32));
  const failure = `HTTP 404 fuer ${WASM_URL}`;
  assert.deepStrictEqual(worker.posted.map(summary), [
    ['init-error', failure], ['build', 1, failure], ['build', 2, failure], ['build', 3, failure],
  ]);
});

test('a build that throws is answered with its message and the worker goes on', async () => {
  const worker = startWorker(standInModule());
  worker.init();
  await posted(worker, 'ready');
  worker.send(build(1, 'broken', 32));
  worker.send(build(2, 'a', 32));
  assert.deepStrictEqual(worker.posted.map(summary), [['ready'], ['build', 1, 'kaputt'], ['build', 2, 'mesh']]);
});

test('3MF model texts of one object built with its colours', async () => {
  const stand = standInModule();
  const worker = startWorker(stand);
  worker.init();
  await posted(worker, 'ready');
  worker.send({ ...build(1, 'a', 64, true), kind: 'model', name: 'Teil' });
  worker.send({ ...build(2, 'empty', 64, true), kind: 'model', name: 'Leer' });
  assert.deepStrictEqual(worker.posted.map(summary), [['ready'], ['build', 1, 'model of a named Teil'], ['build', 2, 'empty']]);
  assert.deepStrictEqual(stand.made.map((p) => [p.segments, p.colours]), [[192, [true, true]]]);
  assert.deepStrictEqual(stand.released, ['a', 'empty']);
});

test('files are built within the triangle bound and answer the segments they were lowered to', async () => {
  const worker = startWorker(standInModule());
  worker.init();
  await posted(worker, 'ready');
  worker.send({ ...build(1, 'sphere', 8192), fit: true });
  worker.send({ ...build(2, 'sphere', 8192), kind: 'model', name: 'Kugel', fit: true });
  worker.send({ ...build(3, 'a', 8192), fit: true });
  worker.send(build(4, 'a', 8192));
  const lowered = worker.posted.filter(({ message }) => message.op === 'build').map(({ message }) => [message.id, message.loweredSegments]);
  assert.deepStrictEqual(lowered, [[1, 2000], [2, 2000], [3, undefined], [4, undefined]]);
});
