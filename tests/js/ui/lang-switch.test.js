'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

const PAGE = 'http://127.0.0.1:8000/index.html';
const BUILT_IN = { profile: 'vintral', mainMenu: { new: 'Neu' } };
const file = (tag) => `addons/LANG_switch/${tag}/locale.vintral.json`;
const record = (tag) => ({ profile: 'vintral', tag });

// The add-on over the real locale and fragment modules; fetch answers from a table (a missing file is answered
// with the page itself, as the asset server does), every fetched address is noted.
function switchPage({ fragment = '', stored = null, languages = [], language, answers = {}, builtIn = BUILT_IN, storageFails = false, ui }) {
  const fetched = [];
  const storage = new Map(stored === null ? [] : [['ramu3d.language', stored]]);
  const localStorage = {
    getItem: (key) => { if (storageFails) throw new Error('blocked'); return storage.has(key) ? storage.get(key) : null; },
    setItem: (key, value) => { if (storageFails) throw new Error('blocked'); storage.set(key, value); },
    removeItem: (key) => { if (storageFails) throw new Error('blocked'); storage.delete(key); },
  };
  const fetch = async (address) => {
    fetched.push(address);
    if (address === 'down.json') throw new Error('Failed to fetch');
    const body = answers[address];
    if (body === 404) return { ok: false, status: 404, text: async () => '' };
    return { ok: true, status: 200, text: async () => (body === undefined ? '<!DOCTYPE html><html></html>' : JSON.stringify(body)) };
  };
  const context = createPageContext({
    URLSearchParams, fetch, localStorage, location: { hash: fragment, href: PAGE },
    navigator: { languages, language }, RAMU3D_defaultLocaleProfile: 'vintral',
  });
  if (builtIn) context.RAMU3DlocaleJson = builtIn;
  context.RAMU3D = {
    ui,
    utils: {
      sanitizeResourceUrl: (value) => {
        const url = new URL(String(value), PAGE);
        return url.origin === new URL(PAGE).origin ? url.href : null;
      },
    },
  };
  loadScripts(context, ['app/ui/hash.js', 'app/ui/locale.js', 'addons/LANG_switch/switch.js']);
  const addon = context.RAMU3Daddons.LANG_switch;
  const load = () => new Promise((resolve) => context.RAMU3D.locale.load(() => resolve({ data: context.RAMU3D.locale.data, tag: addon.activeTag })));
  return { context, addon, fetched, storage, load };
}

