'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

// Timers the tests run by hand: the long press and the flash are the page's own timers.
const timers = [];
const context = createPageContext({
  setTimeout: (fn, ms) => timers.push({ fn, ms }) - 1,
  clearTimeout: (id) => { if (timers[id]) timers[id].fn = null; },
});
loadScripts(context, ['app/core/namespace.js', 'app/core/utils.js', 'app/ui/colorinput.js', 'app/ui/panel/color-clipboard.js']);
const { RAMU3D } = context;
const object = RAMU3D.panel.object;
const realColorinput = RAMU3D.colorinput;
const recomputed = [];
RAMU3D.colorinput = (element) => recomputed.push(element);
RAMU3D.colorinput.hexToColor = realColorinput.hexToColor;

function runTimers(ms) {
  for (const timer of timers.filter((t) => t.fn && t.ms === ms)) {
    const fn = timer.fn;
    timer.fn = null;
    fn();
  }
}

// Elements that answer the selectors the clipboard asks (listed per element) and walk up their parents.
function element({ parent = null, selectors = [], attrs = {}, value = '' } = {}) {
  const classes = new Set();
  const listeners = [];
  return {
    parent, value, disabled: false, offsetWidth: 1, attrs,
    classList: { add: (c) => classes.add(c), remove: (c) => classes.delete(c), contains: (c) => classes.has(c) },
    getAttribute: (name) => (name in attrs ? attrs[name] : null),
    setAttribute: (name, text) => { attrs[name] = String(text); },
    closest(selector) {
      for (let node = this; node; node = node.parent) if (node.selectors.includes(selector)) return node;
      return null;
    },
    selectors,
    listeners,
    addEventListener: (type, fn, capture = false) => listeners.push({ type, fn, capture: Boolean(capture) }),
    removeEventListener: (type, fn, capture = false) => {
      const at = listeners.findIndex((l) => l.type === type && l.fn === fn && l.capture === Boolean(capture));
      if (at >= 0) listeners.splice(at, 1);
    },
    fire(type, event) {
      listeners.filter((l) => l.type === type).forEach((l) => l.fn(event));
    },
  };
}

// A list holding one item with a colour chip and the colour control of its `color` field.
function itemWithColour(code, chipField = 'color') {
  const document = element();
  const list = element({ attrs: {} });
  list.ownerDocument = document;
  const item = element({ parent: list, selectors: ['.item'] });
  const chip = element({ parent: item, selectors: ['.head .color-icon'], attrs: { 'data-color': chipField } });
  const box = element({ parent: item, selectors: ['.colorinput'] });
  const fields = { hex: element({ parent: box, attrs: { 'data-key': 'color.color' }, value: code }) };
  for (const id of ['light', 'hue', 'alpha', 'grey']) fields[id] = element({ parent: box, selectors: ['.colorinput input[type="range"]'], value: '0' });
  box.querySelector = (selector) => fields[selector.replace('#', '')] || null;
  item.querySelectorAll = (selector) => (selector === '.colorinput #hex' ? [fields.hex] : []);
  return { document, list, chip, fields };
}

function event(target, more = {}) {
  const seen = { target, prevented: false, stopped: false, clientX: 0, clientY: 0, ...more };
  seen.preventDefault = () => { seen.prevented = true; };
  seen.stopPropagation = () => { seen.stopped = true; };
  return seen;
}

test('a chip copies its item\'s colour code and flashes; a chip without such a colour copies nothing', () => {
  const rows = [
    { name: 'colour with alpha', code: '#12ab34cc', field: 'color', copied: '#12ab34cc' },
    { name: 'no colour field', code: '#12ab34', field: '', copied: null },
    { name: 'chip of a field without control', code: '#12ab34', field: 'bgcolor', copied: null },
    { name: 'no code in the field', code: 'rot', field: 'color', copied: null },
  ];
  for (const { name, code, field, copied } of rows) {
    object.colorClipboard = null;
    const { chip } = itemWithColour(code, field);
    object.copyColorFromChip(chip);
    assert.strictEqual(object.colorClipboard, copied, name);
    assert.strictEqual(chip.classList.contains('ramu3d-color-flash'), copied !== null, `${name}: flash`);
  }
  const { chip } = itemWithColour('#000000');
  object.copyColorFromChip(chip);
  runTimers(350);
  assert.strictEqual(chip.classList.contains('ramu3d-color-flash'), false, 'the flash ends after its time');
});

