'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { openBuiltPage } = require('../support/browser');

test('the assembled page loads every inlined library and boots', async (t) => {
  const { page, url } = await openBuiltPage(t);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(`${url}/index.html`);
  await page.waitForFunction(() => window.RAMU3D.tabs && window.RAMU3D.tabs.tab1);
  const state = await page.evaluate(() => ({
    // The font reader's block waits until a text is laid out (see below); run here, it must define its library.
    lateRun: RAMU3D.lateBlocks.run('opentype'),
    libraries: {
      THREE: typeof THREE.WebGLRenderer,
      OrbitControls: typeof THREE.OrbitControls,
      JSZip: typeof JSZip,
      earcut: typeof earcut,
      polygonClipping: typeof polygonClipping.union,
      opentype: typeof opentype.parse,
      CSG: typeof CSG.cube,
      CAG: typeof CAG.circle,
    },
    namespace: typeof RAMU3D === 'object' && typeof RAMU3Daddons === 'object',
    startDocument: window.RAMU3DtemplateJson && window.RAMU3DtemplateJson.fileformat,
    htmlSource: RAMU3D_HTML_SOURCE.slice(0, 6),
    cube: CSG.cube({ radius: 1 }).toPolygons().length,
  }));
  assert.deepStrictEqual(errors, []);
  assert.strictEqual(state.lateRun, true);
  for (const [name, type] of Object.entries(state.libraries)) assert.strictEqual(type, 'function', name);
  assert.ok(state.namespace);
  assert.strictEqual(state.startDocument, 'nudo3d');
  assert.strictEqual(state.htmlSource, '<html>');
  assert.strictEqual(state.cube, 6);
});

test('the page lays out a text with the font reader, whose code runs at the first text and not while the page starts', async (t) => {
  const { page, url } = await openBuiltPage(t);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  // A document without a text, so that only the test lays one out.
  const cube = { vid: 'vidCube', type: 'cube', name: 'Würfel', visible: true, move: { x: 0, y: 0, z: 0 }, rotate: { x: 0, y: 0, z: 0 } };
  await page.route('**/plain.nudo', (route) => route.fulfill({ contentType: 'application/json',
    body: JSON.stringify({ fileformat: 'nudo3d', vid: 'vidPlain', name: 'Ohne Text', objects: [cube] }) }));
  await page.goto(`${url}/index.html#url=plain.nudo`);
  await page.waitForFunction(() => window.RAMU3D.tabs && window.RAMU3D.tabs.tab1 && window.RAMU3D.threem.getObject('vidCube'));
  const reader = () => typeof (window.opentype && window.opentype.parse);
  assert.strictEqual(await page.evaluate(reader), 'undefined');
  const laidOut = await page.evaluate(() => {
    const text = (content) => ({ vid: 't', type: 'text', fontVid: '', text: { content }, size: { z: 2 } });
    const rule = (value) => (typeof value === 'number' ? value : 0);
    return ['O', 'AB'].map((content) => RAMU3D.engrave.textToCAG(text(content), { objects: [] }, rule).sides.length > 0);
  });
  assert.deepStrictEqual(laidOut, [true, true]);
  assert.strictEqual(await page.evaluate(reader), 'function');
  assert.deepStrictEqual(errors, []);
});

test('the page writes out its markup for the HTML copy when the copy first reads it, as the markup was parsed', async (t) => {
  const { page, url } = await openBuiltPage(t);
  // Counts the markup texts written of whole pages.
  await page.addInitScript(() => {
    window.__pagesWritten = 0;
    const outer = Object.getOwnPropertyDescriptor(Element.prototype, 'outerHTML');
    Object.defineProperty(Element.prototype, 'outerHTML', {
      configurable: true,
      get() {
        if (this.tagName === 'HTML') window.__pagesWritten += 1;
        return outer.get.call(this);
      },
      set(value) {
        outer.set.call(this, value);
      },
    });
  });
  await page.goto(`${url}/index.html`);
  await page.waitForFunction(() => window.RAMU3D.tabs && window.RAMU3D.tabs.tab1 && document.querySelector('#elementList .item'));
  assert.strictEqual(await page.evaluate(() => window.__pagesWritten), 0);
  const read = await page.evaluate(() => {
    document.body.appendChild(document.createElement('aside')).id = 'added-after-start';
    const first = RAMU3D_HTML_SOURCE;
    return {
      parsed: first.startsWith('<html>') && first.includes('<div id="app"></div>'),
      added: first.includes('added-after-start'),
      again: RAMU3D_HTML_SOURCE === first,
      written: window.__pagesWritten,
    };
  });
  assert.deepStrictEqual(read, { parsed: true, added: false, again: true, written: 1 });
});
