'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/view-page');

const ROWS = [
  'opt-reset-row', 'opt-url-row', 'opt-locale-url-row', 'opt-pagecolorsetter-row', 'opt-light-rotation-row',
  'opt-object-order-row', 'opt-autocenter-row', 'opt-render-mode-row', 'opt-edge-lines-row', 'opt-camera-rotate-speed-row',
  'opt-camera-rotate-row', 'opt-theme-row', 'opt-grid-row', 'opt-fullscreen-row',
];

const DOC = {
  vid: 'vidDoc', fileformat: 'nudo3d', name: 'Start', visible: true, attachments: [],
  objects: [{ vid: 'vidA', type: 'cube', name: 'A', visible: true }, { vid: 'vidB', type: 'sphere', name: 'B', visible: true }],
};

function fragmentOf(page) {
  return page.evaluate(() => Object.fromEntries(new URLSearchParams(location.hash.slice(1))));
}

function viewState(page) {
  return page.evaluate(() => ({
    theme: RAMU3D.ui.getTheme(),
    themeButton: document.getElementById('opt-theme-btn').textContent,
    renderMode: RAMU3D.threem.getRenderMode(),
    renderSelect: document.getElementById('opt-render-mode').value,
    edges: RAMU3D.threem.getEdgesVisible(),
    edgeButton: document.getElementById('opt-edge-lines-btn').textContent,
    speed: document.getElementById('opt-camera-rotate-speed').value,
    background: RAMU3D.threem.getScene().background.isColor ? RAMU3D.threem.getScene().background.getHex() : 'texture',
    order: RAMU3D.ui.objectOrder,
    list: Array.from(document.querySelectorAll('#elementList > .item')).map((item) => item.getAttribute('data-vid')),
  }));
}

const NEXT_NAME = { light: 'Grau', gray: 'Dunkel', dark: 'Hell' };
const BACKGROUND = { light: 0xffffff, gray: 0xe8e8ea, dark: 'texture' };

