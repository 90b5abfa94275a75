'use strict';
// The documents the fuzz starts from: the start document and small documents of the tool's tests, together
// covering every object family.
const fs = require('node:fs');
const path = require('node:path');

const startDocument = JSON.parse(fs.readFileSync(path.join(__dirname, '../../../app/core/start-document.nudo'), 'utf8'));

const cubeFaces = [[0, 2, 1], [1, 2, 3], [4, 5, 6], [5, 7, 6], [0, 1, 4], [1, 5, 4], [2, 6, 3], [3, 6, 7], [0, 4, 2],
  [2, 4, 6], [1, 3, 5], [3, 7, 5]];
const corner = (i) => [i & 1 ? 2 : 0, i & 2 ? 2 : 0, i & 4 ? 2 : 0];
const asciiStl = `solid c\n${cubeFaces.map((f) => `facet normal 0 0 0\n outer loop\n${f.map((i) =>
  `  vertex ${corner(i).join(' ')}\n`).join('')} endloop\nendfacet\n`).join('')}endsolid c\n`;
const binaryStl = Buffer.alloc(84 + 50 * 12);
binaryStl.writeUInt32LE(12, 80);
cubeFaces.forEach((f, t) => f.forEach((i, k) => corner(i).forEach((v, c) => binaryStl.writeFloatLE(v, 84 + 50 * t + 12 + 12 * k + 4 * c))));

const ring = (n, r, cx = 0, cy = 0) =>
  Array.from({ length: n }, (_, i) => [cx + r * Math.cos(2 * Math.PI * i / n), cy + r * Math.sin(2 * Math.PI * i / n)]);

const seeds = [
  startDocument,
  {
    objects: [
      { vid: 'p', type: 'parameter', value: { value: 20 }, info: { isimportant: 1 } },
      { vid: 'q', type: 'parameter', value: { value: '= {{p|2}}/3' } },
      { vid: 'a', type: 'cube', size: { x: '= {{p}}', y: 10, z: '= {{q}}*2' }, color: { color: '#ff0000' } },
      { vid: 'b', type: 'cylinder', size: { diameter: 4, height: 10, segments: 8 }, move: { x: 5, y: 5 } },
      { vid: 'cut', type: 'subtract', baseObjects: ['a'], subtractObjects: ['b'] },
      { vid: 'g', type: 'grid', baseObjects: ['b'], grid: { rows: 2, columns: 3, x: 12, y: 12 } },
      { vid: 'r', type: 'radialArray', baseObjects: ['b'], grid: { count: 4, radius: 20, angle: 270 } },
      { vid: 'm', type: 'mirror', baseObjects: ['cut'], mirror: { axis: 'y' } },
    ],
  },
  {
    objects: [
      { vid: 'r', type: 'rectangle', size: { x: 20, y: 10, corners: 2 } },
      { vid: 'c', type: 'circle', size: { diameter: 8, segments: 24 }, move: { x: 10, y: 5 } },
      { vid: 'm', type: 'merge2d', union: ['r'], subtract: ['c'], size: { offset: 1, copies: 'grid', copiesRows: 2, copiesColumns: 2, copiesX: 30, copiesY: 15 } },
      { vid: 'plate', type: 'plate', outershell: 'r', size: { depth: 3, faseTopOuter: 0.5 }, innercuts: [{ vid: 'c', depth: 0 }] },
      { vid: 's', type: 'slice', outershell: 'plate', size: { z: 1.5 } },
      { vid: 'l', type: 'lathe', outcut: ['c'], size: { segments: 16 } },
      { vid: 't', type: 'extrudetwist', baseObjects: ['r'], size: { height: 10, twist: 90, slices: 8 } },
      { vid: 'o', type: 'loft', bottom: ['r'], top: ['c'], size: { height: 10, wall: 1 } },
      { vid: 'svg', type: 'svg', _polygons: [ring(12, 5)], size: { z: 2 } },
      { vid: 'text', type: 'text', _polygons: [ring(8, 1), ring(8, 1, 3, 0)], size: { z: 1 } },
    ],
  },
  {
    attachments: [
      { vid: 'bin', filetype: 'model/stl', content: binaryStl.toString('base64') },
      { vid: 'txt', filetype: 'model/stl', content: Buffer.from(asciiStl).toString('base64') },
      { vid: 'part', filetype: 'ramu', content: { objects: [
        { vid: 'w', type: 'parameter', value: { value: 5 }, info: { isimportant: 1 } },
        { vid: 'k', type: 'cube', size: { x: '= {{w}}', y: 2, z: 2 } }] } },
    ],
    objects: [
      { vid: 'stl', type: 'polygons', attachmentVids: ['bin', 'txt'] },
      { vid: 'inc', type: 'includepart', attachmentVid: 'part', partvalues: ['= 3*2'] },
      { vid: 'th', type: 'thread', size: { standard: '|M3|*M4|M5', height: 6 } },
      { vid: 'hole', type: 'thread', size: { diameter: 3, screw: 0.5 }, move: { x: 5, y: 5 } },
      { vid: 'sq', type: 'rectangle', size: { x: 10, y: 10 } },
      { vid: 'tp', type: 'plate', outershell: 'sq', size: { depth: 4 }, innercuts: [{ vid: 'hole', depth: 0 }] },
      { vid: 'relief', type: 'bumpmesh', size: { x: 10, y: 10, base: 1, z: 2 }, _heightmap: [0, 255, 128, 64], _heightmapWidth: 2, _heightmapHeight: 2 },
      { vid: 'column', type: 'bumpmeshCylinder', size: { diameter: 10, height: 10, base: 4, segments: 12 }, _heightmap: [0, 255, 128, 64], _heightmapWidth: 2, _heightmapHeight: 2 },
      { vid: 'st', type: 'stretch', baseObjects: ['th'], scale: { x: 50, y: 200, z: 100 } },
      { vid: 'x', type: 'intersect', baseObjects: ['stl'], intersectObjects: ['inc'] },
    ],
  },
];

module.exports = { seeds, startDocument };
