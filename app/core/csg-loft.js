// Contour loft: a solid joining a 2D shape at z = 0 with another lifted to a height, shifted and tilted about X.
(function () {
  'use strict';

  var MAX_MATCHED_POINTS = 2048;
  var RESAMPLED_POINTS = 512;
  var MIN_WALL_CROSS_SQUARED = 1e-18;
  var MIN_CAP_AREA2 = 1e-9;
  var SEAM_TOLERANCE = 1e-9;
  var MAX_SEAM_PASSES = 32;

  function area2(ring) {
    var sum = 0;
    for (var i = 0; i < ring.length; i++) {
      var p = ring[i];
      var q = ring[(i + 1) % ring.length];
      sum += p[0] * q[1] - q[0] * p[1];
    }
    return sum;
  }

  function pointInRing(x, y, ring) {
    var inside = false;
    for (var i = 0, j = ring.length - 1; i < ring.length; j = i++) {
      var xi = ring[i][0];
      var yi = ring[i][1];
      var xj = ring[j][0];
      var yj = ring[j][1];
      if ((yi > y) !== (yj > y) && x < xi + ((xj - xi) * (y - yi)) / (yj - yi)) inside = !inside;
    }
    return inside;
  }

  // Traced outlines of at least 3 points, largest absolute area first (stable on ties).
  function ringsOf(shape) {
    return shape
      .canonicalized()
      .getOutlinePaths()
      .map(function (path, index) {
        var ring = path.points.map(function (p) { return [p.x, p.y]; });
        return { ring: ring, size: Math.abs(area2(ring)), index: index };
      })
      .filter(function (entry) { return entry.ring.length >= 3; })
      .sort(function (a, b) { return b.size - a.size || a.index - b.index; })
      .map(function (entry) { return entry.ring; });
  }

  function gcd(a, b) {
    while (b) {
      var t = a % b;
      a = b;
      b = t;
    }
    return a;
  }

  function subdivide(ring, parts) {
    var out = [];
    for (var i = 0; i < ring.length; i++) {
      var p = ring[i];
      var q = ring[(i + 1) % ring.length];
      for (var s = 0; s < parts; s++) {
        var t = s / parts;
        out.push([p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t]);
      }
    }
    return out;
  }

  function resample(ring, count) {
    var lengths = ring.map(function (p, i) {
      var q = ring[(i + 1) % ring.length];
      return Math.hypot(q[0] - p[0], q[1] - p[1]);
    });
    var total = lengths.reduce(function (a, b) { return a + b; }, 0);
    var out = [];
    if (total === 0) {
      for (var c = 0; c < count; c++) out.push(ring[0].slice());
      return out;
    }
    var edge = 0;
    var edgeStart = 0;
    for (var j = 0; j < count; j++) {
      var d = (j * total) / count;
      while (edge < ring.length - 1 && edgeStart + lengths[edge] < d) {
        edgeStart += lengths[edge];
        edge++;
      }
      var p = ring[edge];
      var q = ring[(edge + 1) % ring.length];
      var t = lengths[edge] > 0 ? (d - edgeStart) / lengths[edge] : 0;
      out.push([p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t]);
    }
    return out;
  }

  // Both rings brought to the same point count, the top turned to the cyclic shift nearest the bottom.
  function matchRings(bottom, top, options) {
    if (area2(bottom) * area2(top) < 0) top = top.slice().reverse();
    var n = bottom.length;
    var k = top.length;
    var g = gcd(n, k);
    var b;
    var t;
    if ((n * k) / g <= MAX_MATCHED_POINTS) {
      b = subdivide(bottom, k / g);
      t = subdivide(top, n / g);
    } else {
      b = resample(bottom, RESAMPLED_POINTS);
      t = resample(top, RESAMPLED_POINTS);
    }
    var count = b.length;
    var bestShift = 0;
    var bestSum = Infinity;
    for (var shift = 0; shift < count; shift++) {
      var sum = 0;
      for (var j = 0; j < count && sum < bestSum; j++) {
        var tp = t[(j + shift) % count];
        var dx = tp[0] + options.offsetX - b[j][0];
        var dy = tp[1] + options.offsetY - b[j][1];
        sum += dx * dx + dy * dy;
      }
      if (sum < bestSum) {
        bestSum = sum;
        bestShift = shift;
      }
    }
    var aligned = b.map(function (_, j) { return t[(j + bestShift) % count]; });
    return { bottom: b, top: aligned };
  }

  function centroid(ring) {
    var sx = 0;
    var sy = 0;
    ring.forEach(function (p) {
      sx += p[0];
      sy += p[1];
    });
    return [sx / ring.length, sy / ring.length];
  }

  function Builder(options) {
    var cos = Math.cos((options.rotate * Math.PI) / 180);
    var sin = Math.sin((options.rotate * Math.PI) / 180);
    this.options = options;
    this.triangles = [];
    this.bottomPoint = function (p) { return [p[0], p[1], 0]; };
    this.topPoint = function (p) {
      var y = p[1] + options.offsetY;
      return [p[0] + options.offsetX, y * cos, options.height + y * sin];
    };
  }

  Builder.prototype.add = function (a, b, c) {
    var ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    var vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    var cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    if (cx * cx + cy * cy + cz * cz < MIN_WALL_CROSS_SQUARED) return;
    this.triangles.push([a, b, c]);
  };

  Builder.prototype.wall = function (pair) {
    var count = pair.bottom.length;
    for (var j = 0; j < count; j++) {
      var next = (j + 1) % count;
      var b0 = this.bottomPoint(pair.bottom[j]);
      var b1 = this.bottomPoint(pair.bottom[next]);
      var t0 = this.topPoint(pair.top[j]);
      var t1 = this.topPoint(pair.top[next]);
      this.add(b0, b1, t1);
      this.add(b0, t1, t0);
    }
  };

  // A ring left without partner is fanned to the centroid of the other shape's largest ring.
  Builder.prototype.fan = function (ring, apex, ringOnTop) {
    for (var u = 0; u < ring.length; u++) {
      var p = ring[u];
      var q = ring[(u + 1) % ring.length];
      if (ringOnTop) this.add(apex, this.topPoint(p), this.topPoint(q));
      else this.add(this.bottomPoint(p), this.bottomPoint(q), apex);
    }
  };

  // Used when outlines cannot be traced: each bottom side meets the top side with the nearest midpoint.
  Builder.prototype.fallbackWalls = function (bottomShape, topShape) {
    var self = this;
    var topSides = topShape.sides.map(function (side) {
      var a = side.vertex0.pos;
      var b = side.vertex1.pos;
      return { t0: [a.x, a.y], t1: [b.x, b.y], mx: (a.x + b.x) / 2, my: (a.y + b.y) / 2 };
    });
    bottomShape.sides.forEach(function (side) {
      var a = side.vertex0.pos;
      var b = side.vertex1.pos;
      var mx = (a.x + b.x) / 2;
      var my = (a.y + b.y) / 2;
      var best = null;
      var bestDistance = Infinity;
      topSides.forEach(function (candidate) {
        var d = (candidate.mx - mx) * (candidate.mx - mx) + (candidate.my - my) * (candidate.my - my);
        if (d < bestDistance) {
          bestDistance = d;
          best = candidate;
        }
      });
      if (!best) return;
      var b0 = [a.x, a.y, 0];
      var b1 = [b.x, b.y, 0];
      self.add(b0, b1, self.topPoint(best.t1));
      self.add(b0, self.topPoint(best.t1), self.topPoint(best.t0));
    });
  };

  function onSegment(p, u, h) {
    var dx = h[0] - u[0];
    var dy = h[1] - u[1];
    var lengthSquared = dx * dx + dy * dy;
    if (lengthSquared === 0) return null;
    var cross = dx * (p[1] - u[1]) - dy * (p[0] - u[0]);
    if (Math.abs(cross) > SEAM_TOLERANCE * lengthSquared) return null;
    var t = (dx * (p[0] - u[0]) + dy * (p[1] - u[1])) / lengthSquared;
    return t >= -SEAM_TOLERANCE && t <= 1 + SEAM_TOLERANCE ? t : null;
  }

  function triangleArea2(points, tri) {
    var a = points[tri[0]], b = points[tri[1]], c = points[tri[2]];
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
  }

  // Splits a triangle whose edge runs along a ring edge it does not have, so the cap meets the wall.
  function repairSeamOnce(points, ringEdges, triangles) {
    var edges = new Set();
    triangles.forEach(function (tri) {
      for (var e = 0; e < 3; e++) {
        var a = tri[e];
        var b = tri[(e + 1) % 3];
        edges.add(Math.min(a, b) + ',' + Math.max(a, b));
      }
    });
    for (var r = 0; r < ringEdges.length; r++) {
      var z = ringEdges[r][0];
      var y = ringEdges[r][1];
      if (edges.has(Math.min(z, y) + ',' + Math.max(z, y))) continue;
      for (var i = 0; i < triangles.length; i++) {
        for (var e2 = 0; e2 < 3; e2++) {
          var u = triangles[i][e2];
          var h = triangles[i][(e2 + 1) % 3];
          var k = triangles[i][(e2 + 2) % 3];
          var tz = onSegment(points[z], points[u], points[h]);
          var ty = onSegment(points[y], points[u], points[h]);
          if (tz === null || ty === null) continue;
          var chain = [[u, 0], [h, 1], [z, tz], [y, ty]].sort(function (p, q) { return p[1] - q[1]; });
          var replacement = [];
          for (var c = 0; c < 3; c++) replacement.push([chain[c][0], chain[c + 1][0], k]);
          triangles.splice.apply(triangles, [i, 1].concat(replacement));
          return true;
        }
      }
    }
    return false;
  }

  // Earcut triangles of one group of rings (outer first, then holes), as index triples into its points.
  function triangulateGroup(group) {
    var points = [];
    var holes = [];
    var ringEdges = [];
    group.forEach(function (ring, r) {
      if (r > 0) holes.push(points.length);
      var start = points.length;
      ring.forEach(function (p, i) {
        points.push(p);
        ringEdges.push([start + i, start + ((i + 1) % ring.length)]);
      });
    });
    var flat = [];
    points.forEach(function (p) { flat.push(p[0], p[1]); });
    var indices = earcut(flat, holes, 2);
    var triangles = [];
    for (var i = 0; i < indices.length; i += 3) {
      var tri = [indices[i], indices[i + 1], indices[i + 2]];
      if (Math.abs(triangleArea2(points, tri)) >= MIN_CAP_AREA2) triangles.push(tri);
    }
    for (var pass = 0; pass < MAX_SEAM_PASSES && repairSeamOnce(points, ringEdges, triangles); pass++);
    return triangles
      .filter(function (tri) { return triangleArea2(points, tri) !== 0; })
      .map(function (tri) {
        var ordered = triangleArea2(points, tri) > 0 ? tri : [tri[0], tri[2], tri[1]];
        return ordered.map(function (index) { return points[index]; });
      });
  }

  // Rings grouped into outer rings with their holes, largest first.
  function groupRings(rings) {
    var entries = rings
      .map(function (ring, index) { return { ring: ring, size: Math.abs(area2(ring)), index: index, holes: null, hole: false }; })
      .sort(function (a, b) { return b.size - a.size || a.index - b.index; });
    entries.forEach(function (entry) {
      var parent = null;
      entries.forEach(function (other) {
        if (other === entry || other.hole || other.size <= entry.size) return;
        if (!pointInRing(entry.ring[0][0], entry.ring[0][1], other.ring)) return;
        if (!parent || other.size < parent.size) parent = other;
      });
      if (parent) {
        entry.hole = true;
        parent.holes.push(entry.ring);
      } else {
        entry.holes = [];
      }
    });
    return entries
      .filter(function (entry) { return !entry.hole; })
      .map(function (entry) { return [entry.ring].concat(entry.holes); });
  }

  function capTriangles(rings) {
    var out = [];
    groupRings(rings).forEach(function (group) {
      out = out.concat(triangulateGroup(group));
    });
    return out;
  }

  Builder.prototype.earcutCaps = function (bottomRings, topRings) {
    var self = this;
    var made = [];
    try {
      var bottom = capTriangles(bottomRings).map(function (tri) {
        return [self.bottomPoint(tri[2]), self.bottomPoint(tri[1]), self.bottomPoint(tri[0])];
      });
      made = made.concat(bottom);
      var top = capTriangles(topRings).map(function (tri) { return tri.map(self.topPoint); });
      made = made.concat(top);
      if (bottom.length && top.length) {
        this.triangles = this.triangles.concat(made);
        return true;
      }
      return false;
    } catch (error) {
      this.triangles = this.triangles.concat(made);
      return false;
    }
  };

  Builder.prototype.flatCaps = function (bottomShape, topShape) {
    var options = this.options;
    var topPoint = this.topPoint;
    var polygons = bottomShape._toPlanePolygons({ flipped: true });
    var top = topShape._toPlanePolygons({ translation: [options.offsetX, options.offsetY, options.height] });
    if (Math.abs(options.rotate) > 1e-9) {
      top = top.map(function (polygon) {
        return new CSG.Polygon(polygon.vertices.map(function (v) {
          return new CSG.Vertex(new CSG.Vector3D(topPoint([v.pos.x - options.offsetX, v.pos.y - options.offsetY])));
        }), polygon.shared);
      });
    }
    return polygons.concat(top);
  };

  CAG.prototype.loft = function (topShape, rawOptions) {
    rawOptions = rawOptions || {};
    var options = {
      height: CSG.parseOptionAsFloat(rawOptions, 'height', 10),
      offsetX: CSG.parseOptionAsFloat(rawOptions, 'offsetX', 0),
      offsetY: CSG.parseOptionAsFloat(rawOptions, 'offsetY', 0),
      rotate: CSG.parseOptionAsFloat(rawOptions, 'rotate', 0),
    };
    if (this.sides.length === 0 || topShape.sides.length === 0 || options.height <= 0) return new CSG();
    var builder = new Builder(options);
    var bottomCaps = null;
    var topCaps = null;
    try {
      var bottomRings = ringsOf(this);
      var topRings = ringsOf(topShape);
      var paired = Math.min(bottomRings.length, topRings.length);
      bottomCaps = bottomRings.slice();
      topCaps = topRings.slice();
      for (var i = 0; i < paired; i++) {
        var pair = matchRings(bottomRings[i], topRings[i], options);
        builder.wall(pair);
        bottomCaps[i] = pair.bottom;
        topCaps[i] = pair.top;
      }
      if (bottomRings.length && topRings.length) {
        var bottomCentre = centroid(bottomRings[0]);
        var topCentre = builder.topPoint(centroid(topRings[0]));
        topRings.slice(paired).forEach(function (ring) { builder.fan(ring, [bottomCentre[0], bottomCentre[1], 0], true); });
        bottomRings.slice(paired).forEach(function (ring) { builder.fan(ring, topCentre, false); });
      }
    } catch (error) {
      builder.fallbackWalls(this, topShape);
      bottomCaps = null;
    }
    var polygons = [];
    var haveRings = bottomCaps && bottomCaps.length && topCaps.length;
    if (!(haveRings && typeof earcut === 'function' && builder.earcutCaps(bottomCaps, topCaps))) {
      polygons = builder.flatCaps(this, topShape);
    }
    builder.triangles.forEach(function (tri) {
      polygons.push(new CSG.Polygon(tri.map(function (p) { return new CSG.Vertex(new CSG.Vector3D(p[0], p[1], p[2])); })));
    });
    return CSG.fromPolygons(polygons);
  };
})();
