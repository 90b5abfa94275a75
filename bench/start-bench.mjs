// The program's start, stage by stage, from exec to the first frame that draws every object of the document
// shown: a first start (empty home: no caches, no stored data), later starts in the same home, a start that
// restores a 6.7 MB autosave, and a start with a document named on the command line. The host notes its own
// stages (RAMU_START_TRACE), the page its navigation and start-sequence times; every figure is counted from
// the launch. All starts share one session bus, as on a desktop where the bus and its services already run.
//
// Usage (after a build): xvfb-run -a -s "-screen 0 1920x1080x24" node bench/start-bench.mjs [options]
//   --rounds N       rounds of starts (default 5); the table gives medians over them
//   --cores LIST     taskset core list every start is held to (default 0,1; "all": not held)
//   --program PATH   the program (default build/ramu3d); repeat to compare builds, started in turn each round
// BENCH_START_DUMP=FILE appends each start's host trace and page report to FILE as one JSON line, for a closer look.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { startApp, startBus } = require('../tests/support/desktop.js');
const { torusStlBytes } = require('../tests/support/stl-fixtures.js');

const IDENTIFIER = 'com.halvrik.nudo3d.zedov';
const LATER_STARTS = 2;

function options() {
  const given = { rounds: 5, cores: '0,1', programs: [] };
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; i += 2) {
    if (argv[i] === '--rounds') given.rounds = Number(argv[i + 1]);
    else if (argv[i] === '--cores') given.cores = argv[i + 1];
    else if (argv[i] === '--program') given.programs.push(path.resolve(argv[i + 1]));
    else throw new Error(`unknown option ${argv[i]}`);
  }
  if (!given.programs.length) given.programs.push(path.join(repo, 'build/ramu3d'));
  return given;
}

// Page side: the navigation's times and those of the start sequence, in the page's milliseconds since its time
// origin, reported once the first frame that draws every buildable object has ended. The script runs when the
// page is parsed, before the start sequence has its start document.
const PAGE_PROBE = `
(function () {
  if (window.__startProbe) return;
  var marks = window.__startProbe = { script: performance.now(), renders: [] };
  var now = function () { return performance.now(); };
  var R = window.RAMU3D;
  var load = R.template.load;
  R.template.load = function (callback) {
    marks.locale = now();
    return load.call(this, function (doc) {
      marks.document = now();
      return callback.apply(this, arguments);
    });
  };
  var initialize = R.threem.initialize;
  R.threem.initialize = function () {
    var result = initialize.apply(this, arguments);
    marks.view = now();
    var renderer = R.threem.getRenderer();
    var render = renderer.render;
    renderer.render = function () {
      var start = now();
      var result = render.apply(this, arguments);
      // A message posted in the first frame's animation frame is taken once WebKit has laid out and painted the
      // page of that frame and handed it to the compositor.
      if (!marks.renders.length) {
        var channel = new MessageChannel();
        channel.port1.onmessage = function () { marks.painted = now(); };
        channel.port2.postMessage(0);
      }
      if (marks.renders.length < 400) marks.renders.push([start, now(), R.threem.getObjectMap().size]);
      return result;
    };
    requestAnimationFrame(function () { requestAnimationFrame(function () { marks.grid = now(); }); });
    return result;
  };
  var engine = window.RAMU3Daddons && RAMU3Daddons.VER_aviradazuruv;
  if (engine && engine.started) engine.started.then(function () { marks.engine = now(); });
  var expected = null;
  var queue = R.async.viewQueue;
  var done = queue.notifyDone;
  queue.notifyDone = function (vid) {
    var tab = R.tabs && R.tabs.tab1;
    if (!expected && tab) {
      expected = new Set(tab.file.objects.filter(function (o) {
        return o.visible !== false && o.type !== 'parameter';
      }).map(function (o) { return o.vid; }));
    }
    if (expected && expected.delete(vid) && !expected.size && !marks.mesh) {
      marks.mesh = now();
      requestAnimationFrame(function () { marks.drawn = now(); });
    }
    return done.apply(this, arguments);
  };
  (function wait() {
    var navigation = performance.getEntriesByType('navigation')[0];
    if (!marks.drawn || !navigation.loadEventEnd) return setTimeout(wait, 20);
    marks.origin = performance.timeOrigin;
    ['domInteractive', 'domContentLoadedEventStart', 'domContentLoadedEventEnd',
      'loadEventEnd'].forEach(function (key) { marks[key] = navigation[key]; });
    window.__report('start', marks);
  })();
})();`;

