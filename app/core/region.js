// Regions of the plane from rings under a fill rule, for outlines whose rings touch, cross or overlap. The points
// are snapped to an integer grid, on which every test of a point against a segment is exact (in doubles, with
// big integers where the crossing of two segments makes a near tie), so the sweep that splits the segments where
// they meet never loses its order: n log n in the points plus the crossings, as many as the budget allows. The
// edges with the inside on one side only are joined into rings: outer rings counter-clockwise, holes clockwise.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var order = RAMU3D.sweepOrder;
  var abs = Math.abs;
  var floor = Math.floor;
  var round = Math.round;
  var atan2 = Math.atan2;
  var TURN = 2 * Math.PI;

  // Grid steps across the larger side of the rings' box: differences of grid points stay below 2^25, their
  // products and the sums of two below 2^53.
  var GRID = 33554431;
  // How far a crossing's coordinates in doubles may lie from the exact ones, in grid steps (well above it).
  var CROSSING_ERROR = 1e-6;
  // Points of the result closer than this many grid steps are taken as one.
  var SLIVER_STEPS = 16;

  var RULES = {
    nonzero: function (winding) { return winding !== 0; },
    evenodd: function (winding) { return winding % 2 !== 0; },
  };

  // One shape for every point, so that the sweep's tests stay fast.
  function gridPoint(x, y, crossing) {
    return { x: x, y: y, crossing: crossing, exact: null, starting: null, original: null };
  }

  // The crossing of two segments, exact as X / D, Y / D (big integers, D > 0), worked out only when asked for.
  function crossingPoint(s, t, numerator, denominator) {
    var share = numerator / denominator;
    return gridPoint(s.ax + (s.bx - s.ax) * share, s.ay + (s.by - s.ay) * share, [s, t, numerator, denominator]);
  }

  function exactOf(p) {
    if (p.exact) return p.exact;
    if (!p.crossing) {
      p.exact = { X: BigInt(p.x), Y: BigInt(p.y), D: BigInt(1) };
      return p.exact;
    }
    var s = p.crossing[0];
    var n = BigInt(p.crossing[2]);
    var d = BigInt(p.crossing[3]);
    if (d < 0) {
      n = -n;
      d = -d;
    }
    p.exact = { X: BigInt(s.ax) * d + BigInt(s.bx - s.ax) * n, Y: BigInt(s.ay) * d + BigInt(s.by - s.ay) * n, D: d };
    return p.exact;
  }

  function sign(big) {
    return big > 0 ? 1 : big < 0 ? -1 : 0;
  }

  // The sweep's order of points: by x, then by y.
  function comparePoints(p, q) {
    if (p === q) return 0;
    if (!p.crossing && !q.crossing) return p.x - q.x || p.y - q.y;
    var dx = p.x - q.x;
    if (dx > CROSSING_ERROR || dx < -CROSSING_ERROR) return dx;
    var dy = p.y - q.y;
    var a = exactOf(p);
    var b = exactOf(q);
    var byX = sign(a.X * b.D - b.X * a.D);
    if (byX) return byX;
    if (dy > CROSSING_ERROR || dy < -CROSSING_ERROR) return dy;
    return sign(a.Y * b.D - b.Y * a.D);
  }

  // Above (> 0), on (0) or below (< 0) the line of the segment, which runs from its lower point to its higher.
  function side(s, p) {
    var dx = s.bx - s.ax;
    var dy = s.by - s.ay;
    var along = dx * (p.y - s.ay);
    var across = dy * (p.x - s.ax);
    if (!p.crossing) return along - across;
    if (p.crossing[0] === s || p.crossing[1] === s) return 0;
    var det = along - across;
    var error = (abs(dx) + abs(dy)) * CROSSING_ERROR + (abs(along) + abs(across)) * 1e-15;
    if (det > error || det < -error) return det;
    var e = exactOf(p);
    return sign(BigInt(dx) * (e.Y - BigInt(s.ay) * e.D) - BigInt(dy) * (e.X - BigInt(s.ax) * e.D));
  }

  function integerSide(s, x, y) {
    return (s.bx - s.ax) * (y - s.ay) - (s.by - s.ay) * (x - s.ax);
  }

  // The point where s and t cross inside both, or null (touching points are found as the sweep meets them).
  function properCrossing(s, t) {
    var o1 = integerSide(s, t.ax, t.ay);
    var o2 = integerSide(s, t.bx, t.by);
    if (o1 === 0 || o2 === 0 || (o1 > 0) === (o2 > 0)) return null;
    var o3 = integerSide(t, s.ax, s.ay);
    var o4 = integerSide(t, s.bx, s.by);
    if (o3 === 0 || o4 === 0 || (o3 > 0) === (o4 > 0)) return null;
    var denominator = (s.bx - s.ax) * (t.by - t.ay) - (s.by - s.ay) * (t.bx - t.ax);
    var numerator = (t.ax - s.ax) * (t.by - t.ay) - (t.ay - s.ay) * (t.bx - t.ax);
    return crossingPoint(s, t, numerator, denominator);
  }

  // Segments leaving one point, from the lowest direction up; segments along one line by their number.
  function byDirection(s, t) {
    var turn = (s.bx - s.ax) * (t.by - t.ay) - (s.by - s.ay) * (t.bx - t.ax);
    return turn > 0 ? -1 : turn < 0 ? 1 : s.id - t.id;
  }

  function heap(compare) {
    var items = [];
    return {
      size: function () { return items.length; },
      peek: function () { return items[0]; },
      push: function (item) {
        var i = items.push(item) - 1;
        while (i > 0) {
          var parent = (i - 1) >> 1;
          if (compare(items[parent], items[i]) <= 0) break;
          var swap = items[parent]; items[parent] = items[i]; items[i] = swap;
          i = parent;
        }
      },
      pop: function () {
        var top = items[0];
        var end = items.pop();
        if (items.length) {
          items[0] = end;
          for (var i = 0; ;) {
            var l = 2 * i + 1, r = l + 1, least = i;
            if (l < items.length && compare(items[l], items[least]) < 0) least = l;
            if (r < items.length && compare(items[r], items[least]) < 0) least = r;
            if (least === i) break;
            var swap = items[least]; items[least] = items[i]; items[i] = swap;
            i = least;
          }
        }
        return top;
      },
    };
  }

  function pastBudget(limit) {
    var error = new Error('_polygons: die Umrisse treffen sich mehr als ' + limit + ' Mal');
    error.bound = true;
    return error;
  }

  // The crossings one outline may make: LIMITS.regionCrossings over all regions it is resolved in.
  function budget() {
    var limit = RAMU3D.csgOps.fields.LIMITS.regionCrossings;
    return { limit: limit, left: limit };
  }

  function spend(purse, count) {
    purse.left -= count;
    if (purse.left < 0) throw pastBudget(purse.limit);
  }

  function gridKey(x, y) {
    return x * (GRID + 1) + y;
  }

  // Segments on the grid of the rings' box, each from its lower point to its higher, weighted +1 where the
  // ring runs that way; points that are no finite numbers are left out.
  function gridSegments(rings) {
    var box = { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity };
    var finite = rings.map(function (ring) {
      return ring.filter(function (p) {
        if (!isFinite(p[0]) || !isFinite(p[1])) return false;
        if (p[0] < box.minX) box.minX = p[0];
        if (p[0] > box.maxX) box.maxX = p[0];
        if (p[1] < box.minY) box.minY = p[1];
        if (p[1] > box.maxY) box.maxY = p[1];
        return true;
      });
    });
    var step = Math.max(box.maxX - box.minX, box.maxY - box.minY) / GRID;
    var segments = [];
    if (!(step > 0) || !isFinite(step)) return { segments: segments, box: box, step: step, originals: null };
    var originals = new Map();
    finite.forEach(function (ring) {
      var points = ring.map(function (p) {
        var at = [round((p[0] - box.minX) / step), round((p[1] - box.minY) / step)];
        var key = gridKey(at[0], at[1]);
        if (!originals.has(key)) originals.set(key, [p[0], p[1]]);
        return at;
      });
      for (var i = 0; i < points.length; i++) {
        var p = points[i];
        var q = points[(i + 1) % points.length];
        if (p[0] === q[0] && p[1] === q[1]) continue;
        var forward = p[0] < q[0] || (p[0] === q[0] && p[1] < q[1]);
        var a = forward ? p : q;
        var b = forward ? q : p;
        segments.push({ id: segments.length, ax: a[0], ay: a[1], bx: b[0], by: b[1], weight: forward ? 1 : -1,
          from: null, below: 0, above: 0 });
      }
    });
    return { segments: segments, box: box, step: step, originals: originals };
  }

  // The points where segments start or end, once each, in sweep order, with the segments starting there and
  // the first of the rings' points that the grid took there.
  function endpoints(segments, originals) {
    var points = new Map();
    function at(x, y) {
      var key = gridKey(x, y);
      var point = points.get(key);
      if (!point) {
        point = gridPoint(x, y, null);
        point.starting = [];
        point.original = originals.get(key);
        points.set(key, point);
      }
      return point;
    }
    segments.forEach(function (s) {
      at(s.ax, s.ay).starting.push(s);
      at(s.bx, s.by);
    });
    return Array.from(points.values()).sort(comparePoints);
  }

  // Splits every segment where another meets it and keeps the edges whose sides the rule tells apart, each
  // directed with the inside on its left: {from, to} between the points the sweep met.
  function boundaryEdges(segments, points, inside, purse) {
    var crossings = heap(comparePoints);
    var status = null;
    var edges = [];
    var next = 0;
    var previous = null;

    function nextPoint() {
      var fromList = next < points.length ? points[next] : null;
      var fromHeap = crossings.size() ? crossings.peek() : null;
      if (fromList && (!fromHeap || comparePoints(fromList, fromHeap) <= 0)) {
        next++;
        return fromList;
      }
      return fromHeap ? crossings.pop() : null;
    }

    // Each pair's crossing goes into the queue once, however often the two become neighbours.
    var pairs = new Set();
    function look(below, above, after) {
      if (!below || !above) return;
      var pair = below.id < above.id ? below.id * segments.length + above.id : above.id * segments.length + below.id;
      if (pairs.has(pair)) return;
      var crossing = properCrossing(below, above);
      if (!crossing || comparePoints(crossing, after) <= 0) return;
      pairs.add(pair);
      crossings.push(crossing);
    }

    // Identical edges lie next to one another: one edge, from the winding below the first to that above the last.
    function finishEdges(meeting, point) {
      for (var i = 0; i < meeting.length; ) {
        var j = i;
        while (j + 1 < meeting.length && meeting[j + 1].from === meeting[i].from) j++;
        var below = inside(meeting[i].below);
        var above = inside(meeting[j].above);
        if (below !== above) edges.push(above ? { from: meeting[i].from, to: point } : { from: point, to: meeting[i].from });
        i = j + 1;
      }
    }

    for (var point = nextPoint(); point; point = nextPoint()) {
      if (previous && comparePoints(previous, point) === 0) continue;
      previous = point;
      var p = point;
      var cut = order.split(status, function (s) { return side(s, p) > 0; });
      var rest = order.split(cut[1], function (s) { return side(s, p) === 0; });
      var lowest = order.last(cut[0]);
      var meeting = order.items(rest[0], []);
      finishEdges(meeting, point);
      var going = meeting.filter(function (s) { return s.bx !== point.x || s.by !== point.y || point.crossing; });
      // A point where n segments pass through counts as n - 1 meetings (a crossing of two as one).
      if (going.length) spend(purse, Math.max(1, going.length - 1));
      if (point.starting) going = going.concat(point.starting);
      going.sort(byDirection);
      var winding = lowest ? lowest.above : 0;
      going.forEach(function (s) {
        s.from = point;
        s.below = winding;
        winding += s.weight;
        s.above = winding;
      });
      var highest = order.first(rest[1]);
      if (going.length) {
        look(lowest, going[0], point);
        look(going[going.length - 1], highest, point);
      } else {
        look(lowest, highest, point);
      }
      status = order.join(order.join(cut[0], order.fromItems(going)), rest[1]);
    }
    return edges;
  }

  function angle(from, to) {
    return atan2(to.y - from.y, to.x - from.x);
  }

  // Joins the edges into rings; where several leave one point, a ring takes the one that turns most to the left,
  // so that rings touch there without crossing.
  function joinEdges(edges) {
    edges.forEach(function (edge) {
      if (!edge.from.edges) edge.from.edges = [];
      edge.from.edges.push(edge);
      edge.angle = angle(edge.from, edge.to);
    });
    edges.forEach(function (edge) {
      if (edge.from.edges.length > 1 && !edge.from.sorted) {
        edge.from.edges.sort(function (a, b) { return a.angle - b.angle; });
        edge.from.sorted = true;
      }
    });
    var rings = [];
    edges.forEach(function (start) {
      if (start.used) return;
      var ring = [];
      var edge = start;
      do {
        edge.used = true;
        ring.push(edge.from);
        edge = leaving(edge, start);
      } while (edge && edge !== start);
      rings.push(ring);
    });
    return rings;
  }

  // Of the edges leaving the end of edge that are unused or start the ring, the first turning clockwise from
  // the way back along it.
  function leaving(edge, start) {
    var choices = edge.to.edges;
    if (choices.length === 1) return choices[0];
    var back = angle(edge.to, edge.from);
    var best = null;
    var bestTurn = Infinity;
    choices.forEach(function (choice) {
      if (choice.used && choice !== start) return;
      var turn = back - choice.angle;
      while (turn <= 0) turn += TURN;
      if (turn < bestTurn) {
        bestTurn = turn;
        best = choice;
      }
    });
    return best;
  }

  // A point of the result, with the edges that leave it.
  function vertexAt(x, y) {
    return { x: x, y: y, id: -1, kept: null, edges: null, sorted: false };
  }

  // The edges with every end moved onto the first end met within distance of it (in x and in y), so that any
  // two ends left differ by more than distance and no edge is shorter; edges that fall to a point are left out,
  // and so are pairs that then run between the same two ends both ways.
  function cleanEdges(edges, distance) {
    var cells = new Map();
    var count = 0;
    // Cells of the side distance by a hash of their place (a cell shared by two places only costs tests).
    function cellKey(cx, cy) {
      return (cx * 73856093) ^ (cy * 19349663);
    }
    function nearIn(key, v) {
      var near = cells.get(key);
      if (!near) return null;
      for (var k = 0; k < near.length; k++) {
        if (abs(near[k].x - v.x) <= distance && abs(near[k].y - v.y) <= distance) return near[k];
      }
      return null;
    }
    function kept(v) {
      if (v.id >= 0) return v.kept;
      var cx = floor(v.x / distance);
      var cy = floor(v.y / distance);
      var found = null;
      for (var i = -1; i <= 1 && !found; i++) {
        for (var j = -1; j <= 1 && !found; j++) found = nearIn(cellKey(cx + i, cy + j), v);
      }
      if (!found) {
        found = vertexAt(v.x, v.y);
        found.id = count++;
        found.kept = found;
        var key = cellKey(cx, cy);
        if (!cells.has(key)) cells.set(key, []);
        cells.get(key).push(found);
      }
      v.id = found.id;
      v.kept = found;
      return found;
    }
    edges.forEach(function (edge) {
      kept(edge.from);
      kept(edge.to);
    });
    // The edges not yet met the other way round, by their ends.
    var open = new Map();
    var result = [];
    edges.forEach(function (edge) {
      var from = edge.from.kept;
      var to = edge.to.kept;
      if (from === to) return;
      var backKey = to.id * count + from.id;
      var back = open.get(backKey);
      if (back) {
        back.cancelled = true;
        if (back.same) open.set(backKey, back.same);
        else open.delete(backKey);
        return;
      }
      var clean = { from: from, to: to, angle: 0, used: false, cancelled: false, same: null };
      var key = from.id * count + to.id;
      clean.same = open.get(key) || null;
      open.set(key, clean);
      result.push(clean);
    });
    return result.filter(function (edge) { return !edge.cancelled; });
  }

  function ringsOf(edges, distance) {
    return joinEdges(cleanEdges(edges, distance))
      .filter(function (ring) { return ring.length >= 3; })
      .map(function (ring) { return ring.map(function (v) { return [v.x, v.y]; }); });
  }

  // The region the rings enclose under rule ("nonzero", "evenodd" or a test of a winding number), as rings;
  // purse: the crossings still allowed (a fresh budget when none is given).
  function fill(rings, rule, purse) {
    var inside = typeof rule === 'function' ? rule : RULES[rule];
    var grid = gridSegments(rings);
    if (!grid.segments.length) return [];
    var edges = boundaryEdges(grid.segments, endpoints(grid.segments, grid.originals), inside, purse || budget());
    var box = grid.box;
    var step = grid.step;
    // Points of the rings come out as they went in; only crossings are worked out from the grid. Where the
    // grid has moved lines that met in one point apart, slivers a step wide are left: ends within a few steps
    // come together, and the slivers fall away.
    var ends = new Map();
    function end(p) {
      if (!ends.has(p)) ends.set(p, p.original ? vertexAt(p.original[0], p.original[1]) : vertexAt(box.minX + p.x * step, box.minY + p.y * step));
      return ends.get(p);
    }
    return ringsOf(edges.map(function (edge) { return { from: end(edge.from), to: end(edge.to) }; }), SLIVER_STEPS * step);
  }

  // The rings with their points moved together as cleanEdges moves the ends of edges: what a consumer that
  // merges nearby points and drops short sides (csg.js does within 1e-5) takes without opening an outline.
  function separated(rings, distance) {
    var edges = [];
    rings.forEach(function (ring) {
      var points = ring.map(function (p) { return vertexAt(p[0], p[1]); });
      points.forEach(function (p, i) { edges.push({ from: p, to: points[(i + 1) % points.length] }); });
    });
    return ringsOf(edges, distance);
  }

  // Regions already resolved (each inside once, outside not at all) united, or taken where both are.
  function union(regions, purse) {
    return fill([].concat.apply([], regions), 'nonzero', purse);
  }

  function intersection(a, b, purse) {
    return fill(a.concat(b), function (winding) { return winding >= 2; }, purse);
  }

  RAMU3D.region = { fill: fill, union: union, intersection: intersection, separated: separated, budget: budget };
})(typeof window !== 'undefined' ? window : self);
