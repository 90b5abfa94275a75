// 2D shapes: rings, their grouping into polygons with holes, conversion to and from the multipolygon form of
// the clipping library, 2D booleans and grow/shrink offsets.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var TWO_D_TYPES = ['rectangle', 'circle', 'triangle2d', 'merge2d', 'slice', 'text', 'svg'];
  var MIN_TRACED_AREA2 = 1e-10;
  var SAME_POINT = 1e-12;
  var CHAIN_GAP = 1e-6;
  var MIN_OFFSET_STEPS = 8;
  var DEFAULT_RESOLUTION = 32;

  RAMU3D.is2DObjectType = function (type) {
    return TWO_D_TYPES.indexOf(type) !== -1;
  };

  RAMU3D._hasPC = function () {
    var pc = root.polygonClipping;
    return !!pc && typeof pc.union === 'function' && typeof pc.difference === 'function' && typeof pc.intersection === 'function';
  };

  RAMU3D._ringArea2 = function (ring) {
    var sum = 0;
    for (var i = 0; i < ring.length; i++) {
      var p = ring[i];
      var q = ring[(i + 1) % ring.length];
      sum += p[0] * q[1] - q[0] * p[1];
    }
    return sum;
  };

  RAMU3D._pointInRing = function (x, y, ring) {
    var inside = false;
    for (var i = 0, j = ring.length - 1; i < ring.length; j = i++) {
      var xi = ring[i][0], yi = ring[i][1], xj = ring[j][0], yj = ring[j][1];
      if ((yi > y) !== (yj > y) && x < xi + ((xj - xi) * (y - yi)) / (yj - yi)) inside = !inside;
    }
    return inside;
  };

  function ringBox(ring) {
    var box = { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity };
    ring.forEach(function (p) {
      box.minX = Math.min(box.minX, p[0]);
      box.maxX = Math.max(box.maxX, p[0]);
      box.minY = Math.min(box.minY, p[1]);
      box.maxY = Math.max(box.maxY, p[1]);
    });
    return box;
  }

  function boxHolds(box, x, y) {
    return x >= box.minX && x <= box.maxX && y >= box.minY && y <= box.maxY;
  }

  // The rings whose boxes hold a point, through a grid of about as many cells as rings over their common box;
  // a ring whose box spans more than RING_INDEX_SPAN cells is looked at for every point. A point outside a
  // ring's box is never inside the ring, so only these need the exact test: text of thousands of glyphs
  // is grouped in a time that grows with its length, not with its square.
  var RING_INDEX_SPAN = 64;

  function ringIndex(rings) {
    var boxes = rings.map(ringBox);
    var all = boxes.reduce(function (union, box) {
      return { minX: Math.min(union.minX, box.minX), minY: Math.min(union.minY, box.minY),
        maxX: Math.max(union.maxX, box.maxX), maxY: Math.max(union.maxY, box.maxY) };
    }, { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity });
    var side = Math.max(1, Math.ceil(Math.sqrt(rings.length)));
    var width = (all.maxX - all.minX) / side || 1;
    var height = (all.maxY - all.minY) / side || 1;
    var column = function (x) { return Math.min(side - 1, Math.max(0, Math.floor((x - all.minX) / width))); };
    var row = function (y) { return Math.min(side - 1, Math.max(0, Math.floor((y - all.minY) / height))); };
    var cells = new Map();
    var wide = [];
    boxes.forEach(function (box, i) {
      var c0 = column(box.minX), c1 = column(box.maxX), r0 = row(box.minY), r1 = row(box.maxY);
      if ((c1 - c0 + 1) * (r1 - r0 + 1) > RING_INDEX_SPAN) {
        wide.push(i);
        return;
      }
      for (var c = c0; c <= c1; c++) {
        for (var r = r0; r <= r1; r++) {
          var key = c * side + r;
          if (!cells.has(key)) cells.set(key, []);
          cells.get(key).push(i);
        }
      }
    });
    // The indices of the rings whose boxes hold the point, in ascending order.
    return function around(x, y) {
      var found = (cells.get(column(x) * side + row(y)) || []).concat(wide);
      return found.filter(function (i) { return boxHolds(boxes[i], x, y); }).sort(function (a, b) { return a - b; });
    };
  }

  // Rings (already cleaned) to polygons: a ring inside an even number of others is an exterior, one inside an
  // odd number a hole of the smallest exterior that holds its first point, whatever order they came in.
  RAMU3D._groupRings = function (rings) {
    var around = ringIndex(rings);
    var holders = rings.map(function (ring, i) {
      return around(ring[0][0], ring[0][1]).filter(function (j) {
        return j !== i && RAMU3D._pointInRing(ring[0][0], ring[0][1], rings[j]);
      });
    });
    var polygons = [];
    var exteriors = [];
    rings.forEach(function (ring, i) {
      if (holders[i].length % 2 !== 0) return;
      var polygon = [ring];
      polygons.push(polygon);
      exteriors[i] = { polygon: polygon, size: Math.abs(RAMU3D._ringArea2(ring)) };
    });
    rings.forEach(function (ring, i) {
      if (holders[i].length % 2 === 0) return;
      var best = null;
      holders[i].forEach(function (j) {
        var exterior = exteriors[j];
        if (exterior && (!best || exterior.size < best.size)) best = exterior;
      });
      if (best) best.polygon.push(ring);
      else polygons.push([ring]);
    });
    return polygons;
  };

  RAMU3D._toMultiPolygon = function (shape) {
    var rings = shape
      .canonicalized()
      .getOutlinePaths()
      .map(function (path) {
        var ring = path.points.map(function (p) { return [p.x, p.y]; });
        var first = ring[0];
        var last = ring[ring.length - 1];
        if (ring.length > 1 && last[0] === first[0] && last[1] === first[1]) ring.pop();
        return ring;
      })
      .filter(function (ring) { return ring.length >= 3 && Math.abs(RAMU3D._ringArea2(ring)) > MIN_TRACED_AREA2; });
    return RAMU3D._groupRings(rings);
  };

  function near(p, q, tolerance) {
    return Math.abs(p[0] - q[0]) <= tolerance && Math.abs(p[1] - q[1]) <= tolerance;
  }

  function cleanRing(ring, tolerance) {
    var kept = [];
    ring.forEach(function (p) {
      if (!kept.length || !near(p, kept[kept.length - 1], tolerance)) kept.push(p);
    });
    if (kept.length > 1 && near(kept[kept.length - 1], kept[0], tolerance)) kept.pop();
    return kept;
  }

  function vertex(p) {
    return new CAG.Vertex(new CSG.Vector2D(p[0], p[1]));
  }

  RAMU3D._fromMultiPolygon = function (multipolygon) {
    var sides = [];
    multipolygon.forEach(function (polygon) {
      polygon.forEach(function (raw, index) {
        var ring = cleanRing(raw, SAME_POINT);
        if (ring.length < 3) return;
        var counterClockwise = RAMU3D._ringArea2(ring) > 0;
        if (counterClockwise !== (index === 0)) ring = ring.slice().reverse();
        for (var i = 0; i < ring.length; i++) sides.push(new CAG.Side(vertex(ring[i]), vertex(ring[(i + 1) % ring.length])));
      });
    });
    return CAG.fromSides(sides).canonicalized();
  };

  function hasSides(shape) {
    return !!shape && !!shape.sides && shape.sides.length > 0;
  }

  RAMU3D._bool2d = function (operation, shape, operands) {
    if (!RAMU3D._hasPC()) {
      return operands.reduce(function (result, operand) { return result[operation](operand); }, shape);
    }
    var pc = root.polygonClipping;
    var a = RAMU3D._toMultiPolygon(shape);
    var b = operands.map(RAMU3D._toMultiPolygon).filter(function (mp) { return mp.length > 0; });
    var result;
    if (operation === 'union') {
      var inputs = (a.length ? [a] : []).concat(b);
      if (!inputs.length) return new CAG();
      result = inputs.length === 1 ? inputs[0] : pc.union.apply(null, inputs);
    } else if (operation === 'subtract') {
      if (!a.length) return new CAG();
      result = b.length ? pc.difference.apply(null, [a].concat(b)) : a;
    } else {
      if (!a.length || !b.length) return new CAG();
      result = pc.intersection.apply(null, [a].concat(b));
    }
    return RAMU3D._fromMultiPolygon(result);
  };

  // Joins loose sides end to start into rings when the library's offset leaves outlines that do not close.
  function chainSides(shape) {
    var sides = shape.sides;
    var free = sides.map(function () { return true; });
    var outer = [];
    var holes = [];
    sides.forEach(function (side, index) {
      if (!free[index]) return;
      free[index] = false;
      var ring = [[side.vertex0.pos.x, side.vertex0.pos.y], [side.vertex1.pos.x, side.vertex1.pos.y]];
      for (var round = 0; round <= sides.length; round++) {
        var last = ring[ring.length - 1];
        var best = -1;
        var bestDistance = CHAIN_GAP;
        sides.forEach(function (candidate, k) {
          if (!free[k]) return;
          var d = Math.abs(candidate.vertex0.pos.x - last[0]) + Math.abs(candidate.vertex0.pos.y - last[1]);
          if (d < bestDistance) {
            bestDistance = d;
            best = k;
          }
        });
        if (best === -1) break;
        free[best] = false;
        ring.push([sides[best].vertex1.pos.x, sides[best].vertex1.pos.y]);
      }
      if (ring.length < 4) return;
      if (near(ring[ring.length - 1], ring[0], CHAIN_GAP)) ring.pop();
      if (ring.length < 3) return;
      (RAMU3D._ringArea2(ring) > 0 ? outer : holes).push([ring]);
    });
    return { outer: outer, holes: holes };
  }

  function repaired(grown) {
    try {
      grown.getOutlinePaths();
      return grown;
    } catch (untraceable) {
      // rebuilt from its sides below
    }
    try {
      var pc = root.polygonClipping;
      var rings = chainSides(grown);
      if (!rings.outer.length) return grown;
      var result = rings.outer.length === 1 ? [rings.outer[0]] : pc.union.apply(null, rings.outer);
      if (rings.holes.length) result = pc.difference.apply(null, [result].concat(rings.holes));
      return result.length ? RAMU3D._fromMultiPolygon(result) : grown;
    } catch (failed) {
      return grown;
    }
  }

  RAMU3D._offsetCAG = function (shape, distance, resolution) {
    if (!shape || typeof distance !== 'number' || !distance) return shape;
    var steps = Math.max(MIN_OFFSET_STEPS, resolution || DEFAULT_RESOLUTION);
    var grown = distance > 0 ? shape.expand(distance, steps) : shape.contract(-distance, steps);
    if (!hasSides(grown) || !RAMU3D._hasPC()) return grown;
    return repaired(grown);
  };

  RAMU3D._hasSides = hasSides;
})(typeof window !== 'undefined' ? window : self);
