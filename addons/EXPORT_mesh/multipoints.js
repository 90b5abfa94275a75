// Three finer levels for the object panel's per-object STL, 3MF and SVG exports, when the panel offers them.
(function (root) {
  'use strict';
  var object = root.RAMU3D && root.RAMU3D.panel && root.RAMU3D.panel.object;
  var lists = object && object.multipoints;
  if (!lists) return;
  ['stl', '3mf', 'svg'].forEach(function (format) {
    if (!Array.isArray(lists[format])) return;
    lists[format].push({ mp: 8, res: 4096 }, { mp: 9, res: 5120 }, { mp: 10, res: 8192 });
  });
})(typeof window !== 'undefined' ? window : self);
