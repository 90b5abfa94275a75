// Reading the optional fields of an object with their fall-backs, shared by the builder's cases.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  // Upper bounds of what one object may ask for (the same as the shipped tool's); past one the object fails
  // with an error naming the field instead of exhausting the memory. Copies count also multiplied through
  // patterns of patterns and included parts; triangles are those of one object, estimated before it is built;
  // outline points are those of one text or SVG object, and so are the places where its rings meet.
  var LIMITS = {
    copies: 10000, segments: 100000, polygonPoints: 100000, triangles: 4000000, slices: 1000, includes: 16,
    threadTurns: 1000, textCharacters: 1000, regionCrossings: 100000,
  };

  function isMissing(record, key) {
    return !record || record[key] === undefined || record[key] === null;
  }

  function isRecord(value) {
    return value !== null && typeof value === 'object' && !Array.isArray(value);
  }

  // record[key] when record is a record (not a list) that holds key.
  function member(record, key) {
    return isRecord(record) ? record[key] : undefined;
  }

  // A value read the way the shipped tool's pipeline reads it, so that both engines take the same number
  // from it: by the number rule, a flag as 1 or 0, and the fall-back where it holds no number (missing, a
  // text without one, a record, a list).
  function numberOf(job, value, fallback) {
    if (typeof value === 'boolean') return value ? 1 : 0;
    var number = RAMU3D.csgOps.readNumber(job.file, value, NaN);
    return isFinite(number) ? number : fallback;
  }

  var INTEGER_PREFIX = /^\s*[+-]?\d+/;

  // A count as the pipeline reads it: a number without its fraction, a text by the whole number it starts
  // with, the fall-back for anything else (a flag too).
  function integerOf(job, value, fallback) {
    if (typeof value === 'string' && /^\s*=/.test(value)) value = RAMU3D.parameter(job.file, value);
    if (typeof value === 'number') return isFinite(value) ? Math.trunc(value) : fallback;
    var match = typeof value === 'string' ? INTEGER_PREFIX.exec(value) : null;
    return match ? parseInt(match[0], 10) : fallback;
  }

  // The failure of a bound, marked so that callers which go on after other failures pass it on.
  function pastBound(message) {
    var error = new Error(message);
    error.bound = true;
    return error;
  }

  function bounded(value, maximum, field) {
    if (value > maximum) throw pastBound(field + ': ' + value + ' ist mehr als ' + maximum);
    return value;
  }

  RAMU3D.csgOps.fields = {
    LIMITS: LIMITS,
    isMissing: isMissing,
    bounded: bounded,
    // Fails when what is described would make more than LIMITS.triangles triangles.
    boundedTriangles: function (count, what) {
      if (count <= LIMITS.triangles) return;
      var error = pastBound(what + ' ergibt ' + count + ' Dreiecke, mehr als ' + LIMITS.triangles);
      error.triangles = count;
      throw error;
    },
    // { result: build(resolution), resolution }; where the triangles would pass the bound, built again with the
    // resolution lowered to the largest under it (while lowering lessens them). Triangles grow at most with the
    // square of the resolution: the count taken is the largest for those that do, and too large for those that
    // grow slower, which the next round lowers further.
    withinTriangles: function (build, resolution) {
      var refused = 0;
      for (;;) {
        try {
          return { result: build(resolution), resolution: resolution };
        } catch (error) {
          if (!error || !error.triangles || (refused && error.triangles >= refused)) throw error;
          refused = error.triangles;
          var lower = Math.min(resolution - 1, Math.floor(resolution * Math.sqrt(LIMITS.triangles / refused) * (1 + 1e-12)));
          if (lower < 3) throw error;
          resolution = lower;
        }
      }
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
    // The first key of a record, or the second when the first is missing, 0 or empty.
    either: function (job, record, key, alternative) {
      var first = record[key];
      return first === undefined || first === null || first === '' || job.num(first) === 0 ? job.num(record[alternative]) : job.num(first);
    },
    // A count is a whole number: fractions are dropped rather than handed to loops and the solid library.
    count: function (job, record, key, fallback) {
      return Math.floor(isMissing(record, key) ? fallback : job.num(record[key]));
    },
    ids: function (list) {
      return Array.isArray(list) ? list : [];
    },
    isRecord: isRecord,
    // The readers of the pipeline (see numberOf): of a value itself, and of record[key].
    numberOf: numberOf,
    integerOf: integerOf,
    number: function (job, record, key, fallback) {
      return numberOf(job, member(record, key), fallback);
    },
    integer: function (job, record, key, fallback) {
      return integerOf(job, member(record, key), fallback);
    },
    text: function (record, key, fallback) {
      var value = member(record, key);
      return typeof value === 'string' ? value : fallback;
    },
    // The texts of the list record[key], in order; other items are left out.
    vids: function (record, key) {
      var list = member(record, key);
      return Array.isArray(list) ? list.filter(function (item) { return typeof item === 'string'; }) : [];
    },
  };
})(typeof window !== 'undefined' ? window : self);
