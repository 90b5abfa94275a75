'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

// A page body with a class list, a fragment and a clock fixed at the given local hour and minute.
function themePage({ hour = 12, minute = 0, fragment = '' } = {}) {
  const classes = new Set();
  const body = {
    classList: {
      contains: (name) => classes.has(name),
      toggle: (name, on) => (on ? classes.add(name) : classes.delete(name)),
    },
  };
  const viewThemes = [];
  class FixedDate extends Date {
    constructor(...args) {
      super(...(args.length ? args : [2026, 0, 15, hour, minute]));
    }
  }
  const location = { hash: fragment };
  const document = { body, addEventListener: () => {}, getElementById: () => null };
  const context = createPageContext({ Date: FixedDate, URLSearchParams, location, document });
  loadScripts(context, ['app/ui/hash.js', 'app/ui/themes.js']);
  const RAMU3D = context.RAMU3D;
  RAMU3D.ui.updateToggleLabels = () => {};
  RAMU3D.threem = { setThemeColors: (theme) => viewThemes.push(theme) };
  return { RAMU3D, classes, location, viewThemes };
}

test('without a chosen theme the hour decides', () => {
  const rows = [
    [0, 0, 'dark'], [5, 59, 'dark'], [6, 0, 'light'], [8, 59, 'light'], [9, 0, 'gray'], [16, 59, 'gray'],
    [17, 0, 'light'], [19, 59, 'light'], [20, 0, 'dark'], [23, 59, 'dark'],
  ];
  for (const [hour, minute, theme] of rows) {
    const { RAMU3D, viewThemes } = themePage({ hour, minute });
    RAMU3D.ui.initTheme();
    assert.strictEqual(RAMU3D.ui.getTheme(), theme, `${hour}:${minute}`);
    assert.deepStrictEqual(viewThemes, [theme]);
  }
});

test('the fragment\'s theme wins over the hour only when it names one of the three', () => {
  const rows = [['#theme=dark', 'dark'], ['#theme=light', 'light'], ['#theme=pink', 'gray'], ['#theme=', 'gray'], ['#grid=0', 'gray']];
  for (const [fragment, theme] of rows) {
    const { RAMU3D, classes } = themePage({ hour: 10, fragment });
    RAMU3D.ui.initTheme();
    assert.strictEqual(RAMU3D.ui.getTheme(), theme, fragment);
    assert.ok(classes.size <= 1, fragment);
  }
});

test('the theme cycles light, gray, dark and writes each step into the fragment beside the other keys', () => {
  const { RAMU3D, classes, location, viewThemes } = themePage({ hour: 7, fragment: '#grid=0' });
  RAMU3D.ui.initTheme();
  const seen = [];
  for (let i = 0; i < 3; i++) {
    RAMU3D.ui.toggleTheme();
    seen.push([RAMU3D.ui.getTheme(), [...classes].join(' '), location.hash]);
  }
  assert.deepStrictEqual(seen, [
    ['gray', 'gray-mode', 'grid=0&theme=gray'],
    ['dark', 'dark-mode', 'grid=0&theme=dark'],
    ['light', '', 'grid=0&theme=light'],
  ]);
  assert.deepStrictEqual(viewThemes, ['light', 'gray', 'dark', 'light']);
});
