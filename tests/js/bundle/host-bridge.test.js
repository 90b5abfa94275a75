'use strict';
const test = require('node:test');
const assert = require('node:assert');
const vm = require('vm');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

const BRIDGE = ['core.js', 'dialog.js', 'fs.js', 'updater.js'].map((name) => `src/bundle/bridge/${name}`);
const CORE_MODULES = ['app', 'core', 'dpi', 'event', 'image', 'menu', 'mocks', 'path', 'tray', 'webview', 'webviewWindow', 'window'];

// A page with the shell's message channel and its byte road (requests of the app scheme), answering with
// `answer(message)`: JSON text, or an ArrayBuffer for an answer of bytes. A call over the byte road has
// `byteRoad` and, when it carries bytes, `data`.
function pageWithChannel(answer) {
  const posted = [];
  const context = createPageContext({
    fetch: (url, request) => {
      const message = { ...JSON.parse(decodeURIComponent(request.headers['X-Ramu-Call'])), byteRoad: url };
      if (request.body !== undefined) message.data = request.body;
      posted.push(message);
      return Promise.resolve(answer(message)).then((reply) => ({
        ok: true,
        headers: { get: () => (typeof reply === 'string' ? 'application/json' : 'application/octet-stream') },
        text: () => Promise.resolve(reply),
        arrayBuffer: () => Promise.resolve(reply),
      }));
    },
  });
  context.webkit = {
    messageHandlers: {
      ramuHost: {
        postMessage: (text) => {
          const message = JSON.parse(text);
          posted.push(message);
          return answer(message);
        },
      },
    },
  };
  return { context, posted };
}

test('the page finds the bridge object with its core modules and the three plug-in modules', () => {
  const context = loadScripts(createPageContext(), BRIDGE);
  const host = context.__RAMU_HOST__;
  assert.deepStrictEqual(Object.keys(host).slice(0, 12), CORE_MODULES);
  for (const module of ['dialog', 'fs', 'updater']) assert.ok(host[module], module);
});

test('a plug-in script without the bridge object adds nothing and raises nothing', () => {
  for (const script of BRIDGE.slice(1)) {
    const context = loadScripts(createPageContext(), [script]);
    assert.strictEqual(vm.runInContext('typeof window.__RAMU_HOST__', context), 'undefined');
  }
});

test('invoke sends the command with its arguments and resolves with the parsed reply', async () => {
  const { context, posted } = pageWithChannel(() => Promise.resolve('{"ok":true}'));
  loadScripts(context, BRIDGE);
  const result = await context.__RAMU_HOST__.core.invoke('torvane_probe', { a: 1 });
  assert.deepStrictEqual({ ...result }, { ok: true });
  assert.deepStrictEqual(posted, [{ cmd: 'torvane_probe', args: { a: 1 } }]);
});

test('a refused command rejects with its error text', async () => {
  const { context } = pageWithChannel(() => Promise.reject(new Error('Command plugin:fs|exists not allowed by ACL')));
  loadScripts(context, BRIDGE);
  await assert.rejects(context.__RAMU_HOST__.fs.exists('/tmp'), (e) => e === 'Command plugin:fs|exists not allowed by ACL');
});

test('plug-in modules call their commands by key', async () => {
  const { context, posted } = pageWithChannel(() => Promise.resolve('null'));
  loadScripts(context, BRIDGE);
  const host = context.__RAMU_HOST__;
  await host.dialog.save({ defaultPath: 'a.nudo' });
  await host.window.getCurrentWindow().toggleMaximize();
  await host.fs.writeFile('/tmp/x', new Uint8Array([104, 105]));
  assert.deepStrictEqual(posted.map((m) => m.cmd), ['plugin:dialog|save', 'plugin:window|toggle_maximize', 'plugin:fs|write_file']);
  assert.deepStrictEqual([posted[2].byteRoad, posted[2].args.data, [...posted[2].data]], ['/__host/call', undefined, [104, 105]],
    'the bytes go beside the arguments, over the byte road');
});

test('bytes cross the channel as they are: a write carries them, a read resolves with the answered bytes', async () => {
  const every = Array.from({ length: 256 }, (_, i) => i);
  const { context, posted } = pageWithChannel((message) => Promise.resolve(message.cmd === 'plugin:fs|open_read' ? '{"rid":5,"size":256}'
    : message.cmd === 'plugin:fs|read' ? vm.runInContext(`new Uint8Array(${JSON.stringify(every)}).buffer`, context) : 'null'));
  loadScripts(context, BRIDGE);
  const fs = context.__RAMU_HOST__.fs;
  await fs.writeFile('/tmp/x', Uint8Array.from(every).buffer);
  await fs.write(7, Uint8Array.from([0, 255]));
  const read = await fs.readFile('/tmp/x');
  assert.deepStrictEqual([...posted[0].data], every);
  assert.deepStrictEqual([posted[1].args, [...posted[1].data]], [{ rid: 7 }, [0, 255]]);
  assert.deepStrictEqual(posted.map((m) => [m.cmd, m.byteRoad]), [
    ['plugin:fs|write_file', '/__host/call'], ['plugin:fs|write', '/__host/call'], ['plugin:fs|open_read', undefined],
    ['plugin:fs|read', '/__host/call'], ['plugin:resources|close', undefined],
  ]);
  assert.strictEqual(read.constructor.name, 'Uint8Array');
  assert.deepStrictEqual([...read], every);
});

