// Reading the optional fields of an object with their fall-backs, shared by the builder's cases.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  function isMissing(record, key) {
    return !record || record[key] === undefined || record[key] === null;
  }

  RAMU3D.csgOps.fields = {
    isMissing: isMissing,
    // The field by the number rule; the fall-back only when the key is absent.
    value: function (job, record, key, fallback) {
      return isMissing(record, key) ? fallback : job.num(record[key]);
    },
    // The field by the number rule; the fall-back also when it reads as 0 or as no finite number.
    nonZero: function (job, record, key, fallback) {
      var number = isMissing(record, key) ? 0 : job.num(record[key]);
      return number && isFinite(number) ? number : fallback;
    },
    // A count is a whole number: fractions are dropped rather than handed to loops and the solid library.
    count: function (job, record, key, fallback) {
      return Math.floor(isMissing(record, key) ? fallback : job.num(record[key]));
    },
    ids: function (list) {
      return Array.isArray(list) ? list : [];
    },
  };
})(typeof window !== 'undefined' ? window : self);
