// The heavy documents of the pipeline benchmarks, each with the same solid made in manifold-3d.
const cube = (vid, x, y, z) => ({ vid, type: 'cube', size: { x, y, z } });
const cylinder = (vid, diameter, height, segments, x, y, z = 0) =>
  ({ vid, type: 'cylinder', size: { diameter, height, segments }, move: { x, y, z } });
const sphere = (vid, diameter, x = 0, y = 0, z = 0) => ({ vid, type: 'sphere', size: { diameter }, move: { x, y, z } });

const holes = Array.from({ length: 50 }, (_, i) => [8 + (i % 10) * 9, 10 + Math.floor(i / 10) * 18]);
const pins = Array.from({ length: 400 }, (_, i) => [(i % 20) * 10, Math.floor(i / 20) * 10]);
const levels = Array.from({ length: 10 }, (_, i) => i);
const balls = Array.from({ length: 100 }, (_, i) => [(i % 10) * 7, Math.floor(i / 10) * 7, (i % 3) * 2]);

export const cases = [
  {
    name: 'sphere (~20k triangles) minus a 128-segment cylinder',
    segments: 142,
    objects: [sphere('s', 20), cylinder('c', 8, 30, 128, 0, 0, -15),
      { vid: 'target', type: 'subtract', baseObjects: ['s'], subtractObjects: ['c'] }],
    manifold: ({ Manifold }) => Manifold.sphere(10, 200)
      .subtract(Manifold.cylinder(30, 4, 4, 128).translate([0, 0, -15])),
  },
  {
    name: 'plate minus 50 cylinders',
    segments: 96,
    objects: [cube('plate', 100, 100, 5), ...holes.map(([x, y], i) => cylinder(`h${i}`, 4, 7, 32, x, y, -1)),
      { vid: 'target', type: 'subtract', baseObjects: ['plate'], subtractObjects: holes.map((_, i) => `h${i}`) }],
    manifold: ({ Manifold }) => holes.reduce((plate, [x, y]) =>
      plate.subtract(Manifold.cylinder(7, 2, 2, 32).translate([x, y, -1])), Manifold.cube([100, 100, 5])),
  },
  {
    name: 'union of 100 spheres',
    segments: 64,
    objects: [...balls.map(([x, y, z], i) => sphere(`b${i}`, 10, x, y, z)),
      { vid: 'target', type: 'union', baseObjects: balls.map((_, i) => `b${i}`) }],
    manifold: ({ Manifold }) => Manifold.union(balls.map(([x, y, z]) => Manifold.sphere(5, 64).translate([x, y, z]))),
  },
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

