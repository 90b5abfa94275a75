// Copies of JSON data equal to what a round trip through JSON text gives, made without the text: records and
// lists are copied, texts are shared (they cannot change), so a copy costs the number of values, not their
// length. A document with a mesh of 100 MB in an attachment is copied in microseconds.
(function () {
  'use strict';

  var root = typeof globalThis !== 'undefined' ? globalThis : self;

  // What JSON makes of a value it cannot copy by its parts (one with toJSON, a boxed number or text).
  function roundTrip(value) {
    var text = JSON.stringify(value);
    return text === undefined ? undefined : JSON.parse(text);
  }

  function isBoxed(value) {
    var kind = Object.prototype.toString.call(value);
    return kind === '[object Number]' || kind === '[object String]' || kind === '[object Boolean]';
  }

  // open: the records and lists the value lies in, as JSON refuses a value that holds itself.
  function copyValue(value, open) {
    var kind = typeof value;
    if (value === null || kind === 'string' || kind === 'boolean') return value;
    if (kind === 'number') return isFinite(value) ? value + 0 : null;
    if (kind === 'bigint') throw new TypeError('JSON cannot hold a BigInt');
    if (kind !== 'object') return undefined;
    if (typeof value.toJSON === 'function' || isBoxed(value)) return roundTrip(value);
    if (open.indexOf(value) !== -1) throw new TypeError('JSON cannot hold a value that holds itself');
    open.push(value);
    var copy;
    if (Array.isArray(value)) {
      copy = new Array(value.length);
      for (var i = 0; i < value.length; i++) {
        var item = copyValue(value[i], open);
        copy[i] = item === undefined ? null : item;
      }
    } else {
      copy = {};
      var keys = Object.keys(value);
      for (var k = 0; k < keys.length; k++) {
        var member = copyValue(value[keys[k]], open);
        if (member === undefined) continue;
        // JSON text makes "__proto__" a member like any other, never the record's prototype.
        if (keys[k] === '__proto__') Object.defineProperty(copy, keys[k], { value: member, writable: true, enumerable: true, configurable: true });
        else copy[keys[k]] = member;
      }
    }
    open.pop();
    return copy;
  }

  function jsonCopy(value) {
    return copyValue(value, []);
  }

  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  RAMU3D.utils = RAMU3D.utils || {};
  RAMU3D.utils.jsonCopy = jsonCopy;
})();
