'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/view-page');

// Normal text needs a contrast ratio of 4.5 to its background.
const MIN_RATIO = 4.5;

const DOC = {
  vid: 'vidDoc', fileformat: 'nudo3d', name: 'Kontrast', visible: true, attachments: [],
  objects: [
    { vid: 'vidP', type: 'parameter', name: 'Breite', visible: true, value: { value: 12 } },
    { vid: 'vidA', type: 'cube', name: 'A', visible: true, color: { color: '#ff0000' }, size: { x: '={{vidP}}', y: 2, z: 3 } },
    { vid: 'vidR', type: 'radialArray', name: 'R', visible: true, size: { copies: '|*none|radial|grid' } },
  ],
};

// Every select, option, text-like input and button of the page with its text colour laid over its background.
// A background that is not opaque is laid over its ancestors'. A control the platform draws itself
// (appearance not "none") and the entries of a select's list, unless they have an opaque background of their
// own, show the platform's white face behind the page's text colour.
function lowContrastControls(minRatio) {
  const NO_TEXT = ['hidden', 'range', 'checkbox', 'radio', 'color', 'file'];
  const WHITE = { r: 255, g: 255, b: 255, a: 1 };
  const parse = (text) => {
    const n = text.match(/[\d.]+/g).map(Number);
    return { r: n[0], g: n[1], b: n[2], a: n.length > 3 ? n[3] : 1 };
  };
  const over = (top, below) => {
    const a = top.a + below.a * (1 - top.a);
    const mix = (k) => (top[k] * top.a + below[k] * below.a * (1 - top.a)) / a;
    return { r: mix('r'), g: mix('g'), b: mix('b'), a };
  };
  const backdrop = (element) => {
    const layers = [];
    for (let node = element; node; node = node.parentElement) {
      const colour = parse(getComputedStyle(node).backgroundColor);
      if (colour.a > 0) layers.push(colour);
      if (colour.a >= 1) break;
    }
    return layers.reduceRight((below, layer) => over(layer, below), WHITE);
  };
  const face = (element) => {
    const own = parse(getComputedStyle(element).backgroundColor);
    if (element.tagName === 'OPTION' || element.tagName === 'OPTGROUP') return own.a >= 1 ? own : WHITE;
    if (element.tagName === 'SELECT' && getComputedStyle(element).appearance !== 'none') return WHITE;
    return backdrop(element);
  };
  const luminance = (c) => {
    const f = (v) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
    return 0.2126 * f(c.r) + 0.7152 * f(c.g) + 0.0722 * f(c.b);
  };
  const ratio = (a, b) => {
    const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
    return (x + 0.05) / (y + 0.05);
  };
  return Array.from(document.querySelectorAll('select, option, optgroup, input, textarea, button'))
    .filter((element) => !NO_TEXT.includes(element.type) && getComputedStyle(element).opacity !== '0')
    .map((element) => {
      const background = face(element);
      const text = over(parse(getComputedStyle(element).color), background);
      const where = element.closest('[id]');
      return { control: `${element.tagName} ${element.id || element.className}`, in: where ? where.id : '', ratio: Math.round(ratio(text, background) * 100) / 100 };
    })
    .filter((entry) => entry.ratio < minRatio);
}

test('every control is readable in every theme', async (t) => {
  const session = await startSession();
  t.after(() => session.close());

  for (const theme of ['light', 'gray', 'dark']) {
    await t.test(`${theme}: options menu, panel, number pad, expression keypad`, async () => {
      const { page, errors } = await session.open(`#theme=${theme}`, { doc: DOC });
      await page.evaluate(() => RAMU3D.threem.pause());
      assert.strictEqual(await page.evaluate(() => RAMU3D.ui.getTheme()), theme);
      await page.click('.bottombar-options > a');
      await page.click('#elementList .item[data-vid="vidA"] .head .title');
      await page.evaluate(() => RAMU3D.numpad.open(document.querySelector('#elementList .item[data-vid="vidA"] input[data-key="size.y"]')));
      await page.waitForSelector('.numpad');
      assert.deepStrictEqual(await page.evaluate(lowContrastControls, MIN_RATIO), []);
      assert.deepStrictEqual(errors, []);
    });
  }
});
