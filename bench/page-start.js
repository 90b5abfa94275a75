'use strict';
// Time from page load to the last start-document mesh shown, in Chromium and in the desktop program.
// Usage (after a build): xvfb-run -a -s "-screen 0 1920x1080x24" node bench/page-start.js [runs]
// Without a geometry engine in the page the Chromium figure is the time to a started tab with its first frame,
// and the desktop figure is always the time from process start to the page's interface on screen (the host
// offers no page state to read).
const { launchBrowser, serveFolder, pageDir } = require('../tests/support/browser');
const { startApp, waitForWindow, pageBackdropPixels } = require('../tests/support/desktop');

const RUNS = Number(process.argv[2]) || 5;

function summary(label, times) {
  const sorted = times.slice().sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  console.log(`${label}: median ${median.toFixed(0)} ms, min ${sorted[0].toFixed(0)} ms, max ${sorted[sorted.length - 1].toFixed(0)} ms (${times.length} runs)`);
}

// Milliseconds from navigation start until every visible, non-parameter start-document object has a mesh.
async function chromiumRun(context, url) {
  const page = await context.newPage();
  await page.goto(url);
  const result = await page.evaluate(() => new Promise((resolve) => {
    function check() {
      const tab = window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1;
      if (tab) {
        const engine = !!(RAMU3D.async && RAMU3D.async.requestView);
        const wanted = tab.file.objects.filter((o) => o.visible !== false && o.type !== 'parameter').length;
        if (!engine) return resolve({ ms: performance.now(), meshes: null });
        if (RAMU3D.threem.getObjectMap().size >= wanted) return resolve({ ms: performance.now(), meshes: wanted });
      }
      requestAnimationFrame(check);
    }
    check();
  }));
  await page.close();
  return result;
}

async function chromium() {
  const server = await serveFolder(pageDir());
  const browser = await launchBrowser();
  const times = [];
  let meshes = null;
  try {
    for (let i = 0; i < RUNS; i++) {
      const run = await chromiumRun(browser.context, `${server.url}/index.html`);
      times.push(run.ms);
      meshes = run.meshes;
    }
  } finally {
    await browser.close();
    await server.close();
  }
  summary(meshes === null ? 'Chromium, started tab (no engine in the page)' : `Chromium, last of ${meshes} start-document meshes`, times);
}

async function desktop() {
  const times = [];
  for (let i = 0; i < RUNS; i++) {
    const started = Date.now();
    const app = startApp();
    try {
      const [id] = await waitForWindow('NUDO3D maker');
      const deadline = started + 60000;
      while (pageBackdropPixels(id) < 1000) {
        if (Date.now() > deadline) throw new Error('the page did not appear within 60 s');
        await new Promise((r) => setTimeout(r, 20));
      }
      times.push(Date.now() - started);
    } finally {
      await app.stop();
    }
  }
  summary('Desktop program, process start to the page interface on screen', times);
}

(async () => {
  await chromium();
  if (process.env.DISPLAY) await desktop();
  else console.log('Desktop program: skipped (no DISPLAY; run under xvfb-run)');
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
