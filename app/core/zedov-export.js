// Maker buttons: the upload of the shown document to a manufacturing endpoint, either the configured upload
// service or the address held in the object.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  RAMU3D.doc = RAMU3D.doc || {};
  var utils = RAMU3D.utils;

  var DEFAULT_URL_FIELD = 'sendfile.url';
  var ANSWER_PREVIEW = 200;
  var PAGE_ANSWER = /<html|<!doctype/i;

  function notice(text) {
    root.alert(text);
  }

  function messageOf(error) {
    return error && error.message !== undefined ? error.message : String(error);
  }

  function uploadForm(file, fields) {
    var form = new FormData();
    var text = JSON.stringify(file, null, 2);
    form.append('file', new Blob([text], { type: 'application/json' }), RAMU3D.doc.exportFileName(file, '.nudo'));
    Object.keys(fields).forEach(function (name) { form.append(name, fields[name]); });
    return form;
  }

  // Only web addresses are sent to: a document could name any other scheme.
  function webAddress(value) {
    if (typeof value !== 'string' || value === '') return null;
    try {
      var url = new URL(value);
      return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
    } catch (error) {
      return null;
    }
  }

  // An answer that is a page replaces the application, in a frame without scripts' access to it.
  function showAnswerPage(text) {
    var frame = root.document.createElement('iframe');
    frame.setAttribute('sandbox', 'allow-scripts');
    frame.style.cssText = 'position:fixed;inset:0;width:100%;height:100%;border:0;background:#fff';
    frame.srcdoc = text;
    root.document.body.replaceChildren(frame);
  }

  var zedov = {
    activeKeys: new Set(),
    handlers: {},

    getConfig: function () {
      var data = RAMU3D.locale && RAMU3D.locale.data;
      return data && Array.isArray(data.zedovButtons) ? data.zedovButtons : [];
    },

    getButtonsForType: function (type) {
      return zedov.getConfig().filter(function (definition) {
        return definition && Array.isArray(definition.types) && definition.types.indexOf(type) !== -1;
      });
    },

    getButtonDef: function (key) {
      return zedov.getConfig().find(function (definition) { return definition && definition.key === key; });
    },

    resolveFieldPath: function (object, path) {
      if (!object || !path) return undefined;
      var value = object;
      var steps = String(path).split('.');
      for (var i = 0; i < steps.length && value !== null && value !== undefined; i++) value = value[steps[i]];
      return value;
    },

    dispatch: function (key, element, option) {
      var handler = zedov.handlers[key];
      if (typeof handler !== 'function') {
        console.log('RAMU3D.doc.zedovExport: no handler for key', key);
        return;
      }
      var item = element && element.closest ? element.closest('.item') : null;
      var vid = item ? item.getAttribute('data-vid') : null;
      if (!vid) return;
      var ctx = RAMU3D.get(element);
      var tab = ctx ? utils.getTabFromCtx(ctx) : null;
      var file = tab ? tab.file : null;
      var object = file ? RAMU3D.doc.getObject(file, vid) : null;
      if (!object) return;
      try {
        handler.call(element, object, zedov.getButtonDef(key), file, ctx, option);
      } catch (error) {
        console.log('zedovExport handler error:', error);
        notice('Fehler: ' + messageOf(error));
      }
    },

    dispatchMenu: function (key, option, entry) {
      var nav = entry.closest('nav');
      if (!nav) return;
      nav.style.display = 'none';
      zedov.dispatch(key, nav.previousElementSibling, option);
    },

    showMenu: function (key, button) {
      var item = button.closest('.item');
      var menu = item ? Array.prototype.find.call(item.querySelectorAll('nav.zedov-dropdown'), function (nav) {
        return nav.getAttribute('data-maker-key') === key;
      }) : null;
      if (menu) utils.toggleFloatingMenu(menu, button);
    },

    uploadToRemote: function (file, definition) {
      if (!definition.remoteUrl) {
        notice('Kein remoteUrl für ' + definition.key + ' konfiguriert.');
        return Promise.resolve();
      }
      var form = uploadForm(file, { target: definition.remoteTarget || definition.key, buttonKey: definition.key });
      return root.fetch(definition.remoteUrl, { method: 'POST', body: form, credentials: 'omit' }).then(function (response) {
        if (!response.ok) throw new Error('HTTP ' + response.status);
        return response.text();
      }).then(function (text) {
        if (text && PAGE_ANSWER.test(text)) showAnswerPage(text);
        else notice('Server-Antwort: ' + (text ? text.slice(0, ANSWER_PREVIEW) : '(leer)'));
      }).catch(function (error) {
        notice('Upload-Fehler: ' + messageOf(error));
      });
    },

    uploadToParamUrl: function (object, file, definition) {
      var path = definition.urlField || DEFAULT_URL_FIELD;
      var address = null;
      try {
        var solved = RAMU3D.parameter.solveAllObjects(JSON.parse(JSON.stringify(file)));
        address = webAddress(zedov.resolveFieldPath(RAMU3D.doc.getObject(solved, object.vid), path));
      } catch (error) {
        console.log('zedovExport: solving failed, using raw obj', error);
      }
      address = address || webAddress(zedov.resolveFieldPath(object, path));
      if (!address) {
        notice('Bitte zuerst die URL im Parameter "' + path + '" setzen.');
        return Promise.resolve();
      }
      var form = uploadForm(file, { vid: object.vid, buttonKey: definition.key });
      return root.fetch(address, { method: 'POST', body: form, credentials: 'same-origin' }).then(function (response) {
        if (response.redirected) {
          root.top.location.href = response.url;
          return;
        }
        if (!response.ok) throw new Error('HTTP ' + response.status);
        notice('Erfolgreich gesendet.');
      }).catch(function (error) {
        notice('Sende-Fehler: ' + messageOf(error));
      });
    },
  };

  function toRemote(object, definition, file) {
    return zedov.uploadToRemote(file, definition);
  }

  ['fdm', 'fraese', 'cncLathe'].forEach(function (key) { zedov.handlers[key] = toRemote; });
  zedov.handlers.factory = function (object, definition, file) {
    return zedov.uploadToParamUrl(object, file, definition);
  };

  RAMU3D.doc.zedovExport = zedov;
})(typeof window !== 'undefined' ? window : self);
