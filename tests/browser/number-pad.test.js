'use strict';
// The on-screen number pad of touch devices, on the panel's number field of a cube: double taps, typing, what is
// routed into the document and when, closing and the click a browser sends after a tap. The page's clock is held
// by the test, so that tap intervals are exact and no row waits for time to pass.
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/view-page');

const DOC = {
  vid: 'vidDoc', fileformat: 'nudo3d', name: 'Tasten', visible: true, attachments: [],
  objects: [{ vid: 'vidCube', type: 'cube', name: 'Block', visible: true, color: { color: '#ff0000' }, size: { x: 0, y: 10, z: 10 } }],
};
const FIELD = '#elementList .item[data-vid="vidCube"] input[data-key="size.x"]';
const PHONE = 'Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36';

// Page side: a clock the test moves, a record of every value routed into the document, and the gestures.
function instrument() {
  let now = 1_800_000_000_000;
  Date.now = () => now;
  window.__later = (ms) => { now += ms; };
  window.__routed = [];
  const route = RAMU3D.panel.oninput;
  RAMU3D.panel.oninput = Object.assign(function (element) {
    window.__routed.push(element.value);
    return route.apply(this, arguments);
  }, route);
  const touchEnd = (element, x, y) => {
    const touch = new Touch({ identifier: 1, target: element, clientX: x, clientY: y });
    element.dispatchEvent(new TouchEvent('touchend', { changedTouches: [touch], bubbles: true, cancelable: true }));
  };
  window.__field = () => document.querySelector('#elementList .item[data-vid="vidCube"] input[data-key="size.x"]');
  window.__tapField = (x, y) => touchEnd(window.__field(), x, y);
  window.__key = (key) => document.querySelector(`.numpad-key[data-key="${key}"]`);
  // A tap on a key: its touch end, then the click the browser sends after it.
  window.__tapKey = (key) => {
    const button = window.__key(key);
    touchEnd(button, 0, 0);
    button.click();
  };
  window.__touchBackdrop = (inside) => touchEnd(inside ? document.querySelector('.numpad-display') : document.querySelector('.numpad-backdrop'), 0, 0);
  window.__pad = () => {
    const display = document.querySelector('.numpad-display');
    return { open: Boolean(display), display: display ? display.textContent : null, field: window.__field().value,
      stored: RAMU3D.tabs.tab1.file.objects[0].size.x, routed: window.__routed.slice() };
  };
}

// Steps a row may take, as [name, argument]: a tap on the field at (x, y) after ms, keys tapped, a click alone
// on a key after ms, a touch on the backdrop (or inside the pad), the field set by hand, the panel built again.
function play(steps) {
  for (const [name, value] of steps) {
    if (name === 'tap') {
      window.__later(value.after);
      window.__tapField(value.x, value.y);
    } else if (name === 'keys') {
      value.forEach((key) => window.__tapKey(key));
    } else if (name === 'click') {
      window.__later(value.after);
      window.__key(value.key).click();
    } else if (name === 'backdrop') {
      window.__touchBackdrop(value === 'inside');
    } else if (name === 'value') {
      window.__field().value = value;
    } else if (name === 'rebuild') {
      RAMU3D.panel.refresh(RAMU3D.currentCtx);
    }
  }
  return window.__pad();
}

const DOUBLE_TAP = [['tap', { after: 0, x: 50, y: 20 }], ['tap', { after: 300, x: 56, y: 28 }]];

