// The six solid primitives, and the types that stand in the document without geometry of their own.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var cases = RAMU3D.csgOps.cases;

  // Keeps the tapered cube's top face at least 0.004 mm wide.
  var TOP_FACE_MARGIN = 0.002;

  function size(object) {
    return object.size || {};
  }

  cases.cube = function (object, job) {
    var x = job.length(size(object).x);
    var y = job.length(size(object).y);
    var z = job.length(size(object).z);
    var offset = job.num(size(object).offset);
    if (offset === 0) return CSG.cube({ center: [x / 2, y / 2, z / 2], radius: [x / 2, y / 2, z / 2] });
    var inset = Math.max(0, Math.min(offset, Math.min(x, y) / 2 - TOP_FACE_MARGIN));
    var bottom = CAG.rectangle({ center: [0, 0], radius: [x / 2, y / 2] });
    var top = CAG.rectangle({ center: [0, 0], radius: [x / 2 - inset, y / 2 - inset] });
    return bottom.loft(top, { height: z }).translate([x / 2, y / 2, 0]);
  };

  cases.cylinder = function (object, job) {
    var diameter = job.length(size(object).diameter);
    var fields = RAMU3D.csgOps.fields;
    var segments = fields.bounded(job.num(size(object).segments), fields.LIMITS.segments, 'size.segments');
    return CSG.cylinder({
      start: [0, 0, 0],
      end: [0, 0, job.length(size(object).height)],
      radiusStart: diameter / 2,
      radiusEnd: Math.max(0, (diameter - job.num(size(object).tapering)) / 2),
      resolution: segments >= 3 ? Math.floor(segments) : job.resolution,
    });
  };

  // A round solid of n segments around with about factor * n * n triangles.
  function boundSurface(what, n, factor) {
    RAMU3D.csgOps.fields.boundedTriangles(factor * n * n, what + ' mit ' + n + ' Segmenten');
  }

  cases.sphere = function (object, job) {
    boundSurface('eine Kugel', job.resolution, 1);
    return CSG.sphere({ center: [0, 0, 0], radius: job.length(size(object).diameter) / 2, resolution: job.resolution });
  };

  cases.cone = function (object, job) {
    return CSG.cylinder({
      start: [0, 0, 0],
      end: [0, 0, job.length(size(object).height)],
      radiusStart: job.length(size(object).diameter) / 2,
      radiusEnd: 0,
      resolution: job.resolution,
    });
  };

  cases.torus = function (object, job) {
    boundSurface('ein Torus', job.resolution, 2);
    var tube = CAG.circle({ center: [job.length(size(object).majorDiameter) / 2, 0], radius: job.length(size(object).tubeDiameter) / 2, resolution: job.resolution });
    return tube.rotateExtrude({ resolution: job.resolution, angle: 360 });
  };

  // A right-angled prism lying with its right angle on the Y axis.
  cases.triangle = function (object, job) {
    var width = job.length(size(object).width);
    var height = job.length(size(object).height);
    var prism = CAG.fromPoints([[0, 0], [width, 0], [0, -height]]).extrude({ offset: [0, 0, job.length(size(object).depth)] });
    return job.place(prism, { rotate: { x: -90, y: 0, z: 0 } });
  };

  ['parameter', 'drillbit', 'fraese', 'toolbit', 'cncLathe'].forEach(function (type) {
    cases[type] = function () { return new CSG(); };
  });
})(typeof window !== 'undefined' ? window : self);
