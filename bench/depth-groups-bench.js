'use strict';
// The 3D view's depth groups (RAMU3D.viewDepth.groups), computed again at every mesh that arrives: the time of one
// grouping for n objects side by side in a square grid and for n objects heaped at random over a small area.
// Usage: node bench/depth-groups-bench.js [n ...]
const { createPageContext, loadScripts } = require('../tests/support/page-scripts');

const { RAMU3D } = loadScripts(createPageContext(), ['app/ui/view/depth.js']);
const box = (x, y, w, d) => ({ min: { x, y, z: 0 }, max: { x: x + w, y: y + d, z: 20 } });

function layouts(n) {
  const side = Math.ceil(Math.sqrt(n));
  let state = 12345;
  const next = () => ((state = (state * 1103515245 + 12345) % 2147483648) / 2147483648);
  return {
    grid: Array.from({ length: n }, (_, i) => box((i % side) * 4, Math.floor(i / side) * 4, 2, 2)),
    heap: Array.from({ length: n }, () => box(next() * 200, next() * 200, 1 + next() * 10, 1 + next() * 10)),
  };
}

function timeOf(boxes, repeats) {
  const vids = boxes.map((_, i) => `v${i}`);
  const map = new Map(vids.map((v, i) => [v, boxes[i]]));
  RAMU3D.viewDepth.groups(vids, map);
  const start = process.hrtime.bigint();
  for (let r = 0; r < repeats; r++) RAMU3D.viewDepth.groups(vids, map);
  return Number(process.hrtime.bigint() - start) / 1e6 / repeats;
}

const sizes = process.argv.slice(2).map(Number).filter((n) => n > 0);
console.log('objects | grid (ms) | heap (ms)');
for (const n of sizes.length ? sizes : [500, 1000, 2000, 4000]) {
  const { grid, heap } = layouts(n);
  console.log(`${n} | ${timeOf(grid, 5).toFixed(1)} | ${timeOf(heap, 5).toFixed(1)}`);
}
