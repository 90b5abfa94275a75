'use strict';
const test = require('node:test');
const assert = require('node:assert');
const vm = require('vm');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

const context = loadScripts(createPageContext(), ['app/core/next-turn.js', 'app/core/json-turns.js']);
const jsonTurns = context.RAMU3D.jsonTurns;
const realmJSON = vm.runInContext('JSON', context);
const LONG = 1 << 20;
const long = (seed, length = LONG) => seed.repeat(Math.ceil(length / seed.length)).slice(0, length);

// Every JSON.parse call of the scripts' realm, by the length of the text it read.
function parsedLengths(run) {
  const parse = realmJSON.parse;
  const lengths = [];
  realmJSON.parse = function (text) {
    lengths.push(String(text).length);
    return parse.apply(this, arguments);
  };
  return Promise.resolve().then(run).finally(() => { realmJSON.parse = parse; }).then(() => lengths);
}

// Texts whose long strings stand in every place a value may, and those that must stay in the text parsed:
// a key, a string with escapes or a control character, short strings that begin like a taken string's mark.
const rows = [
  { name: 'no long string', text: JSON.stringify({ objects: [{ vid: 'a' }], name: 'klein' }) },
  { name: 'long values in records and lists', text: JSON.stringify({ objects: [], attachments: [{ vid: 'a', content: long('QUJD') }, { vid: 'b', content: long('RUZH', LONG + 3) }], list: [long('x'), 1, long('y')] }) },
  { name: 'a long string alone', text: JSON.stringify(long('z')) },
  { name: 'a long key', text: JSON.stringify({ [long('k')]: 1, other: long('v') }) },
  { name: 'a long key with spaces before its colon', text: `{"${long('k')}" \n\t : "${long('v')}"}` },
  { name: 'a long value under "__proto__"', text: `{"__proto__":"${long('p')}","objects":[]}` },
  { name: 'a long string with escapes', text: JSON.stringify({ content: long('a"b\\c\n') }) },
  { name: 'a long string ending in an escaped backslash', text: JSON.stringify({ content: long('ab') + '\\', next: long('n') }) },
  { name: 'a short string that is a NUL and a number', text: JSON.stringify({ mark: '\u00000', content: long('c') }) },
  { name: 'non-ASCII around and in long strings', text: JSON.stringify({ name: 'Größe 😀', content: long('€ß😀') }) },
  { name: 'whitespace around the values', text: `  [ "${long('w')}" ,\n "kurz" ]  ` },
];

test('a text parsed over turns gives what JSON.parse gives', async () => {
  for (const row of rows) {
    const value = await jsonTurns.parse(row.text);
    assert.deepStrictEqual(JSON.parse(JSON.stringify(value)), JSON.parse(row.text), row.name);
    if (row.name.includes('__proto__')) assert.ok(Object.prototype.hasOwnProperty.call(value, '__proto__'), row.name);
  }
});

test('a text that is not JSON is refused with JSON.parse\'s own error', async () => {
  const broken = [
    { name: 'a control character in a long string', text: `{"content":"${long('a')}\u0001b"}` },
    { name: 'a missing comma after a long string', text: `{"content":"${long('a')}" "next":1}` },
    { name: 'a long string never closed', text: `{"content":"${long('a')}` },
    { name: 'an unknown word before a long string', text: `{"a":nope,"content":"${long('a')}"}` },
    { name: 'a trailing comma', text: `["${long('a')}",]` },
  ];
  for (const row of broken) {
    const expected = (() => { try { JSON.parse(row.text); } catch (error) { return error.message; } return 'parsed'; })();
    await assert.rejects(jsonTurns.parse(row.text), (error) => error.message === expected, row.name);
  }
});

test('the long strings of a large document do not pass through JSON.parse, and the page has turns between', async () => {
  const content = long('QUJD', 20 << 20);
  const text = JSON.stringify({ objects: [{ vid: 'm', type: 'mesh' }], attachments: ['a', 'b', 'c'].map((vid) => ({ vid, content: content + vid })) });
  let timers = 0;
  let parsed = null;
  const lengths = await parsedLengths(async () => {
    const tick = () => { if (!parsed) { timers++; setTimeout(tick, 0); } };
    setTimeout(tick, 0);
    parsed = await jsonTurns.parse(text);
  });
  assert.deepStrictEqual([...parsed.attachments].map((a) => a.content === content + a.vid), [true, true, true]);
  assert.ok(lengths.length > 0 && lengths.every((length) => length < LONG), `JSON.parse read ${lengths.join(', ')} characters`);
  assert.ok(timers >= 2, `${timers} turns of the page while it was parsed`);
});