test('the load chain: fragment address, stored tag, browser languages, English, built-in record', async () => {
  const rows = [
    { name: 'nothing answers', fetched: [file('en-en')], data: BUILT_IN, tag: null },
    { name: 'English answers', answers: { [file('en-en')]: record('en-en') }, fetched: [file('en-en')], data: record('en-en'), tag: 'en-en' },
    { name: 'stored tag first', stored: 'fr-fr', languages: ['de-AT'], answers: { [file('fr-fr')]: record('fr-fr') }, fetched: [file('fr-fr')], data: record('fr-fr'), tag: 'fr-fr' },
    { name: 'stored tag failing, then the browser', stored: 'fr-fr', languages: ['de-AT', 'en-US'], answers: { [file('fr-fr')]: 404, [file('de-de')]: record('de-de') },
      fetched: [file('fr-fr'), file('de-de')], data: record('de-de'), tag: 'de-de' },
    { name: 'unsupported stored tag counts as none', stored: 'xx-xx', languages: ['it'], answers: { [file('it-it')]: record('it-it') }, fetched: [file('it-it')], data: record('it-it'), tag: 'it-it' },
    { name: 'base code of a regional language', languages: ['pt-BR'], answers: { [file('pt-pt')]: record('pt-pt') }, fetched: [file('pt-pt')], data: record('pt-pt'), tag: 'pt-pt' },
    { name: 'doubled code given directly', languages: ['sv-SV'], answers: { [file('sv-sv')]: record('sv-sv') }, fetched: [file('sv-sv')], data: record('sv-sv'), tag: 'sv-sv' },
    { name: 'nb alias', languages: ['nb-NO'], answers: { [file('no-no')]: record('no-no') }, fetched: [file('no-no')], data: record('no-no'), tag: 'no-no' },
    { name: 'nn alias, single browser language', language: 'nn', answers: { [file('no-no')]: record('no-no') }, fetched: [file('no-no')], data: record('no-no'), tag: 'no-no' },
    { name: 'unsupported browser language, English tried once', languages: ['tlh', 'en-GB'], fetched: [file('en-en')], data: BUILT_IN, tag: null },
    { name: 'a page instead of the file is a failure', languages: ['ja'], fetched: [file('ja-ja'), file('en-en')], data: BUILT_IN, tag: null },
    { name: 'no built-in record', builtIn: null, fetched: [file('en-en')], data: null, tag: null },
    { name: 'blocked storage', storageFails: true, languages: ['fi'], answers: { [file('fi-fi')]: record('fi-fi') }, fetched: [file('fi-fi')], data: record('fi-fi'), tag: 'fi-fi' },
    { name: 'fragment address wins', fragment: '#locale=mine.json', stored: 'fr-fr', answers: { 'http://127.0.0.1:8000/mine.json': { own: 1 } },
      fetched: ['http://127.0.0.1:8000/mine.json'], data: { own: 1 }, tag: null },
    { name: 'failing fragment address: built-in, no chain', fragment: '#locale=mine.json', stored: 'fr-fr', fetched: ['http://127.0.0.1:8000/mine.json'], data: BUILT_IN, tag: null },
    { name: 'network failure of the fragment address', fragment: '#locale=down.json', fetched: ['down.json'].map((a) => new URL(a, PAGE).href), data: BUILT_IN, tag: null },
    { name: 'foreign fragment address is ignored', fragment: '#locale=https%3A%2F%2Fevil.example%2Fl.json', languages: ['es'], answers: { [file('es-es')]: record('es-es') },
      fetched: [file('es-es')], data: record('es-es'), tag: 'es-es' },
  ];
  for (const row of rows) {
    const { load, fetched } = switchPage(row);
    const result = await load();
    assert.deepStrictEqual(JSON.parse(JSON.stringify({ fetched, data: result.data, tag: result.tag })), { fetched: row.fetched, data: row.data, tag: row.tag }, row.name);
  }
});

test('select stores a supported tag only after its file loaded; reset and the options reset forget it', async () => {
  const relabels = [];
  const ui = { refreshLocaleLabels: () => relabels.push(context.RAMU3D.locale.data.tag), resetAllOptions: (...args) => relabels.push(['reset', ...args]) };
  const { context, addon, storage, load } = switchPage({ answers: { [file('fr-fr')]: record('fr-fr'), [file('en-en')]: record('en-en') }, ui });
  await load();
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  addon.select('xx-xx');
  addon.select('ja-ja');
  await settle();
  assert.deepStrictEqual([storage.get('ramu3d.language'), addon.activeTag, relabels], [undefined, 'en-en', []]);
  addon.select('fr-fr');
  while (!relabels.length) await settle();
  assert.deepStrictEqual([storage.get('ramu3d.language'), addon.activeTag, context.RAMU3D.locale.data.tag], ['fr-fr', 'fr-fr', 'fr-fr']);
  addon.reset();
  while (relabels.length < 2) await settle();
  assert.deepStrictEqual([storage.has('ramu3d.language'), addon.activeTag, relabels], [false, 'en-en', ['fr-fr', 'en-en']]);
  storage.set('ramu3d.language', 'fr-fr');
  context.RAMU3D.ui.resetAllOptions(7);
  assert.deepStrictEqual([storage.has('ramu3d.language'), relabels[2]], [false, ['reset', 7]]);
});
