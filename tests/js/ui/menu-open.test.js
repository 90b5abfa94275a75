'use strict';
const test = require('node:test');
const assert = require('node:assert');
const vm = require('vm');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

// "Öffnen" with the view, the list and the engine as records of what they were asked: the view's clear forgets
// its depth order (as the real one does), the requests clear the view first, the list gives the depth order.
function openPage({ onList = () => {} } = {}) {
  const seen = [];
  const node = () => ({ setAttribute() {}, textContent: '', innerHTML: '' });
  const tabnode = { querySelector: (selector) => (selector === '#mainmenu' ? null : node()) };
  const ctx = { tabid: 'tab1', tabnode };
  const context = loadScripts(createPageContext({ document: { querySelector: () => null, getElementById: () => null } }), [
    'app/core/namespace.js', 'app/core/utils.js', 'app/core/next-turn.js', 'app/core/json-turns.js', 'app/ui/menu.js',
  ]);
  const R = context.RAMU3D;
  const vidsOf = (file) => file.objects.map((o) => o.vid);
  const texts = [];
  R.get = () => ctx;
  R.tabs = {};
  R.doc = { createNew: () => ({ name: 'Neu', objects: [] }) };
  R.documentLoad = { isDocument: () => true };
  R.chosenFile = { text: (chosen) => Promise.resolve(texts[chosen]) };
  R.threem = {
    clear: () => seen.push('clear'),
    setDepthOrder: (vids) => seen.push(`depth ${vids.join()}`),
  };
  R.csg = {
    generateAll: (file) => {
      R.threem.clear();
      seen.push(`build ${file.name}`);
    },
  };
  R.panel = {
    attachments: { pickFile: (accept, onFile) => onFile(texts.length - 1) },
    init: () => {
      seen.push(`list ${R.tabs.tab1.file.name}`);
      R.threem.setDepthOrder(vidsOf(R.tabs.tab1.file));
      onList();
    },
    showDepthOrder: () => R.threem.setDepthOrder(vidsOf(R.tabs.tab1.file)),
  };
  const open = (doc) => {
    texts.push(JSON.stringify(doc));
    R.menu.openFile(null);
  };
  return { R, seen, open, context };
}

const DOC = { name: 'Gross', objects: [{ vid: 'b', type: 'cube' }, { vid: 'a', type: 'sphere' }] };

const until = async (what, check) => {
  for (let i = 0; i < 200; i++) {
    if (check()) return;
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  assert.fail(`${what} never came`);
};

test('an opened document is listed and built, and the view keeps its depth order after the requests\' clear', async () => {
  const { seen, open } = openPage();
  open(DOC);
  await until('the requests', () => seen.includes('build Gross'));
  await until('the depth order after them', () => seen.lastIndexOf('depth b,a') > seen.lastIndexOf('clear'));
  assert.ok(seen.indexOf('list Gross') < seen.indexOf('build Gross'), seen.join(' | '));
});

test('"Neu" chosen once the opened document is listed wins: the opened one is not built', async () => {
  let page = null;
  page = openPage({ onList: () => { if (page.R.tabs.tab1.file.name === 'Gross') page.R.menu.newFile(null); } });
  page.open(DOC);
  await until('the new document', () => page.seen.includes('build Neu'));
  // The opened document's next step would come a turn after its list.
  await new Promise((resolve) => setTimeout(resolve, 0));
  await new Promise((resolve) => setTimeout(resolve, 0));
  assert.deepStrictEqual(page.seen.filter((entry) => entry.startsWith('build')), ['build Neu']);
  assert.strictEqual(page.R.tabs.tab1.file.name, 'Neu');
});

test('an opened document\'s long attachment does not pass through one JSON.parse of the whole text', async () => {
  const { R, seen, open, context } = openPage();
  const content = 'QUJD'.repeat(1 << 19);
  const realmJSON = vm.runInContext('JSON', context);
  const parse = realmJSON.parse;
  const lengths = [];
  realmJSON.parse = function (text) {
    lengths.push(String(text).length);
    return parse.apply(this, arguments);
  };
  try {
    open(Object.assign({ attachments: [{ vid: 'm', content }] }, DOC));
    await until('the requests', () => seen.includes('build Gross'));
  } finally {
    realmJSON.parse = parse;
  }
  assert.strictEqual(R.tabs.tab1.file.attachments[0].content, content);
  assert.ok(lengths.every((length) => length < content.length), `JSON.parse read ${lengths.join(', ')} characters`);
});
