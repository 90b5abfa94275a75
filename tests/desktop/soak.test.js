'use strict';
// A long session with large booleans, as an agent drives it: each round adds a plate less a 40 x 40 grid of pins
// through the MCP tools, waits for its mesh and removes it again. The program must end the rounds with the
// memory it had after the first: the view holds what it held, and the program's own process (which runs the
// geometry tool and passes its meshes of tens of MB to the page) has not grown.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { playOnce, startApp } = require('../support/desktop');

const ROUNDS = 6;
const PINS = 40;
// What the program's resident memory may differ by between the end of the first round and that of the last:
// one round's answers held grew it by about 70 MB each time.
const RSS_TOLERANCE_MB = 100;

// Each round reports how the view stands once it is idle again, then waits for the test's "go" file.
function soakScript(folder) {
  return playOnce(`
  var host = window.__RAMU_HOST__;
  function shown() {
    var map = RAMU3D.threem.getObjectMap();
    return file().objects.every(function (o) { return o.visible === false || o.type === 'parameter' || o.type === 'intersect' || map.has(o.vid); });
  }
  function idle() { return !RAMU3D.async.viewQueue.inFlight.size && !RAMU3D.async.viewQueue.pending.size; }
  function call(name, args) { return JSON.parse(RAMU3D.mcpTools.callTool(name, args).content[0].text); }
  function add(object) { return call('nudo_add_object', { object: object }).vid; }
  async function go(round) {
    for (;;) {
      var there = await host.fs.readFile(${JSON.stringify(folder)} + '/go-' + round).then(function () { return true; }, function () { return false; });
      if (there) return;
      await new Promise(function (resolve) { setTimeout(resolve, 100); });
    }
  }
  await until(function () { return RAMU3D.mcpTools && RAMU3D.threem && RAMU3D.threem.getObjectMap().size > 0 && shown() && idle(); });
  for (var round = 0; round < ${ROUNDS}; round++) {
    var pin = add({ type: 'cylinder', visible: false, size: { diameter: 2, height: 20 }, move: { x: 2, y: 2, z: -5 } });
    var grid = add({ type: 'rectangularGrid', visible: false, baseObjects: [pin], grid: { rows: ${PINS}, columns: ${PINS}, x: 4, y: 4 } });
    var plate = add({ type: 'cube', visible: false, size: { x: ${4 * PINS}, y: ${4 * PINS}, z: 10 } });
    var cut = add({ type: 'subtract', baseObjects: [plate], subtractObjects: [grid] });
    await until(function () { return RAMU3D.threem.getObjectMap().has(cut) && shown() && idle(); });
    var built = RAMU3D.threem.getObject(cut).geometry.index.count / 3;
    [cut, plate, grid, pin].forEach(function (vid) { call('nudo_remove_object', { vid: vid, cascade: true }); });
    await until(function () { return shown() && idle(); });
    window.__report('round', { round: round, triangles: built, meshes: RAMU3D.threem.getObjectMap().size, objects: file().objects.length,
      textures: RAMU3D.threem.getRenderer().info.memory.textures });
    await go(round);
  }
`);
}

function residentMb(pid) {
  const line = fs.readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith('VmRSS:'));
  return Number(line.split(/\s+/)[1]) / 1024;
}

test('rounds of adding and removing a large boolean end with the memory of the first', { timeout: 1800000 }, async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-home-'));
  const run = await startApp([], { pageScript: soakScript(folder), home: folder });
  t.after(() => run.stop());
  const rounds = [];
  for (let round = 0; round < ROUNDS; round++) {
    const reports = await run.waitForReports('round', (values) => {
      const failed = run.reports().find((r) => r.tag === 'error');
      if (failed) throw new Error(failed.value);
      return values.length > round;
    });
    rounds.push({ ...reports[round], rss: residentMb(run.pid) });
    fs.writeFileSync(path.join(folder, `go-${round}`), '');
  }
  const [first, last] = [rounds[0], rounds[ROUNDS - 1]];
  assert.ok(first.triangles > 500000, `a large boolean was built: ${first.triangles} triangles`);
  for (const { round, triangles, meshes, objects, textures } of rounds) {
    assert.deepStrictEqual({ triangles, meshes, objects, textures }, { triangles: first.triangles, meshes: first.meshes, objects: first.objects, textures: first.textures }, `round ${round}`);
  }
  assert.ok(last.rss - first.rss <= RSS_TOLERANCE_MB,
    `the program grew from ${first.rss.toFixed(0)} MB to ${last.rss.toFixed(0)} MB: ${rounds.map((r) => r.rss.toFixed(0)).join(', ')}`);
});
