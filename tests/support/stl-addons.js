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

const base64Of = (triangles) => binaryStl(triangles).toString('base64');

module.exports = { stlAddonContext, boxTriangles, base64Of };
