'use strict';
// A node:vm context with the STL import hooks and add-ons, the way the page loads them, and STL builders.
const { createPageContext, loadScripts } = require('./page-scripts');
const { binaryStl } = require('./stl-fixtures');

const HOOK_SCRIPTS = ['app/core/namespace.js', 'app/core/utils.js', 'app/files/stl-parser.js', 'app/files/stl-mesh.js'];

// addons: the add-on scripts to run after the hooks; globals: extra globals (localStorage, document).
function stlAddonContext(addons, globals = {}) {
  const quiet = { log() {}, warn: (...args) => warnings.push(args.join(' ')), error: console.error };
  const warnings = [];
  const context = createPageContext({ console: quiet, ...globals });
  loadScripts(context, HOOK_SCRIPTS.concat(addons));
  context.warnings = warnings;
  return context;
}

// The triangles of an axis-aligned box from corner lo to corner hi, outward facing.
function boxTriangles(lo, hi) {
  const corner = (i) => [i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]];
  const faces = [[0, 2, 1], [1, 2, 3], [4, 5, 6], [5, 7, 6], [0, 1, 4], [1, 5, 4], [2, 6, 3], [3, 6, 7], [0, 4, 2], [2, 4, 6], [1, 3, 5], [3, 7, 5]];
  return faces.map((f) => f.map(corner));
}

// A prism along y (0..10) over a polygon in the xz plane, counter-clockwise, with the given cap triangulation.
function prism(polygon, caps) {
  const at = ([x, z], y) => [x, y, z];
  const orient = (tri, outward) => {
    const u = tri[1].map((v, i) => v - tri[0][i]), w = tri[2].map((v, i) => v - tri[0][i]);
    const n = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]];
    return n[0] * outward[0] + n[1] * outward[1] + n[2] * outward[2] < 0 ? [tri[0], tri[2], tri[1]] : tri;
  };
  const triangles = [];
  caps.forEach((cap) => {
    triangles.push(orient(cap.map((k) => at(polygon[k], 0)), [0, -1, 0]), orient(cap.map((k) => at(polygon[k], 10)), [0, 1, 0]));
  });
  polygon.forEach((p, k) => {
    const q = polygon[(k + 1) % polygon.length];
    const outward = [q[1] - p[1], 0, -(q[0] - p[0])];
    triangles.push(orient([at(p, 0), at(q, 0), at(q, 10)], outward), orient([at(p, 0), at(q, 10), at(p, 10)], outward));
  });
  return triangles;
}
// An L: a wall from z = floor to 16 at x = 4, under a shelf reaching to x = 20.
const shelf = (floor) => prism([[0, floor], [4, floor], [4, 16], [20, 16], [20, 20], [0, 20]], [[0, 1, 2], [0, 2, 5], [2, 3, 4], [2, 4, 5]]);
const base64Of = (triangles) => binaryStl(triangles).toString('base64');

module.exports = { stlAddonContext, boxTriangles, base64Of, prism, shelf };
