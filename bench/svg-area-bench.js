'use strict';
// Engraves every SVG file of a folder (and its subfolders) as the page reads it and compares the outline's
// area with the area librsvg's rsvg-convert paints; prints the drawings more than 3 % off and how many are
// within 3 %. With --tool it also sends each outline, prepared as the engine add-on prepares it, to the shipped
// tool (TORVANE_CLI, else build/resources/torvane-cli) and counts the solids that come back closed and within
// 3 % of the painted area times their height.
//
//   node bench/svg-area-bench.js FOLDER [--tool] [--limit N] [--quiet]
const fs = require('fs');
const path = require('path');
const vm = require('vm');
const { spawnSync } = require('child_process');
const { createEngineContext } = require('../tests/support/engine-context');
const { loadScripts } = require('../tests/support/page-scripts');
const { renderedArea } = require('../tests/support/svg-reference');
const { replyTriangles, isClosedOnce, measureReply } = require('../tests/support/mesh-measure');

const WIDTH = 50;
const HEIGHT = 1;
const PIXELS = 480;
const TOOL = process.env.TORVANE_CLI || path.join(__dirname, '..', 'build', 'resources', 'torvane-cli');

function options(argv) {
  const folder = argv.find((arg) => !arg.startsWith('--'));
  const limitAt = argv.indexOf('--limit');
  return { folder, tool: argv.includes('--tool'), quiet: argv.includes('--quiet'), limit: limitAt === -1 ? Infinity : Number(argv[limitAt + 1]) };
}

function svgFiles(folder) {
  return fs.readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) return svgFiles(full);
    return entry.name.toLowerCase().endsWith('.svg') ? [full] : [];
  }).sort();
}

// The engraving of one drawing: the outline's area in the drawing's units and the document the tool gets.
function engraver() {
  const context = createEngineContext();
  loadScripts(context, ['addons/VER_aviradazuruv/record.js', 'addons/VER_aviradazuruv/prepare.js']);
  context.console = { ...console, log: () => {}, warn: () => {}, error: () => {} };
  return (markup) => {
    const file = {
      objects: [{ vid: 's', type: 'svg', svgVid: 'a', size: { x: WIDTH, y: WIDTH, z: HEIGHT } }],
      attachments: [{ vid: 'a', filetype: 'image/svg+xml', filename: 'drawing.svg', content: Buffer.from(markup).toString('base64') }],
    };
    context.args = [file];
    return vm.runInContext(`(function (file) {
      var outline = RAMU3D.csgOps(file, 's', 32, '2d');
      var prepare = RAMU3Daddons.VER_aviradazuruv.prepare;
      var working = prepare.cloneForEngine(file);
      prepare.preprocessEngraving(working);
      return { area: outline && outline.sides && outline.sides.length ? outline.area() : 0, working: JSON.stringify(working) };
    }).apply(null, args)`, context);
  };
}

// The drawing's viewBox as the engraving reads it (else its width and height, else 100 by 100).
function viewBoxOf(markup) {
  const root = /<svg\b[^>]*>/i.exec(markup);
  const attribute = (name) => (root ? new RegExp(`\\s${name}\\s*=\\s*["']([^"']*)["']`).exec(root[0]) : null);
  const box = attribute('viewBox');
  const numbers = box ? box[1].trim().split(/[\s,]+/).map(Number) : [];
  if (numbers.length === 4 && numbers[2] > 0 && numbers[3] > 0) return { w: numbers[2], h: numbers[3] };
  const length = (name) => parseFloat((attribute(name) || [])[1]) || 100;
  return { w: length('width'), h: length('height') };
}

function toolVolume(working) {
  const run = spawnSync(TOOL, ['build'], { input: JSON.stringify({ jsonStr: working, vid: 's', segments: 64, wantColors: false }), encoding: 'utf8', maxBuffer: 1 << 28 });
  if (run.status !== 0) return { failed: run.stderr.trim().split('\n').pop() };
  const reply = JSON.parse(run.stdout);
  if (reply.empty || !reply.vp) return { volume: 0, closed: true };
  return { volume: measureReply(reply).volume, closed: isClosedOnce(replyTriangles(reply)) };
}

function run() {
  const settings = options(process.argv.slice(2));
  if (!settings.folder) throw new Error('usage: node bench/svg-area-bench.js FOLDER [--tool] [--limit N] [--quiet]');
  const engrave = engraver();
  const files = svgFiles(settings.folder).slice(0, settings.limit);
  const counts = { drawings: 0, within: 0, failed: 0, toolWithin: 0, toolClosed: 0, toolFailed: 0 };
  const started = Date.now();
  for (const file of files) {
    const markup = fs.readFileSync(file, 'utf8');
    const box = viewBoxOf(markup);
    const scale = WIDTH / Math.max(box.w, box.h);
    let painted;
    try {
      painted = renderedArea(markup, box, PIXELS / Math.max(box.w, box.h));
    } catch (error) {
      if (!settings.quiet) console.log(`skipped (rsvg-convert cannot read it)  ${file}`);
      continue;
    }
    counts.drawings++;
    const name = path.relative(settings.folder, file);
    let result;
    const t0 = Date.now();
    try {
      result = engrave(markup);
    } catch (error) {
      counts.failed++;
      console.log(`failed ${String(error.message).slice(0, 120)}  ${name}`);
      continue;
    }
    const ms = Date.now() - t0;
    const area = result.area / scale ** 2;
    const off = painted > 0 ? (area - painted) / painted : area > 0 ? Infinity : 0;
    const within = Math.abs(off) <= 0.03 || Math.abs(area - painted) <= 1e-9;
    if (within) counts.within++;
    let toolText = '';
    if (settings.tool) {
      const tool = toolVolume(result.working);
      if (tool.failed) {
        counts.toolFailed++;
        toolText = `  tool failed: ${tool.failed.slice(0, 80)}`;
      } else {
        const toolArea = tool.volume / HEIGHT / scale ** 2;
        const toolWithin = painted > 0 ? Math.abs(toolArea - painted) <= 0.03 * painted : toolArea === 0;
        if (toolWithin) counts.toolWithin++;
        if (tool.closed) counts.toolClosed++;
        if (!toolWithin || !tool.closed) toolText = `  tool ${(100 * (toolArea - painted) / (painted || 1)).toFixed(1)} %${tool.closed ? '' : ', open'}`;
      }
    }
    if ((!within || toolText) && !settings.quiet) console.log(`${(100 * off).toFixed(1).padStart(7)} %  ${String(ms).padStart(5)} ms  ${name}${toolText}`);
  }
  const seconds = ((Date.now() - started) / 1000).toFixed(1);
  console.log(`\n${counts.within} of ${counts.drawings} drawings within 3 % of the painted area (${counts.failed} failed), ${seconds} s`);
  if (settings.tool) console.log(`tool: ${counts.toolWithin} within 3 %, ${counts.toolClosed} closed, ${counts.toolFailed} failed`);
}

run();
