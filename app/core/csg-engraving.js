// Solids of the engraving outlines and reliefs: text and SVG outlines offset and extruded (or, in the 2D mode,
// returned in their plane), and the image reliefs of PNG attachments.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var cases = RAMU3D.csgOps.cases;
  var profiles = RAMU3D.csgOps.profiles;
  var fields = RAMU3D.csgOps.fields;

  var DEFAULT_HEIGHT = 3;
  var MIN_HEIGHT = 0.001;

  function engraver(name) {
    return RAMU3D.engrave && typeof RAMU3D.engrave[name] === 'function' ? RAMU3D.engrave[name] : null;
  }

  // Text is laid out with y growing downward; turned over it reads correctly from above.
  function outlineCase(makerName, turnOver) {
    return function (object, job) {
      var make = engraver(makerName);
      var outline = make ? make(object, job.file, profiles.numberRule(job)) : null;
      if (!RAMU3D._hasSides(outline)) return new CSG();
      var size = object.size || {};
      var height = fields.isMissing(size, 'z') ? DEFAULT_HEIGHT : Math.max(job.num(size.z), MIN_HEIGHT);
      var offset = job.num(size.offset);
      if (offset) outline = RAMU3D._offsetCAG(outline, offset, job.resolution);
      if (!RAMU3D._hasSides(outline)) return new CSG();
      if (job.mode === '2d') return profiles.placeInPlane(turnOver ? outline.mirroredY() : outline, object, job);
      var solid = RAMU3D.extrudeShape(outline, { offset: [0, 0, height] });
      return turnOver ? solid.transform(CSG.Matrix4x4.rotationX(180)).translate([0, 0, height]) : solid;
    };
  }

  function reliefCase(makerName) {
    return function (object, job) {
      var make = engraver(makerName);
      var attachments = Array.isArray(job.file.attachments) ? job.file.attachments : [];
      var picture = attachments.find(function (a) { return a && a.vid === object.imageVid && a.filetype === 'image/png'; });
      return make && picture ? make(picture, object, job.file, profiles.numberRule(job)) : new CSG();
    };
  }

  cases.text = outlineCase('textToCAG', true);
  cases.svg = outlineCase('svgToCAG', false);
  cases.bumpmesh = reliefCase('heightmapToCSG');
  cases.bumpmeshCylinder = reliefCase('heightmapToCylinderCSG');
})(typeof window !== 'undefined' ? window : self);
