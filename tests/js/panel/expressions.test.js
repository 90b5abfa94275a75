'use strict';
const test = require('node:test');
const assert = require('node:assert');
const vm = require('vm');
const { loadDocumentModel } = require('../../support/document-model');
const { loadScripts } = require('../../support/page-scripts');

const context = loadScripts(loadDocumentModel(), ['app/ui/replace.js', 'app/ui/panel/expression-edit.js']);
const { RAMU3D } = context;
const replace = RAMU3D.replace;
const pieces = RAMU3D.panel.object.expressionPieces;

const FILE = {
  vid: 'd',
  objects: [
    { vid: 'vidBreite', type: 'parameter', name: 'Breite', value: { value: 4 } },
    { vid: 'vidBad', type: 'parameter', name: '<img src=x onerror=alert(1)>', value: { value: '=2*3' } },
    { vid: 'vidCube', type: 'cube', name: 'Block', size: { x: 1 } },
  ],
};
const CHIP = '<span class="expression-param-span" data-vid="vidBreite" data-name="Breite">Breite</span>';
const BAD_CHIP = '<span class="expression-param-span" data-vid="vidBad" data-name="&lt;img src=x onerror=alert(1)&gt;">&lt;img src=x onerror=alert(1)&gt;</span>';

// Just enough of a DOM tree for reading chips back: text nodes and elements with attributes and children.
function text(value) {
  return { nodeType: 3, nodeValue: value, get textContent() { return this.nodeValue; } };
}
function element(attributes, children) {
  return {
    nodeType: 1,
    attributes,
    childNodes: children,
    getAttribute(name) { return name in this.attributes ? this.attributes[name] : null; },
    hasAttribute(name) { return name in this.attributes; },
    get textContent() { return this.childNodes.map((c) => c.textContent).join(''); },
    set textContent(value) { this.childNodes = [text(value)]; },
    querySelectorAll() {
      const found = [];
      (function walk(node) {
        node.childNodes.filter((c) => c.nodeType === 1).forEach((c) => {
          if (c.hasAttribute('data-vid')) found.push(c);
          walk(c);
        });
      })(this);
      return found;
    },
  };
}
const chip = (vid, name, paras) => element({ 'data-vid': vid, 'data-name': name, ...(paras === undefined ? {} : { 'data-paras': paras }) }, [text(name)]);

test('stored expressions become display markup with escaped text and chips', () => {
  const rows = [
    ['= {{vidBreite}}*2 + 5', `= ${CHIP}*2 + 5`],
    ['= {{vidCube}} + {{vidBreite|2}}', '= {{vidCube}} + {{vidBreite|2}}'],
    ['= 1 < 2 & {{vidBreite}}', `= 1 &lt; 2 &amp; ${CHIP}`],
    ['= {{vidBad}}', `= ${BAD_CHIP}`],
    ['= {{vidBreite}} + {{vidBreite}}', `= ${CHIP} + ${CHIP}`],
    ['=<img src=x onerror=alert(1)>', '=&lt;img src=x onerror=alert(1)&gt;'],
  ];
  for (const [stored, markup] of rows) assert.strictEqual(replace.expressionMarkup(stored, FILE), markup, stored);
  assert.strictEqual(replace.expressionMarkup('= {{vidBreite}}', null), '= {{vidBreite}}');
});

test('chip markup of an expression, with solved values and digits; other values pass unchanged', () => {
  const lead = '<span contenteditable="false" onclick="RAMU3D.replace.addchooser(this);">=\u00a0</span>';
  const paramChip = (vid, value, paras, name) => `<span class="inputparameter" contenteditable="false" data-vid="${vid}" data-value="${value}" ` +
    `data-paras="${paras}" data-name="${name}" onclick="RAMU3D.replace.chooser(this);">${name}</span>\u00a0`;
  const rows = [
    ['= {{vidBreite}}*2', `${lead}${paramChip('vidBreite', 4, '', 'Breite')}*2`],
    ['={{vidBreite|3}} & {{vidCube}}', `${lead}${paramChip('vidBreite', 4, '3', 'Breite')} &amp; {{vidCube}}`],
    ['= {{vidBad}}', `${lead}${paramChip('vidBad', 6, '', '&lt;img src=x onerror=alert(1)&gt;')}`],
  ];
  for (const [stored, markup] of rows) assert.strictEqual(replace.forinput(FILE, stored), markup, stored);
  assert.strictEqual(replace.forinput(FILE, 12), 12);
  assert.strictEqual(replace.forinput(FILE, 'Breite'), 'Breite');
  assert.strictEqual(replace.forinput(null, '= 1'), '= 1');
});

test('displays and chip boxes read back into stored expressions', () => {
  const display = element({}, [text('=\u00a0'), chip('vidBreite', 'Breite'), text('*2 +  5 &lt; <b>')]);
  assert.strictEqual(replace.frominputHtml(display), '= {{vidBreite}}*2 + 5 &lt; <b>');
  const nested = element({}, [text('= '), element({}, [text('1 '), chip('vidBad', '<img>')]), element({}, [])]);
  assert.strictEqual(replace.frominputHtml(nested), '= 1 {{vidBad}}');
  assert.strictEqual(replace.frominputHtml(element({}, [element({}, [])])), '');

  const box = element({}, [element({}, [text('=\u00a0')]), chip('vidBreite', 'Breite', '2'), text('\u00a0*  3 '), chip('vidCube', 'Block', '')]);
  assert.strictEqual(replace.frominput(box), '= {{vidBreite|2}} * 3 {{vidCube}}');
  assert.strictEqual(box.childNodes[1].textContent, 'Breite', 'chips show their names again');
});

