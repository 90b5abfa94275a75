'use strict';
// The German sources the locale files start from: the page's built-in record and the shared manufacturing
// defaults the page's document module defines.
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const BUILT_IN = 'app/ui/locale-vintral-de.json';
const MAKER_TYPES = 'app/core/maker-types.js';
const TABLES = 'app/ui/locales';
const SOURCE_TAG = 'de-de';

function builtInRecord(root) {
  return JSON.parse(fs.readFileSync(path.join(root, BUILT_IN), 'utf8'));
}

function makerDefaults(root) {
  const context = { RAMU3D: {} };
  context.window = context;
  vm.runInNewContext(fs.readFileSync(path.join(root, MAKER_TYPES), 'utf8'), context, { filename: MAKER_TYPES });
  return JSON.parse(JSON.stringify(context.RAMU3D.makerTypes.defaults));
}

// The translation table of a language, or null when the repository has none yet.
function table(root, tag) {
  const file = path.join(root, TABLES, `${tag}.json`);
  return fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, 'utf8')) : null;
}

module.exports = { BUILT_IN, MAKER_TYPES, TABLES, SOURCE_TAG, builtInRecord, makerDefaults, table };
