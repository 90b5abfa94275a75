'use strict';
// Volume and bounds of triangle meshes, for comparing what different engines built.

// corners(t) gives the three [x, y, z] corners of triangle t.
function measure(count, corners) {
  let sixV = 0;
  const min = [Infinity, Infinity, Infinity];
  const max = [-Infinity, -Infinity, -Infinity];
  for (let t = 0; t < count; t++) {
    const [a, b, c] = corners(t);
    sixV += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
    for (const p of [a, b, c]) for (let k = 0; k < 3; k++) {
      min[k] = Math.min(min[k], p[k]);
      max[k] = Math.max(max[k], p[k]);
    }
  }
  return { triangles: count, volume: sixV / 6, min, max };
}

// The [x, y, z] corners of every triangle of a native tool's reply (Base64 vertex properties and indices).
function replyTriangles(reply) {
  const vp = Buffer.from(reply.vp, 'base64');
  const tv = Buffer.from(reply.tv, 'base64');
  const stride = 4 * reply.numProp;
  const corner = (i) => [0, 1, 2].map((k) => vp.readFloatLE(i * stride + 4 * k));
  const flip = reply.flipWinding === true;
  return Array.from({ length: tv.length / 12 }, (_, t) => {
    const [a, b, c] = [0, 4, 8].map((o) => tv.readUInt32LE(12 * t + o));
    return flip ? [corner(a), corner(c), corner(b)] : [corner(a), corner(b), corner(c)];
  });
}

function measureReply(reply) {
  const triangles = replyTriangles(reply);
  return measure(triangles.length, (t) => triangles[t]);
}

// Same volume within relTol of its size and same bounds within absTol millimetres.
function assertSameSolid(assert, actual, expected, { relTol, absTol }, label) {
  assert.ok(Math.abs(actual.volume - expected.volume) <= relTol * Math.abs(expected.volume),
    `${label}: volume ${actual.volume} against ${expected.volume}`);
  for (let k = 0; k < 3; k++) {
    assert.ok(Math.abs(actual.min[k] - expected.min[k]) <= absTol, `${label}: min[${k}] ${actual.min[k]} against ${expected.min[k]}`);
    assert.ok(Math.abs(actual.max[k] - expected.max[k]) <= absTol, `${label}: max[${k}] ${actual.max[k]} against ${expected.max[k]}`);
  }
}

// Uses of each directed edge, between corners compared by position. loops: lists of [x, y, z] corners
// (triangles or polygons).
function directedEdges(loops) {
  const count = new Map();
  for (const loop of loops) {
    loop.forEach((corner, i) => {
      const edge = `${corner}>${loop[(i + 1) % loop.length]}`;
      count.set(edge, (count.get(edge) || 0) + 1);
    });
  }
  return count;
}

const reverse = (edge) => edge.split('>').reverse().join('>');

// Directed edges that no loop runs the other way: 0 for a closed surface.
function unpairedEdges(loops) {
  const count = directedEdges(loops);
  let unpaired = 0;
  for (const [edge, n] of count) unpaired += Math.max(0, n - (count.get(reverse(edge)) || 0));
  return unpaired;
}

// Directed edges of a native tool's reply by vertex index that are not run exactly once, their reverse exactly
// once: none when the mesh is closed and manifold by index.
function edgesNotOnceEachWay(reply) {
  const tv = Buffer.from(reply.tv, 'base64');
  const count = new Map();
  for (let t = 0; t < tv.length / 12; t++) {
    for (let k = 0; k < 3; k++) {
      const key = `${tv.readUInt32LE(12 * t + 4 * k)}>${tv.readUInt32LE(12 * t + 4 * ((k + 1) % 3))}`;
      count.set(key, (count.get(key) || 0) + 1);
    }
  }
  let wrong = 0;
  for (const [edge, n] of count) if (n !== 1 || count.get(edge.split('>').reverse().join('>')) !== 1) wrong++;
  return wrong;
}

// Closed with every edge between exactly two triangles: each directed edge used once, its reverse once.
function isClosedOnce(triangles) {
  const count = directedEdges(triangles);
  for (const [edge, n] of count) if (n !== 1 || count.get(reverse(edge)) !== 1) return false;
  return true;
}

// Triangles of no area for their size: twice the area over the longest side (the height) under 1e-9 of the
// bounding box's diagonal. Small triangles of a sound shape are not counted.
function degenerateTriangles(triangles, { min, max }) {
  const limit = 1e-9 * Math.hypot(max[0] - min[0], max[1] - min[1], max[2] - min[2]);
  return triangles.filter(([a, b, c]) => {
    const u = [0, 1, 2].map((k) => b[k] - a[k]), v = [0, 1, 2].map((k) => c[k] - a[k]);
    const w = [0, 1, 2].map((k) => c[k] - b[k]);
    const twice = Math.hypot(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]);
    const longest = Math.max(Math.hypot(...u), Math.hypot(...v), Math.hypot(...w));
    return !(twice / longest >= limit);
  }).length;
}

function stlTriangles(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const corner = (t, k) => [0, 1, 2].map((i) => view.getFloat32(84 + 50 * t + 12 + 12 * k + 4 * i, true));
  return Array.from({ length: view.getUint32(80, true) }, (_, t) => [corner(t, 0), corner(t, 1), corner(t, 2)]);
}

function measureStl(bytes) {
  const triangles = stlTriangles(bytes);
  return measure(triangles.length, (t) => triangles[t]);
}


module.exports = {
  measure, measureStl, measureReply, replyTriangles, assertSameSolid, unpairedEdges, isClosedOnce, degenerateTriangles,
  edgesNotOnceEachWay, stlTriangles,
};