// A host file of `size` bytes of a pattern, read by the bridge (`how`: readFile or readFileParts); `short` shortens
// the piece that starts there, as a file cut while it is read does. Each piece is answered in a later task, and
// `most` is the largest number of pieces asked for and not yet answered at one time.
async function readThroughPieces(size, { short = -1, how = 'readFile' } = {}) {
  const pattern = (i) => (i * 131 + (i >> 11)) & 255;
  let open = 0;
  let most = 0;
  const { context, posted } = pageWithChannel((message) => {
    if (message.cmd === 'plugin:fs|open_read') return Promise.resolve(JSON.stringify({ rid: 9, size }));
    if (message.cmd !== 'plugin:fs|read') return Promise.resolve('null');
    most = Math.max(most, ++open);
    const { offset, length } = message.args;
    const bytes = vm.runInContext(`new Uint8Array(${offset === short ? length - 1 : length})`, context);
    for (let i = 0; i < bytes.length; i++) bytes[i] = pattern(offset + i);
    return new Promise((resolve) => setImmediate(() => { open--; resolve(bytes.buffer); }));
  });
  loadScripts(context, BRIDGE);
  const read = await context.__RAMU_HOST__.fs[how]('/tmp/gross.nudo').then((bytes) => bytes, (error) => ({ error }));
  const pieces = posted.filter((m) => m.cmd === 'plugin:fs|read').map((m) => [m.args.rid, m.args.offset, m.args.length]);
  const closed = posted.filter((m) => m.cmd === 'plugin:resources|close').map((m) => m.args.rid);
  const whole = read.error || how === 'readFile' ? read : Buffer.concat(read);
  const wrong = read.error ? null : whole.findIndex((b, i) => b !== pattern(i));
  return { read, pieces, closed, wrong, most };
}

test('a large file is read in pieces of one open file, one after the other, and put together byte for byte; a small one in one piece', async () => {
  const MiB = 1 << 20;
  const rows = [
    { size: 3, pieces: [[9, 0, 3]] },
    { size: 8 * MiB, pieces: [[9, 0, 8 * MiB]] },
    { size: 9 * MiB + 3, pieces: [[9, 0, 4.5 * MiB + 2], [9, 4.5 * MiB + 2, 4.5 * MiB + 1]] },
    { size: 64 * MiB + 3, pieces: Array.from({ length: 9 }, (_, i) => [9, i * 7456541, i < 8 ? 7456541 : 7456539]) },
  ];
  for (const row of rows) {
    const { read, pieces, closed, wrong, most } = await readThroughPieces(row.size);
    assert.deepStrictEqual([read.length, wrong, pieces, closed, most], [row.size, -1, row.pieces, [9], 1], `${row.size} bytes`);
  }
  const empty = await readThroughPieces(0);
  assert.deepStrictEqual([empty.read.length, empty.pieces, empty.closed], [0, [], [9]]);
});

test('a file read as its pieces answers the pieces read, in their order', async () => {
  for (const size of [0, 3, 9 * (1 << 20) + 3]) {
    const { read, pieces, wrong } = await readThroughPieces(size, { how: 'readFileParts' });
    assert.deepStrictEqual([Array.from(read, (piece) => piece.length), wrong], [pieces.map((piece) => piece[2]), -1], `${size} bytes`);
    assert.ok(read.every((piece) => piece.constructor.name === 'Uint8Array'), `${size} bytes`);
  }
});

test('a file that became shorter while it was read rejects, in one piece or several, and its handle is closed', async () => {
  for (const [size, short, how] of [[3, 0, 'readFile'], [9 * (1 << 20) + 3, 4.5 * (1 << 20) + 2, 'readFile'], [9 * (1 << 20) + 3, 0, 'readFileParts']]) {
    const { read, closed } = await readThroughPieces(size, { short, how });
    assert.deepStrictEqual([read.error, closed], ['read failed for /tmp/gross.nudo: Datei wurde beim Lesen kürzer', [9]], `${size} bytes`);
  }
});

test('a file handle from open is closed through the shell\'s resource table', async () => {
  const { context, posted } = pageWithChannel((message) => Promise.resolve(message.cmd === 'plugin:fs|open' ? '7' : 'null'));
  loadScripts(context, BRIDGE);
  const fs = context.__RAMU_HOST__.fs;
  const rid = await fs.open('/tmp/x', { read: true });
  await fs.close(rid);
  assert.deepStrictEqual(posted.map((m) => [m.cmd, m.args.rid]), [['plugin:fs|open', undefined], ['plugin:resources|close', 7]]);
});

test('host events reach the listeners of their name', async () => {
  const { context } = pageWithChannel(() => Promise.resolve('null'));
  loadScripts(context, BRIDGE);
  const seen = [];
  const unlisten = await context.__RAMU_HOST__.event.listen('ramu:open-file', (e) => seen.push(e.payload.name));
  context.__RAMU_HOST__.event._deliver('ramu:open-file', { name: 'a.nudo' });
  context.__RAMU_HOST__.event._deliver('other', { name: 'b.nudo' });
  unlisten();
  context.__RAMU_HOST__.event._deliver('ramu:open-file', { name: 'c.nudo' });
  assert.deepStrictEqual(seen, ['a.nudo']);
});

test('every call carries the key the shell gave this page, which the page itself cannot read', async () => {
  const { context, posted } = pageWithChannel(() => Promise.resolve('null'));
  context.__RAMU_HOST_INIT__ = { label: 'doc-3', invokeKey: 'k-123' };
  loadScripts(context, BRIDGE);
  const host = context.__RAMU_HOST__;
  await host.core.invoke('ramu_take_opened_file');
  await host.window.getCurrentWindow().isFullscreen();
  assert.deepStrictEqual(posted.map((m) => m.key), ['k-123', 'k-123']);
  assert.strictEqual(host.window.getCurrentWindow().label, 'doc-3');
  assert.strictEqual(vm.runInContext('typeof window.__RAMU_HOST_INIT__', context), 'undefined');
  assert.doesNotMatch(JSON.stringify(host), /k-123/);
});
