// View settings and start options kept in the page's URL fragment, written as URL query parameters.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});

  function fragmentText() {
    var hash = (window.location && window.location.hash) || '';
    return hash.charAt(0) === '#' ? hash.slice(1) : hash;
  }

  function read() {
    return new URLSearchParams(fragmentText());
  }

  function write(params) {
    window.location.hash = params.toString();
  }

  RAMU3D.hash = {
    _read: read,

    get: function (key) {
      return read().get(key);
    },

    // An empty value removes the key; any other value takes the place of the key's first entry.
    set: function (key, value) {
      var params = read();
      if (value === null || value === undefined || value === '') params.delete(key);
      else params.set(key, String(value));
      write(params);
    },

    parse: function () {
      var result = {};
      read().forEach(function (value, key) {
        result[key] = value;
      });
      return result;
    },
  };
})();
