'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { REPO } = require('../../support/page-scripts');
const { generatedLocales, offeredTags, table } = require('../../support/locale-files');

const SOURCE = 'de-de';
// Two languages may share terms (product names, "CNC", "G-Code"; close languages such as Spanish and Galician
// over half their field labels), never their sentences or nearly all of their texts.
const MAX_SHARED = 0.7;

function tableTags() {
  return fs.readdirSync(path.join(REPO, 'app/ui/locales')).filter((name) => name.endsWith('.json')).map((name) => name.slice(0, -5));
}

test('every language the switch offers has a translation table, and no other language has one', () => {
  const offered = offeredTags();
  assert.strictEqual(offered.length, 29);
  const tables = tableTags();
  assert.deepStrictEqual({ missing: offered.filter((tag) => !tables.includes(tag)), unknown: tables.filter((tag) => !offered.includes(tag)) },
    { missing: [], unknown: [] });
});

test('every table gives a text for exactly the keys of the German one', () => {
  const keys = Object.keys(table(SOURCE));
  for (const tag of tableTags()) {
    const texts = table(tag);
    assert.deepStrictEqual(Object.keys(texts), keys, tag);
    const blank = keys.filter((key) => typeof texts[key] !== 'string' || texts[key].trim() === '' || texts[key] === key);
    assert.deepStrictEqual(blank, [], tag);
  }
});

test('no table repeats another language\'s texts wholesale', () => {
  const tags = tableTags();
  const keys = Object.keys(table(SOURCE));
  for (let i = 0; i < tags.length; i++) {
    for (let j = i + 1; j < tags.length; j++) {
      const a = table(tags[i]);
      const b = table(tags[j]);
      const shared = keys.filter((key) => a[key] === b[key]);
      assert.ok(shared.length <= keys.length * MAX_SHARED, `${tags[i]} and ${tags[j]} share ${shared.length} of ${keys.length} texts`);
      assert.deepStrictEqual(shared.filter((key) => key.startsWith('profiles.')), [], `${tags[i]} and ${tags[j]}`);
    }
  }
});

test('the build writes 128 locale files: four per language, ten for German and English', () => {
  const locales = generatedLocales();
  const counts = Object.fromEntries(Object.entries(locales).map(([tag, files]) => [tag, Object.keys(files).length]));
  assert.deepStrictEqual(counts, Object.fromEntries(offeredTags().sort().map((tag) => [tag, ['de-de', 'en-en'].includes(tag) ? 10 : 4])));
  assert.strictEqual(Object.values(counts).reduce((sum, count) => sum + count, 0), 128);
});
