// Smooth shading normals and crease lines for triangle meshes, on flat number lists only. The view's mesh
// worker runs the same functions: `RAMUEdge.program` is their source, an expression giving the same record.
(function () {
  'use strict';

  function edgeMath() {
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

    function weldTolerance(pos, points) {
      var lo = Infinity;
      var hi = -Infinity;
      for (var i = 0; i < points * 3; i++) {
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

    function tableSize(entries) {
      var size = 16;
      while (size < entries * 2) size *= 2;
      return size;
    }

    // A weld cell is this many tolerances wide: a point near none of its cell's sides finds every point within
    // the tolerance in its own cell, so a few cells are looked at per point rather than 27.
    var CELL_STEPS = 8;

    // Groups points that lie within a millionth of the points' span of the point that opened the group; groups
    // never chain. The points of a cell are found through chains in typed arrays keyed by the cell's hash.
    function weld(pos, points) {
      var eps = weldTolerance(pos, points);
      var size = CELL_STEPS * eps;
      var min = [Infinity, Infinity, Infinity];
      for (var i = 0; i < points; i++) {
        for (var a = 0; a < 3; a++) if (pos[i * 3 + a] < min[a]) min[a] = pos[i * 3 + a];
      }
      var cells = new Int32Array(points * 3);
      var mask = tableSize(points) - 1;
      var head = new Int32Array(mask + 1).fill(-1);
      var next = new Int32Array(points);
      for (i = 0; i < points; i++) {
        for (a = 0; a < 3; a++) cells[i * 3 + a] = Math.floor((pos[i * 3 + a] - min[a]) / size);
        var h = cellHash(cells[i * 3], cells[i * 3 + 1], cells[i * 3 + 2]) & mask;
        next[i] = head[h];
        head[h] = i;
      }
      var group = new Int32Array(points).fill(-1);
      var count = 0;
      var eps2 = eps * eps;
      // The neighbouring cells on each axis a point within the tolerance may lie in: those on the sides nearer
      // than two tolerances (one more than needed, for the rounding of the cell numbers).
      var near = 2 / CELL_STEPS;
      var from = [0, 0, 0];
      var to = [0, 0, 0];
      for (i = 0; i < points; i++) {
        if (group[i] >= 0) continue;
        var g = count++;
        group[i] = g;
        for (a = 0; a < 3; a++) {
          var inCell = (pos[i * 3 + a] - min[a]) / size - cells[i * 3 + a];
          from[a] = inCell < near ? -1 : 0;
          to[a] = inCell > 1 - near ? 1 : 0;
        }
        for (var dx = from[0]; dx <= to[0]; dx++) {
          for (var dy = from[1]; dy <= to[1]; dy++) {
            for (var dz = from[2]; dz <= to[2]; dz++) {
              var cx = cells[i * 3] + dx;
              var cy = cells[i * 3 + 1] + dy;
              var cz = cells[i * 3 + 2] + dz;
              for (var j = head[cellHash(cx, cy, cz) & mask]; j >= 0; j = next[j]) {
                if (group[j] >= 0) continue;
                if (cells[j * 3] !== cx || cells[j * 3 + 1] !== cy || cells[j * 3 + 2] !== cz) continue;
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

    // Weld groups per corner. An indexed mesh welds its vertices, so corners that share a vertex share a group;
    // groups are numbered in corner order either way.
    function weldCorners(positions, index, pos, corners) {
      if (!index) return weld(pos, corners);
      var vertices = Math.floor(positions.length / 3);
      var byVertex = weld(positions, vertices);
      var renumbered = new Int32Array(byVertex.count).fill(-1);
      var group = new Int32Array(corners);
      var count = 0;
      for (var i = 0; i < corners; i++) {
        var g = byVertex.group[index[i]];
        if (renumbered[g] < 0) renumbered[g] = count++;
        group[i] = renumbered[g];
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
      var group = welded.group;
      var valid = faces.valid;
      var start = new Int32Array(welded.count + 1);
      var t, k, a, b, c;
      for (t = 0; t < triangles; t++) {
        if (!valid[t]) continue;
        a = group[t * 3];
        b = group[t * 3 + 1];
        c = group[t * 3 + 2];
        start[a + 1]++;
        if (b !== a) start[b + 1]++;
        if (c !== a && c !== b) start[c + 1]++;
      }
      for (k = 0; k < welded.count; k++) start[k + 1] += start[k];
      var fill = start.slice(0, welded.count);
      var list = new Int32Array(start[welded.count]);
      for (t = 0; t < triangles; t++) {
        if (!valid[t]) continue;
        a = group[t * 3];
        b = group[t * 3 + 1];
        c = group[t * 3 + 2];
        list[fill[a]++] = t;
        if (b !== a) list[fill[b]++] = t;
        if (c !== a && c !== b) list[fill[c]++] = t;
      }
      return { start: start, list: list };
    }

    // What both passes need of a mesh: its corner positions, their weld groups and the face normals.
    function analyse(positions, index) {
      if (!index || !index.length) index = null;
      var corners = index ? index.length : Math.floor(positions.length / 3);
      var triangles = Math.floor(corners / 3);
      var pos = cornerPositions(positions, index);
      if (!triangles) return { pos: pos, corners: corners, triangles: 0 };
      return {
        pos: pos,
        corners: corners,
        triangles: triangles,
        welded: weldCorners(positions, index, pos, corners),
        faces: faceNormals(pos, triangles),
      };
    }

    // The shading normal of each weld group whose faces all lie within half the crease angle of their mean
    // direction, less a margin far above the rounding of the dot products: any two of them then lie within the
    // crease angle, so each corner of the group sums all of its faces, in the same order, to the same normal.
    function smoothGroups(inc, faceNormals, groups, creaseDeg) {
      var half = (creaseDeg * Math.PI) / 360 - 1e-6;
      var cosHalf = Math.cos(half);
      var normal = new Float64Array(groups * 3);
      var smooth = new Uint8Array(groups);
      if (!(half > 0) || creaseDeg > 180) return { normal: normal, smooth: smooth };
      for (var g = 0; g < groups; g++) {
        var from = inc.start[g];
        var to = inc.start[g + 1];
        var sx = 0, sy = 0, sz = 0, e, f;
        for (e = from; e < to; e++) {
          f = inc.list[e] * 3;
          sx += faceNormals[f];
          sy += faceNormals[f + 1];
          sz += faceNormals[f + 2];
        }
        var len = Math.sqrt(sx * sx + sy * sy + sz * sz);
        if (len <= 1e-12) continue;
        var mx = sx / len, my = sy / len, mz = sz / len;
        for (e = from; e < to; e++) {
          f = inc.list[e] * 3;
          if (faceNormals[f] * mx + faceNormals[f + 1] * my + faceNormals[f + 2] * mz < cosHalf) break;
        }
        if (e < to) continue;
        smooth[g] = 1;
        normal[g * 3] = mx;
        normal[g * 3 + 1] = my;
        normal[g * 3 + 2] = mz;
      }
      return { normal: normal, smooth: smooth };
    }

    // `mesh` is analyse(positions, index), passed when the caller runs both passes on one mesh.
    function expandAndSmooth(positions, colors, index, creaseDeg, mesh) {
      mesh = mesh || analyse(positions, index);
      var indexed = !!(index && index.length);
      var col = colors && indexed ? cornerPositions(colors, index) : colors || null;
      var normals = new Float32Array(mesh.corners * 3);
      var result = { positions: mesh.pos, colors: col, normals: normals, index: null };
      var triangles = mesh.triangles;
      if (!triangles) return result;

      var welded = mesh.welded;
      var faces = mesh.faces;
      var inc = incidence(welded, faces, triangles);
      var cosCrease = Math.cos((creaseDeg * Math.PI) / 180);
      var groups = smoothGroups(inc, faces.normals, welded.count, creaseDeg);

      for (var t = 0; t < triangles; t++) {
        for (var k = 0; k < 3; k++) {
          var corner = t * 3 + k;
          if (!faces.valid[t]) {
            normals[corner * 3 + 2] = 1;
            continue;
          }
          var g = welded.group[corner];
          if (groups.smooth[g]) {
            normals[corner * 3] = groups.normal[g * 3];
            normals[corner * 3 + 1] = groups.normal[g * 3 + 1];
            normals[corner * 3 + 2] = groups.normal[g * 3 + 2];
            continue;
          }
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

    // Sorts the entries [from, to) of the two lists by `high`, those of one value keeping their order: by
    // insertion where there are a few (the sides at a group), else as pairs.
    function sortByHigh(high, tri, from, to) {
      var i, j;
      if (to - from <= 16) {
        for (i = from + 1; i < to; i++) {
          var h = high[i];
          var t = tri[i];
          for (j = i; j > from && high[j - 1] > h; j--) {
            high[j] = high[j - 1];
            tri[j] = tri[j - 1];
          }
          high[j] = h;
          tri[j] = t;
        }
        return;
      }
      var items = [];
      for (i = from; i < to; i++) items.push([high[i], tri[i]]);
      items.sort(function (x, y) { return x[0] - y[0] || x[1] - y[1]; });
      for (i = from; i < to; i++) {
        high[i] = items[i - from][0];
        tri[i] = items[i - from][1];
      }
    }

    // Edges between two weld groups with their triangles: the first two triangles along each edge and how many
    // there are, in the order of the edges' smaller group and then their larger one. The sides go into a bucket
    // per smaller group, in triangle order, and each bucket is sorted by the larger group.
    function edgeTable(mesh) {
      var group = mesh.welded.group;
      var valid = mesh.faces.valid;
      var groups = mesh.welded.count;
      var start = new Int32Array(groups + 1);
      var t, k, a, b;
      for (t = 0; t < mesh.triangles; t++) {
        if (!valid[t]) continue;
        for (k = 0; k < 3; k++) {
          a = group[t * 3 + k];
          b = group[t * 3 + ((k + 1) % 3)];
          if (a !== b) start[Math.min(a, b) + 1]++;
        }
      }
      for (k = 0; k < groups; k++) start[k + 1] += start[k];
      var sides = start[groups];
      var high = new Int32Array(sides);
      var tri = new Int32Array(sides);
      var fill = start.slice(0, groups);
      for (t = 0; t < mesh.triangles; t++) {
        if (!valid[t]) continue;
        for (k = 0; k < 3; k++) {
          a = group[t * 3 + k];
          b = group[t * 3 + ((k + 1) % 3)];
          if (a === b) continue;
          var at = fill[Math.min(a, b)]++;
          high[at] = Math.max(a, b);
          tri[at] = t;
        }
      }
      var table = {
        count: 0,
        low: new Int32Array(sides),
        high: new Int32Array(sides),
        first: new Int32Array(sides),
        second: new Int32Array(sides),
        uses: new Int32Array(sides),
      };
      for (var low = 0; low < groups; low++) {
        sortByHigh(high, tri, start[low], start[low + 1]);
        for (var i = start[low]; i < start[low + 1];) {
          var j = i + 1;
          while (j < start[low + 1] && high[j] === high[i]) j++;
          var e = table.count++;
          table.low[e] = low;
          table.high[e] = high[i];
          table.first[e] = tri[i];
          table.second[e] = j - i > 1 ? tri[i + 1] : 0;
          table.uses[e] = j - i;
          i = j;
        }
      }
      return table;
    }

    function featureEdgeLines(positions, index, creaseDeg, mesh) {
      mesh = mesh || analyse(positions, index);
      if (!mesh.triangles) return { points: new Float32Array(0), pairs: new Uint32Array(0) };
      var pos = mesh.pos;
      var welded = mesh.welded;
      var G = welded.count;

      var points = new Float32Array(G * 3);
      var seen = new Uint8Array(G);
      for (var i = 0; i < mesh.corners; i++) {
        var g = welded.group[i];
        if (seen[g]) continue;
        seen[g] = 1;
        points[g * 3] = pos[i * 3];
        points[g * 3 + 1] = pos[i * 3 + 1];
        points[g * 3 + 2] = pos[i * 3 + 2];
      }

      var table = edgeTable(mesh);
      var cosCrease = Math.cos((creaseDeg * Math.PI) / 180);
      var pairs = [];
      for (var e = 0; e < table.count; e++) {
        if (table.uses[e] !== 2) continue;
        if (dot(mesh.faces.normals, table.first[e], mesh.faces.normals, table.second[e]) >= cosCrease) continue;
        pairs.push(table.low[e], table.high[e]);
      }
      return { points: points, pairs: Uint32Array.from(pairs) };
    }

    function float32(list) {
      return list instanceof Float32Array ? list : Float32Array.from(list);
    }

    // Corners alike in position, normal and colour, bit for bit, become one vertex, numbered as they first come,
    // with an index entry per corner in corner order (so draw groups keep their ranges). A smooth mesh then
    // shades each point once for all its triangles and splits only at creases and colour borders.
    function shareCorners(positions, normals, colors) {
      var words = function (list) { return new Uint32Array(list.buffer, list.byteOffset, list.length); };
      var p = words(positions);
      var n = words(normals);
      var c = colors ? words(colors) : null;
      var corners = Math.floor(positions.length / 3);
      var mask = tableSize(corners) - 1;
      var table = new Int32Array(mask + 1).fill(-1);
      var firstCorner = new Int32Array(corners);
      var index = new Uint32Array(corners);
      var mix = function (h, word) { return Math.imul(h ^ word, 0x9e3779b1) ^ (h >>> 15); };
      var count = 0;
      for (var k = 0; k < corners; k++) {
        var a = k * 3;
        var h = mix(mix(mix(mix(mix(mix(0, p[a]), p[a + 1]), p[a + 2]), n[a]), n[a + 1]), n[a + 2]);
        if (c) h = mix(mix(mix(h, c[a]), c[a + 1]), c[a + 2]);
        h &= mask;
        for (;;) {
          var v = table[h];
          if (v < 0) {
            table[h] = v = count++;
            firstCorner[v] = k;
            break;
          }
          var b = firstCorner[v] * 3;
          if (p[a] === p[b] && p[a + 1] === p[b + 1] && p[a + 2] === p[b + 2] && n[a] === n[b] && n[a + 1] === n[b + 1] && n[a + 2] === n[b + 2]
            && (!c || (c[a] === c[b] && c[a + 1] === c[b + 1] && c[a + 2] === c[b + 2]))) break;
          h = (h + 1) & mask;
        }
        index[k] = v;
      }
      var shared = function (list) {
        var out = new Float32Array(count * 3);
        for (var v = 0; v < count; v++) {
          var from = firstCorner[v] * 3;
          out[v * 3] = list[from];
          out[v * 3 + 1] = list[from + 1];
          out[v * 3 + 2] = list[from + 2];
        }
        return out;
      };
      return { positions: shared(positions), normals: shared(normals), colors: colors ? shared(colors) : null, index: index };
    }

    // What the view shades of a mesh: its vertices with smoothed normals (and colours) and the index of its
    // corners, each list its own, so that none is shared with the input or with `mesh`, which the crease lines
    // still read.
    function viewMeshArrays(positions, colors, index, smoothDeg, mesh) {
      var smooth = expandAndSmooth(positions, colors, index, smoothDeg, mesh);
      return shareCorners(float32(smooth.positions), smooth.normals, smooth.colors ? float32(smooth.colors) : null);
    }

    // The crease lines the view draws over a mesh.
    function viewLineArrays(positions, index, lineDeg, mesh) {
      var lines = featureEdgeLines(positions, index, lineDeg, mesh);
      return { linePoints: lines.points, linePairs: lines.pairs };
    }

    // What the view draws of a mesh: its shading and its crease lines.
    function viewArrays(positions, colors, index, smoothDeg, lineDeg) {
      var mesh = analyse(positions, index);
      return Object.assign(viewMeshArrays(positions, colors, index, smoothDeg, mesh), viewLineArrays(positions, index, lineDeg, mesh));
    }

    return {
      analyse: analyse,
      expandAndSmooth: expandAndSmooth,
      featureEdgeLines: featureEdgeLines,
      viewMeshArrays: viewMeshArrays,
      viewLineArrays: viewLineArrays,
      viewArrays: viewArrays,
    };
  }

  window.RAMUEdge = edgeMath();
  window.RAMUEdge.program = '(' + edgeMath.toString() + ')()';
})();
