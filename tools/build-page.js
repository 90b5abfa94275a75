'use strict';
// Assembles the single page "index.html" from app/page.json: every script and style inline.
// Usage: node tools/build-page.js <repo root> <output folder>
const fs = require('fs');
const path = require('path');
const { bundleCommonJs } = require('./lib/commonjs-bundle');
const { builtInFontBase64 } = require('./subset-font');
const { profileRecord } = require('./gen-locales');

const SOURCE_MAP_LINE = /\n?\/\/# sourceMappingURL=\S+\s*$/;
const START_DOCUMENT_STATEMENT = 'window.RAMU3DtemplateJson = ';
const ICON_MARK = '<!--@icon-->';
// The type of a block the page runs only when it is first asked for (app/core/late-blocks.js).
const LATE_TYPE = 'text/x-ramu-late';

// Inline text must not close its element early.
function escapeForTag(text, tag) {
  return text.replace(new RegExp(`</${tag}`, 'gi'), `<\\/${tag}`);
}

// A page global assigned a JSON value; "<" as an escape keeps its text from opening markup in the script.
function valueStatement(statement, value) {
  return `${statement}${JSON.stringify(value).replace(/</g, '\\u003c')};`;
}

function jsonStatement(root, statement, file) {
  return valueStatement(statement, JSON.parse(fs.readFileSync(path.join(root, file), 'utf8')));
}

// The page icon as a data address, so the page needs no file of its own for it.
function iconLink(root, file) {
  if (!file) return '';
  const data = fs.readFileSync(path.join(root, file)).toString('base64');
  return `<link rel="icon" type="image/png" href="data:image/png;base64,${data}">`;
}

function readSource(root, item) {
  if (typeof item === 'string') return fs.readFileSync(path.join(root, item), 'utf8').replace(SOURCE_MAP_LINE, '\n');
  if (item.bundle) return bundleCommonJs(path.join(root, item.bundle), item.globals);
  if (item.startDocument) return jsonStatement(root, START_DOCUMENT_STATEMENT, item.startDocument);
  if (item.json) return jsonStatement(root, `window.${item.global} = `, item.json);
  if (item.localeRecord) return valueStatement(`window.${item.global} = `, profileRecord(root, item.localeRecord, item.profile));
  if (item.builtInFont) {
    const base64 = builtInFontBase64(path.join(root, item.builtInFont));
    return `(typeof window !== 'undefined' ? window : self).RAMU3D.engrave.defaultFontBase64 = '${base64}';`;
  }
  throw new Error(`unknown page source ${JSON.stringify(item)}`);
}

// The text of one script block: its files joined, as the page inlines it (before tag escaping).
function blockText(root, block) {
  return block.files.map((item) => readSource(root, item)).join('\n');
}

function buildPage(root) {
  const manifest = JSON.parse(fs.readFileSync(path.join(root, 'app/page.json'), 'utf8'));
  const styles = manifest.styles
    .map((file) => `<style>\n${escapeForTag(readSource(root, file), 'style')}\n</style>`)
    .join('\n');
  const scripts = manifest.blocks
    .map((block) => {
      const type = block.late ? ` type="${LATE_TYPE}"` : '';
      return `<script${type} id="${block.id}">\n${escapeForTag(blockText(root, block), 'script')}\n</script>`;
    })
    .join('\n');
  const template = fs.readFileSync(path.join(root, manifest.template), 'utf8');
  const page = template
    .replace(ICON_MARK, () => iconLink(root, manifest.icon))
    .replace('<!--@styles-->', () => styles)
    .replace('<!--@scripts-->', () => scripts);
  if (page.split(START_DOCUMENT_STATEMENT).length !== 2) throw new Error('the start document statement must occur exactly once');
  return page;
}

function main() {
  const [root, outDir] = process.argv.slice(2);
  if (!root || !outDir) throw new Error('usage: build-page.js <repo root> <output folder>');
  fs.mkdirSync(outDir, { recursive: true });
  fs.writeFileSync(path.join(outDir, 'index.html'), buildPage(path.resolve(root)));
}

if (require.main === module) main();
module.exports = { buildPage, blockText, escapeForTag, LATE_TYPE };
