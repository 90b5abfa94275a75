'use strict';
// Starts Debian's Chromium through playwright-core, headless with software WebGL, and serves a folder to it.
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');
const { SLOW_MACHINE_MS } = require('./poll');

const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--enable-unsafe-swiftshader',
];

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.json': 'application/json', '.wasm': 'application/wasm' };

// Serves the files of root on 127.0.0.1 at a free port.
async function serveFolder(root) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const file = path.join(root, path.normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, ''));
    if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((r) => server.close(r)) };
}

async function launchBrowser(extraArgs = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [...CHROMIUM_ARGS, ...extraArgs],
    viewport: { width: 1440, height: 900 },
    // A German browser: the language switch then loads the German locale file the tests expect.
    locale: 'de-DE',
  });
  // Every wait of a page (functions, selectors, events, clicks) gets as long as a loaded machine may need.
  context.setDefaultTimeout(SLOW_MACHINE_MS);
  return {
    context,
    close: async () => {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// The built page folder, handed in by CTest.
function pageDir() {
  const dir = process.env.RAMU_PAGE_DIR || path.resolve(__dirname, '..', '..', 'build', 'zedov');
  if (!fs.existsSync(path.join(dir, 'index.html'))) throw new Error(`no built page in ${dir}: build first`);
  return dir;
}

// A new tab of a fresh browser (with Chromium's extra `args`) on the built page's folder; both end with the test.
async function openBuiltPage(t, { args = [] } = {}) {
  const server = await serveFolder(pageDir());
  const browser = await launchBrowser(args);
  t.after(async () => {
    await browser.close();
    await server.close();
  });
  return { page: await browser.context.newPage(), url: server.url };
}

// A fresh browser and a server of test-made pages (file name to HTML text) from a temporary folder; all three end
// with the test.
async function serveFixturePages(t, pages) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-pages-'));
  for (const [name, html] of Object.entries(pages)) fs.writeFileSync(path.join(folder, name), html);
  const server = await serveFolder(folder);
  const browser = await launchBrowser();
  t.after(async () => {
    await browser.close();
    await server.close();
    fs.rmSync(folder, { recursive: true, force: true });
  });
  return { browser, server };
}

module.exports = { launchBrowser, serveFolder, pageDir, openBuiltPage, serveFixturePages };
