'use strict';
// Helpers for the object-family tests: a builder context loaded as the geometry worker loads it, building
// documents solved and with their dropdown texts resolved, and measures of 2D shapes.
const vm = require('vm');
const { createEngineContext, withConsole, bounds, volume, unpairedEdges } = require('./engine-context');

function createBuilder() {
  const context = createEngineContext();
  const run = (code, values) => {
    Object.assign(context, values);
    return vm.runInContext(code, context);
  };
  // The document as the engine hands it to the builder: expressions solved, dropdown texts resolved.
  const build = (file, vid, resolution, mode) =>
    run('RAMU3D.csgOps(RAMU3D.utils.resolveDropdowns(RAMU3D.parameter.solveAllObjects(file)), vid, resolution, mode)', { file, vid, resolution, mode });
  const solid = (file, vid, resolution) => run('RAMU3D.csgFromCAG(built)', { built: build(file, vid, resolution) });
  return { context, run, build, solid, RAMU3D: context.RAMU3D, logged: (fn) => withConsole(context, fn) };
}

// Outer outlines and holes of a 2D shape, from the direction of its traced outlines.
function outlineCounts(RAMU3D, shape) {
  const polygons = RAMU3D._toMultiPolygon(shape);
  return { outlines: polygons.length, holes: Array.from(polygons, (polygon) => polygon.length - 1) };
}

function area(shape) {
  return shape.area();
}

function shapeBounds(shape) {
  const [min, max] = shape.getBounds();
  return { min: [min.x, min.y], max: [max.x, max.y] };
}

function assertClose(assert, actual, expected, tolerance, label) {
  assert.ok(Math.abs(actual - expected) <= tolerance, `${label}: ${actual} is not within ${tolerance} of ${expected}`);
}

function assertBounds(assert, actual, expected, tolerance, label = 'bounds') {
  for (const end of ['min', 'max']) {
    expected[end].forEach((value, i) => assertClose(assert, actual[end][i], value, tolerance, `${label} ${end}[${i}]`));
  }
}

module.exports = { createBuilder, outlineCounts, area, shapeBounds, bounds, volume, unpairedEdges, assertClose, assertBounds };
