'use strict';
// Loads the document model's page blocks into a node:vm context, in page order.
const fs = require('fs');
const path = require('path');
const vm = require('vm');
const { REPO, createPageContext, loadScripts } = require('./page-scripts');

const CORE_BLOCKS = ['ramu-namespace', 'ramu-utils', 'parameter', 'document'];
// The blocks the geometry worker joins from this model, without the namespace block.
const WORKER_BLOCKS = ['ramu-utils', 'parameter'];

function blockFiles(ids) {
  const manifest = JSON.parse(fs.readFileSync(path.join(REPO, 'app/page.json'), 'utf8'));
  return ids.flatMap((id) => manifest.blocks.find((block) => block.id === id).files);
}

function loadDocumentModel(globals = {}) {
  return loadScripts(createPageContext(globals), blockFiles(CORE_BLOCKS));
}

// A worker-like global: `self` only, no window, no document.
function loadWorkerBlocks() {
  const context = vm.createContext({ console, URL });
  vm.runInContext('var self = this;', context);
  return loadScripts(context, blockFiles(WORKER_BLOCKS));
}

// Values made inside the context have its own prototypes; compare them as plain JSON data.
function plain(value) {
  return value === undefined ? undefined : JSON.parse(JSON.stringify(value));
}

// The default look-up of the locale: first entry of the type, or the entry of type and variant.
function localeOf(defaults) {
  return {
    getDefaultForType(type, variant) {
      const found = variant
        ? defaults.find((d) => d.type === type && d.variant === variant)
        : defaults.find((d) => d.type === type);
      return found || null;
    },
  };
}

// The manufacturing defaults the locale records take (app/core/maker-types.js), as plain data.
function makerDefaults() {
  return plain(loadScripts(createPageContext(), ['app/core/namespace.js', 'app/core/maker-types.js']).RAMU3D.makerTypes.defaults);
}

function readStartDocumentText() {
  return fs.readFileSync(path.join(REPO, 'app/core/start-document.nudo'), 'utf8');
}

module.exports = { loadDocumentModel, loadWorkerBlocks, plain, localeOf, makerDefaults, readStartDocumentText };
