'use strict';
// Writes the language switch's locale files: for every language with a translation table, its folder with
// "basis.json" and one file per edition profile, cut from the full edition and put into that language.
// Usage: node tools/gen-locales.js <repo root> <front-end build folder>
const fs = require('fs');
const path = require('path');
const sources = require('./lib/locales/sources');
const { mapTexts } = require('./lib/locales/texts');
const { fullEdition, cutProfile, profilesOf } = require('./lib/locales/profiles');

const FOLDER = 'addons/LANG_switch';

// Looks texts up in a table, noting each key it lacks.
function reader(table, missing) {
  return (key) => {
    if (typeof table[key] === 'string' && table[key] !== '') return table[key];
    missing.add(key);
    return '';
  };
}

// The files of one language as file name to record; throws naming the texts its table lacks.
function languageFiles(germanFull, tag, table) {
  const missing = new Set();
  const text = reader(table, missing);
  const full = mapTexts(structuredClone(germanFull), text);
  const basis = structuredClone(full);
  delete basis.profile;
  const files = { 'basis.json': basis };
  for (const profile of profilesOf(tag)) files[`locale.${profile.id}.json`] = cutProfile(full, profile, text);
  if (missing.size) {
    throw new Error(`locale table ${tag} lacks ${missing.size} texts, among them "${[...missing].slice(0, 3).join('", "')}"`);
  }
  return files;
}

function germanFullEdition(root) {
  return fullEdition(sources.builtInRecord(root), sources.makerDefaults(root));
}

// One profile's record in one language, as its locale file holds it: the page carries the German record of its
// edition built this way, so that it is the very record of that file.
function profileRecord(root, tag, profileId) {
  const record = languageFiles(germanFullEdition(root), tag, sources.table(root, tag))[`locale.${profileId}.json`];
  if (!record) throw new Error(`no profile ${profileId} for ${tag}`);
  return record;
}

// Every language of app/ui/locales; a table that cannot give all its texts is left out with a warning, so
// that the page still builds while translations are being added (the locale tests fail for it).
function generate(root, outDir) {
  const germanFull = germanFullEdition(root);
  const target = path.join(outDir, FOLDER);
  const written = {};
  for (const name of fs.readdirSync(path.join(root, sources.TABLES)).filter((file) => file.endsWith('.json')).sort()) {
    const tag = path.basename(name, '.json');
    try {
      written[tag] = languageFiles(germanFull, tag, sources.table(root, tag));
    } catch (error) {
      process.stderr.write(`gen-locales: ${error.message}; its folder is left out\n`);
    }
  }
  fs.rmSync(target, { recursive: true, force: true });
  for (const [tag, files] of Object.entries(written)) {
    fs.mkdirSync(path.join(target, tag), { recursive: true });
    for (const [file, record] of Object.entries(files)) {
      fs.writeFileSync(path.join(target, tag, file), `${JSON.stringify(record, null, 1)}\n`);
    }
  }
  return written;
}

function main() {
  const [root, outDir] = process.argv.slice(2);
  if (!root || !outDir) throw new Error('usage: gen-locales.js <repo root> <front-end build folder>');
  generate(path.resolve(root), path.resolve(outDir));
}

if (require.main === module) main();
module.exports = { generate, profileRecord, FOLDER };
