'use strict';
// The page's alert, confirm and prompt in the real program: dialogs titled with the program's name, whose
// answers reach the page.
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('child_process');
const { playOnce, startApp, waitForWindow, pressKeys, typeInto } = require('../support/desktop');
const { until } = require('../support/poll');

const PAGE_SCRIPT = playOnce(`
  await until(function () { return RAMU3D.tabs && RAMU3D.tabs.tab1; });
  window.__report('alert', window.alert('Gespeichert.') === undefined);
  window.__report('confirm', window.confirm('Wirklich löschen?'));
  window.__report('prompt', window.prompt('Name des Teils?', 'Teil'));
`);

function visibleWindows() {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '.'], { encoding: 'utf8' }).trim().split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

// Each dialog in turn: the keys that answer it and what the page gets.
const DIALOGS = [
  { tag: 'alert', answer: (id) => pressKeys(id, ['Return']), expected: true },
  { tag: 'confirm', answer: (id) => pressKeys(id, ['Return']), expected: true },
  // The proposed answer is selected: typing replaces it.
  { tag: 'prompt', answer: (id) => typeInto(id, 'Zahnrad', ['Return']), expected: 'Zahnrad' },
];

test('the page\'s dialogs carry the program\'s name and answer the page', async (t) => {
  const app = await startApp([], { pageScript: PAGE_SCRIPT });
  t.after(() => app.stop());
  const [main] = await waitForWindow('NUDO3D maker');
  // The page stands still while a dialog is open: its reports come once the last is answered.
  const answered = [main];
  for (const { tag, answer } of DIALOGS) {
    const dialog = await until(`the ${tag} dialog`, () => visibleWindows().find((id) => !answered.includes(id)));
    const title = execFileSync('xdotool', ['getwindowname', dialog], { encoding: 'utf8' }).trim();
    assert.strictEqual(title, 'NUDO3D maker', `the ${tag} dialog's title`);
    await answer(dialog);
    answered.push(dialog);
  }
  for (const { tag, expected } of DIALOGS) assert.deepStrictEqual(await app.waitForReport(tag), expected, tag);
});
