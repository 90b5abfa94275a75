// Modifiers: booleans, stretch and mirror, and the copy patterns. Each builds its sources by a full call of
// the builder, so sources arrive placed and coloured by themselves.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var cases = RAMU3D.csgOps.cases;
  var fields = RAMU3D.csgOps.fields;
  var copyCounts = RAMU3D.csgOps.copies;
  var unite = RAMU3D.csgOps.unite;

  // Fields are read as the shipped tool's pipeline reads them, with its fall-backs, so that a build that
  // falls back to this engine shows the same solid.

  function sources(object, job, key) {
    return fields.vids(object, key).map(function (vid) { return job.source(vid); });
  }

  // Every source built once and each of its copies added to the result; the copies through nested patterns
  // and included parts are bounded before anything is built, the copies' triangles before any copy is made.
  function pattern(object, job, offsets) {
    fields.bounded(copyCounts.nested(object, job), fields.LIMITS.copies, 'Kopien durch verschachtelte Muster');
    var copies = [];
    sources(object, job, 'baseObjects').forEach(function (solid) {
      fields.boundedTriangles(offsets.length * solid.polygons.length, offsets.length + ' Kopien von ' + solid.polygons.length + ' Flächen');
      offsets.forEach(function (move) { copies.push(move(solid)); });
    });
    return unite(copies);
  }

  // Copies of a rows by columns pattern, odd rows shifted by half a column pitch in a hexagonal one.
  function gridOffsets(n, pitchX, pitchY, hexagonal) {
    var offsets = [];
    for (var r = 0; r < n.rows; r++) {
      for (var c = 0; c < n.columns; c++) offsets.push([c * pitchX + (hexagonal && r % 2 === 1 ? pitchX / 2 : 0), r * pitchY, 0]);
    }
    return offsets;
  }

  function translations(list) {
    return list.map(function (v) { return function (solid) { return solid.translate(v); }; });
  }

  cases.union = function (object, job) {
    if (!fields.vids(object, 'baseObjects').length) return new CSG();
    return unite(sources(object, job, 'baseObjects')).fixTJunctions();
  };

  // The library answers an empty base minus (or intersected with) another solid with that solid (inside out
  // for subtract), so an empty base stays empty here.
  cases.subtract = function (object, job) {
    var base = unite(sources(object, job, 'baseObjects'));
    var cutter = unite(sources(object, job, 'subtractObjects'));
    return base.polygons.length ? base.subtract(cutter).fixTJunctions() : base;
  };

  cases.intersect = function (object, job) {
    var base = unite(sources(object, job, 'baseObjects'));
    var other = unite(sources(object, job, 'intersectObjects'));
    return other.polygons.length && base.polygons.length ? base.intersect(other).fixTJunctions() : base;
  };

  // Percentages, 100 where missing; a factor of 0 flattens the solid into nothing.
  cases.stretch = function (object, job) {
    var factor = function (key) { return fields.number(job, object.scale, key, 100) / 100; };
    var factors = [factor('x'), factor('y'), factor('z')];
    if (factors.indexOf(0) >= 0) return new CSG();
    var matrix = CSG.Matrix4x4.scaling(factors);
    return unite(sources(object, job, 'baseObjects').map(function (solid) { return solid.transform(matrix); }));
  };

  // Across the plane through the origin normal to the axis; an axis text other than x, y or z mirrors x.
  cases.mirror = function (object, job) {
    var axis = fields.text(object.mirror, 'axis', 'x').toLowerCase();
    var mirrored = { y: 'mirroredY', z: 'mirroredZ' }[axis] || 'mirroredX';
    if (axis !== 'x' && axis !== '' && mirrored === 'mirroredX') console.warn('Invalid mirror axis:', object.mirror.axis);
    if (!fields.vids(object, 'baseObjects').length) return new CSG();
    return unite(sources(object, job, 'baseObjects'))[mirrored]();
  };

  // The pitches: x, else width; y, else length; 10 mm where neither is given.
  function gridPattern(object, job, fallback, hexagonal) {
    var grid = object.grid;
    var pitchX = fields.number(job, grid, 'x', fields.number(job, grid, 'width', 10));
    var pitchY = fields.number(job, grid, 'y', fields.number(job, grid, 'length', 10));
    return pattern(object, job, translations(gridOffsets(copyCounts.gridSize(object, job, fallback), pitchX, pitchY, hexagonal)));
  }

  cases.rectangularGrid = function (object, job) { return gridPattern(object, job, 3, false); };
  cases.grid = cases.rectangularGrid;
  cases.hexagonalGrid = function (object, job) { return gridPattern(object, job, 4, true); };

  // Copy i of n stands at i steps of angle / (n - 1): both ends of the angle are occupied.
  function steps(count, total) {
    return count > 1 ? total / (count - 1) : 0;
  }

  // Copy i turned about Z by i steps of the angle (else degree, 360 where neither is given), set out from the
  // axis by the radius in that direction and raised by i steps of the height.
  cases.radialArray = function (object, job) {
    var grid = object.grid;
    var count = copyCounts.radialCount(object, job);
    var step = steps(count, fields.number(job, grid, 'angle', fields.number(job, grid, 'degree', 360)));
    var rise = steps(count, fields.number(job, grid, 'height', 0));
    var radius = fields.number(job, grid, 'radius', 0);
    var copies = [];
    for (var i = 0; i < count; i++) {
      copies.push((function (angle, z) {
        var out = [radius * Math.cos((angle * Math.PI) / 180), radius * Math.sin((angle * Math.PI) / 180), z];
        return function (solid) { return solid.rotateZ(angle).translate(out); };
      })(i * step, i * rise));
    }
    return pattern(object, job, copies);
  };

  // The older array's own record: copies moved onto the circle of the radius, not turned; no copies where
  // the count is missing.
  cases.array = function (object, job) {
    var array = copyCounts.olderArray(object);
    if (!array) return cases.radialArray(object, job);
    var count = fields.bounded(fields.integer(job, array, 'count', 0), fields.LIMITS.copies, 'array.count');
    var step = steps(count, fields.number(job, array, 'angle', 0));
    var radius = fields.number(job, array, 'radius', 0);
    var offsets = [];
    for (var i = 0; i < count; i++) {
      var angle = (i * step * Math.PI) / 180;
      offsets.push([Math.cos(angle) * radius, Math.sin(angle) * radius, 0]);
    }
    return pattern(object, job, translations(offsets));
  };
})(typeof window !== 'undefined' ? window : self);