// The stages in the order a start passes them; each is timed where it ends, from the launch.
const STAGES = [
  ['main', 'process start, dynamic linking'],
  ['plug-ins and states', 'plug-ins and states'],
  ['configuration', 'embedded configuration'],
  ['gtk started', 'GTK start, single instance on the bus'],
  ['web context', 'web context'],
  ['plug-ins set up', 'plug-ins set up'],
  ['window', 'window and web view'],
  ['setup hook', 'setup hook'],
  ['window shown', 'window shown'],
  ['network process', 'network process started'],
  ['web process', 'web process started'],
  ['request /index.html', 'first request to the scheme'],
  ['served /index.html', 'page decompressed and served'],
  ['domInteractive', 'page received, parsed and its scripts run'],
  ['domContentLoadedEventEnd', 'DOMContentLoaded'],
  ['probe answered', 'engine probe answered'],
  ['locale', 'locale loaded'],
  ['engine', 'engine ready'],
  ['document', 'start document loaded'],
  ['view', 'interface and 3D view built'],
  ['painted', 'first frame rendered, laid out and painted by the page'],
  ['first build', 'first build started'],
  ['mesh', 'last mesh'],
  ['grid', 'first frame of the view shown (grid)'],
  ['drawn', 'first frame with every object'],
];
// Durations of single render calls, in seconds: those that build shaders take far longer than the others.
const RENDERS = [
  ['firstRender', 'the view\'s first render (s)'],
  ['fullRender', 'first render with every object (s)'],
];

function hostTrace(file) {
  if (!fs.existsSync(file)) return {};
  const marks = {};
  for (const line of fs.readFileSync(file, 'utf8').split('\n').filter(Boolean)) {
    const space = line.indexOf(' ');
    const at = Number(line.slice(0, space));
    const stage = line.slice(space + 1);
    if (stage.startsWith('tool started build') && marks['first build'] === undefined) marks['first build'] = at;
    if (marks[stage] === undefined) marks[stage] = at;
  }
  return marks;
}

// When WebKit's helper processes of the run started (clock ticks since boot, from /proc), in ms since 1970.
function helperStarts(groupId) {
  const boot = Date.now() - Number(fs.readFileSync('/proc/uptime', 'utf8').split(' ')[0]) * 1000;
  const ticks = 100;
  const found = {};
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    } catch {
      continue;
    }
    const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (Number(fields[2]) !== groupId) continue;
    const at = boot + (Number(fields[19]) * 1000) / ticks;
    if (name.startsWith('WebKitNetworkPr')) found['network process'] = Math.min(found['network process'] || at, at);
    if (name.startsWith('WebKitWebProces')) found['web process'] = Math.min(found['web process'] || at, at);
  }
  return found;
}

// Milliseconds from the launch to each stage of one start, and the times of its frames.
async function timedStart({ program, cores, home, busAddress, args = [] }) {
  const trace = path.join(home, 'start-trace.txt');
  fs.rmSync(trace, { force: true });
  const launch = cores === 'all' ? { program, args } : { program: 'taskset', args: ['-c', cores, program, ...args] };
  const app = await startApp(launch.args, { program: launch.program, pageScript: PAGE_PROBE, home, busAddress,
    env: { RAMU_START_TRACE: trace } });
  try {
    const page = await app.waitForReport('start', { timeoutMs: 600000 });
    if (process.env.BENCH_START_DUMP) {
      const line = { program, args, launchedAt: app.launchedAt, page, trace: fs.readFileSync(trace, 'utf8') };
      fs.appendFileSync(process.env.BENCH_START_DUMP, `${JSON.stringify(line)}\n`);
    }
    const absolute = { ...hostTrace(trace), ...helperStarts(app.pid) };
    for (const key of ['domInteractive', 'domContentLoadedEventEnd', 'locale', 'document', 'view', 'painted',
      'grid', 'engine', 'mesh', 'drawn']) {
      if (page[key] !== undefined) absolute[key] = page.origin + page[key];
    }
    const fromLaunch = Object.fromEntries(Object.entries(absolute).map(([k, v]) => [k, v - app.launchedAt]));
    const most = Math.max(...page.renders.map((r) => r[2]));
    const full = page.renders.find((r) => r[2] === most);
    if (page.renders.length) fromLaunch.firstRender = page.renders[0][1] - page.renders[0][0];
    if (full) fromLaunch.fullRender = full[1] - full[0];
    return fromLaunch;
  } finally {
    await app.stop({ keepHome: true });
  }
}

