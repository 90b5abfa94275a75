'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

const PAGE = 'http://127.0.0.1:8000/app/index.html';
const BUILT_IN = { fileformat: 'nudo3d', name: 'Neues Projekt', objects: [{ vid: 'v1', type: 'cube' }] };

// The start-document loader in a page at PAGE, with fetch answering from a table of addresses.
function loader({ fragment = '', builtIn = BUILT_IN, answers = {} }) {
  const alerts = [];
  const location = { hash: fragment, href: PAGE };
  const fetch = async (address) => {
    const answer = answers[address];
    if (!answer) throw new Error('Failed to fetch');
    return { ok: answer.status === 200, status: answer.status, text: async () => answer.body };
  };
  const context = createPageContext({ URLSearchParams, location, fetch, alert: (text) => alerts.push(text), RAMU3DtemplateJson: builtIn });
  // The neighbour's address check: same origin only.
  context.RAMU3D = {
    utils: {
      sanitizeResourceUrl: (value) => {
        const url = new URL(String(value).trim(), PAGE);
        return url.origin === new URL(PAGE).origin ? url.href : null;
      },
    },
    apps: { RAMU3D: { filebase: { objects: [] } } },
  };
  loadScripts(context, ['app/ui/hash.js', 'app/ui/template.js']);
  const loaded = new Promise((resolve) => context.RAMU3D.template.load(resolve));
  return { RAMU3D: context.RAMU3D, alerts, location, loaded };
}

const FALLBACK = '\nFallback auf Template.';
const OTHER = { fileformat: 'nudo3d', name: 'Teil', objects: [] };

test('the start document comes from the fragment address or the built-in document', async () => {
  const rows = [
    { name: 'no address', fragment: '', doc: 'built-in', alerts: [], hash: '' },
    {
      name: 'relative address',
      fragment: '#url=teil.nudo&grid=0',
      answers: { 'http://127.0.0.1:8000/app/teil.nudo': { status: 200, body: JSON.stringify(OTHER) } },
      doc: 'Teil', alerts: [], hash: 'url=teil.nudo&grid=0',
    },
    {
      name: 'foreign origin',
      fragment: '#url=https%3A%2F%2Fevil.example%2Fx.nudo&grid=0',
      doc: 'built-in', alerts: [`URL nicht erlaubt (nur eigene Domain / lokale Dateien): https://evil.example/x.nudo${FALLBACK}`], hash: 'grid=0',
    },
    { name: 'status 404', fragment: '#url=gone.nudo', answers: { 'http://127.0.0.1:8000/app/gone.nudo': { status: 404, body: '' } }, doc: 'built-in', alerts: [`Fehler beim Laden: HTTP 404${FALLBACK}`], hash: '' },
    {
      name: 'valid JSON that is no document',
      fragment: '#url=a.json',
      answers: { 'http://127.0.0.1:8000/app/a.json': { status: 200, body: '{"name":"kein Dokument"}' } },
      doc: 'built-in', alerts: [`Fehler beim Laden: keine Objektliste${FALLBACK}`], hash: '',
    },
    { name: 'network failure', fragment: '#url=b.nudo', doc: 'built-in', alerts: [`Fehler beim Laden: Failed to fetch${FALLBACK}`], hash: '' },
  ];
  for (const row of rows) {
    const { RAMU3D, alerts, location, loaded } = loader(row);
    const doc = await loaded;
    assert.strictEqual(doc.name === BUILT_IN.name ? 'built-in' : doc.name, row.doc, row.name);
    assert.strictEqual(RAMU3D.template.ramu, doc, row.name);
    assert.strictEqual(RAMU3D.apps.RAMU3D.filebase.objects, doc.objects, row.name);
    assert.deepStrictEqual(alerts, row.alerts, row.name);
    assert.strictEqual(location.hash.replace(/^#/, ''), row.hash, row.name);
  }
});

test('unparsable text is refused with the parser message', async () => {
  const { alerts, loaded } = loader({ fragment: '#url=c.nudo', answers: { 'http://127.0.0.1:8000/app/c.nudo': { status: 200, body: '{oops' } } });
  const doc = await loaded;
  assert.strictEqual(doc.name, BUILT_IN.name);
  assert.ok(alerts[0].startsWith('Fehler beim Laden: ') && alerts[0].endsWith(FALLBACK) && alerts[0].length > 40, alerts[0]);
});

test('without a built-in document a failed start hands over null', async () => {
  const { RAMU3D, loaded } = loader({ fragment: '#url=gone.nudo', builtIn: null, answers: {} });
  assert.strictEqual(await loaded, null);
  assert.strictEqual(RAMU3D.template.ramu, null);
});

test('the template object of a type is the first one of the loaded document', async () => {
  const { RAMU3D, loaded } = loader({});
  await loaded;
  assert.strictEqual(RAMU3D.template.getObjectTemplate('cube').vid, 'v1');
  assert.strictEqual(RAMU3D.template.getObjectTemplate('sphere'), undefined);
});
