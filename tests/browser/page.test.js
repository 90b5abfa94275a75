'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { openBuiltPage } = require('../support/browser');

test('the assembled page loads every inlined library and boots', async (t) => {
  const { page, url } = await openBuiltPage(t);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(`${url}/index.html`);
  const state = await page.evaluate(() => ({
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
  for (const [name, type] of Object.entries(state.libraries)) assert.strictEqual(type, 'function', name);
  assert.ok(state.namespace);
  assert.strictEqual(state.startDocument, 'nudo3d');
  assert.strictEqual(state.htmlSource, '<html>');
  assert.strictEqual(state.cube, 6);
});
