// SVG geometry: affine matrices and transform lists, path data with curves and elliptical arcs, and the rings
// of circles, ellipses and rounded rectangles, all in the drawing's own user units.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var engrave = (RAMU3D.engrave = RAMU3D.engrave || {});

  var IDENTITY = [1, 0, 0, 1, 0, 0];
  var TOKEN = /[MLHVCSQTAZmlhvcsqtaz]|-?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/g;
  var TRANSFORM = /(matrix|translate|scale|rotate|skewX|skewY)\s*\(([^)]*)\)/g;
  var ARGUMENT_COUNT = { M: 2, L: 2, H: 1, V: 1, C: 6, S: 4, Q: 4, T: 2, A: 7 };
  var ARC_STEP = Math.PI / 16;
  var MIN_ARC_STEPS = 4;
  var MIN_ELLIPSE_POINTS = 16;
  var ELLIPSE_POINTS_PER_UNIT = 1.5;
  // A full ellipse counts as four quarter curves of at most 48 steps each, like any other curve segment.
  var MAX_ELLIPSE_POINTS = 192;
  var CORNER_POINTS = 6;
  var CORNER_STEP_DEGREES = 15;

  function radians(degrees) {
    return (degrees * Math.PI) / 180;
  }

  engrave._matMul = function (m, n) {
    return [
      m[0] * n[0] + m[2] * n[1],
      m[1] * n[0] + m[3] * n[1],
      m[0] * n[2] + m[2] * n[3],
      m[1] * n[2] + m[3] * n[3],
      m[0] * n[4] + m[2] * n[5] + m[4],
      m[1] * n[4] + m[3] * n[5] + m[5],
    ];
  };

  engrave._applyMat = function (m, x, y) {
    return [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];
  };

  function transformMatrix(name, args) {
    var arg = function (i, fallback) { return isFinite(args[i]) ? args[i] : fallback; };
    switch (name) {
      case 'matrix': return [arg(0, 1), arg(1, 0), arg(2, 0), arg(3, 1), arg(4, 0), arg(5, 0)];
      case 'translate': return [1, 0, 0, 1, arg(0, 0), arg(1, 0)];
      case 'scale': return [arg(0, 1), 0, 0, arg(1, arg(0, 1)), 0, 0];
      case 'skewX': return [1, 0, Math.tan(radians(arg(0, 0))), 1, 0, 0];
      case 'skewY': return [1, Math.tan(radians(arg(0, 0))), 0, 1, 0, 0];
      default: {
        var a = radians(arg(0, 0));
        var turn = [Math.cos(a), Math.sin(a), -Math.sin(a), Math.cos(a), 0, 0];
        if (!isFinite(args[1]) || !isFinite(args[2])) return turn;
        var about = engrave._matMul([1, 0, 0, 1, args[1], args[2]], turn);
        return engrave._matMul(about, [1, 0, 0, 1, -args[1], -args[2]]);
      }
    }
  }

  engrave._parseTransform = function (value) {
    var matrix = IDENTITY.slice();
    if (typeof value !== 'string') return matrix;
    var match;
    TRANSFORM.lastIndex = 0;
    while ((match = TRANSFORM.exec(value)) !== null) {
      var args = match[2].split(/[\s,]+/).filter(function (text) { return text !== ''; }).map(Number);
      matrix = engrave._matMul(matrix, transformMatrix(match[1], args));
    }
    return matrix;
  };

  function vectorAngle(ux, uy, vx, vy) {
    return Math.atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  }

  // Endpoint to centre form as in the SVG implementation notes; one point per 11.25 degrees, at least 4.
  engrave._arcToPoints = function (x1, y1, rx, ry, rotation, large, sweep, x2, y2) {
    if (rx === 0 || ry === 0 || (x1 === x2 && y1 === y2)) return [[x2, y2]];
    rx = Math.abs(rx);
    ry = Math.abs(ry);
    var phi = radians(rotation);
    var cos = Math.cos(phi), sin = Math.sin(phi);
    var hx = (x1 - x2) / 2, hy = (y1 - y2) / 2;
    var x1p = cos * hx + sin * hy;
    var y1p = -sin * hx + cos * hy;
    var lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    if (lambda > 1) {
      rx *= Math.sqrt(lambda);
      ry *= Math.sqrt(lambda);
    }
    var numerator = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    var denominator = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    var root2 = denominator === 0 ? 0 : Math.sqrt(Math.max(0, numerator / denominator));
    if (large === sweep) root2 = -root2;
    var cxp = (root2 * rx * y1p) / ry;
    var cyp = (-root2 * ry * x1p) / rx;
    var cx = cos * cxp - sin * cyp + (x1 + x2) / 2;
    var cy = sin * cxp + cos * cyp + (y1 + y2) / 2;
    var ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
    var theta1 = vectorAngle(1, 0, ux, uy);
    var delta = vectorAngle(ux, uy, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
    if (!sweep && delta > 0) delta -= 2 * Math.PI;
    else if (sweep && delta < 0) delta += 2 * Math.PI;
    var n = Math.max(MIN_ARC_STEPS, Math.ceil(Math.abs(delta) / ARC_STEP));
    var points = [];
    for (var k = 1; k <= n; k++) {
      var theta = theta1 + (delta * k) / n;
      points.push([cos * rx * Math.cos(theta) - sin * ry * Math.sin(theta) + cx, sin * rx * Math.cos(theta) + cos * ry * Math.sin(theta) + cy]);
    }
    return points;
  };

  function reflect(control, about) {
    return control ? [2 * about[0] - control[0], 2 * about[1] - control[1]] : about.slice();
  }

  // Reads path data into subpaths {points, closed}; malformed data ends the reading and keeps what came before.
  engrave._parsePathD = function (d) {
    var tokens = String(d).match(TOKEN) || [];
    var subpaths = [];
    var current = [0, 0];
    var start = [0, 0];
    var cubic = null;
    var quad = null;
    var command = null;
    var path = null;
    var moved = false;
    function finish(closed) {
      if (path && path.length >= 2) subpaths.push({ points: path, closed: closed });
      path = null;
    }
    function add(points) {
      if (!path) path = [current.slice()];
      points.forEach(function (p) { path.push(p); });
      current = points[points.length - 1];
    }
    var i = 0;
    while (i < tokens.length) {
      var token = tokens[i];
      if (/[a-z]/i.test(token)) {
        command = token;
        i++;
        if (command === 'Z' || command === 'z') {
          if (path) {
            current = start.slice();
            finish(true);
          }
          cubic = quad = null;
        }
        continue;
      }
      var upper = command ? command.toUpperCase() : null;
      if (!upper || upper === 'Z' || (upper !== 'M' && !moved)) break;
      var count = ARGUMENT_COUNT[upper];
      var args = tokens.slice(i, i + count).map(Number);
      if (args.length < count || args.some(isNaN)) break;
      i += count;
      var relative = command !== upper;
      var at = function (x, y) { return relative ? [current[0] + x, current[1] + y] : [x, y]; };
      var nextCubic = null;
      var nextQuad = null;
      if (upper === 'M') {
        finish(false);
        current = at(args[0], args[1]);
        start = current.slice();
        path = [current.slice()];
        moved = true;
        command = relative ? 'l' : 'L';
      } else if (upper === 'L') add([at(args[0], args[1])]);
      else if (upper === 'H') add([[relative ? current[0] + args[0] : args[0], current[1]]]);
      else if (upper === 'V') add([[current[0], relative ? current[1] + args[0] : args[0]]]);
      else if (upper === 'C' || upper === 'S') {
        var c1 = upper === 'C' ? at(args[0], args[1]) : reflect(cubic, current);
        var rest = upper === 'C' ? args.slice(2) : args;
        var c2 = at(rest[0], rest[1]);
        var end = at(rest[2], rest[3]);
        add(engrave._flattenCubic(current, c1, c2, end));
        nextCubic = c2;
      } else if (upper === 'Q' || upper === 'T') {
        var control = upper === 'Q' ? at(args[0], args[1]) : reflect(quad, current);
        var to = upper === 'Q' ? at(args[2], args[3]) : at(args[0], args[1]);
        add(engrave._flattenQuad(current, control, to));
        nextQuad = control;
      } else {
        var target = at(args[5], args[6]);
        add(engrave._arcToPoints(current[0], current[1], args[0], args[1], args[2], args[3] !== 0, args[4] !== 0, target[0], target[1]));
      }
      cubic = nextCubic;
      quad = nextQuad;
    }
    finish(false);
    return subpaths;
  };

  engrave._ellipseRing = function (cx, cy, rx, ry) {
    var n = Math.min(MAX_ELLIPSE_POINTS, Math.max(MIN_ELLIPSE_POINTS, Math.ceil(ELLIPSE_POINTS_PER_UNIT * Math.max(rx, ry))));
    var ring = [];
    for (var k = 0; k < n; k++) {
      var a = (2 * Math.PI * k) / n;
      ring.push([cx + rx * Math.cos(a), cy + ry * Math.sin(a)]);
    }
    return ring;
  };

  engrave._rectRing = function (x, y, w, h, rx, ry) {
    if (!(rx > 0) && !(ry > 0)) return [[x, y], [x + w, y], [x + w, y + h], [x, y + h]];
    rx = Math.min(rx > 0 ? rx : ry, w / 2);
    ry = Math.min(ry > 0 ? ry : rx, h / 2);
    var ring = [[x + rx, y], [x + w - rx, y]];
    [[x + w - rx, y + ry, -90], [x + w - rx, y + h - ry, 0], [x + rx, y + h - ry, 90], [x + rx, y + ry, 180]].forEach(function (corner) {
      for (var j = 1; j <= CORNER_POINTS; j++) {
        var a = radians(corner[2] + CORNER_STEP_DEGREES * j);
        ring.push([corner[0] + rx * Math.cos(a), corner[1] + ry * Math.sin(a)]);
      }
    });
    return ring;
  };
})(typeof window !== 'undefined' ? window : self);
