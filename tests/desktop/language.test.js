'use strict';
// The language switch in the real program: French from the menu, kept across a restart, and back to the default.
// The test machine's only locale is C, so no browser language matches and the default is English.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { playOnce, startApp } = require('../support/desktop');

const table = (tag) => JSON.parse(fs.readFileSync(path.join(__dirname, '..', '..', 'app', 'ui', 'locales', `${tag}.json`), 'utf8'));
const CATEGORY_KEYS = ['3d-basis', 'modify', '2d', 'engrave', 'einfuegung', 'makers'];
const categoriesOf = (tag) => CATEGORY_KEYS.map((key) => table(tag)[`categories.${key}`]);

// Each start reports what it shows; the first chooses Français from the language menu, the second "Default".
const SCRIPT = playOnce(`
  await until(function () {
    var addon = window.RAMU3Daddons && RAMU3Daddons.LANG_switch;
    return addon && addon.status === 'ready' && document.getElementById('langswitch-item') &&
      document.querySelector('.addmenu-cat') && RAMU3D.tabs && RAMU3D.tabs.tab1 && file();
  });
  function shown() {
    return {
      tag: RAMU3Daddons.LANG_switch.activeTag,
      stored: localStorage.getItem('ramu3d.language'),
      categories: Array.from(document.querySelectorAll('.addmenu-cat')).slice(0, 6).map(function (c) { return c.textContent.trim(); }),
      deleteLabel: RAMU3D.locale.paramLabel('actionDelete', ''),
    };
  }
  async function choose(position) {
    document.getElementById('langswitch-item').click();
    var items = await until(function () { var found = document.querySelectorAll('#wydropdown li'); return found.length ? found : null; });
    var labels = Array.from(items).map(function (li) { return li.textContent; });
    items[position].click();
    return labels;
  }
  var first = shown();
  window.__report(first.stored ? 'restarted' : 'started', first);
  if (!first.stored) {
    var labels = await choose(3);
    await until(function () { return RAMU3Daddons.LANG_switch.activeTag === 'fr-fr'; });
    window.__report('french', { labels: labels, shown: shown() });
  } else {
    var before = await choose(0);
    await until(function () { return localStorage.getItem('ramu3d.language') === null && RAMU3Daddons.LANG_switch.activeTag === 'en-en'; });
    window.__report('default', { labels: before, shown: shown() });
  }
`);

test('Français from the language menu relabels the program, a restart keeps it, Default returns to English', async (t) => {
  const first = await startApp([], { pageScript: SCRIPT });
  let running = first;
  t.after(() => running.stop());
  const started = await first.waitForReport('started');
  assert.deepStrictEqual([started.tag, started.categories], ['en-en', categoriesOf('en-en')]);
  const french = await first.waitForReport('french');
  assert.strictEqual(french.labels.length, 30);
  assert.strictEqual(french.labels[0], '\u2713 Default');
  assert.match(french.labels[3], /Français$/);
  assert.deepStrictEqual(
    [french.shown.stored, french.shown.categories, french.shown.deleteLabel],
    ['fr-fr', categoriesOf('fr-fr'), table('fr-fr')['paramLabels.actionDelete']]
  );
  await first.stop({ keepHome: true });

  running = await startApp([], { pageScript: SCRIPT, home: first.home });
  const restarted = await running.waitForReport('restarted');
  assert.deepStrictEqual([restarted.tag, restarted.categories], ['fr-fr', categoriesOf('fr-fr')]);
  const back = await running.waitForReport('default');
  assert.strictEqual(back.labels[3], '\u2713 Français');
  assert.deepStrictEqual(
    [back.shown.stored, back.shown.categories, back.shown.deleteLabel],
    [null, categoriesOf('en-en'), table('en-en')['paramLabels.actionDelete']]
  );
});
