'use strict';
// Build payloads that the mesh boolean once got wrong: the kernel corpus in tests/pipeline/kernel-corpus (or
// where TORVANE_KERNEL_CORPUS points). Each must end in one reply whose mesh is closed and manifold by index,
// without triangles of no area after the rounding to float32, and, where the exact result is known, of its
// volume.
const fs = require('node:fs');
const path = require('node:path');

const corpusDir = process.env.TORVANE_KERNEL_CORPUS || path.join(__dirname, '..', 'kernel-corpus');

// Volumes of the exact results (CGAL's exact corefinement, or by hand for boxes), with the relative
// tolerance the float32 reply allows.
const volumes = {
  'open-cube-copy-after-touching-union.json': [5000, 1e-9],
  'open-radial4-cube-1e-6deg.json': [1000, 1e-6],
  'self-radial3-cube-1e-6deg.json': [1000, 1e-6],
  'error-radial10-cube-1e-6deg.json': [1000, 1e-6],
  'union-4-boxes-open.payload.json': [963, 1e-9],
  'menger-L3-bars.payload.json': [8000, 1e-9],
  // the prism less its exact intersection with the thread (corefinement has no manifold difference of the two)
  'open-prism-minus-thread.json': [33.531097724376778, 1e-6],
};

// Documents with numbers beyond the bounds of a document: refused with an error naming the object and field.
const refused = {
  'negative-volume-stretch-1e300pct.json': 'object "s": x: 1e+300 is beyond 1e+09 in size',
  'empty-union-overlapping-cubes-at-1e15.json': 'object "a": x: 1e+15 is beyond 1e+09 in size',
};

// Results thinner than the tolerance (1e-9 of the operands' size): an empty reply or an error is as good as
// the sliver.
const belowTolerance = new Set([
  'empty-union-1e-4-cubes-at-1e5.json',
  // a wedge at most 4.6e-7 mm thick in a model 2e4 mm wide
  'volume-empty-instead-of-65mm3-sliver.json',
]);

// What still fails, and why.
const pending = {};

const payloadsIn = (dir) => fs.readdirSync(dir).filter((f) => f.endsWith('.json')).sort()
  .map((file) => ({ file, payload: fs.readFileSync(path.join(dir, file), 'utf8') }));

function kernelCorpus() {
  if (!fs.existsSync(corpusDir)) throw new Error(`kernel corpus not found at ${corpusDir} (TORVANE_KERNEL_CORPUS)`);
  return payloadsIn(corpusDir).map(({ file, payload }) => ({
    name: file, payload, volume: volumes[file], mayVanish: belowTolerance.has(file), pending: pending[file],
    refusedWith: refused[file],
  }));
}

module.exports = { kernelCorpus };
