// SVG geometry: affine matrices and transform lists, path data with curves and elliptical arcs, and the rings
// of circles, ellipses and rounded rectangles, all in the drawing's own user units.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var engrave = (RAMU3D.engrave = RAMU3D.engrave || {});

  var IDENTITY = [1, 0, 0, 1, 0, 0];
  var COMMANDS = 'MLHVCSQTAZmlhvcsqtaz';
  var NUMBER = /[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/y;
  var SEPARATORS = /[\s,]*/y;
  var TRANSFORM = /(matrix|translate|scale|rotate|skewX|skewY)\s*\(([^)]*)\)/g;
  var ARGUMENT_COUNT = { M: 2, L: 2, H: 1, V: 1, C: 6, S: 4, Q: 4, T: 2, A: 7 };
  // Arcs, circles and round corners take as many points as keep their chords within the tolerance, with
  // MIN_TURN_POINTS and MAX_TURN_POINTS for a full turn.
  var MIN_TURN_POINTS = 8;
  var MAX_TURN_POINTS = 1024;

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

  // The angle of a step round a circle of radius r whose chord stays within the tolerance.
  function turnStep(r, tolerance) {
    var step = tolerance < r ? 2 * Math.acos(1 - tolerance / r) : Math.PI;
    return Math.min((2 * Math.PI) / MIN_TURN_POINTS, Math.max((2 * Math.PI) / MAX_TURN_POINTS, step || Math.PI));
  }

  engrave._turnSteps = function (angle, r, tolerance) {
    return Math.max(1, Math.ceil(Math.abs(angle) / turnStep(r, tolerance)));
  };

  // Endpoint to centre form as in the SVG implementation notes.
  engrave._arcToPoints = function (x1, y1, rx, ry, rotation, large, sweep, x2, y2, tolerance) {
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
    var n = engrave._turnSteps(delta, Math.max(rx, ry), tolerance);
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

  // The tokens of path data: command letters, numbers and, where an arc wants one, a flag of one character
  // ("a2 2 0 00.3 2.7" holds the flags 0 and 0 and the number .3).
  function pathScanner(d) {
    var text = String(d);
    var at = 0;
    function skip() {
      SEPARATORS.lastIndex = at;
      SEPARATORS.exec(text);
      at = SEPARATORS.lastIndex;
    }
    return {
      command: function () {
        skip();
        var c = text.charAt(at);
        if (c && COMMANDS.indexOf(c) !== -1) {
          at++;
          return c;
        }
        return null;
      },
      done: function () {
        skip();
        return at >= text.length;
      },
      number: function () {
        skip();
        NUMBER.lastIndex = at;
        var match = NUMBER.exec(text);
        if (!match) return NaN;
        at = NUMBER.lastIndex;
        return Number(match[0]);
      },
      flag: function () {
        skip();
        var c = text.charAt(at);
        if (c !== '0' && c !== '1') return NaN;
        at++;
        return c === '1' ? 1 : 0;
      },
    };
  }

  function readArguments(scanner, upper) {
    var args = [];
    for (var k = 0; k < ARGUMENT_COUNT[upper]; k++) {
      var value = upper === 'A' && (k === 3 || k === 4) ? scanner.flag() : scanner.number();
      if (!isFinite(value)) return null;
      args.push(value);
    }
    return args;
  }

  // Reads path data into subpaths {points, closed}; malformed data ends the reading and keeps what came before.
  // Curves are flattened to within the tolerance (in the path's units). A subpath of one point is kept when a
  // command drew it (a dot where the stroke has round or square caps).
  engrave._parsePathD = function (d, tolerance) {
    var scanner = pathScanner(d);
    var subpaths = [];
    var current = [0, 0];
    var start = [0, 0];
    var cubic = null;
    var quad = null;
    var command = null;
    var path = null;
    var drawn = false;
    var moved = false;
    function finish(closed) {
      if (path && (path.length >= 2 || drawn)) subpaths.push({ points: path, closed: closed });
      path = null;
      drawn = false;
    }
    function add(points) {
      if (!path) path = [current.slice()];
      points.forEach(function (p) { path.push(p); });
      current = points[points.length - 1];
      drawn = true;
    }
    while (!scanner.done()) {
      var letter = scanner.command();
      if (letter) {
        command = letter;
        if (command === 'Z' || command === 'z') {
          if (path) {
            current = start.slice();
            drawn = true;
            finish(true);
          }
          cubic = quad = null;
        }
        continue;
      }
      var upper = command ? command.toUpperCase() : null;
      if (!upper || upper === 'Z' || (upper !== 'M' && !moved)) break;
      var args = readArguments(scanner, upper);
      if (!args) break;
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
        add(engrave._flattenCubic(current, c1, c2, end, tolerance));
        nextCubic = c2;
      } else if (upper === 'Q' || upper === 'T') {
        var control = upper === 'Q' ? at(args[0], args[1]) : reflect(quad, current);
        var to = upper === 'Q' ? at(args[2], args[3]) : at(args[0], args[1]);
        add(engrave._flattenQuad(current, control, to, tolerance));
        nextQuad = control;
      } else {
        var target = at(args[5], args[6]);
        add(engrave._arcToPoints(current[0], current[1], args[0], args[1], args[2], args[3] !== 0, args[4] !== 0, target[0], target[1], tolerance));
      }
      cubic = nextCubic;
      quad = nextQuad;
    }
    finish(false);
    return subpaths;
  };

  engrave._ellipseRing = function (cx, cy, rx, ry, tolerance) {
    var n = Math.max(MIN_TURN_POINTS, engrave._turnSteps(2 * Math.PI, Math.max(rx, ry), tolerance));
    var ring = [];
    for (var k = 0; k < n; k++) {
      var a = (2 * Math.PI * k) / n;
      ring.push([cx + rx * Math.cos(a), cy + ry * Math.sin(a)]);
    }
    return ring;
  };

  // A radius that is not given is the other one as given; each is then held to half its side, as SVG does.
  engrave._rectRing = function (x, y, w, h, rx, ry, tolerance) {
    if (!(rx > 0) && !(ry > 0)) return [[x, y], [x + w, y], [x + w, y + h], [x, y + h]];
    var givenX = rx > 0 ? rx : ry;
    var givenY = ry > 0 ? ry : rx;
    rx = Math.min(givenX, w / 2);
    ry = Math.min(givenY, h / 2);
    var steps = engrave._turnSteps(Math.PI / 2, Math.max(rx, ry), tolerance);
    var ring = [];
    [[x + w - rx, y + ry, -90], [x + w - rx, y + h - ry, 0], [x + rx, y + h - ry, 90], [x + rx, y + ry, 180]].forEach(function (corner) {
      for (var j = 0; j <= steps; j++) {
        var a = radians(corner[2] + (90 * j) / steps);
        ring.push([corner[0] + rx * Math.cos(a), corner[1] + ry * Math.sin(a)]);
      }
    });
    return ring;
  };
})(typeof window !== 'undefined' ? window : self);
