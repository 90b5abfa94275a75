'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { REPO } = require('../../support/page-scripts');
const { makerDefaults } = require('../../support/document-model');
const { generatedLocales, builtInRecord } = require('../../support/locale-files');
const { mapTexts } = require('../../../tools/lib/locales/texts');

const GERMAN_SOURCE = JSON.parse(fs.readFileSync(path.join(REPO, 'app/ui/locale-vintral-de.json'), 'utf8'));
const MAKERS_IN_VINTRAL = ['slicer', 'fdm', 'factory'];
const AUTO_CENTRE = ['autoCenterActiveLabel', 'autoCenterActiveOn', 'autoCenterActiveOff'];
const FURTHER = ['starter', 'print', 'mill', 'lathe', 'workshop', 'school'];

// A record with every text replaced by its key: what must be equal across languages.
function structure(record) {
  return mapTexts(structuredClone(record), (key) => key);
}

test('the page carries the German children\'s file: its German source with the shared manufacturing defaults it lacks', () => {
  const vintral = generatedLocales()['de-de']['locale.vintral.json'];
  assert.deepStrictEqual(builtInRecord(), vintral);
  const makers = makerDefaults().filter((entry) => MAKERS_IN_VINTRAL.includes(entry.type));
  assert.deepStrictEqual({ ...vintral, defaults: vintral.defaults.filter((entry) => !MAKERS_IN_VINTRAL.includes(entry.type)) }, GERMAN_SOURCE);
  const afterIncludePart = vintral.defaults.findIndex((entry) => entry.type === 'includepart') + 1;
  assert.deepStrictEqual(vintral.defaults.slice(afterIncludePart, afterIncludePart + makers.length), makers);
});

test('each profile offers its categories, types, defaults and maker buttons', () => {
  const rows = [
    { id: 'full', defaults: 43, categories: ['3d-basis', 'modify', '2d', 'engrave', 'einfuegung', 'makers'],
      makers: ['slicer', 'fdm', 'factory', 'drillbit', 'fraese', 'toolbit', 'cncLathe'], buttons: ['fdm', 'fraese', 'cncLathe', 'factory'] },
    { id: 'vintral', defaults: 38, categories: ['3d-basis', 'modify', '2d', 'engrave', 'einfuegung', 'makers'],
      makers: ['factory'], buttons: ['fdm', 'factory'], unoffered: ['slicer', 'fdm'] },
    { id: 'skorrin', defaults: 32, categories: ['2d', 'engrave', 'einfuegung', 'makers'],
      makers: ['slicer', 'fdm', 'factory', 'drillbit', 'fraese', 'toolbit', 'cncLathe'], buttons: ['fdm', 'fraese', 'cncLathe', 'factory'] },
  ];
  for (const tag of ['de-de', 'en-en']) {
    const files = generatedLocales()[tag];
    const full = files['locale.full.json'];
    for (const row of rows) {
      const record = files[`locale.${row.id}.json`];
      const offered = Object.values(record.addMenu.types).flat();
      const types = new Set(record.defaults.map((entry) => entry.type));
      assert.deepStrictEqual([record.profile, record.defaults.length, record.addMenu.categories.map((c) => c.key),
        record.addMenu.types.makers, record.zedovButtons.map((b) => b.key)],
      [row.id, row.defaults, row.categories, row.makers, row.buttons], `${tag} ${row.id}`);
      assert.deepStrictEqual([...types].filter((type) => !offered.includes(type)), row.unoffered || [], `${tag} ${row.id}`);
    }
    assert.deepStrictEqual(Object.keys(files).sort(),
      ['basis.json', ...['full', 'vintral', 'skorrin', ...FURTHER].map((id) => `locale.${id}.json`)].sort());
    for (const id of FURTHER) {
      const record = files[`locale.${id}.json`];
      const offered = Object.values(record.addMenu.types).flat();
      assert.ok(record.defaults.length >= 12 && record.defaults.length <= 35, `${id}: ${record.defaults.length} defaults`);
      assert.ok(offered.every((type) => Object.values(full.addMenu.types).flat().includes(type)), id);
      assert.deepStrictEqual([...new Set(record.defaults.map((entry) => entry.type))].sort(), [...new Set(offered)].sort(), id);
      assert.deepStrictEqual(record.defaults, full.defaults.filter((entry) => offered.includes(entry.type)), id);
      assert.ok(record.zedovButtons.every((button) => button.types.every((type) => offered.includes(type))), id);
    }
  }
});

