'use strict';
// An autosave that fails the document check at the next start (here a document name that is a record, as an
// agent could once store it) is neither dropped nor replaced before it is kept: the user is told where it is.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { playOnce, startApp } = require('../support/desktop');
const { table } = require('../support/locale-files');

const IDENTIFIER = 'com.halvrik.nudo3d.zedov';
const AUTOSAVE_KEY = 'ramu3d.rememberfile.zedov';

// Breaks the start document's name and waits until the autosave has written it.
const BREAK_NAME = playOnce(`
  await until(function () { return window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1 && RAMU3D.tabs.tab1.file; });
  file().name = { text: 'Mein Teil' };
  file().lastmodify = Date.now();
  await until(function () { return (localStorage.getItem(${JSON.stringify(AUTOSAVE_KEY)}) || '').indexOf('Mein Teil') >= 0; });
  window.__report('broken', true);
`);

// Reports every alert, and what the autosave holds once it has written again after the start.
const AFTER_RESTART = `window.alert = function (text) { window.__report('alert', String(text)); };
${playOnce(`
  await until(function () { return window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1 && RAMU3D.tabs.tab1.file; });
  var name = file().name;
  await until(function () {
    var stored = localStorage.getItem(${JSON.stringify(AUTOSAVE_KEY)});
    return stored && JSON.parse(stored).name === name;
  });
  window.__report('shown', { name: name, language: RAMU3Daddons.LANG_switch.activeTag });
`)}`;

test('a stored autosave the start refuses is kept in a named file, and the user is told where', async (t) => {
  const first = await startApp([], { pageScript: BREAK_NAME });
  let running = first;
  t.after(() => running.stop());
  await first.waitForReport('broken');
  await first.stop({ keepHome: true });

  running = await startApp([], { pageScript: AFTER_RESTART, home: first.home });
  const shown = await running.waitForReport('shown');
  assert.strictEqual(typeof shown.name, 'string', 'the start document is shown in its place');
  const alerts = running.reports().filter((r) => r.tag === 'alert').map((r) => r.value);
  assert.strictEqual(alerts.length, 1, JSON.stringify(alerts));
  // The message of the session's language, with the problem as the document check words it.
  const texts = table(shown.language);
  const prefix = texts['autosave.refusedKept'].replace('{name}', texts['autosave.autosaveName'])
    .replace('{reason}', 'Feld „name“ hat einen falschen Typ').split('{place}')[0];
  assert.strictEqual(alerts[0].slice(0, prefix.length), prefix);
  const kept = alerts[0].slice(prefix.length);
  assert.strictEqual(path.dirname(kept), path.join(first.home, 'data', IDENTIFIER, 'refused'));
  assert.deepStrictEqual(JSON.parse(fs.readFileSync(kept, 'utf8')).name, { text: 'Mein Teil' });
});
