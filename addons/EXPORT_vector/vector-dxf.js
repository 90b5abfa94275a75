// DXF R12 (AC1009) of the vector items: one layer per item, closed outlines as POLYLINE/VERTEX/SEQEND,
// round ones as CIRCLE, open ones as LINE segments.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var LAYER_NAME_MAX = 31;
  // A deliberate octagon or hexagon stays a polygon; round shapes of the builder have 64 points.
  var CIRCLE_MIN_POINTS = 32;

  function fixed(value) {
    return value.toFixed(4);
  }

  // Red, green and blue of a colour to the AutoCAD colour index; the first matching rule wins.
  function aciColor(color) {
    var r = (color >> 16) & 255;
    var g = (color >> 8) & 255;
    var b = color & 255;
    if (color === 0) return 7;
    if (r > g && r > b) return 1;
    if (g > r && g > b) return 3;
    if (b > r && b > g) return 5;
    if (r > 200 && g > 200 && b < 100) return 2;
    if (r > 100 && g < 100 && b > 100) return 6;
    if (r < 100 && g > 100 && b > 100) return 4;
    return 7;
  }

  // Layer names of the items, unique without regard to case (readers refuse a table with a name twice).
  function layerNames(items) {
    var taken = new Set(['0']);
    return items.map(function (item) {
      var base = item.name.replace(/[^A-Za-z0-9_]/g, '_').slice(0, LAYER_NAME_MAX);
      var name = base;
      for (var n = 2; taken.has(name.toUpperCase()); n++) {
        var suffix = '_' + n;
        name = base.slice(0, LAYER_NAME_MAX - suffix.length) + suffix;
      }
      taken.add(name.toUpperCase());
      return name;
    });
  }

  function circleOf(points) {
    if (points.length < CIRCLE_MIN_POINTS) return null;
    var cx = 0;
    var cy = 0;
    points.forEach(function (p) { cx += p.x; cy += p.y; });
    cx /= points.length;
    cy /= points.length;
    var radius = Math.hypot(points[0].x - cx, points[0].y - cy);
    if (radius < 1e-6) return null;
    var tolerance = Math.max(1e-4, 0.02 * radius);
    var round = points.every(function (p) { return Math.abs(Math.hypot(p.x - cx, p.y - cy) - radius) <= tolerance; });
    return round ? { x: cx, y: cy, r: radius } : null;
  }

  function polylineEntities(out, polyline, layer) {
    var points = polyline.points;
    if (points.length < 2) return;
    if (polyline.closed && points.length >= 3) {
      var circle = circleOf(points);
      if (circle) {
        out.push(0, 'CIRCLE', 8, layer, 10, fixed(circle.x), 20, fixed(circle.y), 30, 0, 40, fixed(circle.r));
        return;
      }
      out.push(0, 'POLYLINE', 8, layer, 66, 1, 10, fixed(0), 20, fixed(0), 30, 0, 70, 1);
      points.forEach(function (p) { out.push(0, 'VERTEX', 8, layer, 10, fixed(p.x), 20, fixed(p.y), 30, 0); });
      out.push(0, 'SEQEND', 8, layer);
      return;
    }
    for (var i = 0; i + 1 < points.length; i++) {
      var a = points[i];
      var b = points[i + 1];
      out.push(0, 'LINE', 8, layer, 10, fixed(a.x), 20, fixed(a.y), 30, 0, 11, fixed(b.x), 21, fixed(b.y), 31, 0);
    }
  }

  function buildDxfText(items) {
    var layers = layerNames(items);
    var out = [0, 'SECTION', 2, 'HEADER', 9, '$ACADVER', 1, 'AC1009', 9, '$INSUNITS', 70, 4, 0, 'ENDSEC'];
    out.push(0, 'SECTION', 2, 'TABLES', 0, 'TABLE', 2, 'LAYER', 70, items.length + 1);
    out.push(0, 'LAYER', 2, '0', 70, 0, 62, 7, 6, 'CONTINUOUS');
    items.forEach(function (item, i) { out.push(0, 'LAYER', 2, layers[i], 70, 0, 62, aciColor(item.color), 6, 'CONTINUOUS'); });
    out.push(0, 'ENDTAB', 0, 'ENDSEC', 0, 'SECTION', 2, 'ENTITIES');
    items.forEach(function (item, i) {
      item.polylines.forEach(function (polyline) { polylineEntities(out, polyline, layers[i]); });
    });
    out.push(0, 'ENDSEC', 0, 'EOF');
    return out.join('\n') + '\n';
  }

  RAMU3D.vectorDxf = { buildDxfText: buildDxfText, aciColor: aciColor, layerNames: layerNames };
})(typeof window !== 'undefined' ? window : self);
