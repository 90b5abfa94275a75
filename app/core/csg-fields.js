// Reading the optional fields of an object with their fall-backs, shared by the builder's cases.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  // Upper bounds of what one object may ask for (the same as the shipped tool's); past one the object fails
  // with an error naming the field instead of exhausting the memory. Copies count also multiplied through
  // patterns of patterns; triangles are those of one object, estimated before it is built.
  var LIMITS = { copies: 10000, segments: 100000, triangles: 4000000, slices: 1000, includes: 16, threadTurns: 1000 };

  function isMissing(record, key) {
    return !record || record[key] === undefined || record[key] === null;
  }

  function bounded(value, maximum, field) {
    if (value > maximum) throw new Error(field + ': ' + value + ' ist mehr als ' + maximum);
    return value;
  }

  RAMU3D.csgOps.fields = {
    LIMITS: LIMITS,
    isMissing: isMissing,
    bounded: bounded,
    // Fails when what is described would make more than LIMITS.triangles triangles.
    boundedTriangles: function (count, what) {
      if (count > LIMITS.triangles) throw new Error(what + ' ergibt ' + count + ' Dreiecke, mehr als ' + LIMITS.triangles);
    },
    // Copies of a pattern of rows by columns (loops run to the next whole number above a fraction).
    boundedCopies: function (rows, columns, field) {
      var copies = rows > 0 && columns > 0 ? Math.ceil(rows) * Math.ceil(columns) : 0;
      return bounded(copies, LIMITS.copies, field);
    },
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
