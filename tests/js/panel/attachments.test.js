'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadDocumentModel } = require('../../support/document-model');
const { loadScripts } = require('../../support/page-scripts');

// A picture decoder that hands over fixed RGBA pixels, or fails, the way the page's image and canvas do.
function pictureGlobals(pixels, { fails = false } = {}) {
  class Image {
    set src(value) {
      this.seen = value;
      setTimeout(() => (fails ? this.onerror(new Error('bad')) : this.onload()), 0);
    }
    get naturalWidth() { return pixels.width; }
    get naturalHeight() { return pixels.height; }
  }
  const canvas = {
    getContext: () => ({ drawImage() {}, getImageData: (x, y, w, h) => ({ data: Uint8ClampedArray.from(pixels.rgba), width: w, height: h }) }),
  };
  return { Image, document: { createElement: () => canvas } };
}

function load(globals) {
  const logged = [];
  const quiet = { ...console, error: (...args) => logged.push(args.join(' ')) };
  const context = loadScripts(loadDocumentModel({ ...globals, console: quiet }), ['app/ui/panel/attachments.js']);
  return { attachments: context.RAMU3D.panel.attachments, logged };
}

const processed = (attachments, attachment) => new Promise((resolve) => attachments.processPng(attachment, 'AAAA', resolve));

test('a PNG gets the grey image of its pixels, luma over white', async () => {
  const pixels = { width: 2, height: 2, rgba: [255, 0, 0, 255, 10, 200, 30, 0, 0, 0, 0, 128, 255, 255, 255, 255] };
  const { attachments } = load(pictureGlobals(pixels));
  const attachment = { vid: 'a', filetype: 'image/png' };
  await processed(attachments, attachment);
  assert.deepStrictEqual([...Buffer.from(attachment.grayBase64, 'base64')], [76, 255, 127, 255]);
  assert.strictEqual(attachment.grayWidth, 2);
  assert.strictEqual(attachment.grayHeight, 2);
});

test('a picture that cannot be decoded is logged and still completes without grey fields', async () => {
  const { attachments, logged } = load(pictureGlobals({ width: 0, height: 0, rgba: [] }, { fails: true }));
  const attachment = { vid: 'a', filetype: 'image/png' };
  await processed(attachments, attachment);
  assert.deepStrictEqual(Object.keys(attachment), ['vid', 'filetype']);
  assert.match(logged[0], /^PNG Graustufen-Konvertierung fehlgeschlagen/);
});

test('grey bytes of a large picture are encoded in chunks', () => {
  const { attachments } = load({});
  const bytes = Uint8Array.from({ length: 20000 }, (_, i) => i % 251);
  assert.strictEqual(attachments.base64Of(bytes), Buffer.from(bytes).toString('base64'));
});

test('file types come from the lower-case extension after the last dot', () => {
  const { attachments } = load({});
  const rows = [
    ['Font.OTF', 'font/otf'], ['a.b.stl', 'model/stl'], ['part.sla', 'application/sla'], ['x.nudo', 'ramu'], ['logo.svg', 'image/svg+xml'],
    ['p.PNG', 'image/png'], ['f.ttf', 'font/ttf'], ['x.ramu', null], ['noext', null], ['a.jpg', null],
  ];
  for (const [name, type] of rows) assert.strictEqual(attachments.filetypeForName(name), type, name);
});

test('attachment rows escape file names and keep ids out of handler script', () => {
  const context = loadScripts(loadDocumentModel(), ['app/ui/panel/attachments.js']);
  context.RAMU3D.icon = () => '<svg/>';
  const row = context.RAMU3D.panel.attachments.rowHtml({ vid: "v'); alert(1); ('", filetype: 'ramu', filename: '<img src=x onerror=alert(2)>' }, 3);
  assert.ok(!row.includes('<img'), row);
  assert.ok(row.includes('&lt;img src=x onerror=alert(2)&gt;'));
  assert.ok(row.includes("onclick=\"RAMU3D.docnav.enter(this, this.getAttribute('data-vid'));\""));
  assert.ok(row.includes('data-vid="v&#39;); alert(1); (&#39;"'));
});

// A delete span whose events carry the given time stamps, on a page too busy to run any timer meanwhile.
function busyDeleteSpan() {
  const removed = [];
  const timers = [];
  const { attachments } = load({ setTimeout: (run) => timers.push(run), clearTimeout: () => {} });
  attachments.remove = (span, index) => removed.push(index);
  const listeners = {};
  const span = {
    style: {},
    getAttribute: (name) => (name === 'data-index' ? '4' : null),
    addEventListener: (type, handler) => { listeners[type] = handler; },
  };
  attachments.protectDelete(span);
  const event = (timeStamp) => ({ timeStamp, preventDefault() {}, stopPropagation() {} });
  return {
    removed,
    click(at) {
      listeners.mousedown(event(at));
      listeners.mouseup(event(at + 50));
    },
  };
}

test("three clicks on × delete only when each follows the one before within a second, by the clicks' own times", () => {
  const rows = [
    { clicks: [0, 100, 200], removed: [4] },
    { clicks: [0, 900, 1800], removed: [4] },
    // The page was busy between the second and the third: 2.1 s passed although no timer could run.
    { clicks: [0, 100, 2200], removed: [] },
    { clicks: [0, 100, 2200, 2300, 2400], removed: [4] },
    { clicks: [0, 1000, 1100], removed: [] },
  ];
  for (const { clicks, removed } of rows) {
    const span = busyDeleteSpan();
    clicks.forEach((at) => span.click(at));
    assert.deepStrictEqual([...span.removed], removed, JSON.stringify(clicks));
  }
});
