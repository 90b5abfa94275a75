'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadDocumentModel } = require('../../support/document-model');
const { loadScripts } = require('../../support/page-scripts');

// Just enough of the page for the navigation: the title, the back bar and the tab's scrolling pane.
function fakeElement() {
  return {
    attributes: {},
    children: [],
    listeners: {},
    hidden: false,
    text: '',
    // Setting the text replaces the children, as in the page.
    get textContent() { return this.text; },
    set textContent(value) { this.text = value; this.children = []; },
    setAttribute(name, value) { this.attributes[name] = String(value); },
    appendChild(child) { this.children.push(child); },
    addEventListener(type, fn) { this.listeners[type] = fn; },
    set innerHTML(value) { throw new Error('markup is not used'); },
  };
}

function page() {
  const elements = { appBrand: fakeElement(), 'docnav-bar': fakeElement() };
  const pane = fakeElement();
  const alerts = [];
  const document = {
    getElementById: (id) => elements[id] || null,
    createElement: () => fakeElement(),
  };
  const context = loadScripts(loadDocumentModel({ document, alert: (text) => alerts.push(text) }), ['app/core/docnav.js']);
  const RAMU3D = context.RAMU3D;
  const calls = [];
  const ctx = { tabid: 'tab1', app: 'RAMU3D', tabs: 'RAMU3D.tabs', apps: 'RAMU3D.apps', tabnode: { querySelector: (s) => (s === '.scroll' ? pane : null) } };
  const inner = { vid: 'd2', lastmodify: 5, name: 'Inner', objects: [{ vid: 'c', type: 'cube', size: { x: 1 } }] };
  const box = { vid: 'd1', lastmodify: 3, name: 'Box', objects: [{ vid: 'c', type: 'cube', size: { x: 10 } }], attachments: [{ vid: 'in', filetype: 'ramu', filename: 'inner.nudo', content: inner }] };
  const root = {
    vid: 'd0',
    lastmodify: 1,
    name: 'Root',
    objects: [{ vid: 'p', type: 'includepart', attachmentVid: 'box' }],
    attachments: [{ vid: 'box', filetype: 'ramu', filename: 'box.nudo', content: box }, { vid: 'mesh', filetype: 'model/stl', content: '' }],
  };
  RAMU3D.tabs = { tab1: { file: root } };
  RAMU3D.get = () => ctx;
  RAMU3D.csg = { generateAll: (file) => calls.push(['generateAll', file.vid]) };
  RAMU3D.panel = { init: (c) => calls.push(['panel', c.tabid]) };
  pane.scrollTop = 200;
  return { RAMU3D, ctx, root, box, elements, pane, alerts, calls };
}

const barText = (elements) => (elements['docnav-bar'].hidden ? null : elements['docnav-bar'].children.map((b) => b.textContent).join());

test('entering and leaving an included document keeps its edits in the root document', () => {
  const { RAMU3D, ctx, root, box, elements, pane, calls } = page();
  RAMU3D.docnav.enter({}, 'box');
  assert.strictEqual(RAMU3D.tabs.tab1.file, box);
  assert.strictEqual(RAMU3D.docnav.getRootFile(), root);
  assert.strictEqual(RAMU3D.docnav.getDepth(), 1);
  assert.strictEqual(elements.appBrand.textContent, 'box.nudo');
  assert.strictEqual(elements.appBrand.attributes['data-vid'], 'd1');
  assert.strictEqual(barText(elements), '← Root');
  assert.strictEqual(pane.scrollTop, 0);
  RAMU3D.tabfile.updateobject(ctx, 'c', 'size.x', '40');
  assert.ok(box.lastmodify > 3);
  assert.strictEqual(root.lastmodify, 1);
  elements['docnav-bar'].children[0].listeners.click();
  assert.strictEqual(RAMU3D.tabs.tab1.file, root);
  assert.strictEqual(root.attachments[0].content.objects[0].size.x, 40);
  assert.strictEqual(elements.appBrand.textContent, 'Root');
  assert.strictEqual(barText(elements), null);
  assert.deepStrictEqual(calls, [['generateAll', 'd1'], ['panel', 'tab1'], ['generateAll', 'd0'], ['panel', 'tab1']]);
});

test('two levels deep and back twice returns to the root', () => {
  const { RAMU3D, root, elements } = page();
  RAMU3D.docnav.enter({}, 'box');
  RAMU3D.docnav.enter({}, 'in');
  assert.strictEqual(RAMU3D.docnav.getDepth(), 2);
  assert.strictEqual(RAMU3D.docnav.getRootFile(), root);
  assert.strictEqual(barText(elements), '← Box');
  assert.deepStrictEqual(RAMU3D.tabs.tab1.file.attachments.length, 0);
  RAMU3D.docnav.back({});
  assert.strictEqual(barText(elements), '← Root');
  RAMU3D.docnav.back({});
  RAMU3D.docnav.back({});
  assert.strictEqual(RAMU3D.tabs.tab1.file, root);
  assert.strictEqual(RAMU3D.docnav.getDepth(), 0);
});

const refused = [
  { name: 'an STL attachment', vid: 'mesh' },
  { name: 'a missing attachment', vid: 'none' },
];

test('attachments that hold no document cannot be entered', async (t) => {
  for (const row of refused) {
    await t.test(row.name, () => {
      const { RAMU3D, root, alerts, calls } = page();
      RAMU3D.docnav.enter({}, row.vid);
      assert.deepStrictEqual(alerts, ['Dieses Attachment kann nicht bearbeitet werden (kein gültiges .nudo).']);
      assert.strictEqual(RAMU3D.tabs.tab1.file, root);
      assert.strictEqual(RAMU3D.docnav.getDepth(), 0);
      assert.deepStrictEqual(calls, []);
    });
  }
});

test('reset empties the stack and hides the bar', () => {
  const { RAMU3D, elements } = page();
  RAMU3D.docnav.enter({}, 'box');
  RAMU3D.docnav.reset();
  assert.strictEqual(RAMU3D.docnav.getDepth(), 0);
  assert.strictEqual(barText(elements), null);
});
