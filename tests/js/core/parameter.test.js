'use strict';
const test = require('node:test');
const assert = require('node:assert');
const vm = require('vm');
const { loadDocumentModel, loadWorkerBlocks, plain } = require('../../support/document-model');

function param(vid, value, info) {
  return { vid, type: 'parameter', name: vid, value: { value, min: 0, max: 0 }, ...(info ? { info } : {}) };
}

const DOC = {
  vid: 'doc',
  name: '= 1+1',
  objects: [
    param('p', 20),
    param('pexpr', '= 10*2'),
    param('pi', 3.14159),
    param('tenth', 0.1 + 0.2),
    param('half', 2.5),
    param('mhalf', -2.5),
    param('b', 1.005),
    param('neg', -5),
    param('tiny', 5e-7),
    param('big', 1.5e21),
    param('text', '12abc'),
    param('A', '= {{B}}'),
    param('B', '= {{A}}'),
    param('self', '= {{self}}+1'),
    param('id.with(regex)*', 7),
    { vid: 'q', type: 'cube', size: { x: 1 } },
  ],
};

const SOLVED = [
  // placeholders and their rounding
  ['= {{p}}*2 + 5', 45],
  ['= {{pexpr}}*2 + 5', 45],
  ['= {{pi|2}}', 3.14],
  ['= {{pi|0}}', 3],
  ['= {{pi|2.9}}', 3.14],
  ['= {{pi|x}}', 3],
  ['= {{pi|2|ignored}}', 3.14],
  ['= {{tenth}}', 0.3],
  ['= {{half|0}}', 3],
  ['= {{mhalf|0}}', -3],
  ['= {{b|2}}', 1],
  ['= {{text}}', 12],
  ['= {{q}}', 0],
  ['= {{id.with(regex)*}}+1', 8],
  ['= {{p}}+{{p}}+{{p|0}}', 60],
  ['= {{missing}}', '{{missing}}'],
  ['= 2*{{missing}}+{{p}}', '2*{{missing}}+20'],
  ['= {{missing|101}}', '{{missing|101}}'],
  // a placeholder runs from "{{" to the first "}", which must be doubled
  ['= {{x}y{{p}}', '{{x}y20'],
  ['= {{}}{{p}}', '{{}}20'],
  ['= {{p}}}', '20}'],
  ['= {{{p}}', '{{{p}}'],
  ['= {{ {{p}}', '{{ {{p}}'],
  // substituted values stay one operand whatever their sign or size
  ['= 10-{{neg}}', 15],
  ['= -{{neg}}', 5],
  ['= {{neg}}**2', 25],
  ['= 2**{{neg}}', 0.03125],
  ['= {{tiny}}*2', 0.000001],
  ['= {{big}}/1000', 1.5e18],
  // arithmetic
  ['=', ''],
  ['=   ', ''],
  ['= 1,5', 5],
  ['= (1,5)*2', 10],
  ['= 2 * (3 + 4)', 14],
  ['= 10 / 4', 2.5],
  ['= 8-2-1', 5],
  ['= 8/2/2', 2],
  ['= 1/0', Infinity],
  ['= -1/0', -Infinity],
  ['= 0/0', NaN],
  ['= 0.1+0.2', 0.30000000000000004],
  ['= 2**3**2', 512],
  ['= (-2)**2', 4],
  ['= 2**-1', 0.5],
  ['= 1- -2', 3],
  ['= 1+-2', -1],
  ['= 0', 0],
  ['= 0.5', 0.5],
  ['= 5.', 5],
  ['= .5', 0.5],
  ['=1\t2', 12],
  ['= 3\r\n+4', 7],
  // invalid forms stay text
  ['= 05', '05'],
  ['= 00.5', '00.5'],
  ['= 007', '007'],
  ['= -2**2', '-2**2'],
  ['= 1--2', '1--2'],
  ['= 1++2', '1++2'],
  ['= 1 2', '1 2'],
  ['= (1)(2)', '(1)(2)'],
  ['= 2(3)', '2(3)'],
  ['= ()', '()'],
  ['= 4//2', '4//2'],
  ['= 2*', '2*'],
  ['= 1,', '1,'],
  ['= 1.2.3', '1.2.3'],
  ['= abc', 'abc'],
  ['= 2e3', '2e3'],
  [`= ${'('.repeat(5000)}1${')'.repeat(5000)}`, `${'('.repeat(5000)}1${')'.repeat(5000)}`],
  // no expressions
  [' =1', ' =1'],
  ['5', '5'],
  [5, 5],
  [true, true],
  [null, null],
];

test('expressions solve to numbers, invalid ones stay text without their "="', () => {
  const { RAMU3D } = loadDocumentModel();
  for (const [input, expected] of SOLVED) {
    assert.deepStrictEqual(RAMU3D.parameter(DOC, input), expected, JSON.stringify(input).slice(0, 60));
  }
});

