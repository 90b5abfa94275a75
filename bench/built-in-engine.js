'use strict';
// The built-in engine in node, loaded the way the geometry worker loads it, for the benchmark scripts.
const vm = require('vm');
const { createEngineContext } = require('../tests/support/engine-context');

const RESOLUTIONS = [32, 64];

// A build function (file, vid, resolution) -> solid, with the engine's warnings silenced.
function builtInEngine() {
  const context = createEngineContext();
  context.console = { ...console, warn: () => {} };
  return (file, vid, resolution) => {
    context.args = [file, vid, resolution];
    return vm.runInContext('RAMU3D.csgFromCAG(RAMU3D.csgOps.apply(null, args))', context);
  };
}

function triangles(solid) {
  return solid.polygons.reduce((sum, polygon) => sum + Math.max(0, polygon.vertices.length - 2), 0);
}

module.exports = { RESOLUTIONS, builtInEngine, triangles };
