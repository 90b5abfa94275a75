// Operations on the document of a tab, named by its context record.
(function () {
  'use strict';

  var utils = RAMU3D.utils;
  var CANONICAL_DECIMAL = /^-?\d+(?:\.\d+)?$/;
  var DIGITS = /^\d+$/;

  function getTab(ctx) {
    var tab = utils.getTabFromCtx(ctx);
    return tab ? tab.file : undefined;
  }

  function getobject(ctx, id) {
    var file = getTab(ctx);
    return file ? RAMU3D.doc.getObject(file, id) : null;
  }

  function addobject(ctx, object) {
    var file = getTab(ctx);
    if (!file) return;
    if (!Array.isArray(file.objects)) file.objects = [];
    file.objects.push(object);
    file.lastmodify = Date.now();
  }

  // A text that is exactly a number's own decimal form becomes that number, "true"/"false" booleans.
  function storedValue(value) {
    if (typeof value !== 'string' && typeof value !== 'number' && typeof value !== 'boolean') return value;
    var text = String(value);
    if (CANONICAL_DECIMAL.test(text) && String(Number(text)) === text) return Number(text);
    if (text === 'true') return true;
    if (text === 'false') return false;
    return value;
  }

  // Walks to the container of the last key, creating missing levels. Refuses keys that reach prototypes
  // and levels that hold a plain value, null or a list addressed by a non-index key.
  function containerFor(object, keys) {
    var current = object;
    for (var i = 0; i < keys.length - 1; i++) {
      var key = keys[i];
      if (Array.isArray(current) && !DIGITS.test(key)) return null;
      if (!Object.prototype.hasOwnProperty.call(current, key) || current[key] === undefined) {
        current[key] = DIGITS.test(keys[i + 1]) ? [] : {};
      }
      current = current[key];
      if (current === null || typeof current !== 'object') return null;
    }
    return current;
  }

  function updateobject(ctx, id, path, value) {
    var file = getTab(ctx);
    var object = file ? RAMU3D.doc.getObject(file, id) : undefined;
    if (!object || typeof path !== 'string' || path === '') return;
    var keys = path.split('.');
    if (keys.some(utils.isUnsafeKey)) return;
    var container = containerFor(object, keys);
    if (!container) return;
    var last = keys[keys.length - 1];
    if (Array.isArray(container)) {
      if (!DIGITS.test(last)) return;
      container[Number(last)] = value;
    } else {
      container[last] = storedValue(value);
    }
    file.lastmodify = Date.now();
  }

  RAMU3D.tabfile = {
    getTab: getTab,
    getobject: getobject,
    addobject: addobject,
    updateobject: updateobject,
  };
})();
