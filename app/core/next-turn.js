// A promise settled with `value` in a later turn of the event loop: long work done in steps, each in a turn of
// its own, lets the page answer input between them.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  RAMU3D.nextTurn = function (value) {
    return new Promise(function (resolve) { root.setTimeout(function () { resolve(value); }, 0); });
  };
})(typeof window !== 'undefined' ? window : self);
