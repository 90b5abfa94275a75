// Loading a document or a locale record from an address typed into the options menu.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var ui = (RAMU3D.ui = RAMU3D.ui || {});

  function reason(error) {
    return error && error.message !== undefined ? String(error.message) : String(error);
  }

  // The page's own origin only (local files for a page opened from one); null after the refusal alert.
  function allowed(address) {
    var url = RAMU3D.utils.sanitizeResourceUrl(address);
    if (!url) alert('URL nicht erlaubt (nur eigene Domain / lokale Dateien): ' + address);
    return url;
  }

  // Only a document with an object list replaces the open one, cleaned like every opened file.
  ui.loadRamuFromUrl = function (address) {
    if (!address) return Promise.resolve();
    var url = allowed(address);
    if (!url) return Promise.resolve();
    return RAMU3D.template.fetchDocument(url).then(function (doc) {
      var load = RAMU3D.documentLoad;
      load.show(load.prepare(doc));
      if (RAMU3D.hash) RAMU3D.hash.set('url', address);
    }).catch(function (error) {
      alert('Fehler beim Laden: ' + reason(error));
    });
  };

  ui.loadLocaleFromUrl = function (address) {
    if (!address) return Promise.resolve();
    var url = allowed(address);
    if (!url) return Promise.resolve();
    return RAMU3D.template.fetchJson(url).then(function (record) {
      RAMU3D.locale.data = record;
      if (RAMU3D.hash) RAMU3D.hash.set('locale', address);
      ui.refreshLocaleLabels();
      if (RAMU3D.menu && typeof RAMU3D.menu.init === 'function' && RAMU3D.currentCtx) RAMU3D.menu.init(RAMU3D.currentCtx);
    }).catch(function (error) {
      alert('Fehler beim Laden der Locale: ' + reason(error));
    });
  };
})();
