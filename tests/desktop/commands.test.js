'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { startApp } = require('../support/desktop');

// Runs each call in order in window "main" and reports every answer as {ok, value}, {bytes: their UTF-8 text}
// or {error}. A call with a third member goes over the byte road, carrying that text's bytes (null: none).
function callsScript(calls) {
  return `
(async function () {
  var host = window.__RAMU_HOST__;
  var answers = [];
  for (var call of ${JSON.stringify(calls)}) {
    try {
      var answer = call.length < 3 ? await host.core.invoke(call[0], call[1])
        : await host.core.invokeBytes(call[0], call[1], call[2] === null ? undefined : new TextEncoder().encode(call[2]));
      answers.push(answer instanceof Uint8Array ? { bytes: new TextDecoder().decode(answer) } : { ok: answer });
    } catch (e) {
      answers.push({ error: String(e) });
    }
  }
  window.__report('answers', answers);
})();
`;
}

test('every group of commands answers the page through the host bridge', async (t) => {
  const scratch = fs.mkdtempSync(path.join(require('os').tmpdir(), 'ramu-commands-'));
  t.after(() => fs.rmSync(scratch, { recursive: true, force: true }));
  const saved = path.join(scratch, 'saved.txt');
  const opened = path.join(scratch, 'opened.txt');
  const calls = [
    // the program's own commands
    ['set_app_fullscreen', { enable: false }],
    ['set_app_fullscreen', {}],
    ['ramu_take_opened_file', {}],
    ['android_app_to_background', {}],
    ['android_toggle_split_screen', {}],
    ['android_copy_file_to_uri', { src: '/x', dest: 'content://y' }],
    ['ramu_android_take_opened_file', {}],
    ['ramu_export_remove', { path: path.join(scratch, 'never-written') }],
    ['ramu_read_file_chunk', { path: '/x', offset: 1.5, len: 1 }],
    ['Ramu_take_opened_file', {}],
    ['torvane_probe', {}],
    ['occt_probe', {}],
    ['mcp_status', {}],
    // the shell's groups and plug-ins
    ['plugin:app|version', {}],
    ['plugin:app|name', {}],
    ['plugin:window|is_fullscreen', {}],
    ['plugin:dialog|save', { options: { defaultPath: 'a.nudo' } }],
    ['plugin:dialog|open', { options: { multiple: true } }],
    ['plugin:fs|write_file', { path: saved }, 'Grüße'],
    ['plugin:fs|read_file', { path: saved }, null],
    ['plugin:fs|read_file', { path: saved }],
    ['plugin:fs|write_file', { path: saved }],
    ['plugin:fs|write_file', { path: 'relative.txt' }, '\u0000'],
    ['plugin:fs|remove', { path: saved }],
    ['plugin:fs|open', { path: opened, options: { write: true, create: true } }],
    ['plugin:fs|write', { rid: 1 }, 'hi'],
    ['plugin:fs|seek', { rid: 1, offset: -1, whence: 2 }],
    ['plugin:resources|close', { rid: 1 }],
    ['plugin:fs|write', { rid: 1 }, 'hi'],
    ['plugin:fs|read_file', { path: opened }, null],
    ['plugin:path|resolve_directory', { directory: 'AppCache' }],
    ['plugin:fs|exists', { path: saved }],
    ['plugin:dialog|message', { message: 'hi' }],
    ['plugin:updater|check', {}],
    ['plugin:tray|new', {}],
    ['plugin:window|scale_factor', {}],
  ];
  const app = await startApp([], { pageScript: callsScript(calls), env: { RAMU_TEST_DIALOG_ANSWER: saved } });
  t.after(() => app.stop());
  const answers = await app.waitForReport('answers');
  const expected = [
    { ok: null },
    { error: 'command set_app_fullscreen missing required key enable' },
    { ok: null },
    { ok: null },
    { ok: false },
    { error: 'RamuAndroidPlugin nicht registriert' },
    { ok: null },
    { ok: null },
    { error: 'invalid type for key offset of command ramu_read_file_chunk: expected u64, found number 1.5' },
    { error: 'Command Ramu_take_opened_file not found' },
    { ok: '{"ok":true}\n' },
    { error: 'CLI nicht gefunden (App-Ressource fehlt)' },
    { ok: { running: false, port: 0, token: '' } },
    { ok: '1.0.0' },
    { ok: 'NUDO3D maker' },
    { ok: false },
    { ok: saved },
    { ok: [saved] },
    { ok: null },
    { bytes: 'Grüße' },
    { error: 'the answer is bytes: call the command over the byte road' },
    { error: 'command plugin:fs|write_file missing required key data' },
    { error: 'path must be absolute or given with a base directory: relative.txt' },
    { ok: null },
    { ok: 1 },
    { ok: 2 },
    { ok: 1 },
    { ok: null },
    { error: 'resource 1 not found' },
    { bytes: 'hi' },
    { ok: path.join(app.home, 'cache', 'com.halvrik.nudo3d.zedov') },
    { error: 'Command plugin:fs|exists not allowed by ACL' },
    { error: 'Command plugin:dialog|message not allowed by ACL' },
    { error: 'Command plugin:updater|check not allowed by ACL' },
    { error: 'plugin tray not found' },
    { error: 'Command scale_factor not found' },
  ];
  assert.strictEqual(answers.length, calls.length);
  answers.forEach((answer, i) => assert.deepStrictEqual(answer, expected[i], calls[i][0]));
  assert.strictEqual(fs.existsSync(saved), false);
});

