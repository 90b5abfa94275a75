// The heavy documents of the pipeline benchmarks, each with the same solid made in manifold-3d.
const cube = (vid, x, y, z) => ({ vid, type: 'cube', size: { x, y, z } });
const cylinder = (vid, diameter, height, segments, x, y, z = 0) =>
  ({ vid, type: 'cylinder', size: { diameter, height, segments }, move: { x, y, z } });
const sphere = (vid, diameter, x = 0, y = 0, z = 0) => ({ vid, type: 'sphere', size: { diameter }, move: { x, y, z } });
const box = (vid, x, y, z, mx, my, mz) => ({ vid, type: 'cube', size: { x, y, z }, move: { x: mx, y: my, z: mz } });

const holes = Array.from({ length: 50 }, (_, i) => [8 + (i % 10) * 9, 10 + Math.floor(i / 10) * 18]);
const pins = Array.from({ length: 400 }, (_, i) => [(i % 20) * 10, Math.floor(i / 20) * 10]);
const levels = Array.from({ length: 10 }, (_, i) => i);
const balls = Array.from({ length: 100 }, (_, i) => [(i % 10) * 7, Math.floor(i / 10) * 7, (i % 3) * 2]);
const cells = Array.from({ length: 100 }, (_, i) => [(i % 10) * 10, Math.floor(i / 10) * 10]);
const drillings = Array.from({ length: 240 }, (_, i) => [5 + (i % 20) * 8, 5 + Math.floor(i / 20) * 8]);
const perforation = Array.from({ length: 2500 }, (_, i) => [1.5 + (i % 50) * 3, 1.5 + Math.floor(i / 50) * 3]);
const lattice = Array.from({ length: 1000 }, (_, i) =>
  [(i % 10) * 7, (Math.floor(i / 10) % 10) * 7, Math.floor(i / 100) * 7 + (i % 3)]);

// The bars a Menger sponge of the given depth cuts out of a cube of the given size: per hole of each level, a
// bar along every axis (2 longer than the cube), in the order the kernel corpus's menger-L3-bars lists them.
function mengerBars(size, depth) {
  const bars = [];
  const carve = (a, b, s, level) => {
    const t = s / 3;
    const n = bars.length;
    bars.push(box(`b${n}`, size + 2, t, t, -1, a + t, b + t), box(`b${n + 1}`, t, size + 2, t, a + t, -1, b + t),
      box(`b${n + 2}`, t, t, size + 2, a + t, b + t, -1));
    if (level === 1) return;
    for (let i = 0; i < 3; i++) {
      for (let j = 0; j < 3; j++) if (i !== 1 || j !== 1) carve(a + i * t, b + j * t, t, level - 1);
    }
  };
  carve(0, 0, size, depth);
  return bars;
}
const mengerL3 = mengerBars(27, 3);

// Equal tessellation: 142 segments give our sphere 19,880 triangles, 200 give manifold-3d's 20,000.
const sphereMinusCylinder = {
  name: 'sphere (~20k triangles) minus a 128-segment cylinder',
  segments: 142,
  objects: [sphere('s', 20), cylinder('c', 8, 30, 128, 0, 0, -15),
    { vid: 'target', type: 'subtract', baseObjects: ['s'], subtractObjects: ['c'] }],
  manifold: ({ Manifold }) => Manifold.sphere(10, 200)
    .subtract(Manifold.cylinder(30, 4, 4, 128).translate([0, 0, -15])),
};
const plateMinusCylinders = {
  name: 'plate minus 50 cylinders',
  segments: 96,
  objects: [cube('plate', 100, 100, 5), ...holes.map(([x, y], i) => cylinder(`h${i}`, 4, 7, 32, x, y, -1)),
    { vid: 'target', type: 'subtract', baseObjects: ['plate'], subtractObjects: holes.map((_, i) => `h${i}`) }],
  manifold: ({ Manifold }) => Manifold.difference([Manifold.cube([100, 100, 5]),
    ...holes.map(([x, y]) => Manifold.cylinder(7, 2, 2, 32).translate([x, y, -1]))]),
};
const sphereUnion = {
  name: 'union of 100 spheres',
  segments: 64,
  objects: [...balls.map(([x, y, z], i) => sphere(`b${i}`, 10, x, y, z)),
    { vid: 'target', type: 'union', baseObjects: balls.map((_, i) => `b${i}`) }],
  // manifold-3d subdivides an octahedron: 88 segments give 3,872 triangles a sphere, ours 64 give 3,968.
  manifold: ({ Manifold }) => Manifold.union(balls.map(([x, y, z]) => Manifold.sphere(5, 88).translate([x, y, z]))),
};

export const cases = [
  sphereMinusCylinder,
  plateMinusCylinders,
  sphereUnion,
  {
    name: 'union of 400 pins standing apart',
    segments: 96,
    objects: [...pins.map(([x, y], i) => cylinder(`p${i}`, 4, 10, 96, x, y)),
      { vid: 'target', type: 'union', baseObjects: pins.map((_, i) => `p${i}`) }],
    manifold: ({ Manifold }) => Manifold.union(pins.map(([x, y]) => Manifold.cylinder(10, 2, 2, 96).translate([x, y, 0]))),
  },
  {
    name: 'tower of 10 cylinders stacked face to face',
    segments: 96,
    objects: [...levels.map((i) => cylinder(`l${i}`, 20 - i, 5, 96, 0, 0, 5 * i)),
      { vid: 'target', type: 'union', baseObjects: levels.map((i) => `l${i}`) }],
    manifold: ({ Manifold }) => Manifold.union(levels.map((i) =>
      Manifold.cylinder(5, (20 - i) / 2, (20 - i) / 2, 96).translate([0, 0, 5 * i]))),
  },
];


