'use strict';
// How the page's region step (RAMU3D.region.fill) grows with its input: a ring of n points on a circle, n/4
// squares in a row each overlapping the next (2 crossings a square), and a ring of random points whose
// crossings grow with the square of its points; each row at 1x, 2x and 4x, with the crossings met. A ring
// past the bound on crossings shows how long its refusal takes.
//
//   node bench/region-growth-bench.js
const vm = require('vm');
const { createEngineContext } = require('../tests/support/engine-context');

const context = createEngineContext();

function circle(n) {
  return [Array.from({ length: n }, (_, i) => [50 + 40 * Math.cos((2 * Math.PI * i) / n), 50 + 40 * Math.sin((2 * Math.PI * i) / n)])];
}

function squares(n) {
  return Array.from({ length: n / 4 }, (_, i) => [[i, 0], [i + 1.5, 0], [i + 1.5, 1.5], [i, 1.5]]);
}

function randomRing(n) {
  let state = 11;
  const next = () => (state = (state * 16807) % 2147483647) / 2147483647;
  return [Array.from({ length: n }, () => [100 * next(), 100 * next()])];
}

function measured(rings) {
  context.rings = rings;
  const start = process.hrtime.bigint();
  const result = vm.runInContext(`(function () {
    var budget = RAMU3D.region.budget();
    try {
      return { rings: RAMU3D.region.fill(rings, 'nonzero', budget).length, met: budget.limit - budget.left };
    } catch (error) {
      if (!error.bound) throw error;
      return { refused: true, met: budget.limit - budget.left };
    }
  })()`, context);
  return { seconds: Number(process.hrtime.bigint() - start) / 1e9, ...result };
}

const ROWS = [
  { name: 'ring on a circle', sizes: [25000, 50000, 100000], make: circle },
  { name: 'overlapping squares in a row', sizes: [25000, 50000, 100000], make: squares },
  { name: 'ring of random points', sizes: [200, 400, 800], make: randomRing },
  { name: 'past the bound', sizes: [4000], make: randomRing },
];

for (const row of ROWS) {
  const cells = row.sizes.map((n) => {
    const run = measured(row.make(n));
    return `${n} points, ${run.met} met: ${run.seconds.toFixed(2)} s${run.refused ? ' (refused)' : ''}`;
  });
  console.log(`${row.name.padEnd(30)} ${cells.join('   ')}`);
}
