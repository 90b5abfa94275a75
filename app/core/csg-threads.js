// Metric threads: the ISO coarse sizes, the threaded rod (a clipped surface model for display and mesh export,
// added to the solid library as CSG.threadMetric) and the closed cutting tool for threaded holes. Both sweep
// the ISO 68-1 ridge section along a right-handed helix.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  // D - D1 = 5·√3/8 · P: the basic minor diameter.
  var MINOR_DIAMETER_FACTOR = 1.0825317547305482;
  var DEFAULT_STEPS_PER_TURN = 64;
  var MIN_STEPS_PER_TURN = 8;
  var MIN_RUN_IN = 1;
  var MAX_RUN_IN = 5;
  var MIN_CROSS_SQUARED = 1e-18;

  function profile(diameter, pitch) {
    var major = diameter / 2;
    var minor = (diameter - MINOR_DIAMETER_FACTOR * pitch) / 2;
    return {
      major: major,
      minor: minor,
      // Reaches in to half the minor radius so that the ridge overlaps the core.
      section: [[minor / 2, 0], [minor, 0], [major, (5 * pitch) / 16], [major, (5 * pitch) / 16 + pitch / 8], [minor, (3 * pitch) / 4], [minor / 2, (3 * pitch) / 4]],
    };
  }

  function triangle(a, b, c) {
    var ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    var vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    var cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    if (cx * cx + cy * cy + cz * cz < MIN_CROSS_SQUARED) return null;
    return new CSG.Polygon([a, b, c].map(function (p) { return new CSG.Vertex(new CSG.Vector3D(p[0], p[1], p[2])); }));
  }

  // The helix sections: section k turned by k steps of a full turn / stepsPerTurn and raised by k·P/stepsPerTurn.
  function sections(section, pitch, stepsPerTurn, count, start) {
    var out = [];
    for (var k = 0; k <= count; k++) {
      var angle = (k * 2 * Math.PI) / stepsPerTurn;
      var rise = (k * pitch) / stepsPerTurn + start;
      var cos = Math.cos(angle), sin = Math.sin(angle);
      out.push(section.map(function (p) { return [p[0] * cos, p[0] * sin, p[1] + rise]; }));
    }
    return out;
  }

  function ridgeSurface(rings) {
    var triangles = [];
    for (var k = 0; k + 1 < rings.length; k++) {
      var here = rings[k], next = rings[k + 1];
      for (var j = 0; j < here.length; j++) {
        var jn = (j + 1) % here.length;
        triangles.push([here[j], next[jn], here[jn]], [here[j], next[j], next[jn]]);
      }
    }
    return triangles;
  }

  // The part of a polygon above (or below) the plane z = level.
  function clipPolygon(points, level, above) {
    var out = [];
    var inside = function (p) { return above ? p[2] >= level : p[2] <= level; };
    for (var i = 0; i < points.length; i++) {
      var p = points[i], q = points[(i + 1) % points.length];
      if (inside(p)) out.push(p);
      if (inside(p) !== inside(q)) {
        var t = (level - p[2]) / (q[2] - p[2]);
        out.push([p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1]), level]);
      }
    }
    return out;
  }

  function fan(points) {
    var out = [];
    for (var i = 2; i < points.length; i++) out.push([points[0], points[i - 1], points[i]]);
    return out;
  }

  function clipToSlab(triangles, length) {
    var out = [];
    triangles.forEach(function (t) {
      fan(clipPolygon(t, 0, true)).forEach(function (piece) {
        fan(clipPolygon(piece, length, false)).forEach(function (kept) { out.push(kept); });
      });
    });
    return out;
  }

  // Radius of the ridge section at axial position c of one pitch.
  function sectionRadius(c, shape, pitch) {
    var rise = (5 * pitch) / 16;
    var flat = rise + pitch / 8;
    if (c <= 0 || c >= (3 * pitch) / 4) return shape.minor;
    if (c < rise) return shape.minor + ((shape.major - shape.minor) * c) / rise;
    if (c <= flat) return shape.major;
    return shape.major - ((shape.major - shape.minor) * (c - flat)) / rise;
  }

  // The end face at height z of a rod whose helix has advanced by `advance` there.
  function endFace(z, advance, shape, pitch, stepsPerTurn, top) {
    var points = [];
    var start = (2 * Math.PI * (advance - (3 * pitch) / 4)) / pitch;
    for (var u = 0; u <= 2 * stepsPerTurn; u++) {
      var angle = start + (u * Math.PI) / stepsPerTurn;
      var radius = sectionRadius((3 * pitch) / 4 - (u * pitch) / (2 * stepsPerTurn), shape, pitch);
      points.push([radius * Math.cos(angle), radius * Math.sin(angle), z]);
    }
    var axis = [0, 0, z];
    var triangles = [];
    for (var i = 0; i + 1 < points.length; i++) triangles.push(top ? [axis, points[i], points[i + 1]] : [axis, points[i + 1], points[i]]);
    return triangles;
  }

  function solidOf(triangles) {
    return CSG.fromPolygons(triangles.map(function (t) { return triangle(t[0], t[1], t[2]); }).filter(Boolean));
  }

  // A pitch so fine that the helix would need more turns than the bound fails instead of exhausting the memory.
  function boundedTurns(length, pitch) {
    var limit = RAMU3D.csgOps.fields.LIMITS.threadTurns;
    if (length / pitch > limit) throw new Error('size.screw: Steigung ' + pitch + ' mm ergibt auf ' + length + ' mm mehr als ' + limit + ' Umdrehungen');
  }

  function plainRod(diameter, length, stepsPerTurn) {
    return CSG.cylinder({ start: [0, 0, 0], end: [0, 0, length], radius: diameter / 2, resolution: stepsPerTurn });
  }

  CSG.threadMetric = function (diameter, length, pitch, resolution) {
    if (!(diameter > 0) || !(length > 0) || !(pitch > 0)) return new CSG();
    var steps = resolution >= MIN_STEPS_PER_TURN ? Math.floor(resolution) : DEFAULT_STEPS_PER_TURN;
    var shape = profile(diameter, pitch);
    if (shape.minor <= 0) return plainRod(diameter, length, steps);
    var runIn = Math.min(MAX_RUN_IN, Math.max(MIN_RUN_IN, pitch));
    boundedTurns(length + 3 * runIn, pitch);
    var count = Math.ceil(((length + 3 * runIn) / pitch) * steps);
    var triangles = ridgeSurface(sections(shape.section, pitch, steps, count, -runIn));
    var top = length + 2 * runIn;
    for (var m = 0; m < steps; m++) {
      var a0 = (m * 2 * Math.PI) / steps, a1 = ((m + 1) * 2 * Math.PI) / steps;
      var p0 = [shape.minor * Math.cos(a0), shape.minor * Math.sin(a0)];
      var p1 = [shape.minor * Math.cos(a1), shape.minor * Math.sin(a1)];
      triangles.push([[p0[0], p0[1], -runIn], [p1[0], p1[1], -runIn], [p0[0], p0[1], top]]);
      triangles.push([[p1[0], p1[1], -runIn], [p1[0], p1[1], top], [p0[0], p0[1], top]]);
    }
    return solidOf(clipToSlab(triangles, length)
      .concat(endFace(0, runIn, shape, pitch, steps, false))
      .concat(endFace(length, runIn + length, shape, pitch, steps, true)));
  };

  // A closed helical ridge united with its core; it starts at z = 0 without run-in and is not clipped.
  RAMU3D.threadSolid = function (diameter, length, pitch, resolution) {
    var steps = Math.floor(resolution);
    var shape = profile(diameter, pitch);
    if (shape.minor <= 0) return plainRod(diameter, length, steps);
    boundedTurns(length, pitch);
    var rings = sections(shape.section, pitch, steps, Math.max(1, Math.floor((length / pitch) * steps)), 0);
    var first = rings[0], last = rings[rings.length - 1];
    var triangles = ridgeSurface(rings);
    for (var j = 1; j <= 4; j++) triangles.push([first[0], first[j], first[j + 1]], [last[0], last[j + 1], last[j]]);
    return solidOf(triangles).union(CSG.cylinder({ start: [0, 0, 0], end: [0, 0, length], radius: shape.minor, resolution: steps }));
  };

  RAMU3D.THREAD_ISO_M = {
    M3: [3, 0.5],
    M4: [4, 0.7],
    M5: [5, 0.8],
    M6: [6, 1],
    M8: [8, 1.25],
    M10: [10, 1.5],
    M12: [12, 1.75],
    M16: [16, 2],
    M20: [20, 2.5],
  };

  RAMU3D._threadNum = function (value, file) {
    if (typeof value === 'number') return value;
    if (typeof value === 'string' && value.trim().charAt(0) === '=') value = RAMU3D.parameter(file, value.trim());
    if (typeof value === 'number') return value;
    var number = parseFloat(value);
    return isNaN(number) ? 0 : number;
  };

  RAMU3D.threadSpec = function (object, file) {
    var size = object.size || {};
    var standard = size.standard;
    if (typeof standard === 'string' && Object.prototype.hasOwnProperty.call(RAMU3D.THREAD_ISO_M, standard)) {
      return { diameter: RAMU3D.THREAD_ISO_M[standard][0], pitch: RAMU3D.THREAD_ISO_M[standard][1] };
    }
    return { diameter: RAMU3D._threadNum(size.diameter, file), pitch: RAMU3D._threadNum(size.screw, file) };
  };

  RAMU3D.createMetricScrew = function (diameter, length, pitch, resolution) {
    return typeof CSG.threadMetric === 'function' ? CSG.threadMetric(diameter, length, pitch, resolution) : new CSG();
  };

  RAMU3D.csgOps.cases.thread = function (object, job) {
    var spec = RAMU3D.threadSpec(object, job.file);
    return RAMU3D.createMetricScrew(spec.diameter, job.num((object.size || {}).height), spec.pitch, job.resolution);
  };
})(typeof window !== 'undefined' ? window : self);
