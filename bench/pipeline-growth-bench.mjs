// Work of the shipped tool that must grow in step with its input: each case runs at 1x, 2x and 4x the
// input, so its time should about double from row to row (a quadratic cost would quadruple it).
// Usage: node bench/pipeline-growth-bench.mjs [path of torvane-cli] (default: build/resources/torvane-cli)
import { spawnSync } from 'node:child_process';
import { performance } from 'node:perf_hooks';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const tool = process.argv[2] || path.join(repo, 'build/resources/torvane-cli');

const cubeFaces = [[0, 2, 1], [1, 2, 3], [4, 5, 6], [5, 7, 6], [0, 1, 4], [1, 5, 4], [2, 6, 3], [3, 6, 7], [0, 4, 2],
  [2, 4, 6], [1, 3, 5], [3, 7, 5]];

// A text STL of a row of separate unit cubes, 12 facets each.
function asciiStl(facets) {
  const lines = ['solid row'];
  for (let c = 0; c < facets / 12; c++) {
    const corner = (i) => [2 * c + (i & 1), (i & 2) / 2, (i & 4) / 4];
    for (const face of cubeFaces) {
      lines.push('facet normal 0 0 0', ' outer loop', ...face.map((i) => `  vertex ${corner(i).join(' ')}`), ' endloop', 'endfacet');
    }
  }
  lines.push('endsolid row');
  return Buffer.from(lines.join('\n'));
}

// p_n = p_(n-1) + p_(n-1) down to p0 = 1, listed from p_n down: every parameter read before it is solved.
function doublingChain(n) {
  const objects = [];
  for (let i = n; i >= 1; i--) objects.push({ vid: `p${i}`, type: 'parameter', value: { value: `= {{p${i - 1}}}+{{p${i - 1}}}` } });
  objects.push({ vid: 'p0', type: 'parameter', value: { value: 1 } });
  objects.push({ vid: 'target', type: 'cube', size: { x: `= 1+{{p${n}}}/{{p${n}}}` } });
  return { objects };
}

// n unit cubes two apart in a square grid, the whole document built.
function manyCubes(n) {
  const side = Math.ceil(Math.sqrt(n));
  return { objects: Array.from({ length: n }, (_, i) =>
    ({ vid: `c${i}`, type: 'cube', size: { x: 1, y: 1, z: 1 }, move: { x: 2 * (i % side), y: 2 * Math.floor(i / side) } })) };
}

// A plate on a circle of n segments.
function plateOnCircle(n) {
  return { objects: [{ vid: 'r', type: 'circle', size: { diameter: 50, segments: n } },
    { vid: 'target', type: 'plate', outershell: 'r', size: { depth: 3 } }] };
}

// The start document's plate: a rounded rectangle with four through holes and a chamfered edge.
function holedPlate() {
  const hole = (vid, x, y) => ({ vid, type: 'circle', size: { diameter: 5 }, move: { x, y } });
  return { objects: [{ vid: 'r', type: 'rectangle', size: { x: 40, y: 50, corners: 3 } },
    hole('h1', 7, 7), hole('h2', 33, 7), hole('h3', 33, 43), hole('h4', 7, 43),
    { vid: 'target', type: 'plate', outershell: 'r', innercuts: ['h1', 'h2', 'h3', 'h4'].map((vid) => ({ vid, depth: 0 })),
      size: { depth: 3, faseTopOuter: 2 } }] };
}

// A 20 mm cube less a cylinder through it: the cube's top and bottom faces each get a hole of the
// cylinder's segments.
function cubeLessCylinder() {
  return { objects: [{ vid: 'k', type: 'cube', size: { x: 20, y: 20, z: 20 } },
    { vid: 'c', type: 'cylinder', size: { diameter: 10, height: 30 }, move: { x: 10, y: 10, z: -5 } },
    { vid: 'target', type: 'subtract', baseObjects: ['k'], subtractObjects: ['c'] }] };
}

// An M8 threaded rod of 20 mm, and a plate with an M8 threaded through hole.
function threads() {
  return { objects: [{ vid: 'rod', type: 'thread', size: { standard: 'M8', height: 20 } },
    { vid: 'r', type: 'rectangle', visible: false, size: { x: 30, y: 20, corners: 0 } },
    { vid: 'hole', type: 'thread', visible: false, size: { standard: 'M8', height: 10 }, move: { x: 10, y: 10 } },
    { vid: 'plate', type: 'plate', outershell: 'r', innercuts: [{ vid: 'hole', depth: 0 }], size: { depth: 5 } }] };
}

// An svg outline of one ring of n points on an ellipse of these radii.
function svgRing(n, rx, ry) {
  const ring = Array.from({ length: n }, (_, i) => [rx * Math.cos((2 * Math.PI * i) / n), ry * Math.sin((2 * Math.PI * i) / n)]);
  return { objects: [{ vid: 'target', type: 'svg', _polygons: [ring], size: { z: 2 } }] };
}

