'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { serveFixturePages } = require('../support/browser');
const { REPO } = require('../support/page-scripts');

const SCRIPTS = ['app/core/namespace.js', 'app/ui/locale.js', 'app/ui/options.js', 'app/mcp/catalogue.js', 'app/mcp/tools.js',
  'app/mcp/bridge.js', 'app/mcp/switch.js'];
const TOKEN = 'feedfacefeedfacefeedfacefeedfacefeed';

// A stand-in for the shell's bridge object: an endpoint that starts on port 4321 unless window.refuseStart
// holds an error text.
const HOST = `
window.hostCalls = [];
window.__RAMU_HOST__ = { core: { invoke: function (cmd, args) {
  hostCalls.push(cmd);
  if (cmd === 'mcp_status') {
    return Promise.resolve({ running: !!window.running, port: window.running ? 4321 : 0, token: window.running ? window.startedToken : '' });
  }
  if (cmd === 'mcp_stop') { window.running = false; return Promise.resolve(null); }
  if (cmd === 'mcp_start') {
    if (window.refuseStart) return Promise.reject(window.refuseStart);
    window.running = true;
    window.startedToken = args.token;
    return Promise.resolve({ port: 4321, token: args.token });
  }
  return Promise.resolve(null);
} } };`;

// The options-menu part of a language's locale record, from its table.
function optionTexts(tag) {
  const table = JSON.parse(fs.readFileSync(path.join(REPO, 'app', 'ui', 'locales', `${tag}.json`), 'utf8'));
  return Object.fromEntries(Object.entries(table).filter(([key]) => key.startsWith('optMenu.')).map(([key, text]) => [key.slice(8), text]));
}

// The options menu as the interface builds it, now or after a delay, in the language of `tag` (German: the
// built-in record's texts, which the switch also holds).
function pageHtml({ localeRow = true, menuDelayMs = 0, stored = {}, refuseStart = '', tag } = {}) {
  const rows = '<div class="opt-menu-row" id="opt-url-row"></div>'
    + (localeRow ? '<div class="opt-menu-row" id="opt-locale-url-row"></div>' : '')
    + '<div class="opt-menu-row" id="opt-last-row"></div>';
  const scripts = SCRIPTS.map((file) => `<script>${fs.readFileSync(path.join(REPO, file), 'utf8')}</script>`).join('\n');
  const locale = tag ? `RAMU3D.locale.data = { optMenu: ${JSON.stringify(optionTexts(tag))} };` : '';
  return `<!doctype html><html><head><meta charset="utf-8"></head><body><div id="app"></div>
<script>localStorage.clear(); Object.entries(${JSON.stringify(stored)}).forEach(([k, v]) => localStorage.setItem(k, v));</script>
<script>${HOST} window.refuseStart = ${JSON.stringify(refuseStart)};</script>
${scripts}
<script>${locale}</script>
<script>setTimeout(function () { document.getElementById('app').innerHTML = '<div id="opt-dropdown">${rows}</div>'; }, ${menuDelayMs});</script>
</body></html>`;
}

const rowIds = (page) => page.$$eval('#opt-dropdown > div', (rows) => rows.map((row) => row.id));
const buttonText = (page) => page.textContent('#opt-mcp-btn');

test('the MCP switch rows sit before the locale row, start and stop the endpoint and copy its address', async (t) => {
  const { browser, server } = await serveFixturePages(t, {
    'index.html': pageHtml(),
    'late.html': pageHtml({ localeRow: false, menuDelayMs: 300, stored: { 'nudo3d.mcp.enabled': '1' }, refuseStart: 'belegt' }),
  });
  await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url });
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));

  await page.goto(`${server.url}/index.html`);
  await page.waitForSelector('#opt-mcp-row');
  assert.deepStrictEqual(await rowIds(page), ['opt-url-row', 'opt-mcp-row', 'opt-mcp-info', 'opt-locale-url-row', 'opt-last-row']);
  assert.strictEqual(await page.textContent('#opt-mcp-row .opt-menu-label'), 'MCP (KI-Anbindung):');
  await page.waitForFunction(() => hostCalls.includes('mcp_status'));
  assert.strictEqual(await buttonText(page), 'Aus');

  await page.click('#opt-mcp-btn');
  await page.waitForSelector('#opt-mcp-url');
  assert.strictEqual(await buttonText(page), 'An');
  const url = await page.inputValue('#opt-mcp-url');
  assert.match(url, /^http:\/\/127\.0\.0\.1:4321\/mcp\/[0-9a-f]{36}$/);
  assert.strictEqual(await page.getAttribute('#opt-mcp-info', 'data-url'), url);
  assert.match(await page.textContent('#opt-mcp-info'), /^Status: an \u00b7 Endpunkt:kopieren$/);

  // The button's texts as they come: the feedback goes back on a timer of the page, which a slow test may miss.
  await page.evaluate(() => {
    const copyButton = document.querySelector('#opt-mcp-info button');
    window.__copyTexts = [];
    new MutationObserver(() => window.__copyTexts.push(copyButton.textContent)).observe(copyButton, { childList: true });
  });
  await page.click('#opt-mcp-info button');
  await page.waitForFunction(() => window.__copyTexts.length === 2);
  assert.deepStrictEqual(await page.evaluate(() => window.__copyTexts), ['kopiert', 'kopieren']);
  assert.strictEqual(await page.evaluate(() => navigator.clipboard.readText()), url);

  await page.click('#opt-mcp-btn');
  await page.waitForFunction(() => document.getElementById('opt-mcp-btn').textContent === 'Aus');
  assert.strictEqual(await page.innerHTML('#opt-mcp-info'), '');

  await page.evaluate(() => { window.refuseStart = 'mcp_start: Port 4321 nicht bindbar: <b>belegt</b> & "weg"'; });
  await page.click('#opt-mcp-btn');
  await page.waitForFunction(() => document.getElementById('opt-mcp-info').textContent !== '');
  assert.strictEqual(await page.textContent('#opt-mcp-info'), 'MCP-Start fehlgeschlagen: mcp_start: Port 4321 nicht bindbar: <b>belegt</b> & "weg"');
  assert.strictEqual(await page.$('#opt-mcp-info b'), null);
  assert.strictEqual(await buttonText(page), 'Aus');

  // A menu built later and without the locale row gets the rows at its end; the stored flag with a failed start
  // at load shows "Aus" and why (it showed "An" for an endpoint that did not run).
  await page.goto(`${server.url}/late.html`);
  await page.waitForSelector('#opt-mcp-row');
  assert.deepStrictEqual(await rowIds(page), ['opt-url-row', 'opt-last-row', 'opt-mcp-row', 'opt-mcp-info']);
  await page.waitForFunction(() => document.getElementById('opt-mcp-info').textContent !== '');
  assert.strictEqual(await page.textContent('#opt-mcp-info'), 'MCP-Start fehlgeschlagen: belegt');
  assert.strictEqual(await buttonText(page), 'Aus');
  assert.strictEqual(await page.evaluate(() => !!window.running), false);
  assert.deepStrictEqual(errors, []);
});

