// Straight and twisted extrusions of 2D shapes built from their traced outlines: walls side by side and flat
// caps from earcut, in time about proportional to the points (the library clips its caps through a BSP tree of
// the walls, which grows with the square of the points). Shapes whose outlines cannot be traced, and
// extrusions downwards, go the library's way.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  function vertexAt(x, y, z) {
    return new CSG.Vertex(new CSG.Vector3D(x, y, z));
  }

  // One vertex per point and level: level l of steps turned by l/steps of the twist and moved as far along.
  function levels(points, offset, twist, steps) {
    var out = [];
    for (var l = 0; l <= steps; l++) {
      var share = l / steps;
      var angle = (twist * share * Math.PI) / 180;
      var cos = Math.cos(angle);
      var sin = Math.sin(angle);
      out.push(points.map(function (p) {
        return vertexAt(p[0] * cos - p[1] * sin + offset.x * share, p[0] * sin + p[1] * cos + offset.y * share, offset.z * share);
      }));
    }
    return out;
  }

  function prism(shape, options) {
    var offset = CSG.parseOptionAs3DVector(options, 'offset', [0, 0, 1]);
    var twist = CSG.parseOptionAsFloat(options, 'twistangle', 0);
    var steps = CSG.parseOptionAsInt(options, 'twiststeps', CSG.defaultResolution3D);
    if (twist === 0 || steps < 1) steps = 1;
    if (!(offset.z > 0)) return null;
    var outline = RAMU3D.outlineRings(shape);
    var caps = outline && RAMU3D.capTriangles(outline.points, outline.rings);
    if (!caps) return null;
    var at = levels(outline.points, offset, twist, steps);
    var bottom = at[0];
    var top = at[steps];
    var down = new CSG.Plane(new CSG.Vector3D(0, 0, -1), 0);
    var up = new CSG.Plane(new CSG.Vector3D(0, 0, 1), offset.z);
    var polygons = [];
    caps.forEach(function (tri) {
      polygons.push(new CSG.Polygon([bottom[tri[0]], bottom[tri[2]], bottom[tri[1]]], null, down));
      polygons.push(new CSG.Polygon([top[tri[0]], top[tri[1]], top[tri[2]]], null, up));
    });
    outline.rings.forEach(function (ring) {
      for (var i = 0; i < ring.length; i++) {
        var p = ring[i];
        var q = ring[(i + 1) % ring.length];
        for (var l = 0; l < steps; l++) {
          var b0 = at[l][p], b1 = at[l][q], t0 = at[l + 1][p], t1 = at[l + 1][q];
          if (steps === 1 && twist === 0) polygons.push(new CSG.Polygon([b0, b1, t1, t0]));
          else polygons.push(new CSG.Polygon([b0, b1, t1]), new CSG.Polygon([b0, t1, t0]));
        }
      }
    });
    return CSG.fromPolygons(polygons);
  }

  // shape.extrude(options) as a solid of the same volume and bounds.
  RAMU3D.extrudeShape = function (shape, options) {
    options = options || {};
    return (shape.sides.length && prism(shape, options)) || shape.extrude(options);
  };
})(typeof window !== 'undefined' ? window : self);
