'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startApp, waitForWindow } = require('../support/desktop');

// Every page reports each "ramu:open-file" event it receives, and what a take answers afterwards.
const LISTENER = `
  window.__RAMU_HOST__.event.listen('ramu:open-file', function (e) {
    window.__report('opened', e.payload);
    window.__RAMU_HOST__.core.invoke('ramu_take_opened_file').then(function (v) { window.__report('take after', v); });
  }).then(function () { window.__report('listening', true); });
`;

function folderWith(files) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-docs-'));
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), text);
  return folder;
}

test('a ".nudo" named on the command line reaches window "main" once its page has loaded', async (t) => {
  const folder = folderWith({ 'Halter.NUDO': '{"objects":[],"name":"Halter"}' });
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const app = await startApp(['notes.txt', path.join(folder, 'Halter.NUDO')], { pageScript: LISTENER });
  t.after(() => app.stop());
  assert.deepStrictEqual(await app.waitForReport('opened', { window: 'main' }), { name: 'Halter.NUDO', text: '{"objects":[],"name":"Halter"}' });
  assert.strictEqual(await app.waitForReport('take after'), null);
  assert.strictEqual(app.reports().filter((r) => r.tag === 'opened').length, 1);
});

test('a second start hands its file over and ends with status 0; a third opens a window of its own', async (t) => {
  const first = folderWith({});
  const later = folderWith({ 'teil.nudo': '{"objects":[1]}', 'b.nudo': '{"objects":[2]}' });
  t.after(() => fs.rmSync(first, { recursive: true, force: true }));
  t.after(() => fs.rmSync(later, { recursive: true, force: true }));
  const app = await startApp([], { pageScript: LISTENER, cwd: first });
  t.after(() => app.stop());
  await app.waitForReport('listening', { window: 'main' });

  const second = await app.startAgain(['teil.nudo'], { cwd: later });
  assert.strictEqual(second.code, 0, second.stderr());
  assert.deepStrictEqual(await app.waitForReport('opened', { window: 'main' }), { name: 'teil.nudo', text: '{"objects":[1]}' });

  const plain = await app.startAgain([]);
  assert.strictEqual(plain.code, 0, plain.stderr());

  const third = await app.startAgain([path.join(later, 'b.nudo')]);
  assert.strictEqual(third.code, 0, third.stderr());
  assert.deepStrictEqual(await app.waitForReport('opened', { window: 'doc-0' }), { name: 'b.nudo', text: '{"objects":[2]}' });
  assert.strictEqual((await waitForWindow('NUDO3D maker')).length, 2);
  assert.match(app.stderr(), /UI_openfile: .*teil\.nudo -> Fenster main/);
  assert.match(app.stderr(), /UI_openfile: .*b\.nudo -> Fenster doc-0/);
});
