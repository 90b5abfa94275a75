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
  const context = loadScripts(loadDocumentModel({ ...globals, console: quiet }), ['app/ui/panel/relief-picture.js', 'app/ui/panel/attachments.js']);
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

// RGBA pixels of a grey picture whose value at (x, y) is value(x, y).
function greyPixels(width, height, value) {
  const rgba = new Uint8Array(4 * width * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const v = value(x, y);
      rgba.set([v, v, v, 255], 4 * (y * width + x));
    }
  }
  return { width, height, rgba };
}

test('a picture larger than the finest relief grid keeps at most 400 grey values a side, each the mean of its block', async () => {
  const rows = [
    // 2 x 3 pixels a value: every block one value.
    { name: 'whole factors', pixels: greyPixels(800, 1200, (x, y) => (Math.floor(x / 2) + Math.floor(y / 3)) % 256),
      size: [400, 400], at: [[0, 0, 0], [399, 0, 143], [7, 5, 12], [399, 399, 30]] },
    // 2.5 pixels a value: blocks of 2 and 3 pixels, [0, 2), [2, 5), [5, 7), [7, 10), ...
    { name: 'a fractional factor', pixels: greyPixels(1000, 2, (x) => x % 256), size: [400, 2],
      at: [[0, 0, 1], [1, 0, 3], [2, 0, 6], [3, 0, 8], [1, 1, 3]] },
    { name: 'small enough', pixels: greyPixels(400, 3, (x, y) => (x + y) % 256), size: [400, 3], at: [[399, 2, 145]] },
  ];
  for (const row of rows) {
    const { attachments } = load(pictureGlobals(row.pixels));
    const attachment = { vid: 'a', filetype: 'image/png' };
    await processed(attachments, attachment);
    assert.deepStrictEqual([attachment.grayWidth, attachment.grayHeight], row.size, row.name);
    const grey = Buffer.from(attachment.grayBase64, 'base64');
    assert.strictEqual(grey.length, row.size[0] * row.size[1], row.name);
    for (const [x, y, value] of row.at) assert.strictEqual(grey[y * row.size[0] + x], value, `${row.name} at ${x}, ${y}`);
  }
});

// The first 24 bytes of a PNG of that size, as Base64, and a little more.
function pngHeader(width, height) {
  const bytes = Buffer.alloc(33);
  Buffer.from([137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13]).copy(bytes);
  bytes.write('IHDR', 12, 'latin1');
  bytes.writeUInt32BE(width, 16);
  bytes.writeUInt32BE(height, 20);
  return bytes.toString('base64');
}

test('a picture of more than 50 million pixels is refused from its PNG header, before it is decoded', async () => {
  const rows = [
    { width: 16384, height: 16384, refused: true },
    { width: 7072, height: 7072, refused: true },
    { width: 7071, height: 7071, refused: false },
    { width: 100000, height: 1, refused: false },
  ];
  for (const row of rows) {
    let decoded = 0;
    const globals = pictureGlobals({ width: 2, height: 1, rgba: [0, 0, 0, 255, 255, 255, 255, 255] });
    const Image = globals.Image;
    globals.Image = class extends Image {
      constructor() {
        super();
        decoded++;
      }
    };
    const { attachments } = load(globals);
    const part = { vid: 'a', filetype: 'image/png', filename: 'bild.png', content: pngHeader(row.width, row.height) };
    const outcome = await attachments.withGrayImage(part).then(() => 'taken', (error) => error.message);
    const name = `${row.width} x ${row.height}`;
    if (row.refused) {
      assert.strictEqual(outcome, `Das Bild „bild.png“ hat ${row.width} x ${row.height} Pixel; ein Relief nimmt Bilder bis 50.000.000 Pixel.`, name);
      assert.strictEqual(decoded, 0, name);
      assert.strictEqual(part.grayBase64, undefined, name);
    } else {
      assert.deepStrictEqual([outcome, decoded], ['taken', 1], name);
    }
  }
  // A picture whose size shows only once decoded (no PNG header) is refused before it is drawn.
  const { attachments } = load(pictureGlobals({ width: 10000, height: 10000, rgba: [] }));
  const part = { vid: 'b', filetype: 'image/png', filename: 'foto.png', content: 'AAAA' };
  assert.strictEqual(await attachments.withGrayImage(part).then(() => 'taken', (error) => error.message),
    'Das Bild „foto.png“ hat 10000 x 10000 Pixel; ein Relief nimmt Bilder bis 50.000.000 Pixel.');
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
