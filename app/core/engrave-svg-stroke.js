// The outline of a stroke as pieces whose union is the stroke: a quadrilateral along each segment, a wedge
// on the outer side of each join (miter, round or bevel) and the caps of open subpaths (butt, round or
// square), each a ring running counter-clockwise. The region step unites them.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var engrave = (RAMU3D.engrave = RAMU3D.engrave || {});

  // Segments that turn by less than this (in radians) meet without a join: its wedge would be narrower than a
  // millionth of the stroke.
  var STRAIGHT = 1e-6;
  // How far into the quadrilaterals a join's tip lies, in half widths.
  var TIP_DEPTH = 0.5;

  function distinct(points) {
    var kept = [];
    points.forEach(function (p) {
      var last = kept[kept.length - 1];
      if (!last || last[0] !== p[0] || last[1] !== p[1]) kept.push(p);
    });
    return kept;
  }

  function along(p, d, n, a, b) {
    return [p[0] + d[0] * a + n[0] * b, p[1] + d[1] * a + n[1] * b];
  }

  function direction(p, q) {
    var dx = q[0] - p[0], dy = q[1] - p[1];
    var length = Math.sqrt(dx * dx + dy * dy);
    return [dx / length, dy / length];
  }

  // Points on the circle of radius h about c from angle a0 to a1 (counter-clockwise when a1 > a0) between the
  // ends given, which are taken as they are, so that pieces meeting there share them exactly.
  function arc(c, h, a0, a1, from, to, tolerance) {
    var steps = engrave._turnSteps(a1 - a0, h, tolerance);
    var points = [from];
    for (var k = 1; k < steps; k++) {
      var a = a0 + ((a1 - a0) * k) / steps;
      points.push([c[0] + h * Math.cos(a), c[1] + h * Math.sin(a)]);
    }
    points.push(to);
    return points;
  }

  // The wedge on the outer side of the join at p, from the end of one segment's quadrilateral (a) to the start
  // of the next one's (b). Its tip lies inside both quadrilaterals rather than on their ends, so that the
  // pieces overlap instead of meeting along a side.
  function join(p, d1, d2, h, stroke, tolerance) {
    var cross = d1[0] * d2[1] - d1[1] * d2[0];
    var dot = d1[0] * d2[0] + d1[1] * d2[1];
    var turn = Math.atan2(cross, dot);
    if (Math.abs(turn) < STRAIGHT) return null;
    // The outer side is to the right of a left turn and to the left of a right turn.
    var side = turn > 0 ? -1 : 1;
    var o1 = [-d1[1] * side, d1[0] * side];
    var o2 = [-d2[1] * side, d2[0] * side];
    var a = [p[0] + o1[0] * h, p[1] + o1[1] * h];
    var b = [p[0] + o2[0] * h, p[1] + o2[1] * h];
    var inward = direction(d1, d2);
    var tip = [p[0] + inward[0] * h * TIP_DEPTH, p[1] + inward[1] * h * TIP_DEPTH];
    if (stroke.join === 'round') {
      var start = Math.atan2(o1[1], o1[0]);
      return [tip].concat(arc(p, h, start, start + turn, a, b, tolerance));
    }
    var ratio = Math.sqrt(2 / (1 + dot));
    if (stroke.join !== 'miter' || ratio > stroke.miterLimit) return [tip, a, b];
    var scale = h / (1 + (o1[0] * o2[0] + o1[1] * o2[1]));
    return [tip, a, [p[0] + (o1[0] + o2[0]) * scale, p[1] + (o1[1] + o2[1]) * scale], b];
  }

  // The cap at the end p of a segment running along d, whose quadrilateral ends at p - n h and p + n h.
  function cap(p, d, h, kind, tolerance) {
    var n = [-d[1], d[0]];
    var right = along(p, d, n, 0, -h);
    var left = along(p, d, n, 0, h);
    if (kind === 'square') return [right, along(p, d, n, h, -h), along(p, d, n, h, h), left];
    if (kind !== 'round') return null;
    var start = Math.atan2(-n[1], -n[0]);
    return arc(p, h, start, start + Math.PI, right, left, tolerance);
  }

  // A subpath of one point: a dot where the caps are round or square (square ones along the x axis).
  function dot(p, h, kind, tolerance) {
    if (kind === 'round') return arc(p, h, 0, 2 * Math.PI, [p[0] + h, p[1]], [p[0] + h, p[1]], tolerance).slice(1);
    if (kind === 'square') return [[p[0] - h, p[1] - h], [p[0] + h, p[1] - h], [p[0] + h, p[1] + h], [p[0] - h, p[1] + h]];
    return null;
  }

  function counterClockwise(ring) {
    return RAMU3D._ringArea2(ring) < 0 ? ring.reverse() : ring;
  }

  // The pieces of the stroke of subpaths ({points, closed}, in the units of stroke.width) with stroke.join,
  // stroke.cap and stroke.miterLimit; round parts within tolerance.
  engrave._strokeRings = function (subpaths, stroke, tolerance) {
    var h = stroke.width / 2;
    var pieces = [];
    function keep(ring) {
      if (ring) pieces.push(ring);
    }
    if (!(h > 0)) return pieces;
    subpaths.forEach(function (subpath) {
      var points = distinct(subpath.points);
      var closed = subpath.closed;
      if (closed && points.length > 1 && points[0][0] === points[points.length - 1][0] && points[0][1] === points[points.length - 1][1]) points.pop();
      if (points.length === 1) return keep(dot(points[0], h, stroke.cap, tolerance));
      var count = closed ? points.length : points.length - 1;
      var directions = [];
      for (var i = 0; i < count; i++) {
        var p = points[i];
        var q = points[(i + 1) % points.length];
        var d = direction(p, q);
        var n = [-d[1], d[0]];
        directions.push(d);
        keep([along(p, d, n, 0, -h), along(q, d, n, 0, -h), along(q, d, n, 0, h), along(p, d, n, 0, h)]);
      }
      for (var j = closed ? 0 : 1; j < count; j++) {
        var incoming = directions[(j + count - 1) % count];
        keep(join(points[j], incoming, directions[j], h, stroke, tolerance));
      }
      if (!closed) {
        var first = directions[0];
        keep(cap(points[0], [-first[0], -first[1]], h, stroke.cap, tolerance));
        keep(cap(points[points.length - 1], directions[count - 1], h, stroke.cap, tolerance));
      }
    });
    return pieces.map(counterClockwise);
  };
})(typeof window !== 'undefined' ? window : self);
