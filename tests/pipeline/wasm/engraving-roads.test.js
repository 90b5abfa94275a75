'use strict';
// Every road engraves a drawing alike: the engine add-on sends the outlines the page resolved (`_polygons`),
// and the shipped tool and the WebAssembly build make of them the solid the built-in engine makes: closed, with
// the same volume, which is the area a reference renderer paints times the height.
const test = require('node:test');
const assert = require('node:assert');
const { run } = require('../../support/torvane-cli.js');
const { loadTorvane } = require('../../support/torvane-wasm.js');
const { measureReply, replyTriangles, unpairedEdges: unpairedAt, edgesNotOnceEachWay } = require('../../support/mesh-measure.js');
const { createBuilder, volume, unpairedEdges } = require('../../support/family-builder');
const { loadScripts } = require('../../support/page-scripts');
const { renderedArea } = require('../../support/svg-reference');
const { DRAWINGS, viewBoxOf, engravingOf } = require('../../support/svg-drawings');

const { context, solid } = createBuilder();
loadScripts(context, ['addons/VER_aviradazuruv/record.js', 'addons/VER_aviradazuruv/prepare.js']);
const prepare = context.RAMU3Daddons.VER_aviradazuruv.prepare;
const WIDTH = 50;
const HEIGHT = 1;
const SEGMENTS = 64;

// The working document the engine add-on hands to the pipeline, its console lines kept out of the test's.
function prepared(file) {
  const working = prepare.cloneForEngine(file);
  const saved = context.console;
  context.console = { ...saved, log: () => {}, warn: () => {} };
  try {
    prepare.preprocessEngraving(working);
  } finally {
    context.console = saved;
  }
  return working;
}

function wasmReply(pipeline, text) {
  pipeline.setDefaultCircularSegments(SEGMENTS);
  const built = pipeline.build(text, 's');
  const mesh = built.getMesh();
  const base64 = (array) => Buffer.from(array.buffer, array.byteOffset, array.byteLength).toString('base64');
  const reply = { numTri: mesh.numTri, numProp: mesh.numProp, vp: base64(mesh.vertProperties), tv: base64(mesh.triVerts), flipWinding: built.volume() < 0 };
  built.delete();
  return reply;
}

test('the tool and the WebAssembly build engrave each drawing as the built-in engine does', async (t) => {
  const torvane = await loadTorvane();
  const pipeline = new torvane.RamuPipeline();
  for (const row of DRAWINGS) {
    await t.test(row.name, () => {
      const file = engravingOf(row.markup, WIDTH, HEIGHT);
      const box = viewBoxOf(row.markup);
      const painted = renderedArea(row.markup, box, 480 / Math.max(box.w, box.h)) * (WIDTH / Math.max(box.w, box.h)) ** 2;
      const builtIn = solid(file, 's');
      assert.strictEqual(unpairedEdges(builtIn), 0, 'the built-in engine\'s solid is closed');
      const text = JSON.stringify(prepared(file));
      const tool = run(['build'], JSON.stringify({ jsonStr: text, vid: 's', segments: SEGMENTS, wantColors: false }));
      assert.strictEqual(tool.status, 0, tool.stderr);
      const roads = { tool: JSON.parse(tool.stdout), wasm: wasmReply(pipeline, text) };
      assert.strictEqual(roads.wasm.vp, roads.tool.vp, 'the WebAssembly build gives the tool\'s mesh');
      // Where rings touch in a point the solid touches itself along a line: closed by index, paired by place.
      assert.strictEqual(edgesNotOnceEachWay(roads.tool), 0, 'the tool\'s solid is closed and manifold by index');
      assert.strictEqual(unpairedAt(replyTriangles(roads.tool)), 0, 'the tool\'s edges pair up by place');
      const toolVolume = measureReply(roads.tool).volume;
      // The reply's corners are 32-bit floats.
      assert.ok(Math.abs(toolVolume - volume(builtIn)) <= 1e-4 * volume(builtIn), `tool ${toolVolume} against built-in ${volume(builtIn)}`);
      assert.ok(Math.abs(toolVolume / HEIGHT - painted) <= 0.03 * painted, `area ${toolVolume / HEIGHT} against ${painted} painted`);
    });
  }
  pipeline.delete();
});
