// Flat caps of closed 2D outlines: rings grouped into outer rings with their holes and triangulated by earcut,
// with every ring point kept on the cap's edges, so that walls built on the same points close against it.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var ON_EDGE = 1e-9;

  function area2(points, ring) {
    var sum = 0;
    for (var i = 0, j = ring.length - 1; i < ring.length; j = i++) {
      var p = points[ring[j]];
      var q = points[ring[i]];
      sum += p[0] * q[1] - q[0] * p[1];
    }
    return sum;
  }

  function boxOf(points, ring) {
    var box = { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity };
    ring.forEach(function (index) {
      var p = points[index];
      if (p[0] < box.minX) box.minX = p[0];
      if (p[0] > box.maxX) box.maxX = p[0];
      if (p[1] < box.minY) box.minY = p[1];
      if (p[1] > box.maxY) box.maxY = p[1];
    });
    return box;
  }

  function boxHolds(outer, inner) {
    return outer.minX <= inner.minX && outer.minY <= inner.minY && outer.maxX >= inner.maxX && outer.maxY >= inner.maxY;
  }

  function inside(x, y, points, ring) {
    var result = false;
    for (var i = 0, j = ring.length - 1; i < ring.length; j = i++) {
      var a = points[ring[i]];
      var b = points[ring[j]];
      if ((a[1] > y) !== (b[1] > y) && x < a[0] + ((b[0] - a[0]) * (y - a[1])) / (b[1] - a[1])) result = !result;
    }
    return result;
  }

  // Each hole (a clockwise ring) goes to the smallest outer ring (counter-clockwise) around the middle of its
  // first side; the boxes keep the point tests to the outer rings that can hold it. Null when a hole has none.
  function groups(points, rings) {
    var entries = rings.map(function (ring) {
      return { ring: ring, area: area2(points, ring), box: boxOf(points, ring) };
    });
    var outers = entries
      .filter(function (entry) { return entry.area > 0; })
      .sort(function (a, b) { return a.area - b.area; })
      .map(function (entry) { return { entry: entry, holes: [] }; });
    var orphan = entries.some(function (hole) {
      if (hole.area > 0) return false;
      var p = points[hole.ring[0]];
      var q = points[hole.ring[1]];
      var x = (p[0] + q[0]) / 2;
      var y = (p[1] + q[1]) / 2;
      var home = null;
      for (var k = 0; k < outers.length && !home; k++) {
        var outer = outers[k].entry;
        if (outer.area >= -hole.area && boxHolds(outer.box, hole.box) && inside(x, y, points, outer.ring)) home = outers[k];
      }
      if (home) home.holes.push(hole.ring);
      return !home;
    });
    return orphan ? null : outers.map(function (outer) { return [outer.entry.ring].concat(outer.holes); });
  }

  function triangulate(points, group) {
    var flat = [];
    var holes = [];
    var indices = [];
    group.forEach(function (ring, r) {
      if (r > 0) holes.push(indices.length);
      ring.forEach(function (index) {
        indices.push(index);
        flat.push(points[index][0], points[index][1]);
      });
    });
    var local = root.earcut(flat, holes, 2);
    var triangles = [];
    for (var t = 0; t < local.length; t += 3) {
      var tri = [indices[local[t]], indices[local[t + 1]], indices[local[t + 2]]];
      var turn = triangleArea2(points, tri);
      if (turn < 0) triangles.push([tri[0], tri[2], tri[1]]);
      else if (turn > 0) triangles.push(tri);
    }
    return triangles;
  }

  function triangleArea2(points, tri) {
    var a = points[tri[0]], b = points[tri[1]], c = points[tri[2]];
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
  }

  // Where p lies on the side a-b strictly between its ends: its place from 0 at a to 1 at b, else null.
  function placeOnSide(p, a, b) {
    var dx = b[0] - a[0];
    var dy = b[1] - a[1];
    var lengthSquared = dx * dx + dy * dy;
    var cross = dx * (p[1] - a[1]) - dy * (p[0] - a[0]);
    if (!(lengthSquared > 0) || Math.abs(cross) > ON_EDGE * lengthSquared) return null;
    var t = (dx * (p[0] - a[0]) + dy * (p[1] - a[1])) / lengthSquared;
    return t > 0 && t < 1 ? t : null;
  }

  // Earcut leaves out points that lie on a straight run; the side that skips them meets, on its other side,
  // a chain of sides through them (of the ring or of other triangles). Each such triangle is fanned from its
  // third corner through the chain's points, so that every side has a partner running the other way.
  function mendSkippedPoints(points, rings, triangles) {
    var count = points.length;
    var key = function (a, b) { return a * count + b; };
    var sides = new Map();
    var add = function (a, b) { sides.set(key(a, b), (sides.get(key(a, b)) || 0) + 1); };
    triangles.forEach(function (tri) {
      add(tri[0], tri[1]);
      add(tri[1], tri[2]);
      add(tri[2], tri[0]);
    });
    rings.forEach(function (ring) {
      for (var i = 0, j = ring.length - 1; i < ring.length; j = i++) add(ring[i], ring[j]);
    });
    var open = new Map();
    sides.forEach(function (n, k) {
      var a = Math.floor(k / count);
      var b = k - a * count;
      if (sides.has(key(b, a))) return;
      if (!open.has(a)) open.set(a, []);
      open.get(a).push(b);
    });
    if (!open.size) return triangles;
    var take = function (a, b) {
      var ends = open.get(a);
      var at = ends ? ends.indexOf(b) : -1;
      if (at === -1) return false;
      ends.splice(at, 1);
      return true;
    };
    // The chain from b back to a through points on the side a-b, as those points from a to b; null if none.
    var chain = function (a, b) {
      var through = [];
      var at = b;
      var last = 1;
      while (at !== a) {
        var next = null;
        var ends = open.get(at) || [];
        for (var e = 0; e < ends.length && next === null; e++) {
          if (ends[e] === a) next = a;
          else {
            var t = placeOnSide(points[ends[e]], points[a], points[b]);
            if (t !== null && t < last) {
              next = ends[e];
              last = t;
            }
          }
        }
        if (next === null || through.length > count) return null;
        if (next !== a) through.push(next);
        at = next;
      }
      return through.reverse();
    };
    var mended = [];
    triangles.forEach(function (tri) {
      var pieces = [tri];
      for (var s = 0; s < 3 && pieces.length === 1; s++) {
        var a = tri[s];
        var b = tri[(s + 1) % 3];
        var c = tri[(s + 2) % 3];
        if (!(open.get(a) || []).includes(b)) continue;
        var run = chain(a, b);
        if (!run || !run.length) continue;
        var stops = [a].concat(run, [b]);
        pieces = [];
        for (var k = 0; k + 1 < stops.length; k++) {
          take(stops[k + 1], stops[k]);
          pieces.push([stops[k], stops[k + 1], c]);
        }
        take(a, b);
      }
      mended.push.apply(mended, pieces);
    });
    return mended;
  }

  // A group of many holes as the groups of its bands, else as itself.
  function piecesOf(points, group) {
    var bands = RAMU3D.capBands(points, group);
    var pieces = [];
    var whole = !bands || bands.some(function (band) {
      var grouped = groups(points, band);
      if (grouped) grouped.forEach(function (piece) { pieces.push(piece); });
      return !grouped;
    });
    return whole ? [group] : pieces;
  }

  // The cap of rings of indices into points (outer rings counter-clockwise, holes clockwise) as triangles of
  // indices, counter-clockwise; null when the rings do not form outer rings with holes or earcut misses area.
  // Where a region of many holes is cut into bands, the points on the cuts are added to points and rings.
  RAMU3D.capTriangles = function (points, rings) {
    var grouped = groups(points, rings);
    if (!grouped) return null;
    var triangles = [];
    var expected = 0;
    grouped.forEach(function (group) {
      group.forEach(function (ring) { expected += area2(points, ring); });
      piecesOf(points, group).forEach(function (piece) {
        triangulate(points, piece).forEach(function (tri) { triangles.push(tri); });
      });
    });
    var covered = triangles.reduce(function (sum, tri) { return sum + triangleArea2(points, tri); }, 0);
    if (Math.abs(covered - expected) > 1e-6 * Math.max(1, Math.abs(expected))) return null;
    return mendSkippedPoints(points, rings, triangles);
  };
})(typeof window !== 'undefined' ? window : self);