// The boolean benchmark's rows: the kernel's workloads from a single cut to a grid of coplanar cells.
const cellCut = (n) => 10 * (10 * 10 - n / 2 * 9 * Math.sin(2 * Math.PI / n));
export const booleanRows = [
  {
    name: 'cube minus a 96-segment cylinder',
    segments: 96,
    objects: [cube('k', 20, 20, 20), cylinder('c', 10, 30, 96, 10, 10, -5),
      { vid: 'target', type: 'subtract', baseObjects: ['k'], subtractObjects: ['c'] }],
    manifold: ({ Manifold }) => Manifold.cube([20, 20, 20])
      .subtract(Manifold.cylinder(30, 5, 5, 96).translate([10, 10, -5])),
  },
  sphereMinusCylinder,
  { ...plateMinusCylinders, name: 'plate minus 50 cylinders, one subtract' },
  sphereUnion,
  {
    // Cells touching face to face: every union meets coplanar faces.
    name: '10 x 10 grid of cubes, each minus a cylinder, united',
    segments: 64,
    volume: cells.length * cellCut(64),
    objects: [cube('k', 10, 10, 10), cylinder('c', 6, 12, 64, 5, 5, -1),
      { vid: 'cell', type: 'subtract', baseObjects: ['k'], subtractObjects: ['c'] },
      { vid: 'target', type: 'grid', baseObjects: ['cell'], grid: { rows: 10, columns: 10, x: 10, y: 10 } }],
    // The same solid of placed primitives, subtracts and a union only, for native manifold's mfdoc.
    plainObjects: [...cells.flatMap(([x, y], i) => [box(`k${i}`, 10, 10, 10, x, y, 0),
      cylinder(`c${i}`, 6, 12, 64, x + 5, y + 5, -1),
      { vid: `cell${i}`, type: 'subtract', baseObjects: [`k${i}`], subtractObjects: [`c${i}`] }]),
    { vid: 'target', type: 'union', baseObjects: cells.map((_, i) => `cell${i}`) }],
    manifold: ({ Manifold }) => {
      const cell = Manifold.cube([10, 10, 10]).subtract(Manifold.cylinder(12, 3, 3, 64).translate([5, 5, -1]));
      return Manifold.union(cells.map(([x, y]) => cell.translate([x, y, 0])));
    },
  },
  {
    // The same document as the kernel corpus's menger-L3-bars.payload.json.
    name: 'Menger sponge of level 3: a 27 mm cube minus its 219 bars, one subtract',
    segments: 32,
    volume: 8000,
    builtIn: false,
    objects: [box('c', 27, 27, 27, 0, 0, 0), ...mengerL3,
      { vid: 'target', type: 'subtract', baseObjects: ['c'], subtractObjects: mengerL3.map((b) => b.vid) }],
    manifold: ({ Manifold }) => Manifold.difference([Manifold.cube([27, 27, 27]),
      ...mengerL3.map(({ size, move }) => Manifold.cube([size.x, size.y, size.z]).translate([move.x, move.y, move.z]))]),
  },
  {
    name: 'union of 1,000 overlapping spheres',
    segments: 32,
    builtIn: false,
    objects: [...lattice.map(([x, y, z], i) => sphere(`b${i}`, 10, x, y, z)),
      { vid: 'target', type: 'union', baseObjects: lattice.map((_, i) => `b${i}`) }],
    // 32 segments give our sphere 960 triangles, manifold-3d's 44 give 968.
    manifold: ({ Manifold }) => Manifold.union(lattice.map(([x, y, z]) => Manifold.sphere(5, 44).translate([x, y, z]))),
  },
  {
    // One large boolean: 708 segments give our sphere 499,848 triangles, 1,000 give manifold-3d's 500,000.
    name: 'sphere (~500k triangles) intersected with a cube',
    segments: 708,
    builtIn: false,
    objects: [sphere('s', 20), box('k', 14, 14, 14, -7, -7, -7),
      { vid: 'target', type: 'intersect', baseObjects: ['s'], intersectObjects: ['k'] }],
    manifold: ({ Manifold }) => Manifold.sphere(10, 1000).intersect(Manifold.cube([14, 14, 14], true)),
  },
  {
    // Cut one hole at a time, as a user does: each subtract takes the one before it as its base.
    name: 'plate minus 240 holes, one subtract after the other',
    segments: 32,
    builtIn: false,
    objects: [cube('plate', 160, 96, 5), ...drillings.map(([x, y], i) => cylinder(`h${i}`, 4, 7, 32, x, y, -1)),
      ...drillings.map((_, i) => ({ vid: i === drillings.length - 1 ? 'target' : `s${i}`, type: 'subtract',
        baseObjects: [i === 0 ? 'plate' : `s${i - 1}`], subtractObjects: [`h${i}`] }))],
    manifold: ({ Manifold }) => drillings.reduce((plate, [x, y]) =>
      plate.subtract(Manifold.cylinder(7, 2, 2, 32).translate([x, y, -1])), Manifold.cube([160, 96, 5])),
  },
  {
    name: '150 x 150 mm plate minus 2,500 holes, one subtract',
    segments: 32,
    builtIn: false,
    objects: [cube('plate', 150, 150, 5), ...perforation.map(([x, y], i) => cylinder(`h${i}`, 2, 7, 32, x, y, -1)),
      { vid: 'target', type: 'subtract', baseObjects: ['plate'], subtractObjects: perforation.map((_, i) => `h${i}`) }],
    manifold: ({ Manifold }) => Manifold.difference([Manifold.cube([150, 150, 5]),
      ...perforation.map(([x, y]) => Manifold.cylinder(7, 1, 1, 32).translate([x, y, -1]))]),
  },
];
