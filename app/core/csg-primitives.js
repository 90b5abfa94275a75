// The six solid primitives, and the types that stand in the document without geometry of their own.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var cases = RAMU3D.csgOps.cases;

  // Keeps the tapered cube's top face at least 0.004 mm wide.
  var TOP_FACE_MARGIN = 0.002;
  var MIN_LENGTH = 0.0001;

  var fields = RAMU3D.csgOps.fields;

  // A dimension as the shipped tool's pipeline reads it: a bare number given as `size` serves as every
  // dimension, else the key of `size`; a missing or unreadable one is the fall-back; never below 0.0001 mm.
  function dimension(job, size, key, fallback) {
    var own = Math.max(MIN_LENGTH, fields.numberOf(job, size, fallback));
    return own === fallback ? Math.max(MIN_LENGTH, fields.number(job, size, key, fallback)) : own;
  }

  // A dimension whose key has a second spelling, read only while the value so far is the fall-back itself.
  function dimensionOr(job, size, key, alternative, fallback) {
    var value = dimension(job, size, key, fallback);
    return value === fallback ? Math.max(MIN_LENGTH, fields.number(job, size, alternative, fallback)) : value;
  }

  // The object's own segment count, from a bare number `size` or its `segments`; 2 or less is the resolution.
  function segments(job, size) {
    var n = fields.integerOf(job, size, 0), field = 'size';
    if (n === 0) n = fields.integer(job, size, 'segments', 0), field = 'size.segments';
    return n <= 2 ? job.resolution : fields.bounded(n, fields.LIMITS.segments, field);
  }

  cases.cube = function (object, job) {
    var x = dimensionOr(job, object.size, 'x', 'width', 10);
    var y = dimensionOr(job, object.size, 'y', 'length', 10);
    var z = dimensionOr(job, object.size, 'z', 'height', 10);
    var offset = fields.number(job, object.size, 'offset', 0);
    if (offset <= 0) return CSG.cube({ center: [x / 2, y / 2, z / 2], radius: [x / 2, y / 2, z / 2] });
    var inset = Math.max(0, Math.min(offset, Math.min(x, y) / 2 - TOP_FACE_MARGIN));
    var bottom = CAG.rectangle({ center: [0, 0], radius: [x / 2, y / 2] });
    var top = CAG.rectangle({ center: [0, 0], radius: [x / 2 - inset, y / 2 - inset] });
    return bottom.loft(top, { height: z }).translate([x / 2, y / 2, 0]);
  };

  // A cylinder, or with a top diameter of 0 a cone, standing on the origin.
  function frustum(job, size, topDiameter) {
    var diameter = dimension(job, size, 'diameter', 10);
    return CSG.cylinder({
      start: [0, 0, 0],
      end: [0, 0, dimension(job, size, 'height', 20)],
      radiusStart: diameter / 2,
      radiusEnd: Math.max(0, topDiameter(diameter) / 2),
      resolution: segments(job, size),
    });
  }

  cases.cylinder = function (object, job) {
    var tapering = fields.number(job, object.size, 'tapering', 0);
    return frustum(job, object.size, function (diameter) { return diameter - tapering; });
  };

  cases.cone = function (object, job) {
    return frustum(job, object.size, function () { return 0; });
  };

  // A round solid of n segments around with about factor * n * n triangles.
  function boundSurface(what, n, factor) {
    fields.boundedTriangles(factor * n * n, what + ' mit ' + n + ' Segmenten');
  }

  cases.sphere = function (object, job) {
    boundSurface('eine Kugel', job.resolution, 1);
    return CSG.sphere({ center: [0, 0, 0], radius: dimension(job, object.size, 'diameter', 10) / 2, resolution: job.resolution });
  };

  cases.torus = function (object, job) {
    boundSurface('ein Torus', job.resolution, 2);
    var major = dimension(job, object.size, 'majorDiameter', 20), tube = dimension(job, object.size, 'tubeDiameter', 5);
    return RAMU3D.revolveShape(CAG.circle({ center: [major / 2, 0], radius: tube / 2, resolution: job.resolution }), { resolution: job.resolution, angle: 360 });
  };

  // A right-angled prism lying with its right angle on the Y axis.
  cases.triangle = function (object, job) {
    var leg = function (key) { return Math.max(MIN_LENGTH, fields.number(job, object.size, key, 10)); };
    var prism = CAG.fromPoints([[0, 0], [leg('width'), 0], [0, -leg('height')]]).extrude({ offset: [0, 0, leg('depth')] });
    return job.place(prism, { rotate: { x: -90, y: 0, z: 0 } });
  };

  ['parameter', 'drillbit', 'fraese', 'toolbit', 'cncLathe'].forEach(function (type) {
    cases[type] = function () { return new CSG(); };
  });
})(typeof window !== 'undefined' ? window : self);
