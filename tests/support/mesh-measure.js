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

// A reply of the native tool: Base64 vertex properties and triangle indices.
function measureReply(reply) {
  const vp = Buffer.from(reply.vp, 'base64');
  const tv = Buffer.from(reply.tv, 'base64');
  const stride = 4 * reply.numProp;
  const corner = (i) => [0, 1, 2].map((k) => vp.readFloatLE(i * stride + 4 * k));
  const flip = reply.flipWinding === true;
  return measure(reply.numTri, (t) => {
    const [a, b, c] = [0, 4, 8].map((o) => tv.readUInt32LE(12 * t + o));
    return flip ? [corner(a), corner(c), corner(b)] : [corner(a), corner(b), corner(c)];
  });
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

// Directed edges, between corners compared by position, that no loop runs the other way: 0 for a closed
// surface. loops: lists of [x, y, z] corners (triangles or polygons).
function unpairedEdges(loops) {
  const count = new Map();
  for (const loop of loops) {
    loop.forEach((corner, i) => {
      const edge = `${corner}>${loop[(i + 1) % loop.length]}`;
      count.set(edge, (count.get(edge) || 0) + 1);
    });
  }
  let unpaired = 0;
  for (const [edge, n] of count) {
    const [from, to] = edge.split('>');
    unpaired += Math.max(0, n - (count.get(`${to}>${from}`) || 0));
  }
  return unpaired;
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


module.exports = { measure, measureStl, measureReply, assertSameSolid, unpairedEdges, stlTriangles };
