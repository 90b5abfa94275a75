// Depth order of the 3D view: overlapping objects get graded polygon offsets so coplanar faces never fight.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});

  var AXES = ['x', 'y', 'z'];

  function isEmpty(box) {
    return !box || AXES.some(function (a) { return box.max[a] < box.min[a]; });
  }

  // Shrinks a box so that objects that only touch stay apart.
  function shrink(box) {
    var size = AXES.map(function (a) { return box.max[a] - box.min[a]; });
    var d = Math.sqrt(size[0] * size[0] + size[1] * size[1] + size[2] * size[2]);
    var inset = Math.min(0.02 + 0.002 * d, Math.min(size[0], size[1], size[2]) / 4);
    var out = { min: {}, max: {} };
    AXES.forEach(function (a) {
      out.min[a] = box.min[a] + inset;
      out.max[a] = box.max[a] - inset;
    });
    return out;
  }

  function intersects(a, b) {
    return AXES.every(function (k) { return a.max[k] >= b.min[k] && a.min[k] <= b.max[k]; });
  }

  // vids in depth order, boxes a Map vid -> world box; result: Map vid -> the member list of its group. The boxes
  // are swept in the order of their lower x, each compared only with those still open at that x, so a view of
  // many objects side by side costs about one comparison per neighbour, not one per pair.
  function groups(vids, boxes) {
    var parent = vids.map(function (_, i) { return i; });
    function find(i) {
      while (parent[i] !== i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
      }
      return i;
    }
    var shrunk = vids.map(function (vid) {
      var box = boxes.get(vid);
      if (isEmpty(box)) return null;
      var inner = shrink(box);
      return isEmpty(inner) ? null : inner;
    });
    var sweep = shrunk.map(function (_, i) { return i; }).filter(function (i) { return shrunk[i]; });
    sweep.sort(function (i, j) { return shrunk[i].min.x - shrunk[j].min.x; });
    var open = [];
    sweep.forEach(function (i) {
      var a = shrunk[i];
      open = open.filter(function (j) { return shrunk[j].max.x >= a.min.x; });
      open.forEach(function (j) {
        if (!intersects(a, shrunk[j])) return;
        var ri = find(i);
        var rj = find(j);
        if (ri !== rj) parent[Math.max(ri, rj)] = Math.min(ri, rj);
      });
      open.push(i);
    });
    var lists = new Map();
    var result = new Map();
    vids.forEach(function (vid, k) {
      var root = find(k);
      if (!lists.has(root)) lists.set(root, []);
      lists.get(root).push(vid);
      result.set(vid, lists.get(root));
    });
    return result;
  }

  // Polygon-offset units for member k of a group of n; the priority object sits in front of its group.
  function units(n, k, isPriority) {
    var shift = Math.max(-1024, isPriority ? -8 * (n + 1) : -8 * k);
    return Math.max(8, 128 + shift);
  }

  RAMU3D.viewDepth = { isEmpty: isEmpty, shrink: shrink, groups: groups, units: units };
})();
