// The active locale record and the lookups every interface text, add-menu entry and default object comes from.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});

  function own(record, key) {
    return record !== null && typeof record === 'object' && Object.prototype.hasOwnProperty.call(record, key);
  }

  function section(name) {
    var data = RAMU3D.locale.data;
    return own(data, name) ? data[name] : undefined;
  }

  function lastSegment(key) {
    var parts = String(key).split('.');
    return parts[parts.length - 1];
  }

  RAMU3D.locale = {
    data: null,

    // Built-in form; the language switch replaces it while the page is parsed.
    load: function (callback) {
      if (window.RAMU3DlocaleJson) RAMU3D.locale.data = window.RAMU3DlocaleJson;
      if (typeof callback === 'function') callback();
    },

    getObjectTypes: function () {
      var types = section('objectTypes');
      return types && typeof types === 'object' ? types : {};
    },

    // Only the record's own: an edition creates the types it holds defaults of and no others.
    getDefaults: function () {
      var defaults = section('defaults');
      return Array.isArray(defaults) ? defaults : [];
    },

    // Without a variant the type's first default; with one only the default of exactly that variant.
    getDefaultForType: function (type, variant) {
      var plain = variant === undefined || variant === null || variant === '';
      var found = RAMU3D.locale.getDefaults().filter(function (entry) {
        return entry && entry.type === type && (plain || entry.variant === variant);
      });
      return found.length ? found[0] : null;
    },

    // Menus and options: a dotted path through the whole record; a missing step or null gives the fallback.
    text: function (key, fallback) {
      var value = RAMU3D.locale.data;
      var parts = String(key).split('.');
      for (var i = 0; i < parts.length; i++) {
        if (!own(value, parts[i])) return fallback;
        value = value[parts[i]];
      }
      return value === null || value === undefined ? fallback : value;
    },

    // A text of the record (see text) with its {name} places filled from values; other places stay.
    filled: function (key, fallback, values) {
      return String(RAMU3D.locale.text(key, fallback)).replace(/\{(\w+)\}/g, function (whole, name) {
        return Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : whole;
      });
    },

    // Field labels: the whole key, then its last segment (empty counts as missing), in the record's field labels
    // and then in the page's own labels of the fields and panel tabs those leave out; the fallback; the
    // capitalised name.
    paramLabel: function (key, fallback) {
      var texts = section('pageTexts');
      var tables = [section('paramLabels'), own(texts, 'fieldLabels') ? texts.fieldLabels : undefined];
      var last = lastSegment(key);
      var candidates = [key, last];
      for (var t = 0; t < tables.length; t++) {
        for (var i = 0; i < candidates.length; i++) {
          if (own(tables[t], candidates[i]) && tables[t][candidates[i]]) return tables[t][candidates[i]];
        }
      }
      if (fallback) return fallback;
      return last.charAt(0).toUpperCase() + last.slice(1);
    },

    // Choice labels: the map of the whole key, then of its last segment, by option value; else the value itself.
    choiceLabel: function (key, value) {
      var labels = section('dropdownLabels');
      var candidates = [key, lastSegment(key)];
      for (var i = 0; i < candidates.length; i++) {
        var map = own(labels, candidates[i]) ? labels[candidates[i]] : null;
        if (own(map, value)) return map[value];
      }
      return value;
    },
  };
})();
