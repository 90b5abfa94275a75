'use strict';
// The real open and save dialogs under a window manager, driven from the keyboard as a user drives them.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn, execFileSync } = require('child_process');
const { playOnce, startApp, waitForWindow, typeInto, pressKeys } = require('../support/desktop');
const { until } = require('../support/poll');

function windowManager(t) {
  const wm = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
  t.after(() => wm.kill('SIGTERM'));
}

function shownWindows() {
  try {
    return execFileSync('xdotool', ['search', '--name', '.'], { encoding: 'utf8' }).trim().split('\n');
  } catch {
    return [];
  }
}

// The page in German, whatever the test machine's language. Each document the main menu's "Öffnen" shows is
// reported; then the menu's "Öffnen" is chosen again.
const OPEN_TWICE = playOnce(`
  await until(function () { return window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1 && RAMU3Daddons.LANG_switch.status === 'ready'; });
  RAMU3Daddons.LANG_switch.select('de-de');
  await until(function () { return RAMU3Daddons.LANG_switch.activeTag === 'de-de'; });
  function openFromMenu() { document.querySelector('#mainmenu [onclick*="openFile"]').click(); }
  openFromMenu();
  for (var name of ['Erste', 'Zweite']) {
    await until(function () { return file().name === name; });
    window.__report('shown', name);
    if (name === 'Erste') openFromMenu();
  }
`);

test('a path typed at once into the open dialog opens with Enter, and the next dialog starts in its folder', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-docs-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  for (const name of ['Erste', 'Zweite']) {
    fs.writeFileSync(path.join(folder, `${name.toLowerCase()}.nudo`), JSON.stringify({ name, objects: [] }));
  }
  windowManager(t);
  const app = await startApp([], { pageScript: OPEN_TWICE });
  t.after(() => app.stop());

  // The whole path, typed before the chooser has looked at anything, and Enter right after the last key.
  const [first] = await waitForWindow('Öffnen');
  await typeInto(first, path.join(folder, 'erste.nudo'), ['Return']);
  assert.strictEqual(await app.waitForReport('shown'), 'Erste');
  await until('the first dialog closed', () => (shownWindows().includes(first) ? undefined : true));
  // Only the name: the dialog starts in the folder the first one chose from.
  const [second] = await waitForWindow('Öffnen');
  await typeInto(second, 'zweite.nudo', ['Return']);
  await app.waitForReports('shown', (names) => names.length === 2);
  assert.deepStrictEqual(app.reports().filter((r) => r.tag === 'shown').map((r) => r.value), ['Erste', 'Zweite']);
});

// After a switch to French the page opens the open dialog and, once it is answered, the save dialog; what each
// dialog answered is reported.
const IN_FRENCH = playOnce(`
  await until(function () { return window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1 && RAMU3Daddons.LANG_switch.status === 'ready'; });
  var host = window.__RAMU_HOST__;
  var answered = {};
  ['open', 'save'].forEach(function (kind) {
    var dialog = host.dialog[kind];
    host.dialog[kind] = function (options) {
      return dialog.call(host.dialog, options).then(function (answer) {
        answered[kind] = true;
        window.__report(kind, answer);
        return answer;
      });
    };
  });
  RAMU3Daddons.LANG_switch.select('fr-fr');
  await until(function () { return RAMU3Daddons.LANG_switch.activeTag === 'fr-fr'; });
  document.querySelector('#mainmenu [onclick*="openFile"]').click();
  await until(function () { return answered.open; });
  document.querySelector('#mainmenu [onclick*="saveAs"]').click();
`);

test('after a switch to French the open and save dialogs speak French', async (t) => {
  windowManager(t);
  const app = await startApp([], { pageScript: IN_FRENCH });
  t.after(() => app.stop());
  // "A_nnuler" cancels the French open dialog; "_Abbrechen" would need alt+a. In the save dialog alt+n is also
  // the name field's ("_Nom"), so Escape cancels there.
  const [open] = await waitForWindow('Ouvrir');
  await pressKeys(open, ['alt+n']);
  assert.strictEqual(await app.waitForReport('open'), null);
  const [save] = await waitForWindow('Enregistrer');
  await pressKeys(save, ['Escape']);
  assert.strictEqual(await app.waitForReport('save'), null);
});
