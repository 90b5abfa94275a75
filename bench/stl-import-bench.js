'use strict';
// An STL file dropped on the real program, as a new user imports one: the times from the drop to the import
// chooser, and from its confirmation (with the chooser's own defaults) to the new object in the document, its
// mesh in the view and the first frame drawn with it, and the longest stretch in which the page did not respond.
// Usage: xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c 2,3 node bench/stl-import-bench.js
//   [--rounds 3] [--tube 333 --ring 300 (a torus of 2 x tube x ring triangles: 199,800, a 10 MB file)]
//   [--still (the camera and the lights stop turning before the drop)]
//   [--read 1 (seconds between the chooser shown and its confirmation, as a user reads it; 0 unless told)]
//   [--trace (the host's stages of each round's tool runs, from the confirmation)]
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startApp } = require('../tests/support/desktop');
const { until } = require('../tests/support/poll');
const { torusStlBytes } = require('../tests/support/stl-fixtures');

function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  return at > 0 ? Number(process.argv[at + 1]) : fallback;
}
const ROUNDS = option('rounds', 3);
const STILL = process.argv.includes('--still');
const READ = option('read', 0);
const TRACE = process.argv.includes('--trace');
const TORUS = { tube: option('tube', 333), ring: option('ring', 300), radius: 30, thickness: 10 };
const DOC = { vid: 'vidDoc', fileformat: 'nudo3d', name: 'Import', attachments: [], objects: [] };

const pageScript = `
(async function () {
  if (window.__played) return;
  window.__played = true;
  var torus = ${torusStlBytes.toString()};
  var bytes = torus(${JSON.stringify(TORUS)});
  function until(check) {
    return new Promise(function (resolve) {
      (function poll() { var v = check(); if (v) resolve(v); else setTimeout(poll, 10); })();
    });
  }
  function frame() { return new Promise(function (resolve) { requestAnimationFrame(function () { resolve(); }); }); }
  function file() { return RAMU3D.tabs.tab1.file; }
  await until(function () { return RAMU3D.tabs && RAMU3D.tabs.tab1 && file().vid === 'vidDoc' && RAMU3D.threem.getRenderer(); });
  ${STILL ? "RAMU3D.threem.stopCameraAutoRotate(); RAMU3D.threem.setLightRotation('off');" : ''}
  await frame();
  var longest = 0, last = performance.now();
  setInterval(function () { var at = performance.now(); longest = Math.max(longest, at - last); last = at; }, 10);
  // The tool runs of the import's build: when each was asked for and answered.
  var runs = [];
  var core = window.__RAMU_HOST__.core;
  ['invoke', 'invokeBytes'].forEach(function (name) {
    var call = core[name];
    if (typeof call !== 'function') return;
    core[name] = function (command) {
      var run = { command: command, asked: performance.now() };
      if (command === 'torvane_run') runs.push(run);
      return Promise.resolve(call.apply(this, arguments)).then(function (answer) { run.answered = performance.now(); return answer; });
    };
  });
  var dropped = performance.now();
  var transfer = new DataTransfer();
  transfer.items.add(new File([bytes], 'torus.stl'));
  document.getElementById('app').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  var confirm = await until(function () { return document.querySelector('#stlmenu-overlay .stlmenu-btn.primary'); });
  var chooser = performance.now();
  ${READ > 0 ? `await new Promise(function (resolve) { setTimeout(resolve, ${1000 * READ}); });` : ''}
  longest = 0;
  last = performance.now();
  var confirmed = performance.now();
  confirm.click();
  await until(function () { return file().objects.length > 0; });
  var added = performance.now();
  var vid = file().objects[0].vid;
  await until(function () { return RAMU3D.threem.getObject(vid); });
  var shown = performance.now();
  await frame();
  await frame();
  var drawn = performance.now();
  var mesh = RAMU3D.threem.getObject(vid);
  window.__report('times', {
    chooser: (chooser - dropped) / 1000, added: (added - confirmed) / 1000, shown: (shown - confirmed) / 1000,
    confirmedAt: performance.timeOrigin + confirmed, drawn: (drawn - confirmed) / 1000, busy: longest / 1000, triangles: mesh.geometry.index.count / 3,
    reduced: Boolean(file().attachments[0]._stlminify),
    runs: runs.filter(function (run) { return run.asked >= confirmed; }).map(function (run) {
      // A run not answered yet is null.
      return [(run.asked - confirmed) / 1000, run.answered ? (run.answered - confirmed) / 1000 : null];
    }),
  });
})().catch(function (error) { window.__report('error', String(error && error.stack || error)); });
`;

// The host's stages of the tool runs after the confirmation, in s from it.
function hostStages(text, confirmedAt) {
  return text.split('\n').map((line) => /^(\d+\.\d+) (tool .*|payload .*)$/.exec(line)).filter(Boolean)
    .map((match) => [(Number(match[1]) - confirmedAt) / 1000, match[2]]).filter(([at]) => at >= 0);
}

async function round() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'stl-import-bench-'));
  const documentFile = path.join(folder, 'import.nudo');
  fs.writeFileSync(documentFile, JSON.stringify(DOC));
  const trace = path.join(folder, 'host-trace.txt');
  const app = await startApp([documentFile], { pageScript, env: TRACE ? { RAMU_START_TRACE: trace } : {} });
  try {
    const times = await until('the import drawn', () => {
      const reports = app.reports();
      const error = reports.find((r) => r.tag === 'error');
      if (error) throw new Error(error.value);
      const found = reports.find((r) => r.tag === 'times');
      return found ? found.value : undefined;
    }, 300000);
    if (TRACE) times.stages = hostStages(fs.readFileSync(trace, 'utf8'), times.confirmedAt);
    return times;
  } finally {
    await app.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

(async () => {
  const bytes = 84 + 100 * TORUS.tube * TORUS.ring;
  console.log(`STL of ${2 * TORUS.tube * TORUS.ring} triangles (${(bytes / 1e6).toFixed(1)} MB), ${ROUNDS} rounds, confirmed ${READ} s after the chooser shows; s from the drop / from the confirmation`);
  console.log('round  chooser  object added  mesh in view  first frame with it  longest busy  triangles shown  reduced');
  for (let i = 1; i <= ROUNDS; i++) {
    const t = await round();
    console.log(`${String(i).padStart(5)}  ${t.chooser.toFixed(2).padStart(7)}  ${t.added.toFixed(2).padStart(12)}  ${t.shown.toFixed(2).padStart(12)}  `
      + `${t.drawn.toFixed(2).padStart(19)}  ${t.busy.toFixed(2).padStart(12)}  ${String(t.triangles).padStart(15)}  ${t.reduced}  `
      + `tool runs (asked, answered): ${t.runs.map((r) => r.map((x) => (x === null ? 'none yet' : x.toFixed(2))).join('-')).join(', ')}`);
    if (t.stages) console.log(`       host: ${t.stages.map(([at, stage]) => `${stage} ${at.toFixed(3)}`).join(', ')}`);
  }
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
