'use strict';
// The locale files as the build writes them, generated once per test process into a temporary folder.
const fs = require('fs');
const os = require('os');
const path = require('path');
const vm = require('vm');
const { REPO, createPageContext, loadScripts } = require('./page-scripts');
const { generate, FOLDER } = require('../../tools/gen-locales');
const { profilesOf } = require('../../tools/lib/locales/profiles');
const { blockText } = require('../../tools/build-page');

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

// The tags the language switch offers, read from its menu (its polls for the page's modules never start).
function offeredTags() {
  let groups = null;
  const context = createPageContext({ localStorage: { getItem: () => null }, navigator: { languages: [] }, setInterval: () => 0 });
  context.RAMU3D = { ui: { dropdown: (element, items) => { groups = items; } } };
  loadScripts(context, ['addons/LANG_switch/switch.js']);
  context.RAMU3Daddons.LANG_switch.openMenu(null);
  return Array.from(groups[0]).slice(1).map((item) => /select\('([^']+)'\)/.exec(item.value)[1]);
}

// Every locale file the page should be able to fetch, with the profile it holds (null: the basis file).
function expectedFiles() {
  return offeredTags().flatMap((tag) => [{ file: `${FOLDER}/${tag}/basis.json`, profile: null }]
    .concat(profilesOf(tag).map((profile) => ({ file: `${FOLDER}/${tag}/locale.${profile.id}.json`, profile: profile.id }))));
}

// The German record the page carries, as the page build writes its block.
function builtInRecord() {
  const manifest = JSON.parse(fs.readFileSync(path.join(REPO, 'app/page.json'), 'utf8'));
  const context = createPageContext();
  vm.runInContext(blockText(REPO, manifest.blocks.find((block) => block.id === 'locale')), context);
  return JSON.parse(JSON.stringify(context.RAMU3DlocaleJson));
}

module.exports = { generatedLocales, offeredTags, expectedFiles, table, builtInRecord };
