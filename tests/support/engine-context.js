'use strict';
// A node:vm context holding the geometry builder the way the geometry worker loads it: the text of the
// page's worker script blocks, in the worker's order.
const fs = require('fs');
const path = require('path');
const vm = require('vm');
const { REPO, createPageContext, loadScripts } = require('./page-scripts');
const { blockText } = require('../../tools/build-page');
const { unpairedEdges: unpairedLoops } = require('./mesh-measure');

// The worker's program order, as the worker pool joins it.
const WORKER_BLOCKS = Array.from(loadScripts(createPageContext(), ['app/core/geometry-worker.js']).RAMU3D.async.workerPool.WORKER_BLOCKS);

const manifest = JSON.parse(fs.readFileSync(path.join(REPO, 'app/page.json'), 'utf8'));
const texts = new Map();

function textOf(id) {
  if (!texts.has(id)) texts.set(id, blockText(REPO, manifest.blocks.find((block) => block.id === id)));
  return texts.get(id);
}

// Stand-ins for the document model's solver and dropdown resolution where the page does not carry them
// (yet): our fixtures hold neither expressions nor dropdown texts, so a deep copy is the solved document.
function ensureDocumentModel(context) {
  vm.runInContext(
    `if (typeof RAMU3D.parameter !== 'function') {
      RAMU3D.parameter = function (file, value) { return JSON.parse(JSON.stringify(arguments.length > 1 ? value : file)); };
      RAMU3D.parameter.solveAllObjects = function (file) { return JSON.parse(JSON.stringify(file)); };
    }
    RAMU3D.utils = RAMU3D.utils || {};
    if (typeof RAMU3D.utils.resolveDropdowns !== 'function') RAMU3D.utils.resolveDropdowns = function (value) { return value; };`,
    context,
  );
}

// blocks: further page blocks to run after the worker's (e.g. "geometry-engine"); globals: extra globals.
function createEngineContext({ blocks = [], globals = {} } = {}) {
  const context = createPageContext(globals);
  for (const id of WORKER_BLOCKS.concat(blocks)) vm.runInContext(textOf(id), context, { filename: `block:${id}` });
  ensureDocumentModel(context);
  return context;
}

// Runs fn inside the context with console.warn/error/info captured; returns { result, logs }.
function withConsole(context, fn) {
  const logs = [];
  const saved = context.console;
  context.console = {
    ...saved,
    warn: (...args) => logs.push(['warn', args.map(String).join(' ')]),
    error: (...args) => logs.push(['error', args.map(String).join(' ')]),
    info: (...args) => logs.push(['info', args.map(String).join(' ')]),
  };
  try {
    return { result: fn(), logs };
  } finally {
    context.console = saved;
  }
}

// Bounds of a solid as plain numbers: { min: [x, y, z], max: [x, y, z] }.
function bounds(solid) {
  const [min, max] = solid.getBounds();
  return { min: [min.x, min.y, min.z], max: [max.x, max.y, max.z] };
}

// Signed volume by the divergence theorem over the solid's polygons (fanned from their first vertex).
function volume(solid) {
  let sum = 0;
  for (const polygon of solid.polygons) {
    const v = polygon.vertices.map((vertex) => vertex.pos);
    for (let i = 2; i < v.length; i++) {
      const a = v[0], b = v[i - 1], c = v[i];
      sum += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
    }
  }
  return sum / 6;
}

// Unpaired edges of a solid's polygons (mesh-measure.js): 0 for a closed surface.
function unpairedEdges(solid) {
  return unpairedLoops(solid.polygons.map((polygon) => polygon.vertices.map((v) => [v.pos.x, v.pos.y, v.pos.z])));
}

module.exports = { createEngineContext, withConsole, bounds, volume, unpairedEdges, WORKER_BLOCKS, textOf };