test('a slider takes the copied colour into all four sliders and lets the control write its code', () => {
  const rows = [
    { code: '#ff000080', sliders: { hue: 0, light: 50, alpha: 50, grey: 0 } },
    { code: '#3498db', sliders: { hue: 204, light: 53, alpha: 100, grey: 30 } },
    { code: '#808080', sliders: { hue: 0, light: 50, alpha: 100, grey: 100 } },
  ];
  for (const { code, sliders } of rows) {
    recomputed.length = 0;
    object.colorClipboard = code;
    const { fields } = itemWithColour('#000000');
    object.pasteColorToSlider(fields.alpha);
    assert.deepStrictEqual(Object.fromEntries(Object.keys(sliders).map((id) => [id, Number(fields[id].value)])), sliders, code);
    assert.deepStrictEqual(recomputed, [fields.hue], `${code}: the control recomputes from its hue slider`);
    assert.strictEqual(fields.alpha.classList.contains('ramu3d-color-flash'), true);
  }
  recomputed.length = 0;
  object.colorClipboard = null;
  const { fields } = itemWithColour('#000000');
  object.pasteColorToSlider(fields.light);
  assert.deepStrictEqual([recomputed.length, fields.light.value, fields.light.classList.contains('ramu3d-color-flash')], [0, '0', false], 'nothing copied, nothing pasted');
});

test('a right click copies on a chip and pastes on a slider, instead of the context menu', () => {
  const { list, chip, fields } = itemWithColour('#12ab34');
  object.initColorClipboard(list);
  object.initColorClipboard(list);
  assert.strictEqual(list.listeners.filter((l) => l.type === 'contextmenu').length, 1, 'set up once per list');
  object.colorClipboard = null;
  const onChip = event(chip);
  list.fire('contextmenu', onChip);
  assert.strictEqual(object.colorClipboard, '#12ab34');
  assert.strictEqual(onChip.prevented, true);
  recomputed.length = 0;
  const onSlider = event(fields.grey);
  list.fire('contextmenu', onSlider);
  assert.deepStrictEqual([onSlider.prevented, recomputed], [true, [fields.hue]]);
  const elsewhere = event(fields.hex);
  list.fire('contextmenu', elsewhere);
  assert.strictEqual(elsewhere.prevented, false, 'other right clicks keep their menu');
});

test('a touch held still for 500 ms copies or pastes and swallows the next click; moving or lifting ends it', () => {
  const { document, list, chip, fields } = itemWithColour('#abcdef');
  object.initColorClipboard(list);
  const press = (target, type = 'touch') => list.fire('pointerdown', event(target, { pointerType: type, clientX: 100, clientY: 100 }));
  const clickSwallowers = () => list.listeners.filter((l) => l.type === 'click' && l.capture).length;

  object.colorClipboard = null;
  press(chip, 'mouse');
  runTimers(500);
  assert.strictEqual(object.colorClipboard, null, 'a mouse press is no long press');

  press(chip);
  document.fire('pointermove', event(chip, { clientX: 108, clientY: 92 }));
  runTimers(500);
  assert.strictEqual(object.colorClipboard, '#abcdef', 'held within 10 px');
  assert.strictEqual(clickSwallowers(), 1);
  const click = event(chip);
  list.listeners.filter((l) => l.type === 'click').forEach((l) => l.fn(click));
  assert.deepStrictEqual([click.prevented, click.stopped], [true, true], 'the click after the press does not open the chip\'s panel');
  document.fire('pointerup', event(chip));
  assert.strictEqual(clickSwallowers(), 1, 'removed only on the next turn');
  runTimers(0);
  assert.strictEqual(clickSwallowers(), 0);
  assert.strictEqual(document.listeners.length, 0, 'the gesture leaves no listener');

  for (const end of [['pointermove', { clientX: 100, clientY: 111 }], ['pointerup', {}], ['pointercancel', {}]]) {
    object.colorClipboard = null;
    press(chip);
    document.fire(end[0], event(chip, end[1]));
    runTimers(500);
    assert.strictEqual(object.colorClipboard, null, `${end[0]} before 500 ms`);
    assert.deepStrictEqual([document.listeners.length, clickSwallowers()], [0, 0], end[0]);
  }

  object.colorClipboard = '#ff0000';
  const swallowersAtPaste = [];
  const recompute = RAMU3D.colorinput;
  RAMU3D.colorinput = (element) => swallowersAtPaste.push([element, clickSwallowers()]);
  RAMU3D.colorinput.hexToColor = realColorinput.hexToColor;
  press(fields.light);
  runTimers(500);
  RAMU3D.colorinput = recompute;
  assert.deepStrictEqual([fields.light.disabled, Number(fields.light.value)], [true, 50], 'the slider is held still and pasted');
  assert.deepStrictEqual(swallowersAtPaste, [[fields.hue, 0]], 'the click of the code field that stores the paste is not swallowed');
  document.fire('pointercancel', event(fields.light));
  assert.strictEqual(fields.light.disabled, false, 'enabled again when the gesture ends');
  runTimers(0);
});
