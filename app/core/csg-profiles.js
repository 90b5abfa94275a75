// 2D profiles: the plain shapes, 2D booleans (merge2d) and cross sections (slice), and the profile resolver
// through which plates, lathe parts, lofts and twisted extrusions read the outlines they refer to.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var cases = RAMU3D.csgOps.cases;
  var fields = RAMU3D.csgOps.fields;

  var STACK_STEP = 0.05;
  var MIN_DIAMETER = 0.0001;
  var CASE_CORNER_RESOLUTION = 32;
  var DEFAULT_COPY_PITCH = 10;

  function size(object) {
    return object.size || {};
  }

  // Rotation in the drawing plane first, then the move.
  function placeInPlane(shape, object, job) {
    var move = object.move || {};
    var angle = job.num(move.rotate);
    var x = job.num(move.x);
    var y = job.num(move.y);
    if (angle) shape = shape.rotateZ(angle);
    if (x || y) shape = shape.translate([x, y]);
    return shape;
  }

  function rectangle(object, job, resolution) {
    var s = size(object);
    var w = fields.isMissing(s, 'x') ? fields.value(job, s, 'width', 100) : job.num(s.x);
    var h = fields.isMissing(s, 'y') ? fields.value(job, s, 'height', 50) : job.num(s.y);
    if (w <= 0 || h <= 0) return new CAG();
    var radius = job.num(s.corners);
    if (radius <= 0) return CAG.rectangle({ corner1: [0, 0], corner2: [w, h] });
    return CAG.roundedRectangle({ corner1: [0, 0], corner2: [w, h], roundradius: radius, resolution: resolution });
  }

  function circle(object, job, resolution) {
    var s = size(object);
    var diameter = Math.max(MIN_DIAMETER, fields.value(job, s, 'diameter', 50));
    var segments = fields.bounded(fields.count(job, s, 'segments', 0), fields.LIMITS.segments, 'size.segments');
    return CAG.circle({ center: [0, 0], radius: diameter / 2, resolution: segments >= 3 ? segments : resolution });
  }

  function triangle2d(object, job) {
    var s = size(object);
    var x = fields.value(job, s, 'x', 100);
    var y = fields.value(job, s, 'y', 50);
    if (x <= 0 || y <= 0) return new CAG();
    var top = job.num(s.width);
    return CAG.fromPoints(top > 0 ? [[0, 0], [x, 0], [top, y], [0, y]] : [[0, 0], [x, 0], [0, y]]);
  }

  function unionFold(shapes) {
    return shapes.slice(1).reduce(function (running, next) { return RAMU3D._bool2d('union', running, [next]); }, shapes[0]);
  }

  // A choice field: an expression answer is taken as text, 0 or nothing as "none".
  function choice(job, value) {
    if (typeof value !== 'string') return 'none';
    if (/^\s*=/.test(value)) {
      var solved = RAMU3D.parameter(job.file, value);
      return solved === '' || solved === 0 || solved === null || solved === undefined ? 'none' : String(solved);
    }
    return value;
  }

  function mirrored(shape, axis) {
    var fx = axis === 'x' ? -1 : 1;
    var fy = axis === 'y' ? -1 : 1;
    var multipolygon = RAMU3D._toMultiPolygon(shape).map(function (polygon) {
      return polygon.map(function (ring) {
        return ring.map(function (p) { return [fx * p[0], fy * p[1]]; }).reverse();
      });
    });
    return RAMU3D._fromMultiPolygon(multipolygon);
  }

  function radialCopies(shape, job, s) {
    var count = Math.max(1, Math.round(fields.nonZero(job, s, 'copiesCount', 1)));
    fields.bounded(count, fields.LIMITS.copies, 'size.copiesCount');
    if (count <= 1) return shape;
    var step = fields.nonZero(job, s, 'copiesDegree', 360) / (count - 1);
    var copies = [];
    for (var k = 0; k < count; k++) copies.push(k ? shape.rotateZ(k * step) : shape);
    return unionFold(copies);
  }

  function gridCopies(shape, job, s, hex) {
    var rows = Math.max(1, Math.round(fields.nonZero(job, s, 'copiesRows', 1)));
    var columns = Math.max(1, Math.round(fields.nonZero(job, s, 'copiesColumns', 1)));
    if (rows <= 1 && columns <= 1) return shape;
    fields.boundedCopies(rows, columns, 'size.copiesRows x size.copiesColumns');
    var dx = fields.nonZero(job, s, 'copiesX', DEFAULT_COPY_PITCH);
    var dy = fields.nonZero(job, s, 'copiesY', DEFAULT_COPY_PITCH);
    var copies = [];
    for (var t = 0; t < rows; t++) {
      for (var c = 0; c < columns; c++) {
        var shift = hex && t % 2 === 1 ? dx / 2 : 0;
        copies.push(t || c ? shape.translate([c * dx + shift, t * dy]) : shape);
      }
    }
    return unionFold(copies);
  }

  function merge2d(object, job, visited) {
    var resolve = function (key) {
      return fields.ids(object[key])
        .map(function (id) { return resolveProfile(job, id, visited); })
        .filter(function (shape) { return !!shape; });
    };
    var unite = resolve('union');
    var take = resolve('subtract');
    var keep = resolve('intersect');
    var result = unite.length ? unionFold(unite) : null;
    if (take.length) result = result ? RAMU3D._bool2d('subtract', result, [unionFold(take)]) : unionFold(take);
    if (keep.length) result = result ? RAMU3D._bool2d('intersect', result, [unionFold(keep)]) : unionFold(keep);
    if (!result) return null;
    var s = size(object);
    var offset = job.num(s.offset);
    if (offset) result = RAMU3D._offsetCAG(result, offset, job.resolution);
    var sx = fields.nonZero(job, s, 'scalex', 100) / 100;
    var sy = fields.nonZero(job, s, 'scaley', 100) / 100;
    if (sx !== 1 || sy !== 1) result = result.scale([sx, sy, 1]);
    var axis = choice(job, s.mirror);
    if (axis === 'x' || axis === 'y') result = mirrored(result, axis);
    var copies = choice(job, s.copies);
    if (copies === 'radial') result = radialCopies(result, job, s);
    else if (copies === 'grid' || copies === 'hex') result = gridCopies(result, job, s, copies === 'hex');
    return result;
  }

  function slice(object, job) {
    var cut = RAMU3D.engrave && RAMU3D.engrave.sliceToCAG;
    var source = object.outershell ? RAMU3D.csgOps.findObject(job.file, object.outershell) : null;
    if (!cut || !source || source.type === 'slice') return null;
    return cut(RAMU3D.csgOps(job.file, object.outershell, job.resolution), job.num(size(object).z));
  }

  function numberRule(job) {
    return function (value) { return job.num(value); };
  }

  // The outline of a referenced 2D object, placed in its plane; null for anything without one. A repeated
  // id on the way (a reference cycle among profiles) also gives null.
  function resolveProfile(job, id, visited) {
    var object = RAMU3D.csgOps.findObject(job.file, id);
    if (!object || visited.indexOf(id) !== -1) return null;
    var path = visited.concat(id);
    var engrave = RAMU3D.engrave || {};
    var shape = null;
    switch (object.type) {
      case 'rectangle': shape = rectangle(object, job, job.resolution); break;
      case 'circle': shape = circle(object, job, job.resolution); break;
      case 'triangle2d': shape = triangle2d(object, job); break;
      case 'merge2d': shape = merge2d(object, job, path); break;
      case 'slice': shape = slice(object, job); break;
      case 'text': shape = engrave.textToCAG ? engrave.textToCAG(object, job.file, numberRule(job)) : null; break;
      case 'svg': shape = engrave.svgToCAG ? engrave.svgToCAG(object, job.file, numberRule(job)) : null; break;
      default: return null;
    }
    return shape ? placeInPlane(shape, object, job) : null;
  }

  // Raised by 0.05 mm per 2D object before it in the list, so overlapping outlines do not share a plane.
  function stacked(shape, object, job) {
    var before = 0;
    var objects = job.file.objects;
    for (var i = 0; i < objects.length && objects[i] !== object; i++) if (objects[i] && RAMU3D.is2DObjectType(objects[i].type)) before++;
    shape._zOffset = STACK_STEP * (1 + before);
    return shape;
  }

  function placedCase(make) {
    return function (object, job) {
      var shape = make(object, job);
      if (!RAMU3D._hasSides(shape)) return new CAG();
      return stacked(placeInPlane(shape, object, job), object, job);
    };
  }

  cases.rectangle = placedCase(function (object, job) { return rectangle(object, job, CASE_CORNER_RESOLUTION); });
  cases.circle = placedCase(function (object, job) { return circle(object, job, job.resolution); });
  cases.triangle2d = placedCase(triangle2d);
  cases.merge2d = placedCase(function (object, job) { return merge2d(object, job, [object.vid]); });
  cases.slice = placedCase(slice);

  RAMU3D.csgOps.profiles = {
    resolve: resolveProfile,
    placeInPlane: placeInPlane,
    numberRule: numberRule,
    unionFold: unionFold,
    // The profiles of a list of ids that have sides, read with the object's own id on the visited path.
    list: function (job, object, ids) {
      return fields.ids(ids)
        .map(function (id) { return resolveProfile(job, id, [object.vid]); })
        .filter(RAMU3D._hasSides);
    },
  };
})(typeof window !== 'undefined' ? window : self);
