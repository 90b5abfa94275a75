// The engraving module: outlines of text, SVG drawings and cross sections, and image reliefs. This file holds
// what the outline makers share: Base64 decoding, flattening of Bézier segments and the ring assembly that
// turns rings into one 2D shape under a fill rule.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var engrave = (RAMU3D.engrave = RAMU3D.engrave || {});

  // Curve segments are divided into steps whose chords stay within a tolerance of the curve (the caller's, in
  // the units of the points), at most MAX_CURVE_STEPS per segment.
  var MAX_CURVE_STEPS = 100;
  var MIN_RING_AREA2 = 1e-9;
  // Points of an outline stay this many times csg.js's tolerance apart.
  var KEPT_APART = 3;

  engrave._base64ToUint8Array = function (text) {
    var binary = root.atob(text);
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  };

  engrave._base64ToArrayBuffer = function (text) {
    return engrave._base64ToUint8Array(text).buffer;
  };

  // Steps of equal parameter for a curve whose second derivative is at most bend: the chord of a step of length
  // h lies within h^2 / 8 * bend of the curve.
  engrave._curveSteps = function (bend, tolerance) {
    var steps = Math.ceil(Math.sqrt(bend / (8 * tolerance)));
    return isNaN(steps) ? MAX_CURVE_STEPS : Math.min(MAX_CURVE_STEPS, Math.max(1, steps));
  };

  function length(x, y) {
    return Math.sqrt(x * x + y * y);
  }

  // The points after the start point, ending on the end point.
  engrave._flattenQuad = function (p0, p1, p2, tolerance) {
    var n = engrave._curveSteps(2 * length(p0[0] - 2 * p1[0] + p2[0], p0[1] - 2 * p1[1] + p2[1]), tolerance);
    var points = [];
    for (var k = 1; k < n; k++) {
      var t = k / n, u = 1 - t;
      points.push([u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0], u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1]]);
    }
    points.push([p2[0], p2[1]]);
    return points;
  };

  engrave._flattenCubic = function (p0, p1, p2, p3, tolerance) {
    var bend = 6 * Math.max(length(p0[0] - 2 * p1[0] + p2[0], p0[1] - 2 * p1[1] + p2[1]), length(p1[0] - 2 * p2[0] + p3[0], p1[1] - 2 * p2[1] + p3[1]));
    var n = engrave._curveSteps(bend, tolerance);
    var points = [];
    for (var k = 1; k < n; k++) {
      var t = k / n, u = 1 - t;
      var a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
      points.push([a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0], a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1]]);
    }
    points.push([p3[0], p3[1]]);
    return points;
  };

  // The rings of one outline, at most LIMITS.polygonPoints points in all (counted before they are joined).
  engrave._boundedOutline = function (rings) {
    var fields = RAMU3D.csgOps.fields;
    var points = rings.reduce(function (sum, ring) { return sum + ring.length; }, 0);
    fields.bounded(points, fields.LIMITS.polygonPoints, '_polygons');
    return rings;
  };

  // Rings that the region step has resolved (outer rings counter-clockwise, holes clockwise) as a shape, their
  // points kept further apart than the shape's canonical form merges them.
  engrave._regionToCAG = function (rings) {
    var kept = [];
    RAMU3D.region.separated(rings, KEPT_APART * CSG.EPS).forEach(function (ring) {
      if (Math.abs(RAMU3D._ringArea2(ring)) <= MIN_RING_AREA2) return;
      for (var i = 0; i < ring.length; i++) {
        var p = ring[i];
        var q = ring[(i + 1) % ring.length];
        kept.push(new CAG.Side(new CAG.Vertex(new CSG.Vector2D(p[0], p[1])), new CAG.Vertex(new CSG.Vector2D(q[0], q[1]))));
      }
    });
    return kept.length ? CAG.fromSides(kept).canonicalized() : new CAG();
  };

  // The region the rings enclose under the fill rule ("nonzero" or "evenodd"), whatever their directions and
  // however they touch, cross or overlap.
  engrave._ringsToCAG = function (rings, rule) {
    return engrave._regionToCAG(engrave._boundedOutline(RAMU3D.region.fill(rings, rule)));
  };
})(typeof window !== 'undefined' ? window : self);
