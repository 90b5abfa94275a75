// The closed outlines of a 2D shape as rings of indices into one list of points, traced in one pass over its
// sides (the library's tracer looks for each new ring's start among all vertices, which grows with the square
// of the rings).
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var MIN_RING_AREA2 = 1e-10;

  function turnFrom(side, next) {
    var turn = next.direction().angleDegrees() - side.direction().angleDegrees();
    if (turn < -180) turn += 360;
    if (turn >= 180) turn -= 360;
    return turn;
  }

  // Where several sides leave one vertex (shapes touching at a corner), the ring turns most to the left.
  function nextSide(sides, leaving, side) {
    var best = 0;
    for (var k = 1; k < leaving.length; k++) {
      if (turnFrom(side, sides[leaving[k]]) > turnFrom(side, sides[leaving[best]])) best = k;
    }
    return leaving.splice(best, 1)[0];
  }

  // Rings in the shape's own turning (outer rings counter-clockwise, holes clockwise), rings of no area left
  // out; null when an outline does not close or nothing is left.
  RAMU3D.outlineRings = function (shape) {
    var sides = shape.canonicalized().sides;
    var leavingAt = new Map();
    sides.forEach(function (side, index) {
      var tag = side.vertex0.getTag();
      if (!leavingAt.has(tag)) leavingAt.set(tag, []);
      leavingAt.get(tag).push(index);
    });
    var used = new Uint8Array(sides.length);
    var points = [];
    var rings = [];
    for (var first = 0; first < sides.length; first++) {
      if (used[first]) continue;
      var start = sides[first].vertex0.getTag();
      var trail = [];
      var index = first;
      leavingAt.get(start).splice(leavingAt.get(start).indexOf(first), 1);
      while (true) {
        used[index] = 1;
        var side = sides[index];
        trail.push(side.vertex0.pos);
        var end = side.vertex1.getTag();
        if (end === start) break;
        var leaving = leavingAt.get(end);
        if (!leaving || !leaving.length) return null;
        index = nextSide(sides, leaving, side);
      }
      var area2 = 0;
      for (var i = 0; i < trail.length; i++) {
        var p = trail[i];
        var q = trail[(i + 1) % trail.length];
        area2 += p.x * q.y - q.x * p.y;
      }
      if (trail.length < 3 || Math.abs(area2) <= MIN_RING_AREA2) continue;
      rings.push(trail.map(function (p, k) { return points.length + k; }));
      trail.forEach(function (p) { points.push([p.x, p.y]); });
    }
    return rings.length ? { points: points, rings: rings } : null;
  };
})(typeof window !== 'undefined' ? window : self);
