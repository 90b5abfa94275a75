// Start-document loading: the document named by the fragment's "url", else the page's built-in start document.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});

  var FALLBACK_NOTE = '\nFallback auf Template.';

  function builtIn() {
    return window.RAMU3DtemplateJson || null;
  }

  function done(callback, doc) {
    RAMU3D.template.ramu = doc;
    var app = RAMU3D.apps && RAMU3D.apps.RAMU3D;
    if (app && app.filebase) app.filebase.objects = doc.objects;
    callback(doc);
  }

  function builtInOrNull(callback) {
    var doc = builtIn();
    if (doc) done(callback, doc);
    else callback(null);
  }

  function dropUrl() {
    if (RAMU3D.hash) RAMU3D.hash.set('url', '');
  }

  function allowedUrl(value) {
    var utils = RAMU3D.utils;
    return utils && typeof utils.sanitizeResourceUrl === 'function' ? utils.sanitizeResourceUrl(value) : null;
  }

  function fetchJson(address) {
    return fetch(address)
      .then(function (response) {
        if (!response.ok) throw new Error('HTTP ' + response.status);
        return response.text();
      })
      .then(function (text) {
        return JSON.parse(text);
      });
  }

  // A fetched text counts only when it is a document with an object list, like every other document loader.
  function fetchDocument(address) {
    return fetchJson(address).then(function (doc) {
      if (!doc || typeof doc !== 'object' || !Array.isArray(doc.objects)) throw new Error('keine Objektliste');
      return doc;
    });
  }

  RAMU3D.template = {
    ramu: null,
    fetchJson: fetchJson,
    fetchDocument: fetchDocument,

    load: function (callback) {
      var value = RAMU3D.hash ? RAMU3D.hash.get('url') : null;
      var address = value ? allowedUrl(value) : null;
      if (value && !address) {
        alert('URL nicht erlaubt (nur eigene Domain / lokale Dateien): ' + value + FALLBACK_NOTE);
        dropUrl();
      }
      if (!address) {
        builtInOrNull(callback);
        return;
      }
      fetchDocument(address).then(
        function (doc) {
          done(callback, doc);
        },
        function (error) {
          alert('Fehler beim Laden: ' + (error && error.message ? error.message : String(error)) + FALLBACK_NOTE);
          dropUrl();
          builtInOrNull(callback);
        }
      );
    },

    // One add-menu item per distinct type and variant of the active locale's defaults.
    getAddMenuItems: function () {
      var seen = {};
      var items = [];
      var defaults = RAMU3D.locale ? RAMU3D.locale.getDefaults() : [];
      defaults.forEach(function (entry) {
        if (!entry) return;
        var key = entry.type + (entry.variant ? '|' + entry.variant : '');
        if (Object.prototype.hasOwnProperty.call(seen, key)) return;
        seen[key] = true;
        items.push({
          type: entry.type,
          variant: entry.variant || '',
          menuLabel: entry.menuLabel || entry.name || entry.type,
          icon: RAMU3D.icon ? RAMU3D.icon(entry.type) : '',
        });
      });
      return items;
    },

    getObjectTemplate: function (type) {
      var objects = (RAMU3D.template.ramu && RAMU3D.template.ramu.objects) || [];
      return objects.filter(function (o) { return o && o.type === type; })[0];
    },
  };
})();
