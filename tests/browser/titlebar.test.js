'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { serveFixturePages } = require('../support/browser');
const { REPO } = require('../support/page-scripts');
const { until } = require('../support/poll');

const SCRIPTS = ['app/ui/titlebar/bar-parts.js', 'app/ui/titlebar/wintitlebar.js', 'addons/UI_andtitlebar/andtitlebar.js', 'app/ui/titlebar/hidelinks.js'];

// A stand-in for the shell's bridge: window operations and commands are recorded; "fullscreen" is the page's own
// state; switching split-screen fails, as on a phone that cannot.
const HOST = `
window.windowCalls = [];
window.commands = [];
var record = function (name) { return function () { windowCalls.push(name); return Promise.resolve(); }; };
window.__RAMU_HOST__ = { core: { invoke: function (command, args) {
  commands.push([command, args]);
  return command === 'android_toggle_split_screen' ? Promise.reject(new Error('kein Split-Screen')) : Promise.resolve(null);
} }, window: { getCurrentWindow: function () {
  return { close: record('close'), minimize: record('minimize'), toggleMaximize: record('toggleMaximize'), startDragging: record('startDragging') };
} } };
var fs = false;
Object.defineProperty(document, 'fullscreenElement', { configurable: true, get: function () { return fs ? document.documentElement : null; } });
document.documentElement.requestFullscreen = function () { fs = true; document.dispatchEvent(new Event('fullscreenchange')); return Promise.resolve(); };
document.exitFullscreen = function () { fs = false; document.dispatchEvent(new Event('fullscreenchange')); return Promise.resolve(); };`;

function pageHtml({ host = true, agent = '', buildName, icon = true }) {
  const scripts = SCRIPTS.map((file) => `<script>${fs.readFileSync(path.join(REPO, file), 'utf8')}</script>`).join('\n');
  return `<!doctype html><html><head><meta charset="utf-8">${icon ? '<link rel="icon" href="data:image/png;base64,iVBORw0KGgo=">' : ''}</head><body>
<div class="panel-links"><a>HALVRIK</a></div>
<script>${agent ? `Object.defineProperty(navigator, 'userAgent', { get: function () { return ${JSON.stringify(agent)}; } });` : ''}
${buildName === undefined ? '' : `window.RAMU3D_buildName = ${JSON.stringify(buildName)};`}
${host ? HOST : ''}</script>
${scripts}
</body></html>`;
}

const PAGES = {
  'desktop.html': { buildName: 'zedov' },
  'web.html': { buildName: 'web', icon: false },
  'plain.html': { host: false, buildName: 'zedov' },
  'phone.html': { agent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) Mobile Safari/537.36', buildName: 'zedov' },
  'phone-web.html': { host: false, agent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) Mobile Safari/537.36', buildName: 'zedov' },
};

function state(page) {
  return page.evaluate(() => {
    const children = (id) => {
      const bar = document.getElementById(id);
      return bar ? Array.from(bar.children).map((child) => `${child.className}:${child.textContent}:${child.title}:${child.querySelector('img') ? 'img' : ''}`) : null;
    };
    return {
      bar: children('ramu-wintitlebar'),
      phoneBar: children('ramu-andtitlebar'),
      cursorRule: !!document.getElementById('ramu-wintitlebar-cursor'),
      status: [RAMU3Daddons.UI_wintitlebar.status, RAMU3Daddons.UI_andtitlebar.status, RAMU3Daddons.UI_hidelinks.status],
      links: document.querySelectorAll('.panel-links').length,
    };
  });
}

