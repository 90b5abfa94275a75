// The engine add-on's record: its state, and the place its modules hang off.
var RAMU3Daddons = (typeof RAMU3Daddons !== 'undefined' && RAMU3Daddons) || {};
(function () {
  'use strict';
  RAMU3Daddons.VER_aviradazuruv = {
    status: 'loading',
    version: '0.1.5',
    native: false,
    ramumanifold: null,
    worker: null,
  };
})();
