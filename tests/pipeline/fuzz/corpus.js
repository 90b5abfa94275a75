'use strict';
// Documents that must build into closed solids although their parts coincide or touch: the start document
// with an in-place copy of each of its objects (as "Kopieren" leaves it), radial arrays whose first and last
// copies coincide, a radial array of a grid of threads, and a seeded fuzz of coincident and coplanar copies.
const { startDocument } = require('./seeds.js');
const { generator } = require('./tool-run.js');

const SEED = 0xc0911a;
const FUZZED = 60;
// The build resolution of the page's view.
const SEGMENTS = 32;

const clone = (value) => JSON.parse(JSON.stringify(value));

const inPlaceCopies = startDocument.objects.filter((o) => o.visible !== false).map((o) => ({
  name: `start document + copy of ${o.type} ${o.vid}`,
  document: { ...startDocument, objects: [...startDocument.objects, { ...clone(o), vid: `${o.vid}_copy` }] },
  vid: '_all_',
}));

// count copies turned in steps of 360 / (count - 1) degrees: the last one lies on the first.
const radial = (name, objects, count, radius) => ({
  name,
  document: { objects: [...objects.map((o) => ({ ...o, visible: false })),
    { vid: 'ring', type: 'radialArray', baseObjects: [objects[objects.length - 1].vid], grid: { count, radius, angle: 360 } }] },
  vid: 'ring',
});

const radialArrays = [
  radial('radial array of a honeycomb, ends coinciding', [
    { vid: 'cell', type: 'cylinder', size: { diameter: 10, height: 4, tapering: 2, segments: 6 } },
    { vid: 'comb', type: 'hexagonalGrid', baseObjects: ['cell'], grid: { rows: 3, columns: 3, x: 10, y: 8.66 } },
  ], 5, 40),
  radial('radial array of a grid of cubes, ends coinciding', [
    { vid: 'cube', type: 'cube', size: { x: 5, y: 5, z: 5 } },
    { vid: 'cubes', type: 'grid', baseObjects: ['cube'], grid: { rows: 3, columns: 3, x: 5, y: 5 } },
  ], 4, 20),
  radial('radial array of a grid of threads', [
    { vid: 'screw', type: 'thread', size: { standard: 'M4', height: 6 } },
    { vid: 'screws', type: 'grid', baseObjects: ['screw'], grid: { rows: 2, columns: 2, x: 6, y: 6 } },
  ], 4, 15),
];

// Parts on a grid of PITCH cells, and their copies in place, moved by whole cells, stacked face to face,
// turned by quarter turns and mirrored, some cut by one another: faces coincide, edges and corners meet
// edges and faces.
const PITCH = 10;
const SHAPES = [
  { type: 'cube', size: { x: 10, y: 10, z: 10 } },
  { type: 'cube', size: { x: 20, y: 10, z: 5 } },
  { type: 'cylinder', size: { diameter: 10, height: 10, segments: 8 } },
  { type: 'cone', size: { diameter: 10, height: 10 } },
  { type: 'sphere', size: { diameter: 10 } },
  { type: 'triangle', size: { width: 10, height: 10, depth: 10 } },
];
const AXES = ['x', 'y', 'z'];

function fuzzed(r, index) {
  const objects = [];
  const add = (object) => objects.push({ ...object, vid: `o${objects.length}` });
  const cell = () => PITCH * (r.int(3) - 1);
  const step = () => r.pick([-PITCH, PITCH]);
  for (let n = 2 + r.int(2); n > 0; n--) add({ ...clone(r.pick(SHAPES)), move: { x: cell(), y: cell(), z: 0 } });
  const copies = [
    (o) => add(clone(o)),
    (o) => {
      const axis = r.pick(AXES);
      add({ ...clone(o), move: { ...o.move, [axis]: o.move[axis] + step() } });
    },
    (o) => add({ ...clone(o), move: { ...o.move, z: o.move.z + (o.size.z || o.size.height || o.size.diameter) } }),
    (o) => add({ ...clone(o), rotate: { [r.pick(AXES)]: 90 * (1 + r.int(3)) } }),
    (o) => add({ type: 'mirror', baseObjects: [o.vid], mirror: { axis: r.pick(AXES) }, move: { x: cell(), y: cell(), z: cell() } }),
    (o) => {
      const type = r.pick(['subtract', 'intersect']);
      add({ type, baseObjects: [o.vid], [`${type}Objects`]: [r.pick(objects).vid] });
    },
    (o) => add({ type: 'grid', baseObjects: [o.vid], grid: { rows: 1 + r.int(3), columns: 1 + r.int(3), x: PITCH, y: PITCH } }),
  ];
  for (let n = 3 + r.int(6); n > 0; n--) r.pick(copies)(r.pick(objects.filter((o) => o.size)));
  return { name: `fuzz ${index}`, document: { objects }, vid: '_all_' };
}

const r = generator(SEED);
const fuzz = Array.from({ length: FUZZED }, (_, i) => fuzzed(r, i));

const corpus = [...inPlaceCopies, ...radialArrays, ...fuzz].map((entry) => ({ ...entry, segments: SEGMENTS }));

module.exports = { corpus };
