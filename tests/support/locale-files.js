'use strict';
// The locale files as the build writes them, generated once per test process into a temporary folder.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { REPO } = require('./page-scripts');
const { generate, FOLDER } = require('../../tools/gen-locales');

let files = null;

// tag -> file name -> parsed record.
function generatedLocales() {
  if (files) return files;
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-locales-'));
  try {
    generate(REPO, out);
    files = {};
    for (const tag of fs.readdirSync(path.join(out, FOLDER))) {
      files[tag] = {};
      for (const name of fs.readdirSync(path.join(out, FOLDER, tag))) {
        files[tag][name] = JSON.parse(fs.readFileSync(path.join(out, FOLDER, tag, name), 'utf8'));
      }
    }
  } finally {
    fs.rmSync(out, { recursive: true, force: true });
  }
  return files;
}

function table(tag) {
  return JSON.parse(fs.readFileSync(path.join(REPO, 'app/ui/locales', `${tag}.json`), 'utf8'));
}

module.exports = { generatedLocales, table };