// An svg outline of n copies of one square (the copies' edges lie on one another).
function svgCopies(n) {
  const square = [[0, 0], [10, 0], [10, 10], [0, 10]];
  return { objects: [{ vid: 'target', type: 'svg', _polygons: Array.from({ length: n }, () => square), size: { z: 2 } }] };
}

// An svg outline of n squares of side 2 in rows of 100, each 1.5 from the last: every square crosses its
// neighbours' edges, every row the rows beside it.
function svgOverlappingSquares(n) {
  const square = (i) => {
    const x = 1.5 * (i % 100), y = 1.5 * Math.floor(i / 100);
    return [[x, y], [x + 2, y], [x + 2, y + 2], [x, y + 2]];
  };
  return { objects: [{ vid: 'target', type: 'svg', _polygons: Array.from({ length: n }, (_, i) => square(i)), size: { z: 2 } }] };
}

// A part of k included parts of a part of 100 cubes, each included part making 100 copies.
function wideIncludes(k) {
  const cubes = Array.from({ length: 100 }, (_, i) => ({ vid: `c${i}`, type: 'cube', size: { x: 1, y: 1, z: 1 }, move: { x: 2 * i } }));
  const middle = { attachments: [{ vid: 'p', filetype: 'ramu', content: { objects: cubes } }],
    objects: Array.from({ length: k }, (_, i) => ({ vid: `i${i}`, type: 'includepart', attachmentVid: 'p', move: { y: 2 * i } })) };
  return { attachments: [{ vid: 'm', filetype: 'ramu', content: middle }],
    objects: [{ vid: 'target', type: 'includepart', attachmentVid: 'm' }] };
}

const cases = [
  ...[24000, 48000, 96000].map((facets) => ({
    name: `STL import, text, ${facets} facets`,
    document: { attachments: [{ vid: 'stl', filetype: 'model/stl', content: asciiStl(facets).toString('base64') }],
      objects: [{ vid: 'target', type: 'polygons', attachmentVids: ['stl'] }] },
  })),
  ...[60, 120, 240].map((n) => ({ name: `doubling chain of ${n} parameters, deepest first`, document: doublingChain(n) })),
  ...[20000, 40000, 80000].map((n) => ({ name: `whole document of ${n} cubes`, vid: '_all_', document: manyCubes(n) })),
  ...[500000, 1000000, 2000000].map((n) => ({
    name: `expression of ${n} unclosed "{{"`,
    document: { objects: [{ vid: 'target', type: 'cube', size: { x: `= ${'{{'.repeat(n)}}`, y: 1, z: 1 } }] },
  })),
  ...[25000, 50000, 100000].map((n) => ({ name: `plate on a circle of ${n} segments`, document: plateOnCircle(n) })),
  ...[2048, 4096, 8192].map((r) => ({ name: `holed plate at ${3 * r} segments (export level)`, segments: 3 * r, document: holedPlate() })),
  ...[6144, 12288, 24576].map((n) => ({ name: `cube less a cylinder at ${n} segments`, segments: n,
    document: cubeLessCylinder() })),
  ...[3072, 6144, 12288].map((n) => ({ name: `M8 rod at ${n} segments`, vid: 'rod', segments: n, document: threads() })),
  ...[6144, 12288, 24576].map((n) => ({ name: `plate with an M8 threaded hole at ${n} segments`, vid: 'plate', segments: n,
    document: threads() })),
  ...[25000, 50000, 100000].map((n) => ({ name: `svg ring of ${n} points on a circle`, document: svgRing(n, 50, 50) })),
  ...[25000, 50000, 100000].map((n) => ({ name: `svg ring of ${n} points on an ellipse`, document: svgRing(n, 50, 20) })),
  ...[1000, 2000, 4000].map((n) => ({ name: `svg of ${n} copies of one square`, document: svgCopies(n) })),
  ...[2500, 5000, 10000].map((n) => ({ name: `svg of ${n} overlapping squares`, document: svgOverlappingSquares(n) })),
  ...[25, 50, 100].map((k) => ({ name: `included part of ${100 * k} cubes through includes`, document: wideIncludes(k) })),
];

console.log(`torvane-cli: ${tool}`);
for (const c of cases) {
  const payload = JSON.stringify({ jsonStr: JSON.stringify(c.document), vid: c.vid || 'target', segments: c.segments || 32 });
  const start = performance.now();
  const run = spawnSync(tool, ['build'], { input: payload, encoding: 'utf8', maxBuffer: 1 << 30 });
  const ms = performance.now() - start;
  if (run.status !== 0) throw new Error(`${c.name}: ${run.stderr}`);
  console.log(`${c.name.padEnd(52)} ${(ms / 1000).toFixed(3)} s  ${JSON.parse(run.stdout).numTri} triangles`);
}
