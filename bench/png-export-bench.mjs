// The PNG export of the start document in headless Chromium (software WebGL, the WASM engine road), from the
// call to the download: its phases (STL, rendering, archive), the pictures and the archive's size.
// Usage (after a build): node bench/png-export-bench.mjs
import fs from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { launchBrowser, serveFolder, pageDir } = require('../tests/support/browser.js');
const JSZip = require('jszip');

const LONG_MS = 30 * 60 * 1000;
const fmt = (ms) => `${(ms / 1000).toFixed(1)} s`;

// Notes when each phase's first status text is shown.
function notePhases() {
  const status = window.RAMU3D.pngStatus;
  const show = status.show;
  window.__phases = {};
  status.show = (text) => {
    const phase = /^Generiere/.test(text) ? 'stl' : /^Rendere/.test(text) ? 'render' : 'zip';
    if (!(phase in window.__phases)) window.__phases[phase] = performance.now();
    return show(text);
  };
}

async function run() {
  const server = await serveFolder(pageDir());
  const browser = await launchBrowser();
  try {
    const page = await browser.context.newPage();
    page.setDefaultTimeout(LONG_MS);
    page.on('dialog', (dialog) => {
      console.log(`alert: ${dialog.message()}`);
      dialog.dismiss();
    });
    await page.goto(`${server.url}/index.html`);
    await page.waitForFunction(() => window.RAMU3Daddons && RAMU3Daddons.EXPORT_png && RAMU3Daddons.EXPORT_png.status === 'ready' &&
      RAMU3Daddons.VER_aviradazuruv.status === 'ready');
    const objects = await page.evaluate(() => RAMU3D.tabs.tab1.file.objects.filter((o) => o.visible !== false && o.type !== 'parameter').length);
    await page.evaluate(notePhases);
    const started = await page.evaluate(() => performance.now());
    const [download] = await Promise.all([page.waitForEvent('download', { timeout: LONG_MS }), page.evaluate(() => { RAMU3D.doc.exportPNG(); })]);
    const ended = await page.evaluate(() => performance.now());
    const phases = await page.evaluate(() => window.__phases);
    const bytes = fs.readFileSync(await download.path());
    const pictures = Object.keys((await JSZip.loadAsync(bytes)).files).length;
    console.log(`start document: ${objects} visible objects`);
    console.log(`STL       ${fmt(phases.render - phases.stl)}`);
    console.log(`rendering ${fmt(phases.zip - phases.render)}`);
    console.log(`archive   ${fmt(ended - phases.zip)}`);
    console.log(`total     ${fmt(ended - started)}  ${download.suggestedFilename()}: ${pictures} pictures, ${(bytes.length / 1e6).toFixed(1)} MB`);
  } finally {
    await browser.close();
    await server.close();
  }
}

run();
