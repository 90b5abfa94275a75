// Arithmetic of the 2D editor that needs no canvas: view transform, fitting, zoom, ruler steps, colours,
// fallback outlines, hit tests and snapping.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});

  var MIN_SCALE = 0.05;
  var MAX_SCALE = 50;
  var FIT_MARGIN = 60;
  var SNAP_PX = 8;
  var RULER = 22;

  function clampScale(scale) {
    return Math.min(MAX_SCALE, Math.max(MIN_SCALE, scale));
  }

  function round3(value) {
    var rounded = Math.round(value * 1000) / 1000;
    return rounded === 0 ? 0 : rounded;
  }

  // World <-> screen with world y pointing up; view = {scale, originX, originY}.
  function toScreen(view, x, y) {
    return { x: x * view.scale + view.originX, y: view.originY - y * view.scale };
  }

  function toWorld(view, sx, sy) {
    return { x: (sx - view.originX) / view.scale, y: (view.originY - sy) / view.scale };
  }

  // The first of 1, 2, 5, 10 times a power of ten that spans at least the given pixels.
  function niceStep(pixels, scale) {
    var t = pixels / scale;
    var p = Math.pow(10, Math.floor(Math.log10(t)));
    var steps = [1, 2, 5, 10];
    for (var i = 0; i < steps.length; i++) {
      if (steps[i] * p >= t) return steps[i] * p;
    }
    return 10 * p;
  }

  // Bounding box of the sides of every contour, widened to hold the origin; -100..100 without contours.
  function contoursBox(contours) {
    var box = null;
    contours.forEach(function (contour) {
      (contour.sides || []).forEach(function (side) {
        [side.vertex0.pos, side.vertex1.pos].forEach(function (p) {
          if (!box) box = { minX: p.x, minY: p.y, maxX: p.x, maxY: p.y };
          box.minX = Math.min(box.minX, p.x);
          box.minY = Math.min(box.minY, p.y);
          box.maxX = Math.max(box.maxX, p.x);
          box.maxY = Math.max(box.maxY, p.y);
        });
      });
    });
    if (!box) return { minX: -100, minY: -100, maxX: 100, maxY: 100 };
    return { minX: Math.min(box.minX, 0), minY: Math.min(box.minY, 0), maxX: Math.max(box.maxX, 0), maxY: Math.max(box.maxY, 0) };
  }

  function fit(box, width, height) {
    var w = box.maxX - box.minX || 1;
    var h = box.maxY - box.minY || 1;
    var inner = 2 * FIT_MARGIN;
    var scale = Math.min((width - inner) / w, (height - inner) / h);
    return {
      scale: scale,
      originX: FIT_MARGIN + (width - inner - w * scale) / 2 - box.minX * scale,
      originY: height / 2 + ((box.minY + box.maxY) / 2) * scale,
    };
  }

  // The world point under (sx, sy) stays in place.
  function zoomAbout(view, factor, sx, sy) {
    var world = toWorld(view, sx, sy);
    var scale = clampScale(view.scale * factor);
    return { scale: scale, originX: sx - world.x * scale, originY: sy + world.y * scale };
  }

  function wheelFactor(deltaY) {
    return deltaY < 0 ? 1.1 : deltaY > 0 ? 0.9 : 1;
  }

  // Red, green and blue of a "#" colour times 0.85 for the dark theme; alpha digits and other texts unchanged.
  function darkColor(text) {
    var match = /^#([0-9a-fA-F]{3}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/.exec(String(text));
    if (!match) return text;
    var hex = match[1];
    if (hex.length === 3) hex = hex.replace(/./g, '$&$&');
    var rgb = [0, 2, 4].map(function (i) {
      var v = Math.min(255, Math.max(0, Math.round(parseInt(hex.substr(i, 2), 16) * 0.85)));
      return (v < 16 ? '0' : '') + v.toString(16);
    });
    return '#' + rgb.join('') + hex.slice(6);
  }

  function numberText(value) {
    var nearest = Math.round(value);
    if (Math.abs(value - nearest) < 1e-9) return String(nearest === 0 ? 0 : nearest);
    return String(Math.round(value * 1e5) / 1e5);
  }

  // Large-arc and sweep flags of the arc from start through middle to end (y up, anticlockwise sweep = 1).
  function arcFlags(start, middle, end) {
    var ax = start.x, ay = start.y, bx = middle.x, by = middle.y, cx = end.x, cy = end.y;
    var d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
    if (Math.abs(d) < 1e-12) return { large: 0, sweep: 0 };
    var a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    var ox = (a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d;
    var oy = (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d;
    var full = 2 * Math.PI;
    var angle = function (p) { return Math.atan2(p.y - oy, p.x - ox); };
    var ccwTo = function (from, to) { return ((angle(to) - angle(from)) % full + full) % full; };
    var anticlockwise = ccwTo(start, middle) < ccwTo(start, end);
    var sweepAngle = anticlockwise ? ccwTo(start, end) : full - ccwTo(start, end);
    return { large: sweepAngle > Math.PI ? 1 : 0, sweep: anticlockwise ? 1 : 0 };
  }

  function point(p) {
    return numberText(p.x) + ' ' + numberText(p.y);
  }

  function arc(radius, start, middle, end) {
    var flags = arcFlags(start, middle, end);
    return 'A ' + numberText(radius) + ' ' + numberText(radius) + ' 0 ' + flags.large + ' ' + flags.sweep + ' ' + point(end);
  }

  function num(value) {
    return typeof value === 'number' && isFinite(value) ? value : 0;
  }

  function circlePath(object) {
    var r = num(object.size && object.size.diameter) / 2;
    if (!(r > 0)) return null;
    var cx = num(object.move && object.move.x);
    var cy = num(object.move && object.move.y);
    var start = { x: cx + r, y: cy };
    var left = { x: cx - r, y: cy };
    return 'M ' + point(start) + ' ' + arc(r, start, { x: cx, y: cy + r }, left) + ' ' + arc(r, left, { x: cx, y: cy - r }, start) + ' Z';
  }

  function rectanglePath(object) {
    var size = object.size || {};
    var w = num(size.x !== undefined ? size.x : size.width);
    var h = num(size.y !== undefined ? size.y : size.height);
    var r = Math.min(Math.max(num(size.corners), 0), Math.min(w / 2, h / 2));
    var x0 = num(object.move && object.move.x);
    var y0 = num(object.move && object.move.y);
    var x1 = x0 + w, y1 = y0 + h;
    if (r < 1e-9) return 'M ' + [{ x: x0, y: y0 }, { x: x1, y: y0 }, { x: x1, y: y1 }, { x: x0, y: y1 }].map(point).join(' L ') + ' Z';
    var k = r * (1 - Math.SQRT1_2);
    // Corners anticlockwise from the lower left: centre of the corner circle and the corner's direction.
    var corners = [
      { from: { x: x1 - r, y: y0 }, mid: { x: x1 - k, y: y0 + k }, to: { x: x1, y: y0 + r } },
      { from: { x: x1, y: y1 - r }, mid: { x: x1 - k, y: y1 - k }, to: { x: x1 - r, y: y1 } },
      { from: { x: x0 + r, y: y1 }, mid: { x: x0 + k, y: y1 - k }, to: { x: x0, y: y1 - r } },
      { from: { x: x0, y: y0 + r }, mid: { x: x0 + k, y: y0 + k }, to: { x: x0 + r, y: y0 } },
    ];
    var path = 'M ' + point({ x: x0 + r, y: y0 });
    corners.forEach(function (c) {
      path += ' L ' + point(c.from) + ' ' + arc(r, c.from, c.mid, c.to);
    });
    return path + ' Z';
  }

  // Outline drawn when the engine gave no contour for a circle or rectangle (ignores the in-plane rotation).
  function fallbackPath(object) {
    if (!object) return null;
    if (object.type === 'circle') return circlePath(object);
    if (object.type === 'rectangle') return rectanglePath(object);
    return null;
  }

  // Even-odd rule: crossings of a horizontal ray to the right with every side.
  function containsPoint(contour, x, y) {
    var inside = false;
    (contour.sides || []).forEach(function (side) {
      var a = side.vertex0.pos, b = side.vertex1.pos;
      if ((a.y > y) === (b.y > y)) return;
      var cross = a.x + ((y - a.y) * (b.x - a.x)) / (b.y - a.y);
      if (cross > x) inside = !inside;
    });
    return inside;
  }

  // A guide's position: onto the nearest vertex coordinate when under 8 px away, else whole mm within 0.05,
  // else 0.1 mm.
  function snapGuide(pos, vertexCoords, scale) {
    var best = null;
    vertexCoords.forEach(function (c) {
      if (best === null || Math.abs(c - pos) < Math.abs(best - pos)) best = c;
    });
    if (best !== null && Math.abs(best - pos) * scale < SNAP_PX) return round3(best);
    var whole = Math.round(pos);
    if (Math.abs(pos - whole) <= 0.05) return whole === 0 ? 0 : whole;
    return Math.round(pos * 10) / 10 || 0;
  }

  // Moves dx / dy so that an edge of the box lands on a guide less than 8 px away; guide = the snapped one
  // (the horizontal guide when both directions snap).
  function snapEdges(box, dx, dy, guides, axis, scale) {
    var best = { x: null, y: null };
    guides.forEach(function (guide) {
      if (guide.axis === 'x' && axis !== 'y') {
        [box.minX + dx, box.maxX + dx].forEach(function (edge) {
          var diff = guide.pos - edge;
          if (!best.x || Math.abs(diff) < Math.abs(best.x.diff)) best.x = { diff: diff, guide: guide };
        });
      } else if (guide.axis === 'y' && axis !== 'x') {
        [box.minY + dy, box.maxY + dy].forEach(function (edge) {
          var diff = guide.pos - edge;
          if (!best.y || Math.abs(diff) < Math.abs(best.y.diff)) best.y = { diff: diff, guide: guide };
        });
      }
    });
    var result = { dx: dx, dy: dy, guide: null };
    if (best.x && Math.abs(best.x.diff) * scale < SNAP_PX) {
      result.dx = dx + best.x.diff;
      result.guide = best.x.guide;
    }
    if (best.y && Math.abs(best.y.diff) * scale < SNAP_PX) {
      result.dy = dy + best.y.diff;
      result.guide = best.y.guide;
    }
    return result;
  }

  // Bottom ruler: axis "y"; left ruler: axis "x"; their corner and the drawing: none.
  function rulerAxis(x, y, width, height) {
    var onBottom = y >= height - RULER;
    var onLeft = x <= RULER;
    if (onBottom && onLeft) return null;
    if (onBottom) return 'y';
    if (onLeft) return 'x';
    return null;
  }

  function onRuler(x, y, width, height) {
    return y >= height - RULER || x <= RULER;
  }

  RAMU3D.editor2dGeometry = {
    RULER: RULER,
    SNAP_PX: SNAP_PX,
    clampScale: clampScale,
    round3: round3,
    toScreen: toScreen,
    toWorld: toWorld,
    niceStep: niceStep,
    contoursBox: contoursBox,
    fit: fit,
    zoomAbout: zoomAbout,
    wheelFactor: wheelFactor,
    darkColor: darkColor,
    arcFlags: arcFlags,
    fallbackPath: fallbackPath,
    containsPoint: containsPoint,
    snapGuide: snapGuide,
    snapEdges: snapEdges,
    rulerAxis: rulerAxis,
    onRuler: onRuler,
  };
})();
