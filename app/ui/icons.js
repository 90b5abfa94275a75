// The icon set: every pictogram of the interface as inline SVG markup, coloured with the current text colour.
// Drawings are composed from a few filled shapes on a 24-unit design grid and written as one path on the
// 960-unit grid; solid shapes run clockwise and holes counter-clockwise, so the non-zero fill rule cuts the holes.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});

  var DEG = Math.PI / 180;

  // --- shapes (design units 0..24, y down) ---------------------------------------------------------------

  function area(points) {
    var a = 0;
    for (var i = 0; i < points.length; i++) {
      var p = points[i];
      var q = points[(i + 1) % points.length];
      a += p[0] * q[1] - q[0] * p[1];
    }
    return a;
  }

  function poly(points, hole) {
    var clockwise = area(points) > 0;
    var pts = clockwise === !hole ? points : points.slice().reverse();
    return [{ pts: pts }];
  }

  function rect(x, y, w, h) {
    return poly([[x, y], [x + w, y], [x + w, y + h], [x, y + h]]);
  }

  function frame(x, y, w, h, t) {
    return rect(x, y, w, h).concat(poly([[x + t, y + t], [x + w - t, y + t], [x + w - t, y + h - t], [x + t, y + h - t]], true));
  }

  function disc(cx, cy, r) {
    return [{ c: [cx, cy], r: r }];
  }

  function ring(cx, cy, r, t) {
    return [{ c: [cx, cy], r: r }, { c: [cx, cy], r: r - t, hole: true }];
  }

  function line(x1, y1, x2, y2, t) {
    var dx = x2 - x1;
    var dy = y2 - y1;
    var len = Math.sqrt(dx * dx + dy * dy) || 1;
    var nx = (-dy / len) * (t / 2);
    var ny = (dx / len) * (t / 2);
    return poly([[x1 + nx, y1 + ny], [x2 + nx, y2 + ny], [x2 - nx, y2 - ny], [x1 - nx, y1 - ny]]);
  }

  // A thick open polyline through the points.
  function path(points, t) {
    var out = [];
    for (var i = 1; i < points.length; i++) out = out.concat(line(points[i - 1][0], points[i - 1][1], points[i][0], points[i][1], t));
    return out;
  }

  function outline(points, t) {
    return path(points.concat([points[0]]), t);
  }

  function ellipsePoints(cx, cy, rx, ry, a0, a1, steps) {
    var pts = [];
    for (var i = 0; i <= steps; i++) {
      var a = (a0 + ((a1 - a0) * i) / steps) * DEG;
      pts.push([cx + rx * Math.cos(a), cy + ry * Math.sin(a)]);
    }
    return pts;
  }

  // A thick elliptical arc from angle a0 to a1 (degrees, clockwise on screen).
  function arc(cx, cy, rx, ry, t, a0, a1) {
    var steps = Math.max(4, Math.round(Math.abs(a1 - a0) / 15));
    var outer = ellipsePoints(cx, cy, rx + t / 2, ry + t / 2, a0, a1, steps);
    var inner = ellipsePoints(cx, cy, rx - t / 2, ry - t / 2, a0, a1, steps).reverse();
    return poly(outer.concat(inner));
  }

  function ellipseRing(cx, cy, rx, ry, t) {
    return arc(cx, cy, rx, ry, t, 0, 180).concat(arc(cx, cy, rx, ry, t, 180, 360));
  }

  function ngon(cx, cy, r, n, startDeg) {
    return ellipsePoints(cx, cy, r, r, startDeg, startDeg + 360, n).slice(0, n);
  }

  // Arrow head pointing from (x1, y1) toward the tip (x2, y2).
  function head(x1, y1, x2, y2, size) {
    var dx = x2 - x1;
    var dy = y2 - y1;
    var len = Math.sqrt(dx * dx + dy * dy) || 1;
    var ux = dx / len;
    var uy = dy / len;
    var s = size || 4;
    return poly([[x2, y2], [x2 - ux * s - uy * s * 0.7, y2 - uy * s + ux * s * 0.7], [x2 - ux * s + uy * s * 0.7, y2 - uy * s - ux * s * 0.7]]);
  }

  function arrow(x1, y1, x2, y2, t) {
    var dx = x2 - x1;
    var dy = y2 - y1;
    var len = Math.sqrt(dx * dx + dy * dy) || 1;
    return line(x1, y1, x2 - (dx / len) * 2, y2 - (dy / len) * 2, t || 2).concat(head(x1, y1, x2, y2));
  }

  function doubleArrow(x1, y1, x2, y2) {
    var dx = (x2 - x1) / 2;
    var dy = (y2 - y1) / 2;
    return arrow(x1 + dx, y1 + dy, x2, y2).concat(arrow(x1 + dx, y1 + dy, x1, y1));
  }

  // Two circles: A's boundary arc outside B, closed by B's arc inside A (a crescent), or the lens of both.
  function circleCut(a, b, lens) {
    var dx = b[0] - a[0];
    var dy = b[1] - a[1];
    var d = Math.sqrt(dx * dx + dy * dy);
    var along = (d * d + a[2] * a[2] - b[2] * b[2]) / (2 * d);
    var half = Math.acos(along / a[2]) / DEG;
    var toB = Math.atan2(dy, dx) / DEG;
    var halfB = Math.acos((d - along) / b[2]) / DEG;
    var toA = toB + 180;
    var aArc = lens
      ? ellipsePoints(a[0], a[1], a[2], a[2], toB - half, toB + half, 16)
      : ellipsePoints(a[0], a[1], a[2], a[2], toB + half, toB + 360 - half, 32);
    var bArc = lens
      ? ellipsePoints(b[0], b[1], b[2], b[2], toA - halfB, toA + halfB, 16)
      : ellipsePoints(b[0], b[1], b[2], b[2], toA + halfB, toA - halfB, 16);
    return poly(aArc.concat(bArc));
  }

  function join() {
    return Array.prototype.concat.apply([], arguments);
  }

  // Scales a drawing about the origin and moves it, to combine glyphs.
  function place(shapes, s, dx, dy) {
    return shapes.map(function (shape) {
      if (shape.c) return { c: [shape.c[0] * s + dx, shape.c[1] * s + dy], r: shape.r * s, hole: shape.hole };
      return { pts: shape.pts.map(function (p) { return [p[0] * s + dx, p[1] * s + dy]; }) };
    });
  }

  // --- markup -------------------------------------------------------------------------------------------

  function n(v) {
    return Math.round(v * 40);
  }

  function pathData(shapes) {
    return shapes.map(function (shape) {
      if (shape.c) {
        var x = n(shape.c[0]);
        var y = n(shape.c[1]) - 960;
        var r = n(shape.r);
        var sweep = shape.hole ? 0 : 1;
        return 'M' + (x - r) + ' ' + y + 'A' + r + ' ' + r + ' 0 1 ' + sweep + ' ' + (x + r) + ' ' + y +
          'A' + r + ' ' + r + ' 0 1 ' + sweep + ' ' + (x - r) + ' ' + y + 'Z';
      }
      return 'M' + shape.pts.map(function (p) { return n(p[0]) + ' ' + (n(p[1]) - 960); }).join('L') + 'Z';
    }).join('');
  }

  function svg(shapes) {
    return '<svg xmlns="http://www.w3.org/2000/svg" height="20px" viewBox="0 -960 960 960" width="20px" fill="currentColor">' +
      '<path d="' + pathData(shapes) + '"/></svg>';
  }

  function letter(text, size) {
    return '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 36 36" width="' + size + '" height="' + size + '">' +
      '<text x="7.56253" y="31.43735" font-family="Noto Sans JP, sans-serif" font-size="36" fill="currentColor">' + text + '</text></svg>';
  }

  function sign(text) {
    return '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 36 36" width="32" height="32" style="margin-top:-8px">' +
      '<text x="18" y="20" text-anchor="middle" dominant-baseline="central" font-family="Noto Sans JP, sans-serif" ' +
      'font-size="36" fill="currentColor">' + text + '</text></svg>';
  }

  // The gear of "settings" on its own 24-unit view box.
  function settingsIcon() {
    var teeth = [];
    for (var k = 0; k < 8; k++) {
      var a = k * 45 * DEG;
      var c = Math.cos(a);
      var s = Math.sin(a);
      var tooth = [[-1.6, 6.5], [1.6, 6.5], [1.6, 10], [-1.6, 10]].map(function (p) {
        return [12 + p[0] * c - p[1] * s, 12 + p[0] * s + p[1] * c];
      });
      teeth = teeth.concat(poly(tooth));
    }
    var shapes = join(ring(12, 12, 7.5, 4.5), teeth);
    var d = shapes.map(function (shape) {
      if (shape.c) {
        var r = shape.r;
        var sw = shape.hole ? 0 : 1;
        return 'M' + (12 - r) + ' 12A' + r + ' ' + r + ' 0 1 ' + sw + ' ' + (12 + r) + ' 12A' + r + ' ' + r + ' 0 1 ' + sw + ' ' + (12 - r) + ' 12Z';
      }
      return 'M' + shape.pts.map(function (p) { return p[0].toFixed(2) + ' ' + p[1].toFixed(2); }).join('L') + 'Z';
    }).join('');
    return '<svg xmlns="http://www.w3.org/2000/svg" height="20px" viewBox="0 0 24 24" width="20px" fill="currentColor"><path d="' + d + '"/></svg>';
  }

  // --- glyphs used by several drawings -------------------------------------------------------------------

  var g = {
    cube: function () {
      var top = [12, 2], tr = [21, 7], br = [21, 17], bottom = [12, 22], bl = [3, 17], tl = [3, 7], mid = [12, 12];
      return join(outline([top, tr, br, bottom, bl, tl], 2), line(tl[0], tl[1], mid[0], mid[1], 2), line(tr[0], tr[1], mid[0], mid[1], 2), line(mid[0], mid[1], bottom[0], bottom[1], 2));
    },
    cylinder: function (bumpy) {
      return join(ellipseRing(12, 6, 8, 3, 2), line(4, 6, 4, 18, 2), line(20, 6, 20, 18, 2), arc(12, 18, 8, 3, 2, 0, 180),
        bumpy ? path([[6, 11], [8, 13], [10, 11], [12, 13], [14, 11], [16, 13], [18, 11]], 1.5) : []);
    },
    floppy: function () {
      return join(outline([[4, 4], [17, 4], [20, 7], [20, 20], [4, 20]], 2), rect(8, 4, 7, 5), frame(7, 13, 10, 7, 1.5));
    },
    doc: function () {
      return join(outline([[5, 3], [14, 3], [19, 8], [19, 21], [5, 21]], 2), path([[14, 3], [14, 8], [19, 8]], 1.5));
    },
    folder: function () {
      return outline([[3, 6], [9, 6], [11, 8], [21, 8], [21, 19], [3, 19]], 2);
    },
    tray: function () {
      return path([[4, 14], [4, 20], [20, 20], [20, 14]], 2);
    },
    eye: function () {
      return join(ellipseRing(12, 12, 10, 6, 2), disc(12, 12, 3));
    },
    layers: function (count, filledFirst) {
      var out = [];
      for (var i = 0; i < count; i++) {
        var y = 18 - i * 5;
        var pts = [[2, y + 3], [16, y + 3], [22, y - 1], [8, y - 1]];
        out = out.concat(i === 0 && filledFirst ? poly(pts) : outline(pts, 1.5));
      }
      return out;
    },
    thermometer: function () {
      return join(ring(8, 18, 3.5, 1.8), frame(6.2, 3, 3.6, 12.5, 1.5), rect(7.3, 9, 1.4, 7));
    },
    fan: function () {
      var out = disc(12, 12, 2);
      for (var k = 0; k < 3; k++) {
        var a = k * 120 * DEG;
        var c = Math.cos(a);
        var s = Math.sin(a);
        out = out.concat(poly([[1, -2], [3, -9], [-3, -8]].map(function (p) { return [12 + p[0] * c - p[1] * s, 12 + p[0] * s + p[1] * c]; })));
      }
      return out;
    },
    chevrons: function () {
      return join(path([[5, 6], [11, 12], [5, 18]], 2.5), path([[12, 6], [18, 12], [12, 18]], 2.5));
    },
    times: function () {
      return join(line(8, 8, 16, 16, 2.5), line(16, 8, 8, 16, 2.5));
    },
    nozzle: function () {
      return join(rect(8, 3, 8, 7), poly([[8, 10], [16, 10], [13, 16], [11, 16]]), line(12, 16, 12, 21, 1.5));
    },
    hexagon: function (cx, cy, r) {
      return outline(ngon(cx, cy, r, 6, 30), 1.5);
    },
    supportTree: function () {
      return join(rect(5, 3, 14, 4), line(12, 7, 12, 21, 2), line(12, 14, 7, 8, 1.5), line(12, 14, 17, 8, 1.5), rect(8, 20, 8, 2));
    },
    angle: function () {
      return join(line(3, 20, 21, 20, 2), line(3, 20, 17, 6, 2), arc(3, 20, 10, 10, 1.5, -45, 0));
    },
  };

  // Small marks that tell the slicer settings apart.
  var firstLayer = function (shapes) { return join(place(shapes, 0.75, 3, 0), rect(2, 20, 20, 2.5)); };
  var output = function (shapes) { return join(place(shapes, 0.75, 0, 0), arrow(14, 19, 22, 19, 2)); };
  var slice = function (shapes) { return join(place(shapes, 0.75, 6, 0), line(2, 7, 6, 7, 1.5), line(2, 12, 6, 12, 1.5), line(2, 17, 6, 17, 1.5)); };

  function dots(count) {
    var out = [];
    for (var k = 0; k < count; k++) {
      var a = (k * 360) / count - 90;
      out = out.concat(disc(12 + 8 * Math.cos(a * DEG), 12 + 8 * Math.sin(a * DEG), 2.2));
    }
    return out;
  }

  function resolutionLevel(level) {
    var out = frame(3, 3, 18, 18, 1.5);
    for (var i = 1; i < level; i++) {
      var x = 3 + (18 * i) / level;
      out = out.concat(rect(x - 0.4, 4, 0.8, 16));
    }
    return out;
  }

  // --- the drawings ---------------------------------------------------------------------------------------

  var A = [9, 12, 7];
  var B = [15, 12, 7];

  var drawings = {
    delete: function () { return join(rect(5, 5, 14, 2), rect(9, 3, 6, 2), frame(6, 8, 12, 13, 2), line(10, 11, 10, 18, 1.5), line(14, 11, 14, 18, 1.5)); },
    copy: function () { return join(frame(4, 8, 11, 13, 2), frame(9, 3, 11, 13, 2)); },
    color: function () { return join(ring(12, 12, 9, 2), disc(8, 10, 1.6), disc(12, 7, 1.6), disc(16, 10, 1.6), disc(14.5, 15.5, 2)); },
    addfile: function () { return join(g.doc(), line(12, 10, 12, 18, 2), line(8, 14, 16, 14, 2)); },
    saveas: function () { return join(g.floppy(), line(15, 22, 22, 15, 2)); },
    download: function () { return join(arrow(12, 3, 12, 16, 2.5), g.tray()); },
    preview: function () { return join(frame(3, 5, 18, 14, 2), poly([[10, 9], [15, 12], [10, 15]])); },
    close: function () { return join(line(5, 5, 19, 19, 2.5), line(19, 5, 5, 19, 2.5)); },
    move: function () { return join(doubleArrow(12, 2, 12, 22), doubleArrow(2, 12, 22, 12)); },
    rotate: function () { return join(arc(12, 12, 8, 8, 2, -60, 240), head(17, 19, 20.5, 15)); },
    scalex: function () { return doubleArrow(2, 12, 22, 12); },
    scaley: function () { return doubleArrow(4, 20, 20, 4); },
    scalez: function () { return doubleArrow(12, 2, 12, 22); },
    offset: function () { return join(frame(3, 3, 18, 18, 1.5), rect(8, 8, 8, 8)); },
    cube: g.cube,
    cylinder: function () { return g.cylinder(false); },
    sphere: function () { return join(ring(12, 12, 9, 2), arc(12, 12, 9, 3, 1.5, 0, 180)); },
    triangle: function () { return join(outline([[3, 20], [14, 20], [8, 8]], 2), line(14, 20, 20, 16, 2), line(8, 8, 14, 4, 2), line(14, 4, 20, 16, 2)); },
    cone: function () { return join(line(12, 3, 4, 18, 2), line(12, 3, 20, 18, 2), ellipseRing(12, 18, 8, 3, 2)); },
    torus: function () { return join(ellipseRing(12, 12, 10, 6, 2), ellipseRing(12, 12, 4, 2, 1.5)); },
    stretch: function () { return join(frame(8, 8, 8, 8, 2), arrow(8, 8, 2, 2), arrow(16, 8, 22, 2), arrow(8, 16, 2, 22), arrow(16, 16, 22, 22)); },
    union: function () { return join(disc(A[0], A[1], A[2]), disc(B[0], B[1], B[2])); },
    subtract: function () { return join(circleCut(A, B, false), ring(B[0], B[1], B[2], 1.2)); },
    intersect: function () { return join(circleCut(A, B, true), ring(A[0], A[1], A[2], 1.2), ring(B[0], B[1], B[2], 1.2)); },
    diameter: function () { return join(ring(12, 12, 9, 2), line(6.5, 17.5, 17.5, 6.5, 1.5)); },
    tubeDiameter: function () { return join(ring(12, 12, 5, 2), line(2, 12, 22, 12, 1.5)); },
    settings: settingsIcon,
    circle: function () { return disc(12, 12, 9); },
    parameter: function () { return join(line(3, 8, 21, 8, 2), disc(8, 8, 3), line(3, 16, 21, 16, 2), disc(16, 16, 3)); },
    visible: g.eye,
    check: function () { return path([[4, 13], [9, 18], [20, 6]], 2.5); },
    invisible: function () { return join(g.eye(), line(4, 3, 20, 21, 2)); },
    add: function () { return join(line(12, 4, 12, 20, 3), line(4, 12, 20, 12, 3)); },
    save: g.floppy,
    folder: g.folder,
    sketch: function () { return join(outline([[5, 16], [16, 5], [19, 8], [8, 19]], 1.8), poly([[5, 16], [8, 19], [3, 21]])); },
    project: function () { return join(frame(3, 7, 18, 13, 2), outline([[8, 7], [8, 4], [16, 4], [16, 7]], 2), line(3, 13, 21, 13, 1.5)); },
    info: function () { return join(ring(12, 12, 9, 2), rect(11, 10, 2, 7), disc(12, 7, 1.3)); },
    link: function () { return join(ring(8.5, 15.5, 4.5, 2), ring(15.5, 8.5, 4.5, 2), line(9.5, 14.5, 14.5, 9.5, 2)); },
    segments: function () { return outline(ngon(12, 12, 9, 8, 22.5), 2); },
    qrcode: function () { return join(frame(3, 3, 7, 7, 2), frame(14, 3, 7, 7, 2), frame(3, 14, 7, 7, 2), rect(14, 14, 3, 3), rect(18, 18, 3, 3), rect(14, 19, 2, 2), rect(19, 14, 2, 2)); },
    mirror: function () { return join(poly([[3, 18], [10, 18], [10, 6]]), outline([[21, 18], [14, 18], [14, 6]], 1.5), rect(11.3, 3, 1.4, 3), rect(11.3, 8, 1.4, 3), rect(11.3, 13, 1.4, 3), rect(11.3, 18, 1.4, 3)); },
    thread: function () { return join(frame(8, 3, 8, 18, 1.5), line(6, 7, 18, 5, 1.5), line(6, 11, 18, 9, 1.5), line(6, 15, 18, 13, 1.5), line(6, 19, 18, 17, 1.5)); },
    rows: function () { return join(rect(3, 5, 18, 3), rect(3, 10.5, 18, 3), rect(3, 16, 18, 3)); },
    columns: function () { return join(rect(5, 3, 3, 18), rect(10.5, 3, 3, 18), rect(16, 3, 3, 18)); },
    instanceCount: function () { return join(rect(4, 4, 7, 7), rect(13, 4, 7, 7), rect(4, 13, 7, 7), frame(13, 13, 7, 7, 1.5)); },
    CSG: function () { return join(rect(3, 9, 12, 12), ring(15, 9, 6, 2)); },
    BREP: function () { return join(poly([[12, 2], [21, 7], [12, 12], [3, 7]]), outline([[3, 7], [12, 12], [12, 22], [3, 17]], 1.5), outline([[21, 7], [21, 17], [12, 22], [12, 12]], 1.5)); },
    includepart: function () { return join(frame(3, 9, 12, 12, 2), arrow(21, 3, 11, 13)); },
    printbed: function () { return join(poly([[2, 15], [16, 15], [22, 9], [8, 9]]), line(5, 15, 5, 20, 1.5), line(15, 15, 15, 20, 1.5), line(20, 11, 20, 16, 1.5)); },
    partvalues: function () { return join(line(3, 6, 21, 6, 1.5), disc(7, 6, 2), line(3, 12, 21, 12, 1.5), disc(17, 12, 2), line(3, 18, 21, 18, 1.5), disc(11, 18, 2)); },
    part: function () { return join(rect(4, 8, 12, 12), disc(10, 6, 3), disc(18, 14, 3)); },
    partgroup: function () { return join(place(join(rect(4, 8, 12, 12), disc(10, 6, 3), disc(18, 14, 3)), 0.6, 0, 0), place(join(rect(4, 8, 12, 12), disc(10, 6, 3), disc(18, 14, 3)), 0.6, 9, 9)); },
    rotateX: function () { return join(arc(12, 12, 4, 8, 2, -70, 250), line(2, 12, 22, 12, 1.5)); },
    rotateY: function () { return join(arc(12, 12, 8, 4, 2, 20, 340), line(12, 2, 12, 22, 1.5)); },
    rotateZ: function () { return join(arc(12, 12, 8, 8, 2, 0, 300), head(12, 12, 20.5, 10.5, 3.5), disc(12, 12, 2)); },
    hexagonalGrid: function () { return join(g.hexagon(8, 8, 5), g.hexagon(16.5, 8, 5), g.hexagon(12.25, 15.5, 5)); },
    text: function () { return join(rect(4, 4, 16, 3), rect(10.5, 4, 3, 16)); },
    svg: function () {
      var pts = [];
      for (var i = 0; i <= 12; i++) {
        var t = i / 12;
        pts.push([(1 - t) * (1 - t) * (1 - t) * 4 + 3 * (1 - t) * (1 - t) * t * 6 + 3 * (1 - t) * t * t * 18 + t * t * t * 20,
          (1 - t) * (1 - t) * (1 - t) * 18 + 3 * (1 - t) * (1 - t) * t * 2 + 3 * (1 - t) * t * t * 22 + t * t * t * 6]);
      }
      return join(path(pts, 2), rect(2, 16, 4, 4), rect(18, 4, 4, 4));
    },
    bumpmesh: function () { return poly([[2, 20], [8, 10], [12, 15], [16, 7], [22, 20]]); },
    slice: function () { return join(g.cube(), poly([[3, 12], [12, 17], [21, 12], [12, 7]])); },
    corners: function () { return join(arc(16, 16, 10, 10, 2, 180, 270), line(6, 16, 6, 21, 2), line(16, 6, 21, 6, 2)); },
    finish: function () { return join(line(5, 3, 5, 21, 2), poly([[6, 4], [19, 4], [16, 8], [19, 12], [6, 12]])); },
    rectangle: function () { return rect(3, 6, 18, 12); },
    triangle2d: function () { return poly([[3, 19], [21, 19], [12, 4]]); },
    radialArray: function () { return join(dots(6), ring(12, 12, 3, 1.2)); },
    rectangularGrid: function () {
      var out = [];
      for (var i = 0; i < 3; i++) for (var j = 0; j < 3; j++) out = out.concat(rect(3 + i * 7, 3 + j * 7, 4.5, 4.5));
      return out;
    },
    gcode: function () { return join(path([[8, 6], [3, 12], [8, 18]], 2), path([[16, 6], [21, 12], [16, 18]], 2), line(14, 4, 10, 20, 2)); },
    inputstyle: function () { return join(frame(2, 7, 20, 10, 1.5), line(7, 9.5, 7, 14.5, 1.5)); },
    isimportant: function () {
      var pts = [];
      for (var k = 0; k < 10; k++) {
        var r = k % 2 ? 4 : 10;
        var a = (k * 36 - 90) * DEG;
        pts.push([12 + r * Math.cos(a), 12.5 + r * Math.sin(a)]);
      }
      return poly(pts);
    },
    newfile: g.doc,
    openfile: function () { return join(path([[3, 19], [3, 6], [9, 6], [11, 8], [19, 8], [19, 11]], 2), outline([[3, 19], [7, 11], [22, 11], [18, 19]], 2)); },
    import: function () { return join(arrow(12, 2, 12, 15, 2.5), g.tray(), rect(2, 13, 2, 1)); },
    exportfile: function () { return join(arrow(12, 16, 12, 2, 2.5), g.tray()); },
    savefile: function () { return join(outline([[4, 4], [17, 4], [20, 7], [20, 20], [4, 20]], 2), arrow(12, 6, 12, 17, 2)); },
    expert: function () { return join(ring(12, 12, 9.5, 2), rect(11, 6, 2, 8), disc(12, 17, 1.3)); },
    extruder: g.nozzle,
    slicing: function () { return g.layers(3, false); },
    filament: function () { return join(ring(12, 12, 9, 2), ring(12, 12, 3.5, 1.8), line(12, 4, 12, 8.5, 1.5), line(12, 15.5, 12, 20, 1.5), line(4, 12, 8.5, 12, 1.5), line(15.5, 12, 20, 12, 1.5)); },
    fdm: function () { return join(frame(3, 3, 18, 18, 2), line(3, 8, 21, 8, 1.5), poly([[10, 8], [14, 8], [12, 12]]), rect(7, 16, 10, 2)); },
    factory: function () { return join(poly([[2, 21], [2, 10], [7, 13], [7, 10], [12, 13], [12, 10], [17, 13], [17, 3], [21, 3], [21, 21]])); },
    sendfile: function () { return join(poly([[2, 11], [22, 3], [15, 21], [11, 14]]), line(11, 14, 22, 3, 1)); },
    manufactory: function () { return join(outline([[3, 11], [12, 3], [21, 11], [21, 21], [3, 21]], 2), rect(10, 14, 4, 7)); },
    firstlayer: function () { return g.layers(3, true); },
    support: g.supportTree,
    slicer: function () { return join(line(9, 6, 21, 6, 2), line(9, 12, 21, 12, 2), line(9, 18, 21, 18, 2), doubleArrow(4, 4, 4, 20)); },
    firstLayerBedTemp: function () { return join(g.thermometer(), rect(12, 16, 10, 2.5), rect(2, 21.5, 20, 1.5)); },
    firstLayerFanSpeed: function () { return firstLayer(g.fan()); },
    firstLayerFillRate: function () { return firstLayer(g.chevrons()); },
    firstLayerLineMult: function () { return firstLayer(join(line(2, 4, 22, 4, 1.5), line(2, 9, 22, 9, 1.5), place(g.times(), 0.8, 5, 5))); },
    firstLayerNozzleTemp: function () { return firstLayer(join(g.nozzle(), place(g.thermometer(), 0.6, 13, 2))); },
    firstLayerPrintMult: function () { return firstLayer(join(frame(2, 3, 11, 14, 1.5), place(g.times(), 0.8, 8, 3))); },
    firstLayerRate: function () { return join(g.chevrons(), rect(2, 20, 20, 2.5)); },
    firstSliceHeight: function () { return join(g.layers(1, true), doubleArrow(20, 2, 20, 14)); },
    outputBedTemp: function () { return output(join(g.thermometer(), rect(12, 16, 10, 2.5))); },
    outputFanSpeed: function () { return output(g.fan()); },
    outputFinishrate: function () { return output(join(g.chevrons(), line(20, 5, 20, 19, 2))); },
    outputSeekrate: function () { return output(join(g.chevrons(), ring(20, 12, 3, 1.5))); },
    outputTemp: function () { return output(g.thermometer()); },
    sliceBottomLayers: function () { return slice(join(g.layers(1, true), rect(2, 20, 20, 2))); },
    sliceFillAngle: function () { return slice(g.angle()); },
    sliceFillOverlap: function () { return slice(join(frame(2, 2, 13, 13, 1.5), frame(9, 9, 13, 13, 1.5))); },
    sliceFillSparse: function () { return slice(join(frame(2, 2, 20, 20, 1.5), line(2, 12, 12, 2, 1.2), line(2, 22, 22, 2, 1.2), line(12, 22, 22, 12, 1.2))); },
    sliceFillType: function () { return slice(join(frame(2, 2, 20, 20, 1.5), line(2, 12, 12, 2, 1.2), line(2, 22, 22, 2, 1.2), line(12, 22, 22, 12, 1.2), line(2, 12, 12, 22, 1.2), line(2, 2, 22, 22, 1.2), line(12, 2, 22, 12, 1.2))); },
    sliceShells: function () { return slice(join(frame(2, 2, 20, 20, 1.5), frame(6, 6, 12, 12, 1.5))); },
    sliceSupportAngle: function () { return slice(join(g.angle(), line(17, 6, 17, 20, 1.5))); },
    sliceSupportArea: function () { return slice(join(g.supportTree(), frame(2, 2, 20, 20, 1))); },
    sliceSupportDensity: function () { return slice(join(rect(5, 3, 14, 4), line(8, 7, 8, 21, 1.5), line(12, 7, 12, 21, 1.5), line(16, 7, 16, 21, 1.5))); },
    sliceSupportEnable: function () { return slice(join(g.supportTree(), place(path([[4, 13], [9, 18], [20, 6]], 3), 0.5, 12, 0))); },
    sliceSupportGap: function () { return slice(join(rect(5, 2, 14, 4), doubleArrow(12, 6, 12, 12), rect(5, 13, 14, 9))); },
    sliceSupportOffset: function () { return slice(join(rect(9, 3, 13, 18), doubleArrow(2, 12, 9, 12))); },
    sliceSupportSize: function () { return slice(join(g.supportTree(), doubleArrow(2, 22, 22, 22))); },
    sliceTopLayers: function () { return slice(join(rect(2, 2, 20, 2), g.layers(1, true))); },
    base: function () { return join(rect(2, 17, 20, 4), frame(6, 6, 12, 10, 1.5)); },
    invert: function () { return join(ring(12, 12, 9, 2), poly(ellipsePoints(12, 12, 9, 9, 90, 270, 16))); },
    keepRatio: function () { return join(rect(5, 11, 14, 10), arc(12, 11, 5, 5, 2, 180, 360)); },
    lathe: function () { return join(poly([[4, 9], [8, 9], [10, 6], [16, 6], [18, 10], [21, 10], [21, 14], [18, 14], [16, 18], [10, 18], [8, 15], [4, 15]]), rect(1, 11.5, 2, 1), rect(22, 11.5, 2, 1)); },
    loft: function () { return join(ellipseRing(12, 19, 9, 3, 1.8), ellipseRing(12, 5, 4, 1.5, 1.8), line(3, 19, 8, 5, 1.5), line(21, 19, 16, 5, 1.5)); },
    merge2d: function () { return join(rect(3, 3, 12, 12), rect(9, 9, 12, 12)); },
    plate: function () { return join(poly([[2, 16], [16, 16], [22, 8], [8, 8]]), poly(ellipsePoints(10, 12, 2.2, 1.4, 0, 360, 16).slice(0, 16), true), poly(ellipsePoints(15, 12, 2.2, 1.4, 0, 360, 16).slice(0, 16), true)); },
    bumpmeshCylinder: function () { return g.cylinder(true); },
    drehteil: function () { return join(rect(2, 9, 5, 6), rect(7, 6, 6, 12), rect(13, 8, 5, 8), rect(18, 10, 4, 4)); },
    drillbit: function () { return join(rect(9, 2, 6, 7), outline([[9, 9], [15, 9], [15, 18], [12, 22], [9, 18]], 1.5), line(9, 12, 15, 10, 1.2), line(9, 16, 15, 14, 1.2)); },
    extrudetwist: function () {
      var a = [];
      var b = [];
      for (var i = 0; i <= 12; i++) {
        var y = 3 + (18 * i) / 12;
        a.push([12 + 7 * Math.sin((i / 12) * Math.PI * 1.5), y]);
        b.push([12 - 7 * Math.sin((i / 12) * Math.PI * 1.5), y]);
      }
      return join(path(a, 2), path(b, 2));
    },
    feed: g.chevrons,
    fraese: function () { return join(rect(7, 2, 10, 5), rect(10, 7, 4, 3), outline([[9, 10], [15, 10], [15, 20], [9, 20]], 1.5), line(9, 13, 15, 11, 1.2), line(9, 17, 15, 15, 1.2), rect(3, 21, 18, 1.5)); },
    operation: function () { return path([[3, 5], [21, 5], [21, 9], [3, 9], [3, 13], [21, 13], [21, 17], [3, 17], [3, 21]], 1.8); },
    plates: function () { return join(poly([[2, 20], [15, 20], [22, 15], [9, 15]]), outline([[2, 13], [15, 13], [22, 8], [9, 8]], 1.5)); },
    stock: function () { return join(frame(3, 7, 18, 10, 1.5), line(6, 17, 12, 7, 1.2), line(11, 17, 17, 7, 1.2), line(16, 17, 21, 8.5, 1.2)); },
    tool: function () { return join(line(5, 19, 14, 10, 3), ring(16.5, 7.5, 4.5, 2)); },
    toolbit: function () { return join(rect(2, 10, 13, 5), poly([[15, 10], [22, 12.5], [15, 15]])); },
    bottom: function () { return join(frame(4, 4, 16, 16, 1.5), rect(4, 16, 16, 4)); },
    innercuts: function () { return join(frame(3, 3, 18, 18, 2), frame(8, 8, 8, 8, 1.5)); },
    outcut: function () { return join(path([[4, 3], [4, 21]], 1.2), path([[4, 4], [10, 4], [10, 9], [16, 9], [16, 15], [20, 15], [20, 20], [4, 20]], 2)); },
    top: function () { return join(frame(4, 4, 16, 16, 1.5), rect(4, 4, 16, 4)); },
    cncLathe: function () { return join(rect(2, 17, 20, 3), rect(3, 6, 6, 11), rect(17, 10, 4, 7), rect(9, 10.5, 8, 3)); },
  };

  // Names drawn like another name.
  var SAME = {
    baseObjects: 'union', objectsToSubtract: 'subtract', objectsToIntersect: 'intersect',
    width: 'scalex', translateX: 'scalex', depth: 'scaley', translateY: 'scaley', translateZ: 'scalez',
    tapering: 'offset', outershell: 'cube', majorDiameter: 'diameter', SliceFillType: 'tubeDiameter',
    degree: 'rotateZ', attachmentVids: 'link', polygons: 'link', grid: 'rectangularGrid', sliceHeight: 'slicer',
    outputFeedrate: 'firstLayerFillRate', firstLayerRate: 'feed', drehteile: 'lathe',
  };

  var TEXT = {
    x: letter('X', 32), y: letter('Y', 32), length: letter('Y', 32), z: letter('Z', 32), height: letter('Z', 36),
    value: sign('='), min: sign('-'), max: sign('+'),
  };

  var NAMES = ('baseObjects objectsToSubtract objectsToIntersect delete copy color addfile saveas download preview close ' +
    'move rotate scalex scaley scalez offset cube cylinder sphere triangle cone torus stretch union subtract intersect ' +
    'diameter majorDiameter tubeDiameter tapering x y z value min max length height depth width degree settings mp2 mp3 ' +
    'mp4 mp5 mp6 mp7 mp8 mp9 mp10 circle parameter visible check invisible add save folder sketch project info link ' +
    'attachmentVids polygons segments qrcode mirror thread rows columns instanceCount CSG BREP includepart printbed ' +
    'partvalues part partgroup translateX translateY translateZ rotateX rotateY rotateZ hexagonalGrid text svg bumpmesh ' +
    'slice corners finish rectangle triangle2d radialArray rectangularGrid gcode grid inputstyle isimportant newfile ' +
    'openfile import exportfile savefile expert extruder slicing filament fdm factory sendfile manufactory firstlayer ' +
    'support slicer firstLayerBedTemp firstLayerFanSpeed firstLayerFillRate firstLayerLineMult firstLayerNozzleTemp ' +
    'firstLayerPrintMult firstLayerRate firstSliceHeight outputBedTemp outputFanSpeed outputFeedrate outputFinishrate ' +
    'outputSeekrate outputTemp sliceBottomLayers sliceFillAngle sliceFillOverlap sliceFillSparse sliceFillType ' +
    'sliceHeight sliceShells sliceSupportAngle sliceSupportArea sliceSupportDensity sliceSupportEnable sliceSupportGap ' +
    'sliceSupportOffset sliceSupportSize sliceTopLayers SliceFillType base invert keepRatio lathe loft merge2d plate ' +
    'bumpmeshCylinder drehteil drehteile drillbit extrudetwist feed fraese operation outershell plates stock tool ' +
    'toolbit bottom innercuts outcut top cncLathe').split(' ');

  function markup(name) {
    if (TEXT[name]) return TEXT[name];
    var level = /^mp(\d+)$/.exec(name);
    if (level) return svg(resolutionLevel(Number(level[1])));
    var draw = drawings[SAME[name] || name];
    if (draw === settingsIcon) return settingsIcon();
    return svg(draw());
  }

  // Each icon's markup is drawn when it is first asked for: a start shows few of them.
  var icons = {};
  NAMES.forEach(function (name) {
    var drawn = null;
    Object.defineProperty(icons, name, {
      enumerable: true,
      get: function () {
        if (drawn === null) drawn = markup(name);
        return drawn;
      },
    });
  });

  RAMU3D.icons = icons;
  RAMU3D.iconsHidden = ['length', 'height', 'parameter', 'baseObjects', 'objectsToSubtract', 'objectsToIntersect',
    'attachmentVids', 'polygons', 'grid', 'translateX', 'translateY', 'translateZ', 'depth', 'width', 'degree'];
  RAMU3D.icon = function (name) {
    return Object.prototype.hasOwnProperty.call(icons, name) ? icons[name] : '';
  };
})();
