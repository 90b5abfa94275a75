// The engraving module: outlines of text, SVG drawings and cross sections, and image reliefs. This file holds
// what the outline makers share: Base64 decoding, flattening of Bézier segments and the ring assembly that
// turns closed rings into one 2D shape with holes.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var engrave = (RAMU3D.engrave = RAMU3D.engrave || {});

  var MIN_CURVE_STEPS = 4;
  var MAX_CURVE_STEPS = 48;
  var CHORD_PER_STEP = 1.5;
  var SAME_POINT = 1e-9;
  var MIN_RING_AREA2 = 1e-9;

  engrave._base64ToUint8Array = function (text) {
    var binary = root.atob(text);
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  };

  engrave._base64ToArrayBuffer = function (text) {
    return engrave._base64ToUint8Array(text).buffer;
  };

  // One step per 1.5 units of chord, 4 to 48 steps: the control points do not count.
  engrave._curveSteps = function (x0, y0, x1, y1) {
    var steps = Math.ceil(Math.hypot(x1 - x0, y1 - y0) / CHORD_PER_STEP);
    return isFinite(steps) ? Math.min(MAX_CURVE_STEPS, Math.max(MIN_CURVE_STEPS, steps)) : MIN_CURVE_STEPS;
  };

  // The points after the start point, ending on the end point.
  engrave._flattenQuad = function (p0, p1, p2) {
    var n = engrave._curveSteps(p0[0], p0[1], p2[0], p2[1]);
    var points = [];
    for (var k = 1; k <= n; k++) {
      var t = k / n, u = 1 - t;
      points.push([u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0], u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1]]);
    }
    return points;
  };

  engrave._flattenCubic = function (p0, p1, p2, p3) {
    var n = engrave._curveSteps(p0[0], p0[1], p3[0], p3[1]);
    var points = [];
    for (var k = 1; k <= n; k++) {
      var t = k / n, u = 1 - t;
      var a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
      points.push([a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0], a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1]]);
    }
    return points;
  };

  // The rings of one outline, at most LIMITS.polygonPoints points in all (counted before they are joined).
  engrave._boundedOutline = function (rings) {
    var fields = RAMU3D.csgOps.fields;
    var points = rings.reduce(function (sum, ring) { return sum + ring.length; }, 0);
    fields.bounded(points, fields.LIMITS.polygonPoints, '_polygons');
    return rings;
  };

  // Even-odd by nesting, whatever the direction of the rings; overlapping solid areas merge into one outline.
  engrave._ringsToCAG = function (rings) {
    var kept = rings
      .map(function (ring) { return RAMU3D._cleanRing(ring, SAME_POINT); })
      .filter(function (ring) { return ring.length >= 3 && Math.abs(RAMU3D._ringArea2(ring)) > MIN_RING_AREA2; });
    if (!kept.length) return new CAG();
    var polygons = RAMU3D._groupRings(kept);
    if (RAMU3D._hasPC()) {
      try {
        polygons = root.polygonClipping.union.apply(null, polygons);
      } catch (error) {
        console.error('engrave: 2D union fehlgeschlagen', error);
      }
    }
    return RAMU3D._fromMultiPolygon(polygons);
  };
})(typeof window !== 'undefined' ? window : self);