const ROWS = [
  { name: 'two taps 300 ms and 10 px apart open the pad on the field\'s value', steps: DOUBLE_TAP,
    pad: { open: true, display: '0', field: '0', stored: 0, routed: [] } },
  { name: 'two taps 400 ms apart open nothing', steps: [['tap', { after: 0, x: 50, y: 20 }], ['tap', { after: 400, x: 50, y: 20 }]],
    pad: { open: false, display: null, field: '0', stored: 0, routed: [] } },
  { name: 'two taps 30 px apart open nothing', steps: [['tap', { after: 0, x: 50, y: 20 }], ['tap', { after: 100, x: 80, y: 20 }]],
    pad: { open: false, display: null, field: '0', stored: 0, routed: [] } },
  { name: '1, 2, ".", 5 on 0 routes 1, 12 and 12.5, nothing after the point', steps: [...DOUBLE_TAP, ['keys', ['1', '2', '.', '5']]],
    pad: { open: true, display: '12.5', field: '12.5', stored: 12.5, routed: ['1', '12', '12.5'] } },
  { name: '"." on an empty buffer shows 0. and routes nothing', steps: [...DOUBLE_TAP, ['keys', ['clear', '.']]],
    pad: { open: true, display: '0.', field: '0', stored: 0, routed: [] } },
  { name: 'closing on "0." writes 0 where the field holds another number', steps: [['value', '7'], ...DOUBLE_TAP, ['keys', ['clear', '.', 'ok']]],
    pad: { open: false, display: null, field: '0', stored: 0, routed: ['0'] } },
  { name: 'closing on "0." leaves a field that shows 0 unrouted', steps: [...DOUBLE_TAP, ['keys', ['clear', '.', 'ok']]],
    pad: { open: false, display: null, field: '0', stored: 0, routed: [] } },
  { name: '+/- on 12 routes -12', steps: [...DOUBLE_TAP, ['keys', ['1', '2', 'sign']]],
    pad: { open: true, display: '-12', field: '-12', stored: -12, routed: ['1', '12', '-12'] } },
  { name: '+/- on an empty buffer gives "-", which is not routed', steps: [...DOUBLE_TAP, ['keys', ['clear', 'sign']]],
    pad: { open: true, display: '-', field: '0', stored: 0, routed: [] } },
  { name: 'a digit after "-0" replaces the zero', steps: [...DOUBLE_TAP, ['keys', ['sign', '4']]],
    pad: { open: true, display: '-4', field: '-4', stored: -4, routed: ['-0', '-4'] } },
  { name: 'C and OK give the field back its last routed value and route nothing more', steps: [...DOUBLE_TAP, ['keys', ['1', '2', 'clear', 'ok']]],
    pad: { open: false, display: null, field: '12', stored: 12, routed: ['1', '12'] } },
  { name: '← takes the last character back and routes what is left', steps: [...DOUBLE_TAP, ['keys', ['1', '2', 'back']]],
    pad: { open: true, display: '1', field: '1', stored: 1, routed: ['1', '12', '1'] } },
  { name: '✕ keeps what was typed', steps: [...DOUBLE_TAP, ['keys', ['3', 'close']]],
    pad: { open: false, display: null, field: '3', stored: 3, routed: ['3'] } },
  { name: 'a tap on a key fires once though the browser also clicks; a click 600 ms later counts', steps: [...DOUBLE_TAP, ['keys', ['5']],
    ['click', { after: 599, key: '5' }], ['click', { after: 1, key: '5' }]],
    pad: { open: true, display: '55', field: '55', stored: 55, routed: ['5', '55'] } },
  { name: 'a touch inside the pad keeps it, one on the backdrop closes it', steps: [...DOUBLE_TAP, ['keys', ['8']], ['backdrop', 'inside']],
    pad: { open: true, display: '8', field: '8', stored: 8, routed: ['8'] } },
  { name: 'the backdrop closes it with what was typed', steps: [...DOUBLE_TAP, ['keys', ['8']], ['backdrop', 'outside']],
    pad: { open: false, display: null, field: '8', stored: 8, routed: ['8'] } },
  { name: 'a key after the panel was built again closes the pad and writes nothing', steps: [...DOUBLE_TAP, ['rebuild'], ['keys', ['9']]],
    pad: { open: false, display: null, field: '0', stored: 0, routed: [] } },
];

test('the number pad of touch devices', async (t) => {
  const session = await startSession();
  t.after(() => session.close());
  const open = async (agent) => {
    const { page, errors } = await session.open('', { doc: DOC });
    if (agent) await page.addInitScript((text) => Object.defineProperty(navigator, 'userAgent', { get: () => text }), agent);
    if (agent) await page.reload();
    await page.waitForFunction((field) => window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1 && document.querySelector(field), FIELD);
    await page.evaluate(() => RAMU3D.threem.pause());
    await page.addScriptTag({ content: `${instrument}\n${play}\ninstrument();` });
    return { page, errors };
  };
  for (const row of ROWS) {
    await t.test(row.name, async () => {
      const { page, errors } = await open(PHONE);
      assert.strictEqual(await page.evaluate(() => RAMU3D.numpad.isTouch()), true);
      assert.deepStrictEqual(await page.evaluate((steps) => play(steps), row.steps), row.pad);
      assert.deepStrictEqual(errors, []);
    });
  }
  await t.test('on a desktop a double tap opens nothing', async () => {
    const { page, errors } = await open(null);
    assert.deepStrictEqual(await page.evaluate((steps) => play(steps), DOUBLE_TAP), { open: false, display: null, field: '0', stored: 0, routed: [] });
    assert.deepStrictEqual(errors, []);
  });
});
