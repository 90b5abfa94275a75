'use strict';
// Imported STL files: the WebAssembly build tells binary from text by the page's rule, so a document with an
// STL attachment builds the same solid on both roads.
const test = require('node:test');
const assert = require('node:assert');
const { createBuilder, volume } = require('../../support/family-builder');
const { loadTorvane, measureSolid } = require('../../support/torvane-wasm.js');
const { cubeStl, asciiCubeStl } = require('../../support/stl-fixtures.js');

const { solid: builtInSolid } = createBuilder();

const rows = [
  { name: 'binary without a "solid" header', bytes: cubeStl(10, 'exported cube'), volume: 1000 },
  { name: 'binary whose header begins with "solid"', bytes: cubeStl(10, 'solid cube'), volume: 1000 },
  { name: 'binary whose header begins with blanks and "SOLID"', bytes: cubeStl(10, ' \tSOLID cube'), volume: 1000 },
  { name: 'text', bytes: Buffer.from(asciiCubeStl(10)), volume: 1000 },
  // The built-in engine shows nothing; the pipeline says why.
  { name: '"solid" header, one byte beyond the triangle count: text, and no facet in it', bytes: Buffer.concat([cubeStl(10, 'solid cube'), Buffer.alloc(1)]), volume: 0,
    error: 'object "m": attachment "stl": an STL file without triangles' },
];

test('a binary STL whose header begins with "solid" builds as binary on both roads, a text STL as text', async () => {
  const torvane = await loadTorvane();
  const pipeline = new torvane.RamuPipeline();
  for (const row of rows) {
    const file = {
      attachments: [{ vid: 'stl', filetype: 'model/stl', content: row.bytes.toString('base64') }],
      objects: [{ vid: 'm', type: 'polygons', attachmentVids: ['stl'] }],
    };
    if (row.error) {
      assert.throws(() => pipeline.build(JSON.stringify(file), 'm'), { message: row.error }, row.name);
    } else {
      const built = pipeline.build(JSON.stringify(file), 'm');
      const wasm = measureSolid(built).volume;
      built.delete();
      assert.ok(Math.abs(wasm - row.volume) < 1e-6, `${row.name}: WebAssembly build ${wasm}`);
    }
    const page = volume(builtInSolid(file, 'm', 64));
    assert.ok(Math.abs(page - row.volume) < 1e-6, `${row.name}: built-in engine ${page}`);
  }
  pipeline.delete();
});
