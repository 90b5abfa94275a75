// Metric threads: the ISO coarse sizes, the threaded rod (added to the solid library as CSG.threadMetric) and
// the cutting tool for threaded holes, both closed solids. Both sweep the ISO 68-1 ridge section along a
// right-handed helix.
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
  var END_SNAP = 1e-6;

  function profile(diameter, pitch) {
    var major = diameter / 2;
    var minor = (diameter - MINOR_DIAMETER_FACTOR * pitch) / 2;
    return {
      major: major,
      minor: minor,
      // Reaches in to half the minor radius so that the ridge overlaps the core.
      section: [[minor / 2, 0], [minor, 0], [major, (5 * pitch) / 16], [major, (5 * pitch) / 16 + pitch / 8], [minor, (3 * pitch) / 4], [minor / 2, (3 * pitch) / 4]],
      // The section's corners outside the core, from its lower foot to its upper one.
      outside: [[minor, 0], [major, (5 * pitch) / 16], [major, (5 * pitch) / 16 + pitch / 8], [minor, (3 * pitch) / 4]],
    };
  }

  function triangle(a, b, c) {
    var ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    var vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    var cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    if (cx * cx + cy * cy + cz * cz < MIN_CROSS_SQUARED) return null;
    return new CSG.Polygon([a, b, c].map(function (p) { return new CSG.Vertex(new CSG.Vector3D(p[0], p[1], p[2])); }));
  }

  // The helix sections k = first to last: the section turned by k steps of a full turn / stepsPerTurn and
  // raised by k·P/stepsPerTurn + start.
  function sections(section, pitch, stepsPerTurn, first, last, start) {
    var out = [];
    for (var k = first; k <= last; k++) {
      var angle = (k * 2 * Math.PI) / stepsPerTurn;
      var rise = (k * pitch) / stepsPerTurn + start;
      var cos = Math.cos(angle), sin = Math.sin(angle);
      out.push(section.map(function (p) { return [p[0] * cos, p[0] * sin, p[1] + rise]; }));
    }
    return out;
  }

  // The band between the edge (a, b) of one section and the same edge of the next, facing outwards for a
  // section that runs counter-clockwise in the (radius, height) plane.
  function band(a, b, nextA, nextB) {
    return [[a, nextB, b], [a, nextA, nextB]];
  }

  function ridgeSurface(rings) {
    var triangles = [];
    for (var k = 0; k + 1 < rings.length; k++) {
      var here = rings[k], next = rings[k + 1];
      for (var j = 0; j < here.length; j++) {
        var jn = (j + 1) % here.length;
        triangles.push.apply(triangles, band(here[j], here[jn], next[j], next[jn]));
      }
    }
    return triangles;
  }

  // The outside of ridge and core together: the ridge's flanks and crest, and the root from the ridge's upper
  // foot to its lower foot one turn later, where the helix stands one pitch higher.
  function rodSurface(rings, stepsPerTurn) {
    var triangles = [];
    for (var k = 0; k + 1 < rings.length; k++) {
      var here = rings[k], next = rings[k + 1];
      for (var j = 0; j + 1 < here.length; j++) triangles.push.apply(triangles, band(here[j], here[j + 1], next[j], next[j + 1]));
      var turn = k + stepsPerTurn;
      if (turn + 1 < rings.length) triangles.push.apply(triangles, band(here[here.length - 1], rings[turn][0], next[next.length - 1], rings[turn + 1][0]));
    }
    return triangles;
  }

  // The part of a polygon above (or below) the plane z = level. An edge is cut from its lower end, so the
  // two polygons that share it get the very same crossing point; an end on the plane is its own crossing.
  function clipPolygon(points, level, above) {
    var out = [];
    var inside = function (p) { return above ? p[2] >= level : p[2] <= level; };
    for (var i = 0; i < points.length; i++) {
      var p = points[i], q = points[(i + 1) % points.length];
      if (inside(p)) out.push(p);
      if (inside(p) !== inside(q) && p[2] !== level && q[2] !== level) {
        var low = p[2] < q[2] ? p : q, high = low === p ? q : p;
        var t = (level - low[2]) / (high[2] - low[2]);
        out.push([low[0] + t * (high[0] - low[0]), low[1] + t * (high[1] - low[1]), level]);
      }
    }
    return out;
  }

  function fan(points) {
    var out = [];
    for (var i = 2; i < points.length; i++) out.push([points[0], points[i - 1], points[i]]);
    return out;
  }

  // Corners within a hair of an end plane are put on it: cut next to a corner, its two edges would give two
  // crossing points a rounding error apart, and the sliver between them would leave a crack.
  function snapToEnds(point, length) {
    if (Math.abs(point[2]) < END_SNAP) return [point[0], point[1], 0];
    if (Math.abs(point[2] - length) < END_SNAP) return [point[0], point[1], length];
    return point;
  }

  function clipToSlab(triangles, length) {
    var out = [];
    triangles.forEach(function (t) {
      t = t.map(function (p) { return snapToEnds(p, length); });
      fan(clipPolygon(t, 0, true)).forEach(function (piece) {
        fan(clipPolygon(piece, length, false)).forEach(function (kept) { out.push(kept); });
      });
    });
    return out;
  }

  // The end face at height z: every surface edge that the cut left in that plane, fanned to the axis, so the
  // face meets the surface edge for edge.
  function endFace(surface, z) {
    var axis = [0, 0, z];
    var triangles = [];
    surface.forEach(function (t) {
      for (var i = 0; i < 3; i++) {
        var a = t[i], b = t[(i + 1) % 3];
        if (a[2] === z && b[2] === z) triangles.push([axis, b, a]);
      }
    });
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

  // One closed solid: the outside of ridge and core swept along the helix, which starts h0 below z = 0 as the
  // run-in sets its phase, reaches from two pitches below the rod to one above it and is cut off square.
  CSG.threadMetric = function (diameter, length, pitch, resolution) {
    if (!(diameter > 0) || !(length > 0) || !(pitch > 0)) return new CSG();
    var steps = resolution >= MIN_STEPS_PER_TURN ? Math.floor(resolution) : DEFAULT_STEPS_PER_TURN;
    var shape = profile(diameter, pitch);
    if (shape.minor <= 0) return plainRod(diameter, length, steps);
    var runIn = Math.min(MAX_RUN_IN, Math.max(MIN_RUN_IN, pitch));
    boundedTurns(length + 3 * runIn, pitch);
    var first = Math.floor(((runIn - 2 * pitch) / pitch) * steps);
    var last = Math.ceil(((length + runIn + pitch) / pitch) * steps);
    var surface = clipToSlab(rodSurface(sections(shape.outside, pitch, steps, first, last, -runIn), steps), length);
    return solidOf(surface.concat(endFace(surface, 0), endFace(surface, length)));
  };

  // A closed helical ridge united with its core; it starts at z = 0 without run-in and is not clipped.
  RAMU3D.threadSolid = function (diameter, length, pitch, resolution) {
    var steps = Math.floor(resolution);
    var shape = profile(diameter, pitch);
    if (shape.minor <= 0) return plainRod(diameter, length, steps);
    boundedTurns(length, pitch);
    var rings = sections(shape.section, pitch, steps, 0, Math.max(1, Math.floor((length / pitch) * steps)), 0);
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

  // A thread's number as the shipped tool's pipeline reads it: the fall-back (0 unless given) where the value
  // holds no number.
  RAMU3D._threadNum = function (value, file, fallback) {
    return RAMU3D.csgOps.fields.numberOf({ file: file }, value, fallback === undefined ? 0 : fallback);
  };

  // Diameter and pitch: those of a table size, else `size.diameter` and `size.screw` with the caller's
  // fall-backs ({diameter, pitch}, 0 unless given).
  RAMU3D.threadSpec = function (object, file, fallback) {
    var size = object.size;
    var standard = RAMU3D.csgOps.fields.text(size, 'standard', '');
    if (Object.prototype.hasOwnProperty.call(RAMU3D.THREAD_ISO_M, standard)) {
      return { diameter: RAMU3D.THREAD_ISO_M[standard][0], pitch: RAMU3D.THREAD_ISO_M[standard][1] };
    }
    var record = RAMU3D.csgOps.fields.isRecord(size) ? size : {};
    fallback = fallback || { diameter: 0, pitch: 0 };
    return { diameter: RAMU3D._threadNum(record.diameter, file, fallback.diameter), pitch: RAMU3D._threadNum(record.screw, file, fallback.pitch) };
  };

  RAMU3D.createMetricScrew = function (diameter, length, pitch, resolution) {
    return typeof CSG.threadMetric === 'function' ? CSG.threadMetric(diameter, length, pitch, resolution) : new CSG();
  };

  // Without a table size an M10 x 1 rod 20 mm long, or a bare number `size` as diameter, length and pitch.
  var ROD_FALLBACK = { diameter: 10, pitch: 1, height: 20 };

  RAMU3D.csgOps.cases.thread = function (object, job) {
    var spec = RAMU3D.threadSpec(object, job.file, ROD_FALLBACK);
    var height = RAMU3D.csgOps.fields.number(job, object.size, 'height', ROD_FALLBACK.height);
    if (typeof object.size === 'number') spec = { diameter: object.size, pitch: object.size }, height = object.size;
    return RAMU3D.createMetricScrew(spec.diameter, height, spec.pitch, job.resolution);
  };
})(typeof window !== 'undefined' ? window : self);
