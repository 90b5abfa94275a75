// Profiles swept into solids: lathe parts revolve them about the Z axis, lofts join a bottom and a top
// contour, twisted extrusions extrude a profile while turning it.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var cases = RAMU3D.csgOps.cases;
  var fields = RAMU3D.csgOps.fields;
  var profiles = RAMU3D.csgOps.profiles;

  var MIN_LENGTH = 0.0001;
  var MIN_STEPS = 8;
  var DEFAULT_TWIST_STEPS = 20;
  var NO_TWIST = 1e-9;

  function size(object) {
    return object.size || {};
  }

  // Lathe cuts come as plain ids or, as the panel writes them, as {vid, depth} records.
  function cutIds(list) {
    return fields.ids(list).map(function (entry) {
      return entry !== null && typeof entry === 'object' ? entry.vid : entry;
    });
  }

  cases.lathe = function (object, job) {
    var segments = fields.bounded(fields.count(job, size(object), 'segments', 0), fields.LIMITS.segments, 'size.segments');
    var steps = 2 * (segments >= 3 ? segments : job.resolution);
    var revolve = function (shape) { return RAMU3D.revolveShape(shape, { resolution: steps, angle: 360 }); };
    var body = profiles.list(job, object, object.outcut).reduce(function (solid, shape) { return solid.union(revolve(shape)); }, new CSG());
    return profiles.list(job, object, cutIds(object.innercuts)).reduce(function (solid, shape) { return solid.subtract(revolve(shape)); }, body);
  };

  cases.loft = function (object, job) {
    var bottoms = profiles.list(job, object, object.bottom);
    var tops = profiles.list(job, object, object.top);
    if (!bottoms.length || !tops.length) return new CSG();
    var s = size(object);
    var options = {
      height: Math.max(MIN_LENGTH, fields.value(job, s, 'height', 10)),
      offsetX: job.num(s.x),
      offsetY: job.num(s.y),
      rotate: job.num(s.rotate),
    };
    var bottom = profiles.unionFold(bottoms);
    var top = profiles.unionFold(tops);
    var solid = bottom.loft(top, options);
    var wall = job.num(s.wall);
    if (!wall || !solid.polygons.length) return solid;
    var steps = Math.max(MIN_STEPS, job.resolution);
    var inset = function (shape) { return wall > 0 ? shape.contract(wall, steps) : shape.expand(-wall, steps); };
    var innerBottom = inset(bottom);
    var innerTop = inset(top);
    if (!RAMU3D._hasSides(innerBottom) || !RAMU3D._hasSides(innerTop)) return solid;
    var second = innerBottom.loft(innerTop, options);
    if (!second.polygons.length) return solid;
    return wall > 0 ? solid.subtract(second) : second.subtract(solid);
  };

  cases.extrudetwist = function (object, job) {
    var shapes = profiles.list(job, object, object.baseObjects);
    if (!shapes.length) return new CSG();
    var s = size(object);
    var height = Math.max(MIN_LENGTH, fields.value(job, s, 'height', 10));
    var twist = job.num(s.twist);
    var slices = Math.trunc(job.num(s.slices));
    var steps = Math.max(1, slices === 0 || !isFinite(slices) ? DEFAULT_TWIST_STEPS : slices);
    fields.bounded(steps, fields.LIMITS.slices, 'size.slices');
    var profile = profiles.unionFold(shapes);
    if (Math.abs(twist) < NO_TWIST) return RAMU3D.extrudeShape(profile, { offset: [0, 0, height] });
    return RAMU3D.extrudeShape(profile, { offset: [0, 0, height], twistangle: twist, twiststeps: steps });
  };
})(typeof window !== 'undefined' ? window : self);