test('the window title bar and the hidden link row', async (t) => {
  const pages = Object.fromEntries(Object.entries(PAGES).map(([name, options]) => [name, pageHtml(options)]));
  const { browser, server } = await serveFixturePages(t, pages);
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));

  await t.test('which pages get a bar, with which name and icon', async () => {
    const rows = [
      ['desktop.html', ['ramu-wt-close:✕:Schließen:', 'ramu-wt-icon::Minimieren:img', 'ramu-wt-name:NUDO3D maker:Vollbild umschalten:', 'ramu-wt-drag:::'], null, true, ['active', 'inactive']],
      ['web.html', ['ramu-wt-close:✕:Schließen:', 'ramu-wt-icon:–:Minimieren:', 'ramu-wt-name:NUDO3D:Vollbild umschalten:', 'ramu-wt-drag:::'], null, true, ['active', 'inactive']],
      ['plain.html', null, null, false, ['inactive', 'inactive']],
      ['phone.html', null, ['ramu-at-icon::Minimieren:img', 'ramu-at-name:NUDO3D maker:Split-Screen umschalten:'], false, ['inactive', 'active']],
      ['phone-web.html', null, null, false, ['inactive', 'inactive']],
    ];
    for (const [name, bar, phoneBar, cursorRule, status] of rows) {
      await page.goto(`${server.url}/${name}`);
      assert.deepStrictEqual(await state(page), { bar, phoneBar, cursorRule, status: [...status, 'active'], links: 0 }, name);
    }
  });

  await t.test('the phone bar sends its commands; a failing one only writes a console line', async () => {
    const lines = [];
    const listen = (message) => lines.push(message.text());
    page.on('console', listen);
    await page.goto(`${server.url}/phone.html`);
    await page.click('.ramu-at-icon');
    await page.click('.ramu-at-name');
    await page.waitForFunction(() => commands.length === 2);
    assert.deepStrictEqual(await page.evaluate(() => commands), [['android_app_to_background', {}], ['android_toggle_split_screen', {}]]);
    await until('the console line', () => (lines.length ? true : undefined));
    page.off('console', listen);
    assert.strictEqual(lines.length, 1);
    assert.match(lines[0], /^\[UI_andtitlebar\] android_toggle_split_screen: .*kein Split-Screen/);
    assert.strictEqual(await page.locator('#ramu-andtitlebar button').count(), 2);
    // The bar lets touches through to the view; its buttons take them.
    assert.deepStrictEqual(await page.evaluate(() => ['#ramu-andtitlebar', '.ramu-at-name'].map((s) => getComputedStyle(document.querySelector(s)).pointerEvents)),
      ['none', 'auto']);
  });

  await t.test('buttons and drag strip call the window; fullscreen hides the close button', async () => {
    await page.goto(`${server.url}/desktop.html`);
    const calls = async (action) => {
      await page.evaluate(() => { windowCalls.length = 0; });
      await action();
      return page.evaluate(() => windowCalls.slice());
    };
    assert.deepStrictEqual(await calls(() => page.click('.ramu-wt-close')), ['close']);
    assert.deepStrictEqual(await calls(() => page.click('.ramu-wt-icon')), ['minimize']);
    // A press drags only once the pointer moves on with the button held, so a double press maximises alone.
    const strip = await page.locator('.ramu-wt-drag').boundingBox();
    const [x, y] = [strip.x + 20, strip.y + strip.height / 2];
    const pressAndMove = (dx, button = 'left') => async () => {
      await page.mouse.move(x, y);
      await page.mouse.down({ button });
      await page.mouse.move(x + dx, y, { steps: 2 });
      await page.mouse.up({ button });
    };
    assert.deepStrictEqual(await calls(() => page.click('.ramu-wt-drag')), []);
    assert.deepStrictEqual(await calls(pressAndMove(2)), []);
    assert.deepStrictEqual(await calls(pressAndMove(40)), ['startDragging']);
    assert.deepStrictEqual(await calls(() => page.dblclick('.ramu-wt-drag')), ['toggleMaximize']);
    // A second double click at once (presses three and four of one count) restores.
    assert.deepStrictEqual(await calls(() => page.mouse.click(x, y, { clickCount: 4 })), ['toggleMaximize', 'toggleMaximize']);
    assert.deepStrictEqual(await calls(pressAndMove(40, 'right')), []);
    const cursor = await page.evaluate(() => getComputedStyle(document.querySelector('.ramu-wt-drag')).cursor);
    assert.strictEqual(cursor, 'default');

    await page.click('.ramu-wt-name');
    assert.strictEqual(await page.isVisible('.ramu-wt-close'), false);
    await page.click('.ramu-wt-name');
    assert.strictEqual(await page.isVisible('.ramu-wt-close'), true);
  });

  await t.test('a link row added later is removed, also inside a larger block', async () => {
    await page.goto(`${server.url}/plain.html`);
    await page.evaluate(() => {
      const block = document.createElement('div');
      block.innerHTML = '<p>Teil</p><div class="panel-links"><a>HALVRIK</a></div>';
      document.body.appendChild(block);
      const row = document.createElement('div');
      row.className = 'panel-links';
      block.appendChild(row);
    });
    await page.waitForFunction(() => document.querySelectorAll('.panel-links').length === 0);
    assert.strictEqual(await page.textContent('body p'), 'Teil');
  });
  assert.deepStrictEqual(errors, []);
});
