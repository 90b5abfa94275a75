// The engine roads side by side.
// 1. The heavy documents of the pipeline benchmark through the WebAssembly build in node, against
//    manifold-3d's own WebAssembly build on the same solids.
// 2. Page load to the first frame that shows the whole start document: the WASM road in headless Chromium, the
//    native road in the real program under the current display (run under xvfb-run), also timed from the
//    program's launch (where the page's load event falls, and what comes before it), there three times in one
//    home: with an empty shader cache (a first start), then with what the starts before left in it (a start
//    can end before the cache has written all it built).
// Usage (after a build): xvfb-run -a node bench/engine-roads-bench.mjs (BENCH_SKIP_HEAVY=1: part 2 only)
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { performance } from 'node:perf_hooks';
import { fileURLToPath } from 'node:url';
import Manifold from 'manifold-3d';
import { cases } from './heavy-documents.mjs';

const require = createRequire(import.meta.url);
const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const wasmDir = path.join(repo, 'build/zedov/addons/VER_aviradazuruv/js');
const fmt = (ms) => `${(ms / 1000).toFixed(3)} s`;

async function heavyDocuments() {
  const { default: Torvane } = await import(path.join(wasmDir, 'torvane.js'));
  const torvane = await Torvane({ wasmBinary: fs.readFileSync(path.join(wasmDir, 'torvane.wasm')) });
  const manifold = await Manifold();
  manifold.setup();
  for (const c of cases) {
    const pipeline = new torvane.RamuPipeline();
    pipeline.setDefaultCircularSegments(c.segments);
    let start = performance.now();
    const solid = pipeline.build(JSON.stringify({ objects: c.objects }), 'target');
    const mesh = solid.getMesh();
    const ours = performance.now() - start;
    start = performance.now();
    const reference = c.manifold(manifold);
    const referenceMesh = reference.getMesh();
    const theirs = performance.now() - start;
    console.log(`\n${c.name}`);
    console.log(`  torvane.wasm  ${fmt(ours)}  ${mesh.numTri} triangles  volume ${solid.volume().toFixed(1)}`);
    console.log(`  manifold-3d   ${fmt(theirs)}  ${referenceMesh.numTri} triangles  volume ${reference.volume().toFixed(1)}`);
    solid.delete();
    pipeline.delete();
    reference.delete();
  }
}

// Notes the time from navigation start to the completion call of the last start-document build (objects
// without geometry end too), and to the end of the next frame, the first to draw them all (the view renders
// in its own animation-frame callback, which runs before this later one).
const START_PROBE = `
(function () {
  function probe() {
    var file = window.RAMU3DtemplateJson;
    var expected = new Set(file.objects.filter(function (o) { return o.visible !== false && o.type !== 'parameter'; }).map(function (o) { return o.vid; }));
    var queue = RAMU3D.async.viewQueue;
    var done = queue.notifyDone;
    queue.notifyDone = function (vid) {
      expected.delete(vid);
      if (expected.size || window.__lastMesh) return done.apply(this, arguments);
      window.__lastMesh = performance.now();
      requestAnimationFrame(function () { window.__drawn = performance.now(); });
      return done.apply(this, arguments);
    };
  }
  // The desktop program runs its test script when the document is already parsed.
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', probe);
  else probe();
})();
`;

async function wasmRoad() {
  const { launchBrowser, serveFolder } = require('../tests/support/browser.js');
  const server = await serveFolder(path.join(repo, 'build/zedov'));
  const browser = await launchBrowser();
  try {
    const page = await browser.context.newPage();
    await page.addInitScript(START_PROBE);
    await page.goto(`${server.url}/index.html`);
    const { mesh, drawn } = await page.waitForFunction(() => window.__drawn && { mesh: window.__lastMesh, drawn: window.__drawn },
      null, { timeout: 600000 }).then((h) => h.jsonValue());
    console.log(`\nstart document, WASM road (Chromium): last mesh ${fmt(mesh)}, drawn ${fmt(drawn)} from navigation`);
  } finally {
    await browser.close();
    await server.close();
  }
}

// The start's own figures, from the page's navigation start (its time origin, in milliseconds since 1970).
const NATIVE_REPORT = `${START_PROBE}
  (function wait() {
    var navigation = performance.getEntriesByType('navigation')[0];
    var loaded = navigation.loadEventEnd;
    if (!window.__drawn || !loaded) return setTimeout(wait, 20);
    window.__report('last', { origin: performance.timeOrigin, response: navigation.responseEnd,
      parsed: navigation.domInteractive, ready: navigation.domContentLoadedEventEnd, loaded: loaded,
      mesh: window.__lastMesh, drawn: window.__drawn });
  })();`;

async function nativeRoad() {
  const { startApp } = require('../tests/support/desktop.js');
  const starts = ['first start (empty shader cache)', 'second start', 'third start'];
  let home;
  for (const start of starts) {
    const app = await startApp([], { pageScript: NATIVE_REPORT, home });
    home = app.home;
    try {
      const t = await app.waitForReport('last', { timeoutMs: 600000 });
      const fromLaunch = (ms) => fmt(t.origin + ms - app.launchedAt);
      console.log(`start document, native road (program), ${start}: last mesh ${fmt(t.mesh - t.loaded)}, ` +
        `drawn ${fmt(t.drawn - t.loaded)} after the page's load event`);
      console.log(`  from launch: navigation ${fromLaunch(0)}, page received ${fromLaunch(t.response)}, ` +
        `parsed ${fromLaunch(t.parsed)}, DOMContentLoaded ${fromLaunch(t.ready)}, load event ${fromLaunch(t.loaded)}, ` +
        `drawn ${fromLaunch(t.drawn)}`);
    } finally {
      await app.stop({ keepHome: start !== starts[starts.length - 1] });
    }
  }
}

if (!process.env.BENCH_SKIP_HEAVY) await heavyDocuments();
await wasmRoad();
if (process.env.DISPLAY) await nativeRoad();
else console.log('start document, native road: skipped (no DISPLAY; run under xvfb-run)');
