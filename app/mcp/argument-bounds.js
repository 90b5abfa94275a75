// How large the arguments of a tool call may be, checked before the page copies or walks them recursively: each
// argument nested at most as deeply as an object of a document, lists and records of at most as many entries as
// a pattern has copies, texts of at most 1 MiB, and the arguments together of bounded size.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var ENTRIES = 10000;
  var TEXT_LENGTH = 1 << 20;
  var TOTAL_ENTRIES = 100000;
  var TOTAL_CHARACTERS = 8 << 20;

  function isContainer(value) {
    return value !== null && typeof value === 'object';
  }

  // The dotted path of a value below the arguments, list elements by their index: "object.innercuts[3].vid".
  function pathOf(place) {
    var parts = [];
    for (var at = place; at.parent; at = at.parent) {
      parts.unshift(typeof at.key === 'number' ? '[' + at.key + ']' : (at.parent.parent ? '.' : '') + at.key);
    }
    return parts.join('') || 'arguments';
  }

  function depthFailure(args) {
    var nesting = RAMU3D.nesting;
    var names = Object.keys(args);
    for (var i = 0; i < names.length; i++) {
      if (nesting.deeperThan(args[names[i]], nesting.OBJECT_LEVELS)) {
        return names[i] + ' ist tiefer als ' + nesting.OBJECT_LEVELS + ' Ebenen verschachtelt (ein Dokument hoechstens ' +
          nesting.LEVELS + ' Ebenen)';
      }
    }
    return null;
  }

  // Walks the arguments without recursion, stopping at the first bound passed.
  function breadthFailure(args) {
    var entries = 0;
    var characters = 0;
    var open = [{ value: args, parent: null, key: null }];
    while (open.length) {
      var place = open.pop();
      var value = place.value;
      var keys = Array.isArray(value) ? null : Object.keys(value);
      var count = keys ? keys.length : value.length;
      if (count > ENTRIES) return 'zu viele Eintraege in ' + pathOf(place) + ': ' + count + ' (hoechstens ' + ENTRIES + ')';
      entries += count;
      if (entries > TOTAL_ENTRIES) return 'Argumente zu gross: mehr als ' + TOTAL_ENTRIES + ' Eintraege zusammen';
      for (var i = 0; i < count; i++) {
        var key = keys ? keys[i] : i;
        var item = value[key];
        var length = (keys ? key.length : 0) + (typeof item === 'string' ? item.length : 0);
        if (typeof item === 'string' && item.length > TEXT_LENGTH) {
          return 'Text zu lang in ' + pathOf({ parent: place, key: key }) + ': ' + item.length + ' Zeichen (hoechstens ' +
            TEXT_LENGTH + ')';
        }
        characters += length;
        if (characters > TOTAL_CHARACTERS) return 'Argumente zu gross: mehr als ' + TOTAL_CHARACTERS + ' Zeichen zusammen';
        if (isContainer(item)) open.push({ value: item, parent: place, key: key });
      }
    }
    return null;
  }

  // The refusal of arguments (a record) that pass a bound, naming the value; null when they are within all bounds.
  function failure(args) {
    return depthFailure(args) || breadthFailure(args);
  }

  RAMU3D.mcpArgumentBounds = {
    ENTRIES: ENTRIES,
    TEXT_LENGTH: TEXT_LENGTH,
    TOTAL_ENTRIES: TOTAL_ENTRIES,
    TOTAL_CHARACTERS: TOTAL_CHARACTERS,
    failure: failure,
  };
})(typeof window !== 'undefined' ? window : this);
