'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

const DEFAULTS = {
  '--ui-bg-left': '#fff', '--ui-bg-right': '#fff', '--ui-border': '#d2d2d7', '--ui-accent': '#0071e3', '--text-color': '#1d1d1f',
  '--bg-body': '#ffffff', '--element-bg': '#f7fafc', '--input-bg': '#ffffff', '--icon-bg': '#6bcdef', '--icon-bg-sub': '#e3f4fa',
};

// The root element's variables as a map; the page's colour check answers for hexadecimal and rgb() colours.
function setterPage(fragment = '') {
  const values = { ...DEFAULTS };
  const root = { style: { setProperty: (name, value) => { values[name] = value; } } };
  const location = { hash: fragment };
  const CSS = { supports: (property, value) => property === 'color' && /^(#[0-9a-f]{3,8}|rgba?\([\d\s.,%]+\))$/i.test(value) };
  const context = createPageContext({
    location, CSS,
    document: { documentElement: root, getElementById: () => null },
    getComputedStyle: () => ({ getPropertyValue: (name) => ` ${values[name] || ''}` }),
  });
  loadScripts(context, ['app/ui/pagecolorsetter.js']);
  return { setter: context.RAMU3D.pagecolorsetter, values, location };
}

test('the fragment form: names without dashes, values encoded, the ten variables in order, nothing else kept', () => {
  const { setter, values, location } = setterPage('#grid=0&theme=dark');
  setter.updateVar('--ui-accent', '#ff0000');
  setter.updateVar('--icon-bg-sub', 'rgb(1, 2, 3)');
  setter.updateHash();
  assert.strictEqual(location.hash,
    'ui-bg-left=%23fff&ui-bg-right=%23fff&ui-border=%23d2d2d7&ui-accent=%23ff0000&text-color=%231d1d1f&bg-body=%23ffffff&' +
    'element-bg=%23f7fafc&input-bg=%23ffffff&icon-bg=%236bcdef&icon-bg-sub=rgb(1%2C%202%2C%203)');
  const again = setterPage();
  again.setter.parseHash(location.hash.slice(1));
  assert.deepStrictEqual(again.values, values);
});

test('reading colours from a fragment: known names with colour values only', () => {
  const rows = [
    ['ui-accent=%23ff0000', { '--ui-accent': '#ff0000' }],
    ['ui-accent=%23ff0000&grid=0&theme=dark', { '--ui-accent': '#ff0000' }],
    ['ui-border=url(https%3A%2F%2Fevil.example%2Fx.png)', {}],
    ['ui-accent=red%3Bbackground%3Ared', {}],
    ['ui-accent=&=%23ff0000&ui-accent', {}],
    ['unknown=%23ff0000&%2D%2Dui-accent=%23ff0000', {}],
    ['icon-bg=%25E0%A4%A', {}],
  ];
  for (const [text, changed] of rows) {
    const { setter, values } = setterPage();
    setter.parseHash(text);
    assert.deepStrictEqual(values, { ...DEFAULTS, ...changed }, text);
  }
});

test('the start reads the fragment only when there is one', () => {
  for (const [fragment, accent] of [['', '#0071e3'], ['#', '#0071e3'], ['#ui-accent=%23123456', '#123456']]) {
    const { setter, values } = setterPage(fragment);
    setter.init();
    assert.strictEqual(values['--ui-accent'], accent, fragment);
  }
});