// Megabytes of "{{" that never close, and a hundred thousand placeholders: a search from every "{{" to the end
// of the text, or from its start for every placeholder, took hours on these. The solve runs with a watchdog that
// stops such a search, far beyond what one pass takes on any machine.
test('long expressions solve in one pass over their text', () => {
  const context = loadDocumentModel();
  const solve = (text) => {
    context.doc = DOC;
    context.text = text;
    return vm.runInContext('RAMU3D.parameter(doc, text)', context, { timeout: 60000 });
  };
  const unclosed = '{{'.repeat(2000000);
  assert.strictEqual(solve(`= ${unclosed}`), unclosed);
  assert.strictEqual(solve(`= ${unclosed}}+{{p}}`), `${unclosed}}+20`);
  assert.strictEqual(solve(`= ${'{{p}}+'.repeat(100000)}0`), 2000000);
});

test('cycles and decimal places out of range end with an error', () => {
  const { RAMU3D } = loadDocumentModel();
  const rows = [
    ['= {{A}}', /im Kreis/],
    ['= {{self}}', /im Kreis/],
    ['= {{p|101}}', /Nachkommastellen/],
    ['= {{p|-1}}', /Nachkommastellen/],
    ['= {{q|1e3}}', /Nachkommastellen/],
  ];
  for (const [input, message] of rows) assert.throws(() => RAMU3D.parameter(DOC, input), message, input);
});

test('a parameter used many times over is solved once per solve, not once per path', () => {
  const { RAMU3D } = loadDocumentModel();
  const objects = [param('p40', 1)];
  for (let i = 39; i >= 0; i--) objects.push(param(`p${i}`, `= {{p${i + 1}}}+{{p${i + 1}}}`));
  assert.strictEqual(RAMU3D.parameter({ objects }, '= {{p0}}'), 2 ** 40);
});

test('records and lists are solved member by member on a copy, every vid left as it is', () => {
  const { RAMU3D } = loadDocumentModel();
  const value = { vid: '=1', a: '= {{p}}', nested: { vid: '= 2', list: ['= 1+1', 'x', { vid: '=3' }] }, nan: NaN };
  const before = JSON.stringify(value);
  const solved = plain(RAMU3D.parameter(DOC, value));
  assert.deepStrictEqual(solved, { vid: '=1', a: 20, nested: { vid: '= 2', list: [2, 'x', { vid: '=3' }] }, nan: null });
  assert.strictEqual(JSON.stringify(value), before);
  assert.deepStrictEqual(plain(RAMU3D.parameter.solveObject(DOC, { vid: '= x', size: { x: '= {{pexpr}}' } })), { vid: '= x', size: { x: 20 } });
});

test('without a value the whole document is solved, text keys included', () => {
  const { RAMU3D } = loadDocumentModel();
  const solved = RAMU3D.parameter({ vid: 'd', name: '= 1+1', objects: [param('p', '= 3*3')] });
  assert.strictEqual(solved.name, 2);
  assert.strictEqual(solved.objects[0].value.value, 9);
});

test('solving all objects leaves the document and its attachments unsolved', () => {
  const { RAMU3D } = loadDocumentModel();
  const file = {
    vid: 'd',
    name: '= 1+1',
    objects: [param('p', '= 2*3'), { vid: 'c', type: 'cube', size: { x: '= {{p}}*2', y: '= {{gone}}' } }],
    attachments: [{ vid: 'a', content: '= 1+1' }],
    guides: [{ axis: 'x', pos: 5 }],
  };
  const before = JSON.stringify(file);
  const solved = plain(RAMU3D.parameter.solveAllObjects(file));
  assert.strictEqual(JSON.stringify(file), before);
  assert.deepStrictEqual(solved.objects[1].size, { x: 12, y: '{{gone}}' });
  assert.strictEqual(solved.objects[0].value.value, 6);
  assert.strictEqual(solved.name, '= 1+1');
  assert.deepStrictEqual(solved.attachments, file.attachments);
  assert.deepStrictEqual(solved.guides, file.guides);
  assert.throws(() => RAMU3D.parameter.solveAllObjects({ name: 'no list' }), /Objektliste/);
});

test('important parameters come sorted by importance, ties in document order', () => {
  const { RAMU3D } = loadDocumentModel();
  const file = {
    objects: [
      param('a', 1, { isimportant: 1 }),
      param('b', 1, { isimportant: 3 }),
      param('c', 1),
      param('d', 1, { isimportant: 0 }),
      param('e', 1, { isimportant: 1 }),
      { vid: 'f', type: 'cube', info: { isimportant: 9 } },
      param('g', 1, { isimportant: 3 }),
    ],
  };
  assert.deepStrictEqual(RAMU3D.utils.getImportantParams(file).map((o) => o.vid), ['b', 'g', 'a', 'e']);
  assert.strictEqual(RAMU3D.utils.getImportantParams(file)[0], file.objects[1]);
  assert.strictEqual(RAMU3D.utils.getImportantParams({}).length, 0);
});

test('the worker blocks run without the page and solve documents', () => {
  const context = loadWorkerBlocks();
  const solved = context.RAMU3D.parameter.solveAllObjects({ objects: [param('p', 4), { vid: 'c', type: 'text', text: { align: '|left|*center' }, size: { z: '= {{p}}/2' } }] });
  context.RAMU3D.utils.resolveDropdowns(solved);
  assert.deepStrictEqual(plain(solved.objects[1]), { vid: 'c', type: 'text', text: { align: 'center' }, size: { z: 2 } });
});
