// Modifiers: booleans, stretch and mirror, and the copy patterns. Each builds its sources by a full call of
// the builder, so sources arrive placed and coloured by themselves.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var cases = RAMU3D.csgOps.cases;

  function ids(list) {
    return Array.isArray(list) ? list : [];
  }

  var unite = RAMU3D.csgOps.unite;

  function sources(object, job, key) {
    return ids(object[key]).map(function (vid) { return job.source(vid); });
  }

  // The first key of a record, or the second when the first is missing, 0 or empty.
  function either(job, record, key, alternative) {
    var first = record[key];
    return first === undefined || first === null || first === '' || job.num(first) === 0 ? job.num(record[alternative]) : job.num(first);
  }

  // Copies a pattern object makes of each of its sources; 1 for other types.
  function ownCopies(object, job) {
    var grid = object.grid || {};
    var count = function (n) { return n > 0 ? n : 1; };
    if (object.type === 'radialArray') return count(either(job, grid, 'count', 'instanceCount'));
    if (object.type === 'array') return count(job.num((object.array || {}).count));
    if (object.type !== 'grid' && object.type !== 'rectangularGrid' && object.type !== 'hexagonalGrid') return 1;
    var n = gridSize(object, job);
    return n.rows > 0 && n.columns > 0 ? Math.ceil(n.rows) * Math.ceil(n.columns) : 1;
  }

  // The copies of the objects at the bottom of an object's references: its own copies times the most that
  // one of the objects it names makes; each object walked once, a reference back into the walk counting 1.
  function nestedCopies(object, job) {
    var known = new Map();
    function walk(o, depth) {
      var most = 1;
      if (depth < 256) {
        Object.keys(o).forEach(function (key) {
          if (!Array.isArray(o[key])) return;
          o[key].forEach(function (vid) {
            if (typeof vid !== 'string') return;
            if (!known.has(vid)) {
              var named = RAMU3D.csgOps.findObject(job.file, vid);
              known.set(vid, 1);
              if (named) known.set(vid, walk(named, depth + 1));
            }
            most = Math.max(most, known.get(vid));
          });
        });
      }
      return ownCopies(o, job) * most;
    }
    return walk(object, 0);
  }

  // Every source built once and each of its copies added to the result; the copies through nested patterns
  // are bounded before anything is built, the copies' triangles before any copy is made.
  function pattern(object, job, offsets) {
    var fields = RAMU3D.csgOps.fields;
    fields.bounded(nestedCopies(object, job), fields.LIMITS.copies, 'Kopien durch verschachtelte Muster');
    var copies = [];
    sources(object, job, 'baseObjects').forEach(function (solid) {
      fields.boundedTriangles(offsets.length * solid.polygons.length, offsets.length + ' Kopien von ' + solid.polygons.length + ' Flächen');
      offsets.forEach(function (move) { copies.push(move(solid)); });
    });
    return unite(copies);
  }

  function hexagonalOffsets(rows, columns, pitchX, pitchY) {
    var offsets = [];
    for (var r = 0; r < rows; r++) {
      for (var c = 0; c < columns; c++) offsets.push([c * pitchX + (r % 2 === 1 ? pitchX / 2 : 0), r * pitchY, 0]);
    }
    return offsets;
  }

  function rectangularOffsets(rows, columns, pitchX, pitchY) {
    var offsets = [];
    for (var c = 0; c < columns; c++) {
      for (var r = 0; r < rows; r++) offsets.push([c * pitchX, r * pitchY, 0]);
    }
    return offsets;
  }

  function translations(list) {
    return list.map(function (v) { return function (solid) { return solid.translate(v); }; });
  }

  cases.union = function (object, job) {
    if (!ids(object.baseObjects).length) return new CSG();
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

  cases.stretch = function (object, job) {
    var scale = object.scale || {};
    var factor = function (key) { return scale[key] === undefined ? 1 : job.num(scale[key]) / 100; };
    var matrix = CSG.Matrix4x4.scaling([factor('x'), factor('y'), factor('z')]);
    return unite(sources(object, job, 'baseObjects').map(function (solid) { return solid.transform(matrix); }));
  };

  cases.mirror = function (object, job) {
    var axis = object.mirror && object.mirror.axis ? String(object.mirror.axis).toLowerCase() : 'x';
    var mirrored = { x: 'mirroredX', y: 'mirroredY', z: 'mirroredZ' }[axis];
    if (!mirrored) {
      console.warn('Invalid mirror axis:', object.mirror.axis);
      return new CSG();
    }
    if (!ids(object.baseObjects).length) return new CSG();
    return unite(sources(object, job, 'baseObjects'))[mirrored]();
  };

  function gridSize(object, job) {
    var grid = object.grid || {};
    var rows = job.num(grid.rows), columns = job.num(grid.columns);
    RAMU3D.csgOps.fields.boundedCopies(rows, columns, 'grid.rows x grid.columns');
    return { rows: rows, columns: columns };
  }

  function rectangularGrid(object, job, fallbackKeys) {
    var grid = object.grid || {};
    var pitchX = fallbackKeys ? either(job, grid, 'x', 'width') : job.num(grid.x);
    var pitchY = fallbackKeys ? either(job, grid, 'y', 'length') : job.num(grid.y);
    var n = gridSize(object, job);
    return pattern(object, job, translations(rectangularOffsets(n.rows, n.columns, pitchX, pitchY)));
  }

  cases.rectangularGrid = function (object, job) { return rectangularGrid(object, job, true); };
  cases.grid = function (object, job) { return rectangularGrid(object, job, false); };

  cases.hexagonalGrid = function (object, job) {
    var grid = object.grid || {};
    var n = gridSize(object, job);
    var offsets = hexagonalOffsets(n.rows, n.columns, either(job, grid, 'x', 'width'), either(job, grid, 'y', 'length'));
    return pattern(object, job, translations(offsets));
  };

  // Copy i of n stands at i steps of angle / (n - 1): both ends of the angle are occupied.
  function steps(count, total) {
    return count > 1 ? total / (count - 1) : 0;
  }

  cases.radialArray = function (object, job) {
    var grid = object.grid || {};
    var count = RAMU3D.csgOps.fields.bounded(either(job, grid, 'count', 'instanceCount'), RAMU3D.csgOps.fields.LIMITS.copies, 'grid.count');
    var step = steps(count, either(job, grid, 'angle', 'degree'));
    var rise = steps(count, job.num(grid.height));
    var copies = [];
    for (var i = 0; i < count; i++) {
      copies.push((function (angle, z) { return function (solid) { return solid.rotateZ(angle).translate([0, 0, z]); }; })(i * step, i * rise));
    }
    return pattern(object, job, copies);
  };

  cases.array = function (object, job) {
    var array = object.array || {};
    var count = RAMU3D.csgOps.fields.bounded(job.num(array.count), RAMU3D.csgOps.fields.LIMITS.copies, 'array.count');
    var step = steps(count, job.num(array.angle));
    var radius = job.num(array.radius);
    var offsets = [];
    for (var i = 0; i < count; i++) {
      var angle = (i * step * Math.PI) / 180;
      offsets.push([Math.cos(angle) * radius, Math.sin(angle) * radius, 0]);
    }
    return pattern(object, job, translations(offsets));
  };
})(typeof window !== 'undefined' ? window : self);
