'use strict';
// The places of a locale record that hold language, each under a key taken from its place:
//   "<section>.<key>"                  mainMenu, optMenu, paramLabels, autosave
//   "dropdownLabels.<field>.<option>"  a choice's text
//   "categories.<category key>"        add-menu category labels
//   "objectTypes.<type>"               type labels ("objectTypes.fdm.slicer" is a plain text)
//   "defaults.<type>[.<variant>].<field path>"  default names, menu labels, the text content, factory button texts
//   "profiles.<profile id>.description" and ".useCase"
// Addresses, and texts that only repeat an id (a printer variant's model, a choice shown as its own value),
// have no key and stay as they are.

const ADDRESS_ROWS = ['urlPlaceholder', 'localeUrlPlaceholder'];
const DEFAULT_TEXTS = [['name'], ['menuLabel'], ['text', 'content'], ['sendfile', 'buttontext'], ['sendfile', 'subtext']];

function repeatsId(text, id) {
  return typeof id === 'string' && text.toLowerCase() === id.toLowerCase();
}

function mapSection(record, section, keep, visit) {
  const texts = record[section];
  if (!texts) return;
  for (const key of Object.keys(texts)) {
    if (!keep(key, texts[key])) texts[key] = visit(`${section}.${key}`, texts[key]);
  }
}

function mapDefault(entry, visit) {
  const prefix = `defaults.${entry.type}${entry.variant ? `.${entry.variant}` : ''}`;
  for (const path of DEFAULT_TEXTS) {
    const holder = path.slice(0, -1).reduce((value, step) => (value ? value[step] : undefined), entry);
    const field = path[path.length - 1];
    if (!holder || typeof holder[field] !== 'string' || repeatsId(holder[field], entry.variant)) continue;
    holder[field] = visit(`${prefix}.${path.join('.')}`, holder[field]);
  }
}

// Calls visit(key, text) for every text of the record and puts its answer in the text's place.
function mapTexts(record, visit) {
  if (record.profile) {
    for (const field of ['description', 'useCase']) {
      if (typeof record[field] === 'string') record[field] = visit(`profiles.${record.profile}.${field}`, record[field]);
    }
  }
  mapSection(record, 'mainMenu', () => false, visit);
  mapSection(record, 'optMenu', (key) => ADDRESS_ROWS.includes(key), visit);
  mapSection(record, 'paramLabels', () => false, visit);
  mapSection(record, 'autosave', () => false, visit);
  for (const category of (record.addMenu && record.addMenu.categories) || []) {
    category.label = visit(`categories.${category.key}`, category.label);
  }
  for (const [type, entry] of Object.entries(record.objectTypes || {})) {
    if (typeof entry === 'string') record.objectTypes[type] = visit(`objectTypes.${type}`, entry);
    else entry.label = visit(`objectTypes.${type}`, entry.label);
  }
  for (const entry of record.defaults || []) mapDefault(entry, visit);
  for (const [field, options] of Object.entries(record.dropdownLabels || {})) {
    for (const option of Object.keys(options)) {
      if (options[option] !== option) options[option] = visit(`dropdownLabels.${field}.${option}`, options[option]);
    }
  }
  return record;
}

// Every keyed text of the record.
function textsOf(record) {
  const texts = {};
  mapTexts(structuredClone(record), (key, text) => {
    texts[key] = text;
    return text;
  });
  return texts;
}

module.exports = { mapTexts, textsOf };