test('a profile describes only the types it has defaults of, and its buttons point at them', () => {
  for (const [tag, files] of Object.entries(generatedLocales())) {
    for (const [name, record] of Object.entries(files)) {
      const types = new Set(record.defaults.map((entry) => entry.type));
      const described = Object.keys(record.objectTypes).map((type) => type.split('.')[0]);
      assert.deepStrictEqual([...new Set(described)].sort(), [...types].sort(), `${tag} ${name}`);
      for (const button of record.zedovButtons) {
        assert.ok(record.paramLabels[button.labelKey], `${tag} ${name} ${button.key}`);
        if (button.target === 'remote') assert.match(button.remoteUrl, /^https:\/\/[^/]+\/uploadexternal\.php$/);
      }
    }
  }
});

test('the label tables: one set per language, the further profiles trade ten field labels', () => {
  for (const [tag, files] of Object.entries(generatedLocales())) {
    const basis = files['basis.json'];
    assert.deepStrictEqual(['profile', 'description', 'useCase'].filter((key) => key in basis), [], tag);
    assert.ok(AUTO_CENTRE.every((key) => basis.optMenu[key]), tag);
    for (const [name, record] of Object.entries(files)) {
      const further = FURTHER.includes(record.profile);
      assert.ok(AUTO_CENTRE.every((key) => record.optMenu[key]), `${tag} ${name}`);
      assert.deepStrictEqual([record.optMenu, record.mainMenu, record.dropdownLabels],
        [basis.optMenu, basis.mainMenu, basis.dropdownLabels], `${tag} ${name}`);
      for (const category of record.addMenu.categories) {
        assert.strictEqual(category.label, basis.addMenu.categories.find((c) => c.key === category.key).label);
      }
      const keys = Object.keys(record.paramLabels);
      const dropped = Object.keys(basis.paramLabels).filter((key) => !keys.includes(key));
      const added = keys.filter((key) => !(key in basis.paramLabels));
      assert.deepStrictEqual([dropped.length, added.length], further ? [10, 10] : [0, 0], `${tag} ${name}`);
      for (const key of keys.filter((k) => k in basis.paramLabels)) assert.strictEqual(record.paramLabels[key], basis.paramLabels[key]);
    }
  }
});

test('one profile has the same keys, types, defaults and buttons in every language; only the texts differ', () => {
  const locales = generatedLocales();
  const german = locales['de-de'];
  for (const [tag, files] of Object.entries(locales)) {
    for (const [name, record] of Object.entries(files)) {
      assert.deepStrictEqual(structure(record), structure(german[name]), `${tag} ${name}`);
    }
  }
  assert.strictEqual(locales['en-en']['locale.vintral.json'].description,
    'Kids profile — all objects except milling machine, lathe and their tools.');
  assert.strictEqual(locales['en-en']['locale.full.json'].defaults.find((entry) => entry.type === 'cube').name, 'Cube');
});

test('a table lacking a text leaves its language out with a message naming it; stale folders go', () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-locgen-'));
  const out = path.join(root, 'out');
  try {
    for (const file of ['app/ui/locale-vintral-de.json', 'app/core/maker-types.js', 'app/ui/locales/de-de.json']) {
      fs.mkdirSync(path.dirname(path.join(root, file)), { recursive: true });
      fs.copyFileSync(path.join(REPO, file), path.join(root, file));
    }
    const partial = JSON.parse(fs.readFileSync(path.join(REPO, 'app/ui/locales/de-de.json'), 'utf8'));
    delete partial['mainMenu.new'];
    partial['categories.modify'] = '';
    fs.writeFileSync(path.join(root, 'app/ui/locales/xx-xx.json'), JSON.stringify(partial));
    fs.mkdirSync(path.join(out, 'addons/LANG_switch/old-old'), { recursive: true });
    fs.writeFileSync(path.join(out, 'addons/LANG_switch/old-old/basis.json'), '{}');
    const run = spawnSync(process.execPath, [path.join(REPO, 'tools/gen-locales.js'), root, out], { encoding: 'utf8' });
    assert.strictEqual(run.status, 0, run.stderr);
    assert.match(run.stderr, /locale table xx-xx lacks 2 texts, among them "mainMenu\.new", "categories\.modify"/);
    assert.deepStrictEqual(fs.readdirSync(path.join(out, 'addons/LANG_switch')), ['de-de']);
    assert.strictEqual(fs.readdirSync(path.join(out, 'addons/LANG_switch/de-de')).length, 10);
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});
