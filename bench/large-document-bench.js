'use strict';
// Opening a large document in the real program, step by step, with the memory of its processes.
// Usage (after a build): xvfb-run -a -s "-screen 0 1920x1080x24" node bench/large-document-bench.js
//   [--kind meshes,objects] [--road dialog,argument] [--mb 200] [--cap-gb 8] [--limit-s 600]
//   [--program path/to/ramu3d] [--dump file-stem] [--still] [--change] [--tasks]
// kind "meshes": the start document with 3 imported meshes of a third of the size each; "objects": with 100
// meshes, each shown by a mesh object of its own. road "dialog": opened from the main menu's "Öffnen" once the
// start document is shown; "argument": named on the command line. Each run ends when every object of the opened
// document is shown and the autosave and its history entry are written, or at the time limit, or when the
// program's processes hold more than the cap together (they are then stopped). --program runs another build
// (an older one, for a before and after); --dump writes each run's steps and memory samples as JSON; --still stops the
// camera's and the lights' turning before the choice, so that the view draws only what changes; --change makes one
// change of the shown document (a move of 1 mm) and waits until the undo history has taken it; --tasks notes every
// callback (timer, animation frame, promise, event) that runs for more than 30 ms, with the start of its source.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startApp } = require('../tests/support/desktop');
const { writeLargeDocument } = require('./large-documents');
const { probeScript } = require('./large-document-probe');

function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  return at >= 0 && process.argv[at + 1] !== undefined ? process.argv[at + 1] : fallback;
}

const KINDS = option('kind', 'meshes,objects').split(',');
const ROADS = option('road', 'dialog,argument').split(',');
const MB = Number(option('mb', 200));
const CAP = Number(option('cap-gb', 8)) * 2 ** 30;
const LIMIT_MS = Number(option('limit-s', 600)) * 1000;
const PROGRAM = option('program', '');
const DUMP = option('dump', '');
const STILL = process.argv.includes('--still');
const CHANGE = process.argv.includes('--change');
const TASKS = process.argv.includes('--tasks');
const PAGE_BYTES = 4096;
const SAMPLE_MS = 100;

// The steps shown in the time line, at their first occurrence.
const MILESTONES = ['open chosen', 'host read', 'File', 'Blob.text', 'chosen file text', 'documentLoad.parse', 'document check',
  'sanitizeFile', 'open document', 'view clear', 'generateAll', 'panel.init', 'first mesh', 'all shown', 'host file written',
  'change made', 'change kept'];

function children() {
  const byParent = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!byParent.has(parent)) byParent.set(parent, []);
      byParent.get(parent).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  return byParent;
}

function descendants(root) {
  const byParent = children();
  const found = [];
  const open = [root];
  while (open.length) {
    const pid = open.pop();
    found.push(pid);
    open.push(...(byParent.get(pid) || []));
  }
  return found;
}

function kindOf(name) {
  if (/WebProc/.test(name)) return 'web';
  if (/Network/.test(name)) return 'network';
  if (/torvane/.test(name)) return 'tools';
  return /ramu3d/.test(name) ? 'host' : 'other';
}

// A process's proportional share of its resident pages: a page shared by several processes (a library, the
// memory the web process shares with the compositor) counts once in the sum over them, as it does in RSS for each.
function pssBytes(pid) {
  const line = /^Pss:\s+(\d+) kB$/m.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
  return line ? Number(line[1]) * 1024 : 0;
}

// Resident bytes (kinds) and proportional ones (pss) by kind of process: the program (host), its web process,
// network process and tools.
function sample(root) {
  const kinds = {};
  const pss = {};
  for (const pid of descendants(root)) {
    try {
      const kind = kindOf(fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim());
      const rss = Number(fs.readFileSync(`/proc/${pid}/statm`, 'utf8').split(' ')[1]) * PAGE_BYTES;
      const proportional = pssBytes(pid);
      kinds[kind] = (kinds[kind] || 0) + rss;
      pss[kind] = (pss[kind] || 0) + proportional;
    } catch {
      // gone meanwhile
    }
  }
  return { kinds, pss };
}

function programPid() {
  return descendants(process.pid).find((pid) => {
    try {
      return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === 'ramu3d';
    } catch {
      return false;
    }
  });
}

const gb = (bytes) => `${(bytes / 2 ** 30).toFixed(2)} GB`;
const sec = (ms) => `${(ms / 1000).toFixed(2)} s`;
const total = (kinds) => Object.values(kinds).reduce((a, b) => a + b, 0);

function sampleAt(samples, t) {
  let found = { kinds: {}, pss: {} };
  for (const s of samples) {
    if (s.t > t) break;
    found = s;
  }
  return found;
}

function printTimeline(steps, samples, zero) {
  console.log('step (first time)                         at       took   web RSS  all RSS  all PSS');
  const seen = new Set();
  for (const s of steps.filter((x) => x.t >= zero)) {
    const key = s.step === 'host file written' ? `${s.step} ${s.cmd}` : s.step;
    if (!MILESTONES.includes(s.step) || seen.has(key)) continue;
    seen.add(key);
    const { kinds, pss } = sampleAt(samples, s.t);
    console.log(`${key.padEnd(40)}  ${sec(s.t - zero).padStart(8)}  ${s.ms === undefined ? ''.padStart(8) : sec(s.ms).padStart(8)}  ${gb(kinds.web || 0)}  ${gb(total(kinds))}  ${gb(total(pss))}`);
  }
}

