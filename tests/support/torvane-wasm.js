'use strict';
// The built WebAssembly pipeline (env TORVANE_WASM_DIR) in node: loading it, handing it lists the way the
// page does, and reading its profiles and solids back as plain numbers.
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { measure } = require('./mesh-measure.js');

const DIR = process.env.TORVANE_WASM_DIR;

// The factory is an ES module; node's fetch cannot read a file path, so the bytes are handed in.
async function loadTorvane() {
  const { default: Torvane } = await import(pathToFileURL(path.join(DIR, 'torvane.js')).href);
  return Torvane({ wasmBinary: fs.readFileSync(path.join(DIR, 'torvane.wasm')) });
}

// Handles made during a test, deleted together at its end.
function scope() {
  const kept = [];
  return {
    keep(handle) {
      kept.push(handle);
      return handle;
    },
    free() {
      for (const handle of kept.splice(0)) handle.delete();
    },
  };
}

// A list class filled with items made by `make`. push_back copies, so what `make` made is deleted at once;
// handles given as items stay the caller's.
function list(m, className, items, make) {
  const out = new m[className]();
  for (const item of items) {
    const made = make(item);
    out.push_back(made);
    if (made !== item) made.delete();
  }
  return out;
}

const doubles = (m, values) => list(m, 'Vector_double', values, (v) => v);
const points = (m, pts) => list(m, 'Vector2_double', pts, (p) => doubles(m, p));
const contours = (m, rings) => list(m, 'Vector3_double', rings, (r) => points(m, r));
const profiles = (m, items) => list(m, 'Vector_crossSection', items, (p) => p);

// The flat rings of a profile as arrays.
function ringsOf(m, profile) {
  const rings = m._crossSectionToPolygons(profile);
  const out = [];
  for (let i = 0; i < rings.size(); i++) {
    const ring = rings.get(i);
    out.push(Array.from({ length: ring.size() }, (_, k) => ring.get(k)));
    ring.delete();
  }
  rings.delete();
  return out;
}

// Signed area (holes count negative) and bounding box of flat rings.
function measureRings(rings) {
  let area = 0;
  const min = [Infinity, Infinity];
  const max = [-Infinity, -Infinity];
  for (const r of rings) {
    for (let i = 0; i < r.length; i += 2) {
      const j = (i + 2) % r.length;
      area += (r[i] * r[j + 1] - r[j] * r[i + 1]) / 2;
      for (const k of [0, 1]) {
        min[k] = Math.min(min[k], r[i + k]);
        max[k] = Math.max(max[k], r[i + k]);
      }
    }
  }
  return { rings: rings.length, area, min, max };
}

// Volume, bounds and triangle count of a solid's mesh.
function measureSolid(solid) {
  const { vertProperties: vp, triVerts: tv, numProp: stride } = solid.getMesh();
  const corner = (i) => [vp[i * stride], vp[i * stride + 1], vp[i * stride + 2]];
  return measure(tv.length / 3, (t) => [corner(tv[3 * t]), corner(tv[3 * t + 1]), corner(tv[3 * t + 2])]);
}

module.exports = { loadTorvane, scope, doubles, points, contours, profiles, ringsOf, measureRings, measureSolid };