test('after a load that started the endpoint by itself the row shows "An" and the endpoint it runs on', async (t) => {
  const stored = { 'nudo3d.mcp.enabled': '1', 'nudo3d.mcp.port': '4321', 'nudo3d.mcp.token': TOKEN };
  const { browser, server } = await serveFixturePages(t, { 'restarted.html': pageHtml({ menuDelayMs: 300, stored }) });
  const page = await browser.context.newPage();
  await page.goto(`${server.url}/restarted.html`);
  await page.waitForSelector('#opt-mcp-url');
  assert.strictEqual(await buttonText(page), 'An');
  assert.strictEqual(await page.inputValue('#opt-mcp-url'), `http://127.0.0.1:4321/mcp/${TOKEN}`);
  assert.strictEqual(await page.textContent('#opt-mcp-info'), 'Status: an \u00b7 Endpunkt:kopieren');
  // The first click stops the endpoint it shows.
  await page.click('#opt-mcp-btn');
  await page.waitForFunction(() => document.getElementById('opt-mcp-btn').textContent === 'Aus');
  assert.strictEqual(await page.innerHTML('#opt-mcp-info'), '');
  assert.strictEqual(await page.evaluate(() => window.running), false);
});

// Rows of each language: label, button off and on, the endpoint's lines, a failed start.
const LANGUAGE_ROWS = ['en-en', 'fr-fr', 'ja-ja'];

test('the MCP rows speak the language of the session and change with it', async (t) => {
  const pages = Object.fromEntries(LANGUAGE_ROWS.map((tag) => [`${tag}.html`, pageHtml({ tag })]));
  const { browser, server } = await serveFixturePages(t, pages);
  const page = await browser.context.newPage();
  const shown = () => page.evaluate(() => ({
    label: document.querySelector('#opt-mcp-row .opt-menu-label').textContent,
    button: document.getElementById('opt-mcp-btn').textContent,
    info: document.getElementById('opt-mcp-info').textContent,
  }));
  for (const tag of LANGUAGE_ROWS) {
    const texts = optionTexts(tag);
    await page.goto(`${server.url}/${tag}.html`);
    await page.waitForFunction(() => hostCalls.includes('mcp_status'));
    assert.deepStrictEqual(await shown(), { label: texts.mcpLabel, button: texts.mcpOff, info: '' }, tag);
    await page.click('#opt-mcp-btn');
    await page.waitForSelector('#opt-mcp-url');
    assert.deepStrictEqual(await shown(), {
      label: texts.mcpLabel,
      button: texts.mcpOn,
      info: `${texts.mcpStatus} ${texts.mcpRunning} \u00b7 ${texts.mcpEndpoint}${texts.mcpCopy}`,
    }, tag);
    // A change of language relabels the rows as it relabels the whole menu.
    await page.evaluate((german) => {
      RAMU3D.locale.data = { optMenu: german };
      RAMU3D.ui.refreshLocaleLabels();
    }, optionTexts('de-de'));
    assert.deepStrictEqual(await shown(), { label: 'MCP (KI-Anbindung):', button: 'An', info: 'Status: an \u00b7 Endpunkt:kopieren' }, tag);
  }
  assert.notStrictEqual(optionTexts('en-en').mcpLabel, optionTexts('de-de').mcpLabel);
});
