'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

// Save: the open document becomes a ".nudo" download; one that cannot become text gives no file and a message.
function savePage(file) {
  const seen = { alerts: [], offered: [] };
  const document = { getElementById: () => null, querySelector: () => null };
  const context = loadScripts(createPageContext({ alert: (text) => seen.alerts.push(text), document, Blob }), [
    'app/core/namespace.js', 'app/core/utils.js', 'app/core/next-turn.js', 'app/ui/menu.js',
  ]);
  context.RAMU3D.tabs = { tab1: { file } };
  context.RAMU3D.offerDownload = (blob, name) => seen.offered.push({ blob, name });
  return { menu: context.RAMU3D.menu, seen };
}

test('a document that cannot become a file text is not offered, and the user is told why', async () => {
  const cyclic = { name: 'Kreis', objects: [] };
  cyclic.objects.push({ vid: 'a', type: 'cube', self: cyclic });
  let deep = [];
  for (let i = 0; i < 200000; i++) deep = [deep];
  const rows = [
    { name: 'a document holding itself', file: cyclic, told: /^Speichern von „Kreis\.nudo“ fehlgeschlagen: .+\. Die Datei wurde nicht geschrieben\.$/s },
    { name: 'values nested 200,000 deep', file: { name: 'Tief', objects: [{ vid: 'b', type: 'cube', extra: deep }] },
      told: /^Speichern von „Tief\.nudo“ fehlgeschlagen: .+\. Die Datei wurde nicht geschrieben\.$/s },
  ];
  for (const row of rows) {
    const { menu, seen } = savePage(row.file);
    menu.saveAs(null);
    assert.deepStrictEqual(seen.offered, [], row.name);
    assert.strictEqual(seen.alerts.length, 1, row.name);
    assert.match(seen.alerts[0], row.told, row.name);
  }
  const { menu, seen } = savePage({ name: 'Gut', objects: [] });
  menu.saveAs(null);
  assert.deepStrictEqual([seen.alerts, seen.offered.map((o) => o.name)], [[], ['Gut.nudo']]);
  assert.deepStrictEqual(JSON.parse(await seen.offered[0].blob.text()), { name: 'Gut', objects: [], fileformat: 'nudo3d' });
});
