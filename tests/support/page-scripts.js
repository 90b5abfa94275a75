'use strict';
// Loads the page's plain browser scripts into a node:vm context, the way the page or a worker runs them.
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const REPO = path.resolve(__dirname, '..', '..');

// A context whose global object is also `window` and `self`; extra globals can be passed in.
function createPageContext(globals = {}) {
  const context = vm.createContext({
    console, setTimeout, clearTimeout, setInterval, clearInterval, atob, btoa, TextEncoder, TextDecoder, URL, ...globals,
  });
  vm.runInContext('var window = this; var self = this;', context);
  return context;
}

// Runs repository files (paths relative to the repository root) in the context, in order.
function loadScripts(context, files) {
  for (const file of files) {
    const full = path.join(REPO, file);
    vm.runInContext(fs.readFileSync(full, 'utf8'), context, { filename: full });
  }
  return context;
}

module.exports = { REPO, createPageContext, loadScripts };
