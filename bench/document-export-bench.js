'use strict';
// The exports of a union of 50 overlapping spheres (10 mm, 6 mm apart) on the native road: the page's export
// code (engine router, export kit, mesh add-on, 3MF writer) in node, its host calls running the shipped tool
// under `prlimit --as` (4 GB unless BENCH_TOOL_BYTES) and GNU time, from the call to the finished file: the
// time, the tool runs and their segments, the peak memory of the largest tool run and of this process, the
// file's triangles and bytes. The last row sends the tool what the page sent for the finest level before its
// exports were lowered by their estimate (each sphere alone fitted to the bound): stopped after
// BENCH_BEFORE_SECONDS (120) or by the memory limit.
// Usage (after a build): node bench/document-export-bench.js
const fs = require('fs');
const path = require('path');
const { spawn } = require('child_process');
const { loadRouter } = require('../tests/support/engine-addon');
const { loadScripts, REPO } = require('../tests/support/page-scripts');
const { sphereUnion } = require('../tests/support/export-documents');

const TOOL = process.env.TORVANE_CLI || path.join(REPO, 'build', 'resources', 'torvane-cli');
const TOOL_BYTES = Number(process.env.BENCH_TOOL_BYTES) || 4e9;
const BEFORE_SECONDS = Number(process.env.BENCH_BEFORE_SECONDS) || 120;

// One tool run under the memory limit and GNU time: { stdout, status, peakKb, stderr }.
function runTool(op, input, seconds) {
  return new Promise((resolve) => {
    const child = spawn('timeout', [String(seconds), '/usr/bin/time', '-f', 'peak %M', 'prlimit', `--as=${TOOL_BYTES}`, TOOL, op]);
    const out = [];
    let err = '';
    child.stdout.on('data', (chunk) => out.push(chunk));
    child.stderr.on('data', (chunk) => { err += chunk; });
    child.on('close', (status) => {
      const peak = /peak (\d+)/.exec(err);
      resolve({ stdout: Buffer.concat(out).toString('utf8'), status, peakKb: peak ? Number(peak[1]) : 0, stderr: err.replace(/peak \d+\s*$/, '').trim() });
    });
    child.stdin.end(input);
  });
}

// The page's export code on a host whose torvane_run is the tool; runs lists { op, segments, peakKb }.
async function exportPage() {
  const runs = [];
  const alerts = [];
  const host = async (cmd, args) => {
    if (cmd === 'torvane_probe') return '{"ok":true}';
    const payload = JSON.parse(args.payloadJson);
    const result = await runTool(args.op, args.payloadJson, 600);
    runs.push({ op: args.op, segments: payload.segments, peakKb: result.peakKb });
    if (result.status !== 0) throw new Error(result.stderr);
    return result.stdout;
  };
  const page = loadRouter({ host, globals: { alert: (text) => alerts.push(text) } });
  page.RAMU3D.menu = {};
  page.RAMU3D.ui = {};
  loadScripts(page, ['node_modules/jszip/dist/jszip.min.js', 'app/core/doc-export.js', 'app/files/threemf-writer.js', 'app/files/export-kit.js',
    'addons/EXPORT_mesh/mesh-texts.js', 'addons/EXPORT_mesh/mesh-export.js']);
  await page.RAMU3Daddons.VER_aviradazuruv.started;
  return { page, runs, alerts };
}

async function timed(label, start) {
  const { page, runs, alerts } = await exportPage();
  const file = new Promise((resolve) => { page.RAMU3D.offerDownload = (blob, name) => resolve({ blob, name }); });
  const began = process.hrtime.bigint();
  start(page);
  let wait;
  const outcome = await Promise.race([file, new Promise((resolve) => {
    wait = setInterval(() => { if (alerts.some((a) => /fehlgeschlagen/.test(a))) resolve(null); }, 50);
  })]);
  clearInterval(wait);
  const seconds = Number(process.hrtime.bigint() - began) / 1e9;
  const bytes = outcome ? Buffer.from(await outcome.blob.arrayBuffer()) : null;
  const triangles = bytes && outcome.name.endsWith('.stl') ? bytes.readUInt32LE(80) : null;
  console.log(`| ${label} | ${seconds.toFixed(1)} s | ${runs.length} (${[...new Set(runs.map((r) => r.segments))].join(', ')} segments) | ` +
    `${(Math.max(...runs.map((r) => r.peakKb), 0) / 1048576).toFixed(2)} GB | ${(process.resourceUsage().maxRSS / 1048576).toFixed(2)} GB | ` +
    `${outcome ? `${outcome.name}, ${triangles === null ? '' : `${triangles} triangles, `}${(bytes.length / 1048576).toFixed(1)} MB` : ''} | ${alerts.join(' ')} |`);
}

async function before() {
  const document = sphereUnion(50);
  const payload = JSON.stringify({ jsonStr: JSON.stringify(document), vid: 'union', segments: 3 * 8192, wantColors: false, fitSegments: true });
  const began = process.hrtime.bigint();
  const result = await runTool('build', payload, BEFORE_SECONDS);
  const seconds = Number(process.hrtime.bigint() - began) / 1e9;
  const told = result.stderr.split('\n').find((line) => line.startsWith('torvane-cli:'));
  const ending = result.status === 124 ? `stopped after ${BEFORE_SECONDS} s` : told || `exit status ${result.status}`;
  console.log(`| before: the union's STL at level 10 as the page asked for it (24576 segments) | ${seconds.toFixed(1)} s | 1 | ${(result.peakKb / 1048576).toFixed(2)} GB | | ${ending} | |`);
}

const ROWS = [
  ['Export menu: STL (the whole document)', (page, document) => page.RAMU3D.doc.exportSTL()],
  ['Export menu: 3MF', (page) => page.RAMU3D.doc.export3MF()],
  ['Export menu: PLY', (page) => page.RAMU3D.doc.exportMeshPLY()],
  ['the union\'s STL at level 10 (8192)', (page, document) => page.RAMU3D.async.generate(document, 'union', 'stl', 8192)],
  ['the whole document\'s STL at 8192', (page, document) => page.RAMU3D.async.generate(document, '_all_', 'stl', 8192)],
];

// Each row in a process of its own, so that its peak memory is its own.
async function main() {
  const row = process.argv.indexOf('--row');
  if (row !== -1) {
    const index = Number(process.argv[row + 1]);
    if (index === ROWS.length) return before().then(() => process.exit(0));
    const document = sphereUnion(50);
    // The page's timers (the engine's idle checks) would keep the row's process alive.
    return timed(ROWS[index][0], (page) => {
      page.RAMU3D.tabs = { tab1: { file: document } };
      ROWS[index][1](page, document);
    }).then(() => process.exit(0));
  }
  console.log(`tool ${TOOL}, limit ${TOOL_BYTES / 1e9} GB per run, ${require('os').cpus().length} cores, load ${require('os').loadavg()[0].toFixed(1)}`);
  console.log('| export | time | tool runs | largest tool run | the page\'s process | file | notice |');
  console.log('|---|---|---|---|---|---|---|');
  for (let i = 0; i <= ROWS.length; i++) {
    await new Promise((resolve) => spawn(process.execPath, [__filename, '--row', String(i)], { stdio: 'inherit' }).on('close', resolve));
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