test('the options menu', async (t) => {
  const session = await startSession();
  t.after(() => session.close());

  await t.test('rows, settings in the fragment across a reload, the theme cycle and the reset', async () => {
    const { page, errors } = await session.open('', { doc: DOC });

    assert.deepStrictEqual(await page.$$eval('#opt-dropdown > .opt-menu-row', (rows) => rows.map((row) => row.id)), ROWS);
    assert.deepStrictEqual(await page.$$eval('#opt-dropdown > .opt-menu-row', (rows) => rows.filter((row) => !row.offsetParent && getComputedStyle(row).display === 'none').map((row) => row.id)),
      ['opt-light-rotation-row', 'opt-object-order-row']);

    // Theme link: three presses return to the start, each writes "theme" and recolours the view.
    const start = (await viewState(page)).theme;
    let theme = start;
    for (let i = 0; i < 3; i++) {
      await page.click('#theme-toggle-btn');
      const state = await viewState(page);
      assert.notStrictEqual(state.theme, theme);
      theme = state.theme;
      assert.strictEqual((await fragmentOf(page)).theme, theme);
      assert.strictEqual(state.themeButton, NEXT_NAME[theme]);
      assert.strictEqual(state.background, BACKGROUND[theme]);
    }
    assert.strictEqual(theme, start);
    await page.click('.bottombar-options > a');
    await page.waitForFunction(() => getComputedStyle(document.getElementById('opt-dropdown')).display !== 'none');
    await page.click('#opt-theme-btn');
    const chosen = (await viewState(page)).theme;

    await page.selectOption('#opt-render-mode', 'wireframe');
    await page.click('#opt-edge-lines-btn');
    await page.click('#opt-grid-btn');
    await page.selectOption('#opt-camera-rotate-speed', '10');
    await page.evaluate(() => RAMU3D.ui.setObjectOrder('oldest'));
    assert.deepStrictEqual(await fragmentOf(page), {
      theme: chosen, rendermode: 'wireframe', edges: '0', grid: '0', rotationspeed: '10', order: 'oldest',
    });
    assert.deepStrictEqual((await viewState(page)).list, ['vidA', 'vidB']);

    await page.reload();
    await page.waitForFunction(() => window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1 && document.querySelector('#elementList > .item'));
    const restored = await viewState(page);
    assert.deepStrictEqual(
      [restored.theme, restored.renderMode, restored.renderSelect, restored.edges, restored.edgeButton, restored.speed, restored.order, restored.list],
      [chosen, 'wireframe', 'wireframe', false, 'Aus', '10', 'oldest', ['vidA', 'vidB']]
    );
    assert.strictEqual(await page.evaluate(() => RAMU3D.threem.getScene().children.some((c) => c.type === 'GridHelper' && c.visible)), false);

    await page.click('.bottombar-options > a');
    await page.click('#opt-reset-btn');
    assert.strictEqual(await page.evaluate(() => location.hash.replace('#', '')), '');
    const reset = await viewState(page);
    assert.deepStrictEqual(
      [reset.theme, reset.renderMode, reset.renderSelect, reset.edges, reset.edgeButton, reset.speed, reset.order, reset.list],
      [await page.evaluate(() => RAMU3D.ui.getDefaultTheme()), 'matcapauto', 'matcapauto', true, 'An', '6', 'newest', ['vidB', 'vidA']]
    );
    assert.strictEqual(await page.evaluate(() => RAMU3D.threem.getScene().children.some((c) => c.type === 'GridHelper' && c.visible)), true);
    assert.deepStrictEqual(errors, []);
  });

  await t.test('restores: only known values of "order", "autocenterActive" and "theme" count; the reset row hides in preview', async () => {
    const rows = [
      { fragment: '#order=sideways&autocenterActive=no&theme=pink', order: 'newest', autoCenter: true, button: 'An', theme: null },
      { fragment: '#order=oldest&autocenterActive=0&theme=gray', order: 'oldest', autoCenter: false, button: 'Aus', theme: 'gray' },
    ];
    for (const row of rows) {
      const { page, errors } = await session.open(row.fragment, { doc: DOC });
      const state = await page.evaluate(() => ({
        order: RAMU3D.ui.objectOrder, autoCenter: RAMU3D.ui.autoCenterActive,
        button: document.getElementById('opt-autocenter-btn').textContent,
        theme: RAMU3D.ui.getTheme(), hourTheme: RAMU3D.ui.getDefaultTheme(),
      }));
      assert.deepStrictEqual([state.order, state.autoCenter, state.button, state.theme], [row.order, row.autoCenter, row.button, row.theme || state.hourTheme], row.fragment);
      assert.deepStrictEqual(errors, []);
    }
    const { page } = await session.open('', { doc: DOC });
    const shown = await page.evaluate(() => {
      const before = getComputedStyle(document.getElementById('opt-reset-row')).display;
      RAMU3D.panel.preview = Object.assign(RAMU3D.panel.preview || {}, { isActive: true });
      RAMU3D.ui.updateResetRowVisibility();
      const during = getComputedStyle(document.getElementById('opt-reset-row')).display;
      RAMU3D.panel.preview.isActive = false;
      RAMU3D.ui.updateResetRowVisibility();
      return [before, during, getComputedStyle(document.getElementById('opt-reset-row')).display];
    });
    assert.deepStrictEqual(shown, ['flex', 'none', 'flex']);
  });

  await t.test('a document from an address: own origin only, only a document with an object list, cleaned on its way in', async () => {
    const { page, errors } = await session.open('', { doc: DOC });
    const alerts = [];
    page.on('dialog', (dialog) => {
      alerts.push(dialog.message());
      dialog.dismiss();
    });
    const loaded = {
      vid: 'vidNew', fileformat: 'nudo3d', name: 'Geladen', visible: true, attachments: [],
      objects: [{ vid: 'vidP', type: 'plate', name: 'P', visible: true, size: { x: 10, faseBottomOuter: 1, faseBottomInner: 1 } }],
    };
    const answers = {
      'teil.nudo': JSON.stringify(loaded),
      'liste.json': JSON.stringify({ name: 'kein Dokument', items: [] }),
      'kaputt.nudo': '<html>',
    };
    await page.route('**/files/*', (route) => {
      const name = route.request().url().split('/').pop();
      if (answers[name]) route.fulfill({ status: 200, contentType: 'application/json', body: answers[name] });
      else route.fulfill({ status: 404, body: '' });
    });
    const attempt = async (address) => {
      await page.evaluate((value) => RAMU3D.ui.loadRamuFromUrl(value), address);
      return page.evaluate(() => ({
        name: RAMU3D.tabs.tab1.file.name, brand: document.getElementById('appBrand').textContent,
        list: Array.from(document.querySelectorAll('#elementList > .item')).map((item) => item.getAttribute('data-vid')),
        url: new URLSearchParams(location.hash.slice(1)).get('url'),
      }));
    };
    const kept = { name: 'Start', brand: 'Start', list: ['vidB', 'vidA'], url: null };
    const rows = [
      { address: 'https://evil.example/files/teil.nudo', alert: 'URL nicht erlaubt (nur eigene Domain / lokale Dateien): https://evil.example/files/teil.nudo', state: kept },
      { address: 'files/liste.json', alert: 'Fehler beim Laden: keine Objektliste', state: kept },
      { address: 'files/kaputt.nudo', alertStart: 'Fehler beim Laden: ', state: kept },
      { address: 'files/fehlt.nudo', alert: 'Fehler beim Laden: HTTP 404', state: kept },
      { address: 'files/teil.nudo', state: { name: 'Geladen', brand: 'Geladen', list: ['vidP'], url: 'files/teil.nudo' } },
    ];
    for (const row of rows) {
      alerts.length = 0;
      assert.deepStrictEqual(await attempt(row.address), row.state, row.address);
      if (row.alert) assert.deepStrictEqual(alerts, [row.alert], row.address);
      else if (row.alertStart) assert.ok(alerts.length === 1 && alerts[0].startsWith(row.alertStart), row.address);
      else assert.deepStrictEqual(alerts, [], row.address);
    }
    assert.deepStrictEqual(await page.evaluate(() => ['faseBottomOuter', 'faseBottomInner'].filter((key) => key in RAMU3D.tabs.tab1.file.objects[0].size)), []);
    assert.deepStrictEqual(errors, []);
  });

  await t.test('a locale record from an address: a failed load is told and the locale stays', async () => {
    const { page, errors } = await session.open('', { doc: DOC });
    const alerts = [];
    page.on('dialog', (dialog) => {
      alerts.push(dialog.message());
      dialog.dismiss();
    });
    const record = await page.evaluate(() => JSON.stringify(RAMU3D.locale.data));
    const answers = { 'sprache.json': record, 'kaputt.json': '<html>' };
    await page.route('**/files/*', (route) => {
      const name = route.request().url().split('/').pop();
      if (answers[name]) route.fulfill({ status: 200, contentType: 'application/json', body: answers[name] });
      else route.fulfill({ status: 404, body: '' });
    });
    const attempt = (address) => page.evaluate((value) => {
      const before = RAMU3D.locale.data;
      return RAMU3D.ui.loadLocaleFromUrl(value).then(() => ({
        replaced: RAMU3D.locale.data !== before,
        hash: new URLSearchParams(location.hash.slice(1)).get('locale'),
      }));
    }, address);
    const rows = [
      { address: 'files/fehlt.json', alert: /^Fehler beim Laden der Locale: HTTP 404$/, state: { replaced: false, hash: null } },
      { address: 'files/kaputt.json', alert: /^Fehler beim Laden der Locale: .*JSON/, state: { replaced: false, hash: null } },
      { address: 'files/sprache.json', state: { replaced: true, hash: 'files/sprache.json' } },
    ];
    for (const row of rows) {
      alerts.length = 0;
      assert.deepStrictEqual(await attempt(row.address), row.state, row.address);
      if (row.alert) {
        assert.strictEqual(alerts.length, 1, row.address);
        assert.match(alerts[0], row.alert, row.address);
      } else {
        assert.deepStrictEqual(alerts, [], row.address);
      }
    }
    assert.deepStrictEqual(errors, []);
  });

  await t.test('page colours from the fragment: a colour pair colours the light theme only; a value that is no colour is ignored', async () => {
    const read = (page) => page.evaluate(() => ({
      root: getComputedStyle(document.documentElement).getPropertyValue('--ui-accent').trim(),
      body: getComputedStyle(document.body).getPropertyValue('--ui-accent').trim(),
      border: getComputedStyle(document.documentElement).getPropertyValue('--ui-border').trim(),
    }));
    let { page, errors } = await session.open('#theme=light&ui-accent=%23ff0000&ui-border=url(https%3A%2F%2Fevil.example%2Fx.png)', { doc: DOC });
    assert.deepStrictEqual(await read(page), { root: '#ff0000', body: '#ff0000', border: '#d2d2d7' });
    ({ page, errors } = await session.open('#theme=gray&ui-accent=%23ff0000', { doc: DOC }));
    assert.deepStrictEqual(await read(page), { root: '#ff0000', body: '#0071e3', border: '#d2d2d7' });

    // The setter: labels, and a change leaves only the colour pairs in the fragment.
    assert.strictEqual(await page.$$eval('.pagecolorsetter-label', (labels) => labels.map((l) => l.textContent).join('|')),
      'ui bg left|ui bg right|ui border|ui accent|text color|bg body|element bg|input bg|icon bg|icon bg sub');
    await page.evaluate(() => {
      RAMU3D.ui.togglePageColorSetter();
      const hex = document.querySelector('#pagecolorsetter-list .colorinput #hex[data-key="--icon-bg"]');
      hex.value = '#00ff00';
      RAMU3D.pagecolorsetter.onchange(hex);
    });
    const fragment = await page.evaluate(() => location.hash.slice(1).split('&'));
    assert.strictEqual(fragment.length, 10);
    assert.ok(fragment.includes('icon-bg=%2300ff00') && fragment.includes('ui-accent=%23ff0000'), fragment.join('&'));
    assert.deepStrictEqual(errors, []);
  });
});