test('placeholders are replaced by parameter values without arithmetic', () => {
  const copy = replace.applyToObject({ a: '= {{vidBreite}} * 2', b: ['{{vidCube}}', 3, true], c: { d: '{{nope}}' } }, FILE);
  assert.deepStrictEqual(JSON.parse(JSON.stringify(copy)), { a: '= 4 * 2', b: ['{{vidCube}}', 3, true], c: { d: '{{nope}}' } });
});

// Megabytes of "{{" that never close: a search from every "{{" to the end of the text took hours; these run with a
// watchdog that stops such a search, far beyond what one pass takes on any machine.
test('chips and values are found in one pass over a long expression', () => {
  const unclosed = '{{'.repeat(2000000);
  context.file = FILE;
  context.stored = `= ${unclosed}}*{{vidBreite}}`;
  const within = (code) => vm.runInContext(code, context, { timeout: 60000 });
  assert.strictEqual(within('RAMU3D.replace.expressionMarkup(stored, file)'), `= ${unclosed}}*${CHIP}`);
  assert.strictEqual(within('RAMU3D.replace.applyToObject({ a: stored }, file).a'), `= ${unclosed}}*4`);
});

const B = { vid: 'vidB', name: 'Breite' };
const H = { vid: 'vidH', name: 'Höhe' };

test('keypad editing rules on the display pieces', () => {
  const rows = [
    ['digit replaces a lone trailing zero', (p) => pieces.insertAtEnd(p, '5'), ['= 0'], ['= 5']],
    ['digit after a zero that ends a number appends', (p) => pieces.insertAtEnd(p, '5'), ['= 10'], ['= 105']],
    ['digit after an operator gets a blank', (p) => pieces.insertAtEnd(p, '3'), ['= 5 +'], ['= 5 + 3']],
    ['lone zero after an operator and a chip is replaced', (p) => pieces.insertAtEnd(p, '7'), ['= ', B, ' + 0'], ['= ', B, ' + 7']],
    ['point appends', (p) => pieces.insertAtEnd(p, '.'), ['= 5'], ['= 5.']],
    ['operator after a number gets a blank', (p) => pieces.insertOperatorAtEnd(p, '+'), ['= 5'], ['= 5 +']],
    ['operator replaces an operator', (p) => pieces.insertOperatorAtEnd(p, '-'), ['= 5 +'], ['= 5 -']],
    ['operator after a blank', (p) => pieces.insertOperatorAtEnd(p, '*'), ['= ', B, ' '], ['= ', B, ' *']],
    ['operator after a chip', (p) => pieces.insertOperatorAtEnd(p, '/'), ['= ', B], ['= ', B, ' /']],
    ['chip after a blank and the text', (p) => pieces.insertChipAtEnd(p, H), ['= 5 +'], ['= 5 + ', H]],
    ['backspace removes a chip and the blank before it', (p) => pieces.handleBackspace(p), ['= 5 +', ' ', B], ['= 5 +']],
    ['backspace on the only chip leaves = 0', (p) => pieces.handleBackspace(p), ['= ', B], ['= 0']],
    ['backspace drops a character and a trailing blank', (p) => pieces.handleBackspace(p), ['= 5 + 3'], ['= 5 +']],
    ['backspace skips blanks', (p) => pieces.handleBackspace(p), ['= 5 +  '], ['= 5']],
    ['backspace on a last digit leaves = 0', (p) => pieces.handleBackspace(p), ['= 5'], ['= 0']],
    ['backspace on = 0 stays = 0', (p) => pieces.handleBackspace(p), ['= 0'], ['= 0']],
    ['backspace after a non-breaking space', (p) => pieces.handleBackspace(p), ['=\u00a05'], ['= 0']],
    ['backspace on nothing', (p) => pieces.handleBackspace(p), [], []],
    ['backspace keeps markup text as text', (p) => pieces.handleBackspace(p), ['= 1 + <b>x'], ['= 1 + <b>']],
  ];
  for (const [name, change, before, after] of rows) {
    assert.deepStrictEqual(JSON.parse(JSON.stringify(change(before))), after, name);
  }
});

test('the keypad offers numbers and parameters by what the display ends with', () => {
  const rows = [
    [['= 0'], { hideNumbers: false, showParams: true }],
    [['= 5'], { hideNumbers: false, showParams: false }],
    [['= 5 +'], { hideNumbers: false, showParams: true }],
    [['= ', { vid: 'v', name: 'Breite2' }], { hideNumbers: true, showParams: true }],
    [[], { hideNumbers: false, showParams: false }],
  ];
  for (const [display, mode] of rows) assert.deepStrictEqual({ ...pieces.keypadMode(display) }, mode, JSON.stringify(display));
});