// A document of 6.7 MB: the start document with a torus of 100,000 triangles as an imported STL.
function autosaveText() {
  const doc = JSON.parse(fs.readFileSync(path.join(repo, 'app/core/start-document.nudo'), 'utf8'));
  const bytes = torusStlBytes({ tube: 200, ring: 250, radius: 30, thickness: 8, dx: 80 });
  doc.attachments = (doc.attachments || []).concat([{ vid: 'vidBenchTorus', filetype: 'model/stl', filename: 'torus.stl',
    content: Buffer.from(bytes).toString('base64') }]);
  doc.objects.push({ vid: 'vidBenchTorusPart', type: 'polygons', name: 'Torus', visible: true, move: { x: 0, y: 0, z: 0 },
    rotate: { x: 0, y: 0, z: 0 }, attachmentVids: ['vidBenchTorus'], color: { color: '#5ffa05ff' } });
  doc.lastmodify = Date.now();
  return JSON.stringify(doc);
}

// A document named on the command line: the start document under another name.
function openedFile(folder) {
  const doc = JSON.parse(fs.readFileSync(path.join(repo, 'app/core/start-document.nudo'), 'utf8'));
  doc.name = 'Geöffnet';
  const file = path.join(folder, 'opened.nudo');
  fs.writeFileSync(file, JSON.stringify(doc));
  return file;
}

// One round for one program: a first start in a new home, later starts, the opened file, the autosave.
async function round(program, cores, busAddress, autosave) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-start-'));
  try {
    const result = { first: await timedStart({ program, cores, home, busAddress }), later: [] };
    for (let i = 0; i < LATER_STARTS; i++) result.later.push(await timedStart({ program, cores, home, busAddress }));
    result.opened = await timedStart({ program, cores, home, busAddress, args: [openedFile(home)] });
    // As after the autosave of a document too large for local storage: the file holds it, local storage not.
    const data = path.join(home, 'data', IDENTIFIER);
    fs.rmSync(path.join(data, 'localstorage'), { recursive: true, force: true });
    fs.writeFileSync(path.join(data, 'autosave.json'), autosave);
    result.autosave = await timedStart({ program, cores, home, busAddress });
    return result;
  } finally {
    fs.rmSync(home, { recursive: true, force: true, maxRetries: 10 });
  }
}

function median(values) {
  const sorted = values.filter((v) => v !== undefined && !Number.isNaN(v)).sort((a, b) => a - b);
  if (!sorted.length) return undefined;
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const seconds = (ms) => (ms === undefined ? '' : (ms / 1000).toFixed(2));

function table(title, columns) {
  console.log(`\n${title}\n`);
  console.log(`| stage (ends at, s from launch) | ${columns.map((c) => c.name).join(' | ')} |`);
  console.log(`|---|${columns.map(() => '---:').join('|')}|`);
  for (const [key, label] of STAGES.concat(RENDERS)) {
    console.log(`| ${label} | ${columns.map((c) => seconds(median(c.starts.map((s) => s[key])))).join(' | ')} |`);
  }
}

const given = options();
const autosave = autosaveText();
const bus = startBus();
const busAddress = await bus.address;
const results = new Map(given.programs.map((p) => [p, []]));
const loads = [];
try {
  for (let r = 0; r < given.rounds; r++) {
    for (const program of given.programs) {
      loads.push(os.loadavg()[0]);
      results.get(program).push(await round(program, given.cores, busAddress, autosave));
      console.error(`round ${r + 1}/${given.rounds} ${program}: first ${seconds(results.get(program).at(-1).first.drawn)} s`);
    }
  }
} finally {
  bus.daemon.kill('SIGTERM');
}

console.log(`\nHeld to cores ${given.cores} (${os.cpus().length} in the machine), ${given.rounds} rounds, one session bus ` +
  `for all starts, load average ${Math.min(...loads).toFixed(1)}-${Math.max(...loads).toFixed(1)}; medians ` +
  `(later starts: ${LATER_STARTS} a round).`);
for (const [program, rounds] of results) {
  table(program, [
    { name: 'first start', starts: rounds.map((r) => r.first) },
    { name: 'later starts', starts: rounds.flatMap((r) => r.later) },
    { name: `autosave ${(autosave.length / 1e6).toFixed(1)} MB`, starts: rounds.map((r) => r.autosave) },
    { name: 'file on the command line', starts: rounds.map((r) => r.opened) },
  ]);
}
