// A 2D region of many holes cut into bands of a few holes each, so that earcut, which looks for each hole's
// bridge along the whole outline made so far, is handed short outlines. The cuts run across x or across y,
// whichever gives more bands, between points where the fewest sides cross, and no cut adds more points than
// its band holds; each crossing becomes a point shared by the bands on both sides of its cut.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var HOLES_PER_BAND = 128;
  var AXES = [1, 0];
  // A cut keeps this share of the region's extent from the points on either side.
  var MIN_GAP = 1e-6;

  function ascending(a, b) {
    return a - b;
  }

  // The cuts across the axis (0: lines of constant x, 1: of constant y), ascending, each halfway between two
  // neighbouring point coordinates: near every band's share of the points, the gap crossed by the fewest sides;
  // with the number of sides the cuts cross.
  function cutsAcross(points, rings, axis, bands) {
    var at = [];
    var lows = [];
    var highs = [];
    rings.forEach(function (ring) {
      ring.forEach(function (index, i) {
        var a = points[index][axis];
        var b = points[ring[(i + 1) % ring.length]][axis];
        at.push(a);
        lows.push(Math.min(a, b));
        highs.push(Math.max(a, b));
      });
    });
    at.sort(ascending);
    lows.sort(ascending);
    highs.sort(ascending);
    // crossing[g]: sides reaching across the gap between at[g] and at[g + 1].
    var crossing = new Int32Array(at.length);
    for (var g = 0, low = 0, high = 0; g + 1 < at.length; g++) {
      while (low < lows.length && lows[low] <= at[g]) low++;
      while (high < highs.length && highs[high] <= at[g]) high++;
      crossing[g] = low - high;
    }
    var share = at.length / bands;
    var wide = MIN_GAP * (at[at.length - 1] - at[0]);
    var cuts = [];
    var crossed = 0;
    for (var band = 1; band < bands; band++) {
      var best = -1;
      var to = Math.min(at.length - 2, Math.floor((band + 0.5) * share));
      for (var gap = Math.floor((band - 0.5) * share); gap <= to; gap++) {
        if (at[gap + 1] - at[gap] > wide && (best === -1 || crossing[gap] < crossing[best])) best = gap;
      }
      var value = best === -1 ? NaN : (at[best] + at[best + 1]) / 2;
      if (crossing[best] <= share && !(value <= cuts[cuts.length - 1])) {
        cuts.push(value);
        crossed += crossing[best];
      }
    }
    return { axis: axis, cuts: cuts, crossed: crossed };
  }

  // The band of a coordinate: how many cuts lie below it.
  function bandOf(cuts, value) {
    var lo = 0;
    var hi = cuts.length;
    while (lo < hi) {
      var mid = (lo + hi) >> 1;
      if (cuts[mid] < value) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }

  // Each band's loops from the links of its sides, one out of every point; null where a loop does not close.
  function loopsOf(links) {
    var loops = [];
    var closed = true;
    links.forEach(function (first, start) {
      var loop = [start];
      for (var at = first; at !== start && closed; at = links.get(at)) {
        loop.push(at);
        closed = links.has(at);
      }
      loop.forEach(function (index) { links.delete(index); });
      loops.push(loop);
    });
    return closed ? loops : null;
  }

  // The rings of each band (outer rings counter-clockwise, holes clockwise), the points where sides cross a cut
  // added to points and to the rings' sides; null, with nothing changed, where the crossings along a cut do not
  // alternate between entering the region and leaving it.
  function bandRings(points, rings, axis, cuts) {
    var along = 1 - axis;
    var added = [];
    var links = [];
    var crossings = cuts.map(function () { return []; });
    for (var b = 0; b <= cuts.length; b++) links.push(new Map());
    var split = rings.map(function (ring) {
      var out = [];
      ring.forEach(function (from, i) {
        var to = ring[(i + 1) % ring.length];
        var p = points[from];
        var q = points[to];
        var band = bandOf(cuts, p[axis]);
        var last = bandOf(cuts, q[axis]);
        var step = last > band ? 1 : -1;
        var at = from;
        out.push(from);
        for (; band !== last; band += step) {
          var cut = step > 0 ? band : band - 1;
          var crossed = points.length + added.length;
          var point = [0, 0];
          point[axis] = cuts[cut];
          point[along] = p[along] + ((q[along] - p[along]) * (cuts[cut] - p[axis])) / (q[axis] - p[axis]);
          added.push(point);
          crossings[cut].push({ place: point[along], index: crossed, forward: step > 0 });
          links[band].set(at, crossed);
          out.push(crossed);
          at = crossed;
        }
        links[band].set(at, to);
      });
      return out;
    });
    // Along a line of constant y the region is entered where a side goes down, along one of constant x where
    // a side goes right (the region lies left of its sides); each band runs along the stretch inside with the
    // region on its left.
    var entersForward = axis === 0;
    var alternates = crossings.every(function (row, cut) {
      row.sort(function (a, b) { return a.place - b.place; });
      for (var k = 0; k < row.length; k += 2) {
        var enter = row[k];
        var leave = row[k + 1];
        if (enter.forward !== entersForward || !leave || leave.forward === entersForward) return false;
        links[cut].set(entersForward ? enter.index : leave.index, entersForward ? leave.index : enter.index);
        links[cut + 1].set(entersForward ? leave.index : enter.index, entersForward ? enter.index : leave.index);
      }
      return true;
    });
    var bands = alternates ? links.map(loopsOf) : null;
    if (!bands || bands.indexOf(null) !== -1) return null;
    added.forEach(function (point) { points.push(point); });
    split.forEach(function (ring, r) {
      rings[r].length = 0;
      ring.forEach(function (index) { rings[r].push(index); });
    });
    return bands;
  }

  // The group (an outer ring and its holes, indices into points) as the rings of its bands, the crossing points
  // added to points and to the group's rings; null where it has few holes or cannot be cut.
  RAMU3D.capBands = function (points, group) {
    var holes = group.length - 1;
    if (holes <= HOLES_PER_BAND) return null;
    var bands = Math.ceil(holes / HOLES_PER_BAND);
    var choices = AXES.map(function (axis) { return cutsAcross(points, group, axis, bands); });
    var more = choices[1].cuts.length - choices[0].cuts.length;
    var best = more > 0 || (more === 0 && choices[1].crossed < choices[0].crossed) ? choices[1] : choices[0];
    return best.cuts.length ? bandRings(points, group, best.axis, best.cuts) : null;
  };
})(typeof window !== 'undefined' ? window : self);