test('events reach the listening page, and host events come through event._deliver', async (t) => {
  const app = await startApp([], {
    pageScript: `
      window.__RAMU_HOST__.event.listen('ping', function (e) { window.__report('ping', e.payload); })
        .then(function () { return window.__RAMU_HOST__.event.emit('ping', { n: 1 }); })
        .then(function () { return window.__RAMU_HOST__.event.emitTo('main', 'ping', { n: 2 }); });
    `,
  });
  t.after(() => app.stop());
  assert.deepStrictEqual(await app.waitForReports('ping', (v) => v.length === 2), [{ n: 1 }, { n: 2 }]);
});

test('a 600,000-byte file written, read and removed in chunks round-trips byte for byte', async (t) => {
  const scratch = fs.mkdtempSync(path.join(require('os').tmpdir(), 'ramu-chunks-'));
  t.after(() => fs.rmSync(scratch, { recursive: true, force: true }));
  const file = path.join(scratch, 'export.bin');
  const app = await startApp([], {
    pageScript: `
(async function () {
  var invoke = window.__RAMU_HOST__.core.invoke;
  var path = ${JSON.stringify(file)};
  var bytes = new Uint8Array(600000);
  for (var i = 0; i < bytes.length; i++) bytes[i] = (i * 31 + 7) & 255;
  function b64(part) { var s = ''; for (var k = 0; k < part.length; k++) s += String.fromCharCode(part[k]); return btoa(s); }
  var offset = 0;
  var offsets = [];
  while (offset < bytes.length) {
    offset = await invoke('ramu_export_write_chunk', { path: path, offset: offset, dataB64: b64(bytes.subarray(offset, offset + 262144)) });
    offsets.push(offset);
  }
  window.__report('written', offsets);
  // The test reads the file on disk, then lets the page go on.
  for (;;) {
    var go = await window.__RAMU_HOST__.fs.readFile(${JSON.stringify(path.join(scratch, 'continue'))}).then(function () { return true; }, function () { return false; });
    if (go) break;
    await new Promise(function (resolve) { setTimeout(resolve, 100); });
  }
  var read = [];
  offset = 0;
  for (;;) {
    var text = await invoke('ramu_read_file_chunk', { path: path, offset: offset, len: 786432 });
    if (text === '') break;
    var binary = atob(text);
    for (var j = 0; j < binary.length; j++) read.push(binary.charCodeAt(j));
    offset += binary.length;
  }
  var same = read.length === bytes.length && read.every(function (b, n) { return b === bytes[n]; });
  await invoke('ramu_export_remove', { path: path });
  var gone = await invoke('ramu_read_file_chunk', { path: path, offset: 0, len: 1 }).then(function () { return 'still there'; }, String);
  window.__report('read', { length: read.length, same: same, gone: gone });
})();
`,
  });
  t.after(() => app.stop());
  assert.deepStrictEqual(await app.waitForReport('written'), [262144, 524288, 600000]);
  const onDisk = fs.readFileSync(file);
  assert.strictEqual(onDisk.length, 600000);
  assert.ok(onDisk.every((b, i) => b === ((i * 31 + 7) & 255)));
  fs.writeFileSync(path.join(scratch, 'continue'), '');
  const read = await app.waitForReport('read');
  assert.deepStrictEqual(read, { length: 600000, same: true, gone: `Datei nicht lesbar (${file}): No such file or directory (os error 2)` });
});

