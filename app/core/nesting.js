// How deeply records and lists nest in a value. A document holds at most LEVELS levels, counted as the shipped
// tool counts them, so each of its objects at most OBJECT_LEVELS (below the document record and its object list).
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var LEVELS = 256;
  var OBJECT_LEVELS = LEVELS - 2;

  // The levels of records and lists in value (0 for a plain value), found without recursion, so that any depth
  // can be measured, and only up to one past limit.
  function levels(value, limit) {
    var deepest = 0;
    var open = [value];
    var depths = [0];
    while (open.length) {
      var item = open.pop();
      var depth = depths.pop();
      if (item === null || typeof item !== 'object') continue;
      if (depth + 1 > deepest) deepest = depth + 1;
      if (deepest > limit) break;
      var children = Array.isArray(item) ? item : Object.keys(item).map(function (key) { return item[key]; });
      for (var i = 0; i < children.length; i++) {
        if (children[i] !== null && typeof children[i] === 'object') {
          open.push(children[i]);
          depths.push(depth + 1);
        }
      }
    }
    return deepest;
  }

  function deeperThan(value, limit) {
    return levels(value, limit) > limit;
  }

  RAMU3D.nesting = { LEVELS: LEVELS, OBJECT_LEVELS: OBJECT_LEVELS, levels: levels, deeperThan: deeperThan };
})(typeof window !== 'undefined' ? window : self);
