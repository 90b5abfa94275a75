// What the PNG archive holds: its fixed settings, the turntable views and the names of the pictures.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var AZIMUTHS = 8;
  var ELEVATIONS = [0, 22.5, 45, 67.5];

  // File-name stem of a document or object name: lower case, every other run of characters one "_".
  function nameStem(name) {
    var stem = String(name).toLowerCase().replace(/^\/+/, '').replace(/[^a-z0-9]+/g, '_').replace(/^_/, '').replace(/_$/, '');
    return stem || 'modell';
  }

  function padded(value, digits) {
    var text = String(Math.round(value));
    while (text.length < digits) text = '0' + text;
    return text;
  }

  // The turntable's views in rendering order: every azimuth within each elevation.
  function views() {
    var list = [];
    ELEVATIONS.forEach(function (elevation) {
      for (var i = 0; i < AZIMUTHS; i++) list.push({ azimuth: (360 * i) / AZIMUTHS, elevation: elevation });
    });
    return list;
  }

  function pictureName(prefix, view) {
    return prefix + '_az' + padded(view.azimuth, 3) + '_el' + padded(view.elevation, 2) + '.png';
  }

  // Prefix and shown stem of each named item: a stem met again gets "_2", "_3", ...
  function itemPrefixes(names) {
    var seen = {};
    return names.map(function (name) {
      var stem = nameStem(name);
      seen[stem] = (seen[stem] || 0) + 1;
      return { stem: stem, prefix: seen[stem] === 1 ? stem : stem + '_' + seen[stem] };
    });
  }

  // The first six hex digits of an object's colour as a number, or null.
  function itemColor(object) {
    var text = object && object.color && object.color.color;
    var digits = typeof text === 'string' && /^#?([0-9a-f]{6})/i.exec(text);
    return digits ? parseInt(digits[1], 16) : null;
  }

  RAMU3D.pngPlan = {
    VERSION: '0.2.0',
    SIZE: 1024,
    COLOR: 0xc1b28c,
    HALF_WIDTH: 1.05,
    RESOLUTION: 256,
    LIGHT_DIRECTION: [0.5, -0.7, 0.5],
    nameStem: nameStem,
    views: views,
    pictureName: pictureName,
    itemPrefixes: itemPrefixes,
    itemColor: itemColor,
  };
})(typeof window !== 'undefined' ? window : self);
