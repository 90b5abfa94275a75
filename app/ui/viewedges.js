// Smooth shading normals and crease lines for triangle meshes, on flat number lists only.
(function () {
  'use strict';

  // Corner positions, one x, y, z per index entry (or the soup itself without an index).
  function cornerPositions(positions, index) {
    if (!index || !index.length) return positions;
    var out = new Float32Array(index.length * 3);
    for (var i = 0; i < index.length; i++) {
      var v = index[i] * 3;
      out[i * 3] = positions[v];
      out[i * 3 + 1] = positions[v + 1];
      out[i * 3 + 2] = positions[v + 2];
    }
    return out;
  }

  function weldTolerance(pos, corners) {
    var lo = Infinity;
    var hi = -Infinity;
    for (var i = 0; i < corners * 3; i++) {
      if (pos[i] < lo) lo = pos[i];
      if (pos[i] > hi) hi = pos[i];
    }
    var span = hi - lo;
    var eps = 1e-6 * (span > 0 ? span : 1);
    return eps > 0 && isFinite(eps) ? eps : 1e-9;
  }

  function cellHash(cx, cy, cz) {
    return Math.imul(cx, 73856093) ^ Math.imul(cy, 19349663) ^ Math.imul(cz, 83492791);
  }

  // Groups corners that lie within eps of the corner that opened the group; groups never chain.
  function weld(pos, corners, eps) {
    var min = [Infinity, Infinity, Infinity];
    for (var i = 0; i < corners; i++) {
      for (var a = 0; a < 3; a++) if (pos[i * 3 + a] < min[a]) min[a] = pos[i * 3 + a];
    }
    var cells = new Int32Array(corners * 3);
    var buckets = new Map();
    for (i = 0; i < corners; i++) {
      for (a = 0; a < 3; a++) cells[i * 3 + a] = Math.floor((pos[i * 3 + a] - min[a]) / eps);
      var h = cellHash(cells[i * 3], cells[i * 3 + 1], cells[i * 3 + 2]);
      var bucket = buckets.get(h);
      if (bucket) bucket.push(i);
      else buckets.set(h, [i]);
    }
    var group = new Int32Array(corners).fill(-1);
    var count = 0;
    var eps2 = eps * eps;
    for (i = 0; i < corners; i++) {
      if (group[i] >= 0) continue;
      var g = count++;
      group[i] = g;
      var cx = cells[i * 3];
      var cy = cells[i * 3 + 1];
      var cz = cells[i * 3 + 2];
      for (var dx = -1; dx <= 1; dx++) {
        for (var dy = -1; dy <= 1; dy++) {
          for (var dz = -1; dz <= 1; dz++) {
            var list = buckets.get(cellHash(cx + dx, cy + dy, cz + dz));
            if (!list) continue;
            for (var k = 0; k < list.length; k++) {
              var j = list[k];
              if (group[j] >= 0) continue;
              if (cells[j * 3] !== cx + dx || cells[j * 3 + 1] !== cy + dy || cells[j * 3 + 2] !== cz + dz) continue;
              var ex = pos[j * 3] - pos[i * 3];
              var ey = pos[j * 3 + 1] - pos[i * 3 + 1];
              var ez = pos[j * 3 + 2] - pos[i * 3 + 2];
              if (ex * ex + ey * ey + ez * ez <= eps2) group[j] = g;
            }
          }
        }
      }
    }
    return { group: group, count: count };
  }

  // Unit face normals; a zero-area triangle is marked invalid and keeps (0, 0, 0).
  function faceNormals(pos, triangles) {
    var normals = new Float64Array(triangles * 3);
    var valid = new Uint8Array(triangles);
    for (var t = 0; t < triangles; t++) {
      var p = t * 9;
      var ux = pos[p + 3] - pos[p], uy = pos[p + 4] - pos[p + 1], uz = pos[p + 5] - pos[p + 2];
      var vx = pos[p + 6] - pos[p], vy = pos[p + 7] - pos[p + 1], vz = pos[p + 8] - pos[p + 2];
      var nx = uy * vz - uz * vy;
      var ny = uz * vx - ux * vz;
      var nz = ux * vy - uy * vx;
      var len = Math.sqrt(nx * nx + ny * ny + nz * nz);
      if (len > 1e-12) {
        valid[t] = 1;
        normals[t * 3] = nx / len;
        normals[t * 3 + 1] = ny / len;
        normals[t * 3 + 2] = nz / len;
      }
    }
    return { normals: normals, valid: valid };
  }

  function dot(a, i, b, j) {
    return a[i * 3] * b[j * 3] + a[i * 3 + 1] * b[j * 3 + 1] + a[i * 3 + 2] * b[j * 3 + 2];
  }

  // Valid triangles listed once per distinct weld group among their corners, as offsets into one list.
  function incidence(welded, faces, triangles) {
    var start = new Int32Array(welded.count + 1);
    var groupsOf = function (t) {
      var a = welded.group[t * 3], b = welded.group[t * 3 + 1], c = welded.group[t * 3 + 2];
      var out = [a];
      if (b !== a) out.push(b);
      if (c !== a && c !== b) out.push(c);
      return out;
    };
    var t, k, gs;
    for (t = 0; t < triangles; t++) {
      if (!faces.valid[t]) continue;
      gs = groupsOf(t);
      for (k = 0; k < gs.length; k++) start[gs[k] + 1]++;
    }
    for (k = 0; k < welded.count; k++) start[k + 1] += start[k];
    var fill = start.slice(0, welded.count);
    var list = new Int32Array(start[welded.count]);
    for (t = 0; t < triangles; t++) {
      if (!faces.valid[t]) continue;
      gs = groupsOf(t);
      for (k = 0; k < gs.length; k++) list[fill[gs[k]]++] = t;
    }
    return { start: start, list: list };
  }

  function expandAndSmooth(positions, colors, index, creaseDeg) {
    var indexed = !!(index && index.length);
    var pos = cornerPositions(positions, index);
    var col = colors && indexed ? cornerPositions(colors, index) : colors || null;
    var corners = indexed ? index.length : Math.floor(positions.length / 3);
    var triangles = Math.floor(corners / 3);
    var normals = new Float32Array(corners * 3);
    var result = { positions: pos, colors: col, normals: normals, index: null };
    if (!triangles || !corners) return result;

    var welded = weld(pos, corners, weldTolerance(pos, corners));
    var faces = faceNormals(pos, triangles);
    var inc = incidence(welded, faces, triangles);
    var cosCrease = Math.cos((creaseDeg * Math.PI) / 180);

    for (var t = 0; t < triangles; t++) {
      for (var k = 0; k < 3; k++) {
        var corner = t * 3 + k;
        if (!faces.valid[t]) {
          normals[corner * 3 + 2] = 1;
          continue;
        }
        var g = welded.group[corner];
        var sx = 0, sy = 0, sz = 0;
        for (var e = inc.start[g]; e < inc.start[g + 1]; e++) {
          var other = inc.list[e];
          if (dot(faces.normals, other, faces.normals, t) < cosCrease) continue;
          sx += faces.normals[other * 3];
          sy += faces.normals[other * 3 + 1];
          sz += faces.normals[other * 3 + 2];
        }
        var len = Math.sqrt(sx * sx + sy * sy + sz * sz);
        if (len <= 1e-12) {
          sx = faces.normals[t * 3];
          sy = faces.normals[t * 3 + 1];
          sz = faces.normals[t * 3 + 2];
          len = 1;
        }
        normals[corner * 3] = sx / len;
        normals[corner * 3 + 1] = sy / len;
        normals[corner * 3 + 2] = sz / len;
      }
    }
    return result;
  }

  function featureEdgeLines(positions, index, creaseDeg) {
    var indexed = !!(index && index.length);
    var corners = indexed ? index.length : Math.floor(positions.length / 3);
    var triangles = Math.floor(corners / 3);
    if (!triangles) return { points: new Float32Array(0), pairs: new Uint32Array(0) };

    var pos = cornerPositions(positions, index);
    var welded = weld(pos, corners, weldTolerance(pos, corners));
    var faces = faceNormals(pos, triangles);
    var G = welded.count;

    var points = new Float32Array(G * 3);
    var seen = new Uint8Array(G);
    for (var i = 0; i < corners; i++) {
      var g = welded.group[i];
      if (seen[g]) continue;
      seen[g] = 1;
      points[g * 3] = pos[i * 3];
      points[g * 3 + 1] = pos[i * 3 + 1];
      points[g * 3 + 2] = pos[i * 3 + 2];
    }

    var edges = new Map();
    for (var t = 0; t < triangles; t++) {
      if (!faces.valid[t]) continue;
      for (var k = 0; k < 3; k++) {
        var a = welded.group[t * 3 + k];
        var b = welded.group[t * 3 + ((k + 1) % 3)];
        if (a === b) continue;
        var key = Math.min(a, b) * G + Math.max(a, b);
        var list = edges.get(key);
        if (list) list.push(t);
        else edges.set(key, [t]);
      }
    }

    var cosCrease = Math.cos((creaseDeg * Math.PI) / 180);
    var pairs = [];
    edges.forEach(function (tris, key) {
      if (tris.length !== 2 || dot(faces.normals, tris[0], faces.normals, tris[1]) >= cosCrease) return;
      pairs.push(Math.floor(key / G), key % G);
    });
    return { points: points, pairs: Uint32Array.from(pairs) };
  }

  window.RAMUEdge = { expandAndSmooth: expandAndSmooth, featureEdgeLines: featureEdgeLines };
})();