// What took the page's time, grouped by step and by the function that asked.
function printCosts(steps) {
  const groups = new Map();
  for (const s of steps.filter((x) => x.ms !== undefined && x.step !== 'first mesh')) {
    const key = [s.step, s.cmd, s.op, s.kind, s.by].filter(Boolean).join(' | ');
    const g = groups.get(key) || { count: 0, ms: 0, max: 0, chars: 0 };
    g.count++;
    g.ms += s.ms;
    g.max = Math.max(g.max, s.ms);
    g.chars += s.chars || s.sent || s.bytes || 0;
    groups.set(key, g);
  }
  console.log('\ncount     total   longest  moved   what (longest first)');
  [...groups].sort((a, b) => b[1].ms - a[1].ms).slice(0, 20).forEach(([key, g]) => {
    console.log(`${String(g.count).padStart(5)}  ${sec(g.ms).padStart(8)}  ${sec(g.max).padStart(8)}  ${(g.chars / 1e6).toFixed(0).padStart(4)} M  ${key.slice(0, 140)}`);
  });
}

// The peaks of each kind of process and of all together, in RSS and in PSS; what RSS counts more than once is
// the difference of the two sums in the sample where the PSS sum peaks.
function printPeaks(samples) {
  const peaks = (of) => {
    const peak = {};
    let together = 0;
    let at = null;
    for (const s of samples) {
      for (const [kind, bytes] of Object.entries(s[of])) peak[kind] = Math.max(peak[kind] || 0, bytes);
      if (total(s[of]) >= together) {
        together = total(s[of]);
        at = s;
      }
    }
    return { peak, together, at };
  };
  const line = ({ peak, together }) => `${Object.entries(peak).map(([k, v]) => `${k} ${gb(v)}`).join(', ')}; all together ${gb(together)}`;
  const rss = peaks('kinds');
  const pss = peaks('pss');
  console.log(`\npeak RSS: ${line(rss)}`);
  console.log(`peak PSS: ${line(pss)}`);
  if (pss.at) console.log(`RSS counts ${gb(total(pss.at.kinds) - pss.together)} more than PSS at the PSS peak`);
}

async function run(kind, road, document) {
  const app = await startApp(road === 'argument' ? [document.file] : [], {
    pageScript: probeScript(road, STILL, CHANGE, TASKS),
    env: road === 'dialog' ? { RAMU_TEST_DIALOG_ANSWER: document.file } : {},
    ...(PROGRAM ? { program: path.resolve(PROGRAM) } : {}),
  });
  const samples = [];
  const steps = () => app.reports().filter((r) => r.tag === 'step').map((r) => r.value);
  const startedAt = Date.now();
  let ended = null;
  let pid = null;
  while (!ended) {
    await new Promise((resolve) => setTimeout(resolve, SAMPLE_MS));
    pid = pid || programPid();
    if (pid) {
      const { kinds, pss } = sample(pid);
      samples.push({ t: Date.now(), kinds, pss });
      if (total(kinds) > CAP) ended = `stopped: the processes held ${gb(total(kinds))} together`;
    }
    const now = steps();
    const written = (cmd) => now.some((s) => s.step === 'host file written' && s.cmd === cmd);
    if (now.some((s) => s.step === 'all shown') && written('ramu_autosave_write') && written('ramu_history_write') &&
        (!CHANGE || now.some((s) => s.step === 'change kept'))) {
      ended = 'every object shown, autosave and history written';
    }
    const error = app.reports().find((r) => r.tag === 'error');
    if (error) ended = `page script failed: ${error.value}`;
    if (Date.now() - startedAt > LIMIT_MS) ended = `stopped after ${sec(LIMIT_MS)}`;
  }
  const done = steps().sort((a, b) => a.t - b.t);
  await app.stop();
  if (DUMP) fs.writeFileSync(`${DUMP}-${kind}-${road}.json`, JSON.stringify({ steps: done, samples }, null, 1));
  const chosen = done.find((s) => s.step === 'open chosen');
  const zero = road === 'dialog' && chosen ? chosen.t : app.launchedAt;
  console.log(`\n=== ${kind}, ${road} (${(document.bytes / 1e6).toFixed(0)} MB, ${document.objects} objects, ` +
    `${document.attachments} attachments): ${ended}; times from ${road === 'dialog' ? 'the choice of "Öffnen"' : 'the launch'}`);
  const after = samples.filter((s) => s.t >= zero);
  printTimeline(done, after, zero);
  printCosts(done);
  const shown = new Set(done.filter((s) => s.step === 'first mesh' || s.step === 'mesh failed').map((s) => s.vid));
  const missing = document.shown.filter((vid) => !shown.has(vid));
  if (missing.length) console.log(`\nnot shown: ${missing.length} objects (${missing.slice(0, 5).join(', ')}${missing.length > 5 ? ', ...' : ''})`);
  printPeaks(after);
  if (CHANGE) printChange(done);
}

// What the one change cost the page: the snapshot texts and history messages made after it, and the longest turn.
function printChange(steps) {
  const made = steps.find((s) => s.step === 'change made');
  const kept = steps.find((s) => s.step === 'change kept');
  if (!made || !kept) return;
  const between = steps.filter((s) => s.t >= made.t && s.t <= kept.t);
  console.log(`\nchange: history took it ${sec(kept.ms)} after; longest turn of the event loop meanwhile ${sec(kept.longest)}`);
  for (const s of between.filter((x) => x.step === 'JSON.stringify' || x.step === 'Worker.postMessage' || x.step === 'page busy')) {
    console.log(`  ${s.step.padEnd(20)} ${sec(s.ms).padStart(8)}  ${String(s.chars || '').padStart(10)}  ${[s.kind, s.by].filter(Boolean).join(' | ').slice(0, 100)}`);
  }
}

(async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-large-'));
  try {
    for (const kind of KINDS) {
      const document = writeLargeDocument(folder, kind, MB * 1e6);
      for (const road of ROADS) await run(kind, road, document);
    }
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