// Whole-file writes and reads carry their bytes as they are (no Base64 in JSON): every byte value, NULs too.
test('a file of 64 MiB and 3 bytes is read by the page byte for byte; an empty file reads empty, and a read that fails rejects with the host\'s reason', async (t) => {
  const scratch = fs.mkdtempSync(path.join(require('os').tmpdir(), 'ramu-read-'));
  t.after(() => fs.rmSync(scratch, { recursive: true, force: true }));
  const large = path.join(scratch, 'gross.bin');
  const bytes = Buffer.alloc((64 << 20) + 3);
  for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 131 + (i >> 11)) & 255;
  fs.writeFileSync(large, bytes);
  const empty = path.join(scratch, 'leer.bin');
  fs.writeFileSync(empty, '');
  const fifo = path.join(scratch, 'fifo.bin');
  execFileSync('mkfifo', [fifo]);
  const missing = path.join(scratch, 'fehlt.bin');
  const app = await startApp([], {
    pageScript: `
(async function () {
  var read = window.__RAMU_HOST__.fs.readFile;
  var whole = await read(${JSON.stringify(large)});
  var wrong = -1;
  for (var i = 0; i < whole.length && wrong < 0; i++) if (whole[i] !== ((i * 131 + (i >> 11)) & 255)) wrong = i;
  var failures = [];
  for (var path of [${JSON.stringify(fifo)}, ${JSON.stringify(missing)}]) {
    failures.push(await read(path).then(function () { return 'read'; }, function (error) { return String(error); }));
  }
  window.__report('reads', { length: whole.length, wrong: wrong, empty: (await read(${JSON.stringify(empty)})).length, failures: failures });
})().catch(function (error) { window.__report('reads', String(error)); });
`,
  });
  t.after(() => app.stop());
  assert.deepStrictEqual(await app.waitForReport('reads'), {
    length: bytes.length, wrong: -1, empty: 0,
    failures: [`read failed for ${fifo}: keine reguläre Datei`, `read failed for ${missing}: No such file or directory (os error 2)`],
  });
});

test('a 3 MiB file written and read whole through the page\'s file access round-trips byte for byte', async (t) => {
  const scratch = fs.mkdtempSync(path.join(require('os').tmpdir(), 'ramu-bytes-'));
  t.after(() => fs.rmSync(scratch, { recursive: true, force: true }));
  const file = path.join(scratch, 'teil.bin');
  const pattern = (i) => (i * 131 + (i >> 11)) & 255;
  const app = await startApp([], {
    pageScript: `
(async function () {
  var bytes = new Uint8Array(3 << 20);
  for (var i = 0; i < bytes.length; i++) bytes[i] = (i * 131 + (i >> 11)) & 255;
  await window.__RAMU_HOST__.fs.writeFile(${JSON.stringify(file)}, bytes);
  var read = await window.__RAMU_HOST__.fs.readFile(${JSON.stringify(file)});
  var same = read instanceof Uint8Array && read.length === bytes.length && read.every(function (b, n) { return b === bytes[n]; });
  window.__report('round trip', { length: read.length, same: same });
})().catch(function (error) { window.__report('round trip', String(error)); });
`,
  });
  t.after(() => app.stop());
  assert.deepStrictEqual(await app.waitForReport('round trip'), { length: 3 << 20, same: true });
  const onDisk = fs.readFileSync(file);
  assert.strictEqual(onDisk.length, 3 << 20);
  assert.ok(onDisk.every((b, i) => b === pattern(i)));
});
