'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

// Animation frames run when the test says so.
const frames = [];
const location = { hash: '' };
const context = loadScripts(createPageContext({ requestAnimationFrame: (fn) => frames.push(fn), location }), [
  'app/core/namespace.js', 'app/core/utils.js', 'app/ui/panel/object.js', 'app/ui/panel/fields.js', 'app/ui/ui-steppers.js',
  'app/ui/panel/preview.js',
]);
const { RAMU3D } = context;
const preview = RAMU3D.panel.preview;
RAMU3D.ui.isdestop = () => true;
RAMU3D.icon = (name) => `<svg data-icon="${name}"></svg>`;

function parameter(vid, fields) {
  return { vid, type: 'parameter', name: vid, info: fields.info || {}, value: fields.value || {}, color: fields.color };
}

// Attributes of every input of the generated HTML, in order.
function inputs(html) {
  return [...html.matchAll(/<input ([^>]*)>/g)].map((m) => Object.fromEntries([...m[1].matchAll(/([\w-]+)="([^"]*)"/g)].map((a) => [a[1], a[2]])));
}

function withDocument(objects, run) {
  RAMU3D.tabs = { tab1: { file: { objects } } };
  return run({ tabs: 'RAMU3D.tabs', tabid: 'tab1' });
}

test('slider ranges come from min and max, or lie 10 around the value when both are 0', () => {
  const rows = [
    { value: { value: 25, min: 0, max: 0 }, expected: ['15', '35', '25'] },
    { value: { value: 25 }, expected: ['15', '35', '25'] },
    { value: { value: 4, min: 2, max: 8 }, expected: ['2', '8', '4'] },
    { value: { value: 4, min: -5 }, expected: ['-5', '0', '4'] },
    { value: { value: '' }, expected: ['-10', '10', '0'] },
    { value: { value: '7.5', min: '0', max: '0' }, expected: ['-2.5', '17.5', '7.5'] },
  ];
  for (const { value, expected } of rows) {
    const [input] = inputs(preview.generateItem(parameter('p', { info: { inputstyle: 'slider' }, value })));
    assert.deepStrictEqual([input.min, input.max, input.value], expected, JSON.stringify(value));
    assert.strictEqual(input.type, 'range');
    assert.strictEqual(input.step, '0.1');
  }
});

test('controls follow the input style and list the important parameters, highest first', () => {
  const objects = [
    { vid: 'c', type: 'cube', info: { isimportant: 9 } },
    parameter('low', { info: { isimportant: 0.5 }, value: { value: 1 } }),
    parameter('none', { info: { isimportant: 0 } }),
    parameter('high', { info: { isimportant: 0.9, inputstyle: 'text', icon: 'cube' }, value: { value: 'x<y' } }),
    parameter('tie', { info: { isimportant: 0.5, inputstyle: 'other' } }),
  ];
  const html = withDocument(objects, (ctx) => preview.generate(ctx));
  const items = [...html.matchAll(/class="preview-item" data-vid="([^"]*)"/g)].map((m) => m[1]);
  assert.deepStrictEqual(items, ['high', 'low', 'tie']);
  const fields = inputs(html);
  assert.deepStrictEqual(fields.map((f) => f.type), ['text', 'number', 'number']);
  assert.strictEqual(fields[0].value, 'x&lt;y');
  assert.ok(html.includes('<span class="preview-icon"><svg data-icon="cube"></svg></span>'));
  assert.ok(fields.every((f) => f.oninput === 'RAMU3D.panel.preview.onSliderChange(this);'));
  // Number controls step by 0.1 (10 while held) on the left and by 1 on the right.
  assert.ok(html.includes('>+0.1</span>') && html.includes('>-0.1</span>') && html.includes('>+</span>'));
  assert.strictEqual(fields[1].value, '1');
  assert.strictEqual(fields[2].value, '0');
  assert.strictEqual(withDocument([], () => preview.generate(null)), '');
});

test('preview works on a copy: slider changes rebuild once per frame and leave the document alone', () => {
  const requests = [];
  RAMU3D.async = { requestView: (file, vid, resolution) => requests.push({ file, vid, resolution }) };
  const shown = { visible: true };
  const hidden = { visible: false };
  const map = new Map([['a', shown], ['h', hidden]]);
  RAMU3D.threem = { getObjectMap: () => map, getObject: (vid) => map.get(vid), removeObject: (vid) => map.delete(vid), updateMoveUi: () => {} };
  const objects = [
    { vid: 'a', type: 'cube' },
    parameter('p', { info: { isimportant: 1, inputstyle: 'slider' }, value: { value: 5 }, color: { color: '#ff0000ff' } }),
  ];
  const before = JSON.stringify(objects);
  withDocument(objects, (ctx) => preview.enter(ctx));
  assert.strictEqual(preview.isActive, true);
  assert.strictEqual(preview.mostImportantColor, '#ff0000ff');
  assert.deepStrictEqual([shown.visible, hidden.visible], [false, false]);
  assert.strictEqual(requests.length, 1);
  assert.strictEqual(requests[0].vid, '_all_');
  assert.strictEqual(requests[0].resolution, 32);

  // A mesh arriving during preview (the engine regenerating every object) stays hidden until exit.
  const late = { visible: true };
  map.set('late', late);
  preview.holdArrivingMesh('late', late);
  const previewMesh = { visible: true };
  map.set('_preview_', previewMesh);
  preview.holdArrivingMesh('_preview_', previewMesh);
  assert.deepStrictEqual([late.visible, previewMesh.visible], [false, true]);

  const slider = { value: '0', getAttribute: () => 'p', closest: () => null };
  for (let v = 1; v <= 30; v++) {
    slider.value = String(v);
    preview.onSliderChange(slider);
  }
  assert.strictEqual(requests.length, 1);
  assert.strictEqual(frames.length, 1);
  frames.shift()();
  assert.strictEqual(requests.length, 2);
  assert.strictEqual(requests[1].file.objects[1].value.value, 30);
  assert.notStrictEqual(requests[1].file, RAMU3D.tabs.tab1.file);

  location.hash = '#theme=dark&preview';
  preview.exit();
  assert.strictEqual(preview.isActive, false);
  assert.strictEqual(preview.previewFile, null);
  assert.deepStrictEqual([shown.visible, hidden.visible, late.visible, map.has('_preview_')], [true, false, true, false]);
  assert.strictEqual(location.hash, 'theme=dark');
  assert.strictEqual(JSON.stringify(objects), before);

  // Not active: exit and slider changes do nothing.
  location.hash = '#preview';
  preview.exit();
  preview.onSliderChange(slider);
  assert.strictEqual(location.hash, '#preview');
  assert.strictEqual(frames.length, 0);
});

test('a document without important parameters gives the preview mesh the default colour', () => {
  RAMU3D.async = { requestView: () => {} };
  RAMU3D.threem = { getObjectMap: () => new Map(), updateMoveUi: () => {} };
  withDocument([{ vid: 'a', type: 'cube' }], (ctx) => preview.enter(ctx));
  assert.strictEqual(preview.mostImportantColor, '#3498db');
  preview.exit();
});
