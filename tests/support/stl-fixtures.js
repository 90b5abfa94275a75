'use strict';
// STL files of a cube for the import tests: binary with a chosen header, and ASCII.

// A binary STL of the triangles, each [[x, y, z] x 3], the header text at its start.
function binaryStl(triangles, header = '') {
  const bytes = Buffer.alloc(84 + 50 * triangles.length);
  bytes.write(header, 0, 80, 'latin1');
  bytes.writeUInt32LE(triangles.length, 80);
  triangles.forEach((t, i) => t.flat().forEach((v, k) => bytes.writeFloatLE(v, 84 + 50 * i + 12 + 4 * k)));
  return bytes;
}

const cubeCorners = (s) => [0, 1, 2, 3, 4, 5, 6, 7].map((i) => [i & 1 ? s : 0, i & 2 ? s : 0, i & 4 ? s : 0]);
const cubeFaces = [[0, 2, 1], [1, 2, 3], [4, 5, 6], [5, 7, 6], [0, 1, 4], [1, 5, 4], [2, 6, 3], [3, 6, 7], [0, 4, 2], [2, 4, 6], [1, 3, 5], [3, 7, 5]];
const cubeTriangles = (s) => cubeFaces.map((f) => f.map((i) => cubeCorners(s)[i]));

// A cube of edge s from the origin, outward facing.
const cubeStl = (s, header = '') => binaryStl(cubeTriangles(s), header);

const asciiCubeStl = (s) => `solid c\n${cubeTriangles(s).map((t) => `facet normal 0 0 0\n outer loop\n${t.map((p) =>
  `  vertex ${p.join(' ')}\n`).join('')} endloop\nendfacet\n`).join('')}endsolid c\n`;

// The bytes of a binary STL of a torus around the z axis, outward facing: 2 x tube x ring triangles, shifted
// by dx along x. Plain JavaScript without Node's Buffer, so that a page script can carry its source text.
function torusStlBytes({ tube, ring, radius, thickness, dx = 0 }) {
  const bytes = new Uint8Array(84 + 100 * tube * ring);
  const view = new DataView(bytes.buffer);
  view.setUint32(80, 2 * tube * ring, true);
  const point = (i, j) => {
    const v = (2 * Math.PI * (i % tube)) / tube, u = (2 * Math.PI * (j % ring)) / ring;
    const r = radius + thickness * Math.cos(v);
    return [dx + r * Math.cos(u), r * Math.sin(u), thickness * Math.sin(v)];
  };
  let offset = 84;
  const put = (corners) => {
    corners.forEach((corner, c) => corner.forEach((value, k) => view.setFloat32(offset + 12 + 12 * c + 4 * k, value, true)));
    offset += 50;
  };
  for (let i = 0; i < tube; i++) {
    for (let j = 0; j < ring; j++) {
      const a = point(i, j), b = point(i, j + 1), c = point(i + 1, j + 1), d = point(i + 1, j);
      put([a, b, c]);
      put([a, c, d]);
    }
  }
  return bytes;
}

const torusStl = (params) => Buffer.from(torusStlBytes(params).buffer);

module.exports = { binaryStl, cubeTriangles, cubeStl, asciiCubeStl, torusStlBytes, torusStl };
