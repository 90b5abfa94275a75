// Full turns of 2D shapes about the Z axis built from their traced outlines: the point (x, y) of the shape runs
// on the circle of radius x at height y, its rings sweeping the walls, in time proportional to the points times
// the steps (the library re-tessellates its walls, which grows with the square of the points). Part turns and
// shapes whose outlines cannot be traced go the library's way.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var ON_AXIS = 1e-12;
  var FULL_TURN = 360;
  var MIN_STEPS = 3;

  function vertexAt(x, y, z) {
    return new CSG.Vertex(new CSG.Vector3D(x, y, z));
  }

  // The circle of each point, or its one vertex where it lies on the axis.
  function circles(points, steps) {
    return points.map(function (p) {
      if (Math.abs(p[0]) <= ON_AXIS) return [vertexAt(0, 0, p[1])];
      var circle = [];
      for (var k = 0; k < steps; k++) {
        var turn = (2 * Math.PI * k) / steps;
        circle.push(vertexAt(p[0] * Math.cos(turn), p[0] * Math.sin(turn), p[1]));
      }
      return circle;
    });
  }

  // The corners p(k), p(k+1), q(k+1), q(k) with those that fall together on the axis taken once.
  function band(p, q, k) {
    var corners = [p[k % p.length], p[(k + 1) % p.length], q[(k + 1) % q.length], q[k % q.length]].filter(function (v, c, all) {
      return c === 0 || v !== all[c - 1];
    });
    if (corners[corners.length - 1] === corners[0]) corners.pop();
    return new CSG.Polygon(corners);
  }

  function revolved(shape, options) {
    var angle = CSG.parseOptionAsFloat(options, 'angle', FULL_TURN);
    var steps = CSG.parseOptionAsInt(options, 'resolution', CSG.defaultResolution3D);
    if (angle !== FULL_TURN || steps < MIN_STEPS) return null;
    var outline = RAMU3D.outlineRings(shape);
    if (!outline) return null;
    var around = circles(outline.points, steps);
    var polygons = [];
    outline.rings.forEach(function (ring) {
      for (var i = 0; i < ring.length; i++) {
        var p = around[ring[i]];
        var q = around[ring[(i + 1) % ring.length]];
        if (p.length === 1 && q.length === 1) continue;
        for (var k = 0; k < steps; k++) polygons.push(band(p, q, k));
      }
    });
    return CSG.fromPolygons(polygons);
  }

  // shape.rotateExtrude(options) as a solid of the same volume and bounds.
  RAMU3D.revolveShape = function (shape, options) {
    options = options || {};
    return (shape.sides.length && revolved(shape, options)) || shape.rotateExtrude(options);
  };
})(typeof window !== 'undefined' ? window : self);
