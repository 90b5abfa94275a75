'use strict';
// Packs a CommonJS module tree into one classic script that sets globals.
const fs = require('fs');
const path = require('path');

const REQUIRE_CALL = /\brequire\(\s*['"]([^'"]+)['"]\s*\)/g;

function resolveFile(fromDir, request) {
  const base = path.resolve(fromDir, request);
  for (const candidate of [base, base + '.js', path.join(base, 'index.js')]) {
    if (fs.existsSync(candidate) && fs.statSync(candidate).isFile()) return candidate;
  }
  throw new Error(`cannot resolve ${request} from ${fromDir}`);
}

function collectModules(entryFile) {
  const modules = new Map();
  const pending = [entryFile];
  while (pending.length) {
    const file = pending.pop();
    if (modules.has(file)) continue;
    const source = fs.readFileSync(file, 'utf8');
    const requires = {};
    for (const match of source.matchAll(REQUIRE_CALL)) {
      if (!match[1].startsWith('.')) throw new Error(`${file}: only relative requires can be bundled (${match[1]})`);
      const target = resolveFile(path.dirname(file), match[1]);
      requires[match[1]] = target;
      pending.push(target);
    }
    modules.set(file, { source, requires });
  }
  return modules;
}

// exportNames: globals to set from the entry's exports, e.g. ['CSG', 'CAG'].
function bundleCommonJs(entryFile, exportNames) {
  const modules = collectModules(path.resolve(entryFile));
  const ids = new Map([...modules.keys()].map((file, index) => [file, index]));
  const table = [...modules].map(([file, { source, requires }]) => {
    const map = Object.fromEntries(Object.entries(requires).map(([request, target]) => [request, ids.get(target)]));
    return `[function (module, exports, require) {\n${source}\n}, ${JSON.stringify(map)}]`;
  });
  const assignments = exportNames.map((name) => `root.${name} = entry.${name};`).join('\n');
  return `(function (root) {
var table = [${table.join(',\n')}];
var cache = {};
function load(id) {
  if (cache[id]) return cache[id].exports;
  var module = cache[id] = { exports: {} };
  table[id][0].call(module.exports, module, module.exports, function (request) { return load(table[id][1][request]); });
  return module.exports;
}
var entry = load(${ids.get(path.resolve(entryFile))});
${assignments}
})(typeof self !== 'undefined' ? self : this);
`;
}

module.exports = { bundleCommonJs };
