// Cross sections: a solid cut by the plane z = height, the cut edges joined into closed rings by their end
// points (rounded to a millionth of a millimetre) and assembled into one 2D shape with holes.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var engrave = (RAMU3D.engrave = RAMU3D.engrave || {});

  var IN_PLANE = 1e-9;
  var EDGE_MARGIN = 1e-9;
  var SAME_CUT_POINT = 1e-7;
  var KEY_SCALE = 1e6;

  function key(p) {
    return Math.round(p[0] * KEY_SCALE) + ',' + Math.round(p[1] * KEY_SCALE);
  }

  function polygonPoints(polygon, height) {
    var vertices = polygon.vertices;
    var points = [];
    for (var k = 0; k < vertices.length; k++) {
      var a = vertices[k].pos, b = vertices[(k + 1) % vertices.length].pos;
      var d0 = a.z - height, d1 = b.z - height;
      if ((d0 > 0 && d1 > 0) || (d0 < 0 && d1 < 0)) continue;
      if (Math.abs(d0) < IN_PLANE && Math.abs(d1) < IN_PLANE) continue;
      var t = d0 / (d0 - d1);
      if (t < -EDGE_MARGIN || t > 1 + EDGE_MARGIN) continue;
      var p = [a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)];
      var seen = points.some(function (q) { return Math.abs(q[0] - p[0]) < SAME_CUT_POINT && Math.abs(q[1] - p[1]) < SAME_CUT_POINT; });
      if (!seen) points.push(p);
    }
    return points;
  }

  function segmentsOf(solid, height) {
    var segments = [];
    solid.polygons.forEach(function (polygon) {
      var points = polygonPoints(polygon, height);
      for (var i = 0; i + 1 < points.length; i += 2) segments.push([points[i], points[i + 1]]);
    });
    return segments;
  }

  function chainRings(segments) {
    var byKey = new Map();
    segments.forEach(function (segment, index) {
      segment.forEach(function (p) {
        var k = key(p);
        if (!byKey.has(k)) byKey.set(k, []);
        byKey.get(k).push(index);
      });
    });
    var used = segments.map(function () { return false; });
    var rings = [];
    var limit = 4 * segments.length + 16;
    segments.forEach(function (segment, index) {
      if (used[index]) return;
      used[index] = true;
      var ring = [segment[0], segment[1]];
      var startKey = key(segment[0]);
      var currentKey = key(segment[1]);
      for (var step = 0; currentKey !== startKey && step < limit; step++) {
        var next = byKey.get(currentKey).find(function (candidate) { return !used[candidate]; });
        if (next === undefined) break;
        used[next] = true;
        var far = key(segments[next][0]) === currentKey ? segments[next][1] : segments[next][0];
        ring.push(far);
        currentKey = key(far);
      }
      if (ring.length >= 3 && currentKey === startKey) rings.push(ring);
    });
    return rings;
  }

  engrave.sliceToCAG = function (solid, height) {
    if (!solid || !solid.polygons || !solid.polygons.length) return new CAG();
    var segments = segmentsOf(solid, height);
    if (!segments.length) return new CAG();
    return engrave._ringsToCAG(chainRings(segments), 'evenodd');
  };
})(typeof window !== 'undefined' ? window : self);
