// The flat outlines of a document for the vector exports: 2D objects give their own outline, and one
// visible slice object cuts every other visible object at its height.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var kit = RAMU3D.exportKit;

  var RESOLUTION = 64;
  var SAME = 1e-6;
  var FLAT_TYPES = ['rectangle', 'circle', 'triangle2d', 'merge2d', 'svg', 'text'];

  // The newest visible slice; equal ages go to the id that sorts last.
  function sliceObject(objects) {
    return objects.filter(function (object) { return object.type === 'slice'; }).reduce(function (best, object) {
      if (!best) return object;
      var age = Number(object.lastmodify) || 0;
      var bestAge = Number(best.lastmodify) || 0;
      return age > bestAge || (age === bestAge && String(object.vid) > String(best.vid)) ? object : best;
    }, null);
  }

  // A number as it stands, a text by the number it begins with, else 0.
  function cutHeight(slice) {
    var value = slice.size && slice.size.z;
    if (typeof value === 'number') return isFinite(value) ? value : 0;
    var leading = parseFloat(String(value));
    return isFinite(leading) ? leading : 0;
  }

  function cut(copy, vid, z) {
    return RAMU3D.engrave.sliceToCAG(RAMU3D.csgOps(copy, vid, RESOLUTION), z);
  }

  function sliceOutline(copy, object, slice, z) {
    var outline = cut(copy, object.vid, z);
    (slice.innercuts || []).forEach(function (vid) {
      if (!RAMU3D.csgOps.findObject(copy, vid)) return;
      try {
        outline = outline.subtract(cut(copy, vid, z));
      } catch (error) {
        // A failing inner cut is simply not taken away.
      }
    });
    return outline;
  }

  function outlineOf(copy, object, slice, z) {
    if (slice && slice.outershell === object.vid) {
      try {
        return { cag: sliceOutline(copy, object, slice, z), source: 'slice', height: z };
      } catch (error) {
        // The object may still have an outline of its own.
      }
    }
    if (FLAT_TYPES.indexOf(object.type) !== -1) {
      try {
        var flat = RAMU3D.csgOps(copy, object.vid, RESOLUTION, '2d');
        if (flat && flat.sides && flat.sides.length) return { cag: flat, source: 'cag', height: 0 };
      } catch (error) {
        // Falls through to a cut when there is a slice.
      }
    }
    if (!slice) return null;
    try {
      return { cag: cut(copy, object.vid, z), source: 'slice', height: z };
    } catch (error) {
      return null;
    }
  }

  function samePoint(p, q) {
    return Math.abs(p.x - q.x) < SAME && Math.abs(p.y - q.y) < SAME;
  }

  // Sides chained into polylines in the order of their first sides; a closed one does not repeat its start.
  function chainSides(sides) {
    var segments = sides.map(function (side) {
      return [{ x: side.vertex0.pos.x, y: side.vertex0.pos.y }, { x: side.vertex1.pos.x, y: side.vertex1.pos.y }];
    });
    var used = segments.map(function () { return false; });
    var polylines = [];
    for (var first = 0; first < segments.length; first++) {
      if (used[first]) continue;
      used[first] = true;
      var points = [segments[first][0], segments[first][1]];
      for (var grew = true; grew;) {
        grew = false;
        for (var i = 0; i < segments.length; i++) {
          if (used[i]) continue;
          var last = points[points.length - 1];
          var next = samePoint(segments[i][0], last) ? segments[i][1] : samePoint(segments[i][1], last) ? segments[i][0] : null;
          if (!next) continue;
          used[i] = true;
          points.push(next);
          grew = true;
        }
      }
      var closed = points.length > 1 && samePoint(points[0], points[points.length - 1]);
      if (closed) points.pop();
      polylines.push({ points: points, closed: closed });
    }
    return polylines;
  }

  function boundsOf(sides) {
    var box = { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity };
    sides.forEach(function (side) {
      [side.vertex0.pos, side.vertex1.pos].forEach(function (p) {
        box.minX = Math.min(box.minX, p.x);
        box.minY = Math.min(box.minY, p.y);
        box.maxX = Math.max(box.maxX, p.x);
        box.maxY = Math.max(box.maxY, p.y);
      });
    });
    return box;
  }

  function colorNumber(object) {
    var text = kit.colorText(object);
    var hex = text === null ? '' : text.slice(0, 6);
    return /^[0-9a-fA-F]{6}$/.test(hex) ? parseInt(hex, 16) : 0;
  }

  // -> { items, slice }
  function collectVectorItems(file) {
    var copy = kit.workingCopy(file);
    var objects = kit.candidates(copy, ['parameter']);
    var slice = sliceObject(objects);
    var z = slice ? cutHeight(slice) : 0;
    var items = [];
    objects.forEach(function (object) {
      if (object.type === 'slice') return;
      var outline = outlineOf(copy, object, slice, z);
      if (!outline || !outline.cag || !outline.cag.sides || !outline.cag.sides.length) return;
      var sides = outline.cag.sides;
      items.push({
        name: kit.displayName(object),
        vid: object.vid,
        color: colorNumber(RAMU3D.doc.getObject(copy, object.vid) || object),
        cag: outline.cag,
        polylines: chainSides(sides),
        bbox: boundsOf(sides),
        source: outline.source,
        height: outline.height,
      });
    });
    return { items: items, slice: slice };
  }

  RAMU3D.vectorItems = { collectVectorItems: collectVectorItems, chainSides: chainSides, cutHeight: cutHeight, sliceObject: sliceObject };
})(typeof window !== 'undefined' ? window : self);
