'use strict';
// The German sources the locale files start from: the page's built-in record and the shared manufacturing
// defaults the page's document module defines.
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const BUILT_IN = 'app/ui/locale-vintral-de.json';
const MAKER_TYPES = 'app/core/maker-types.js';
const TABLES = 'app/ui/locales';

function builtInRecord(root) {
  return JSON.parse(fs.readFileSync(path.join(root, BUILT_IN), 'utf8'));
}

function makerDefaults(root) {
  const context = { RAMU3D: {} };
  context.window = context;
  vm.runInNewContext(fs.readFileSync(path.join(root, MAKER_TYPES), 'utf8'), context, { filename: MAKER_TYPES });
  return JSON.parse(JSON.stringify(context.RAMU3D.makerTypes.defaults));
}

// The translation table of a language: text key to text.
function table(root, tag) {
  return JSON.parse(fs.readFileSync(path.join(root, TABLES, `${tag}.json`), 'utf8'));
}

module.exports = { TABLES, builtInRecord, makerDefaults, table };
