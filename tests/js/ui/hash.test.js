'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

// The fragment module over a stand-in location, as the page uses it.
function hashModule(fragment) {
  const location = { hash: fragment };
  const context = loadScripts(createPageContext({ URLSearchParams, location }), ['app/ui/hash.js']);
  return { hash: context.RAMU3D.hash, location };
}

test('get reads single keys of the fragment', () => {
  const rows = [
    { fragment: '', key: 'grid', expected: null },
    { fragment: '#grid=0&theme=dark', key: 'grid', expected: '0' },
    { fragment: '#grid=0&theme=dark', key: 'lights', expected: null },
    { fragment: '#preview', key: 'preview', expected: '' },
    { fragment: '#a=1&a=2', key: 'a', expected: '1' },
    { fragment: '#url=a+b%26c', key: 'url', expected: 'a b&c' },
  ];
  for (const { fragment, key, expected } of rows) assert.strictEqual(hashModule(fragment).hash.get(key), expected, fragment);
});

test('set writes the fragment in query-parameter form', () => {
  const rows = [
    { fragment: '#grid=1', key: 'grid', value: '', expected: '' },
    { fragment: '#grid=1&theme=dark', key: 'grid', value: null, expected: 'theme=dark' },
    { fragment: '', key: 'url', value: 'my part&v2.nudo', expected: 'url=my+part%26v2.nudo' },
    { fragment: '#preview', key: 'edges', value: '0', expected: 'preview=&edges=0' },
    { fragment: '#a=1&b=2&a=3', key: 'a', value: '9', expected: 'a=9&b=2' },
    { fragment: '#theme=dark', key: 'grid', value: '0', expected: 'theme=dark&grid=0' },
  ];
  for (const { fragment, key, value, expected } of rows) {
    const { hash, location } = hashModule(fragment);
    hash.set(key, value);
    assert.strictEqual(location.hash, expected, `${fragment} ${key}=${value}`);
  }
});

test('set and get round-trip an address with blanks and ampersands', () => {
  const { hash } = hashModule('');
  hash.set('url', 'https://host/a b&c=d.nudo');
  assert.strictEqual(hash.get('url'), 'https://host/a b&c=d.nudo');
});

test('parse gives every key with the later duplicate winning', () => {
  const { hash } = hashModule('#a=1&b=2&a=3&preview');
  assert.deepStrictEqual({ ...hash.parse() }, { a: '3', b: '2', preview: '' });
});
