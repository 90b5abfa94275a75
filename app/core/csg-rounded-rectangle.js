// Rounded rectangle with our corner clamp: the radius stays 0.002 mm below half the shorter side, so even a
// thin strip keeps a straight piece between its corners, and radii below 0.01 mm give sharp corners.
(function () {
  'use strict';

  var SIDE_MARGIN = 0.002;
  var SMALLEST_ROUND_RADIUS = 0.01;

  CAG.roundedRectangle = function (options) {
    options = options || {};
    var rect = CAG.rectangle(options);
    var bounds = rect.getBounds();
    var half = bounds[1].minus(bounds[0]).times(0.5);
    var radius = CSG.parseOptionAsFloat(options, 'roundradius', 0.2);
    radius = Math.max(0, Math.min(radius, Math.min(half.x, half.y) - SIDE_MARGIN));
    if (radius < SMALLEST_ROUND_RADIUS) return rect;
    var resolution = CSG.parseOptionAsInt(options, 'resolution', CSG.defaultResolution2D);
    return CAG.rectangle({ center: bounds[0].plus(half), radius: [half.x - radius, half.y - radius] }).expand(radius, resolution);
  };
})();
