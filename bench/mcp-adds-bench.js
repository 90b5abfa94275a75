'use strict';
// An agent adding objects one at a time over MCP to the running program: each add is sent once the view shows
// every object of the one before, and timed from its request to that moment. Prints the mean time of an add
// (and of its answer) and the view builds it started, per block of adds, and the whole run's time.
// Usage (after a build): taskset -c 2,3 xvfb-run -a -s "-screen 0 1920x1080x24" node bench/mcp-adds-bench.js
//   [--count 1000] [--block 100] [--program path/to/ramu3d]
const { startApp, START_DOCUMENT_SHOWN } = require('../tests/support/desktop');

function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  return at >= 0 && process.argv[at + 1] !== undefined ? process.argv[at + 1] : fallback;
}

const COUNT = Number(option('count', 1000));
const BLOCK = Number(option('block', 100));
const PROGRAM = option('program', '');
const LIMIT_MS = 3 * 3600 * 1000;

// Switches the endpoint on once the start document is shown; then reports, whenever the view has caught up
// with a document of more objects than before (every visible object shown, no build in flight or waiting), how
// many objects it has and how many view builds the queue has dispatched in all (counted here, as a build of
// before the queue kept its own count is measured alike).
const PAGE_SCRIPT = `(function () {
  if (window.__addsProbe) return;
  window.__addsProbe = true;
  ${START_DOCUMENT_SHOWN}
  var reported = 0;
  var builds = 0;
  var queue = RAMU3D.async.viewQueue;
  var dispatch = queue.dispatch;
  queue.dispatch = function () {
    builds++;
    return dispatch.apply(this, arguments);
  };
  function caughtUp() {
    var objects = RAMU3D.tabs.tab1.file.objects;
    if (objects.length > reported && queue.inFlight.size === 0 && startDocumentShown()) {
      reported = objects.length;
      window.__report('caught up', { objects: objects.length, builds: builds, at: Date.now() });
    }
    setTimeout(caughtUp, 10);
  }
  (function switchOn() {
    if (!window.__nudoMcp || !RAMU3D.tabs || !startDocumentShown()) return setTimeout(switchOn, 100);
    window.__nudoMcp.start(0, window.__nudoMcp.makeToken()).then(function (started) {
      window.__report('mcp', started);
      caughtUp();
    });
  })();
})();`;

async function post(url, id, object) {
  const body = JSON.stringify({ jsonrpc: '2.0', id, method: 'tools/call', params: { name: 'nudo_add_object', arguments: { object } } });
  const response = await fetch(url, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body });
  const answer = await response.json();
  if (!answer.result || answer.result.isError) throw new Error(`add ${id}: ${JSON.stringify(answer).slice(0, 300)}`);
}

function cube(k) {
  return { type: 'cube', name: `W${k}`, size: { x: 3, y: 3, z: 3 }, move: { x: (k % 40) * 5 - 100, y: Math.floor(k / 40) * 5 - 60, z: 0 } };
}

async function main() {
  const app = await startApp([], { pageScript: PAGE_SCRIPT, ...(PROGRAM ? { program: PROGRAM } : {}) });
  try {
    const started = await app.waitForReport('mcp', { timeoutMs: 120000 });
    const url = `http://127.0.0.1:${started.port}/mcp/${started.token}`;
    let last = (await app.waitForReports('caught up', (v) => v.length > 0, 120000)).pop();
    const first = last;
    const blocks = [];
    let block = { ms: 0, replyMs: 0, builds: 0, adds: 0 };
    for (let k = 0; k < COUNT; k++) {
      const sent = Date.now();
      await post(url, k + 1, cube(k));
      block.replyMs += Date.now() - sent;
      const wanted = last.objects + 1;
      const reached = (await app.waitForReports('caught up', (v) => v.some((r) => r.objects >= wanted), LIMIT_MS))
        .find((r) => r.objects >= wanted);
      block.ms += reached.at - sent;
      block.builds += reached.builds - last.builds;
      block.adds += 1;
      last = reached;
      if (block.adds === BLOCK || k === COUNT - 1) {
        blocks.push({ upTo: k + 1, ...block });
        const mean = (ms) => (ms / block.adds).toFixed(0);
        console.log(`adds ${k + 2 - block.adds}-${k + 1}: ${mean(block.ms)} ms an add (answered after ${mean(block.replyMs)} ms), `
          + `${(block.builds / block.adds).toFixed(1)} builds an add`);
        block = { ms: 0, replyMs: 0, builds: 0, adds: 0 };
      }
    }
    console.log(`${COUNT} adds in ${((last.at - first.at) / 1000).toFixed(1)} s`);
  } finally {
    await app.stop();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
