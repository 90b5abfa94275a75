// Add-on UI_rememberfile: keeps the open document in local storage, shows it again at the next start and offers
// the last documents in the main menu. The only safeguard of unsaved work: nothing else is flushed at exit.
(function (root) {
  'use strict';
  var addons = (root.RAMU3Daddons = root.RAMU3Daddons || {});
  var record = (addons.UI_rememberfile = { status: 'loading', version: '0.2.0' });

  var PREFIX = '[UI_rememberfile] ';
  var DEFAULT_DOCUMENT_KEY = 'ramu3d.rememberfile';
  var DEFAULT_HISTORY_KEY = 'ramu3d.rememberfile.history';
  var DEFAULT_HISTORY_MAX = 10;
  var DEFAULT_INTERVAL_MS = 2000;
  var WRAP_RETRY_MS = 10;
  var WRAP_RETRIES = 101;
  var DEFAULT_NAME = 'nudo3d';
  var STORE_FAILED = 'Automatisches Speichern nicht mehr möglich: das Dokument passt nicht in den Speicher ({reason}). ' +
    'Bitte als Datei speichern \u2013 beim nächsten Start käme sonst ein älterer Stand zurück.';

  var lastSavedText = null;
  var lastFingerprint = null;
  var failureTold = false;

  function info(text) {
    console.info(PREFIX + text);
  }

  function suffix() {
    var build = root.RAMU3D_buildName;
    return typeof build === 'string' && build !== '' ? '.' + build : '';
  }

  function setting(name, fallback) {
    var value = root[name];
    return typeof value === 'string' && value !== '' ? value : fallback;
  }

  function documentKey() {
    return setting('RAMU3D_rememberfileStorageKey', DEFAULT_DOCUMENT_KEY) + suffix();
  }

  function asideKey() {
    return setting('RAMU3D_rememberfileStorageKey', DEFAULT_DOCUMENT_KEY) + '.broken' + suffix();
  }

  function historyKey() {
    return setting('RAMU3D_rememberfileHistoryKey', DEFAULT_HISTORY_KEY) + suffix();
  }

  // Only a finite count of at least one is taken: a smaller one would keep no history at all.
  function historyMax() {
    var value = root.RAMU3D_rememberfileHistoryMax;
    var count = typeof value === 'number' && isFinite(value) ? Math.floor(value) : 0;
    return count >= 1 ? count : DEFAULT_HISTORY_MAX;
  }

  function intervalMs() {
    var value = root.RAMU3D_rememberfileIntervalMs;
    return typeof value === 'number' && isFinite(value) && value > 0 ? value : DEFAULT_INTERVAL_MS;
  }

  function storage() {
    return root.localStorage;
  }

  function RAMU3D() {
    return root.RAMU3D || {};
  }

  function fileFingerprint(doc) {
    var text = (doc.lastmodify || 0) + '|' + (Array.isArray(doc.objects) ? doc.objects.length : 0) + '|';
    (Array.isArray(doc.attachments) ? doc.attachments : []).forEach(function (attachment) {
      var content = attachment && attachment.content;
      text += (content && typeof content === 'object' && content.lastmodify ? content.lastmodify : 0) + ',';
    });
    return text;
  }

  function rootDocument() {
    var ns = RAMU3D();
    if (ns.docnav && typeof ns.docnav.getRootFile === 'function') return ns.docnav.getRootFile();
    return (ns.tabs && ns.tabs.tab1 && ns.tabs.tab1.file) || null;
  }

  function readHistory() {
    try {
      var list = JSON.parse(storage().getItem(historyKey()));
      return Array.isArray(list) ? list : [];
    } catch (error) {
      return [];
    }
  }

  function addToHistory(doc, text) {
    if (!doc.vid) return;
    var copy;
    try {
      copy = JSON.parse(text);
    } catch (error) {
      return;
    }
    var id = String(doc.vid);
    var list = readHistory().filter(function (entry) {
      return !entry || String(entry.vid) !== id;
    });
    list.unshift({ vid: doc.vid, name: doc.name || DEFAULT_NAME, saved: Date.now(), file: copy });
    list.length = Math.min(list.length, historyMax());
    for (;;) {
      try {
        storage().setItem(historyKey(), JSON.stringify(list));
        return;
      } catch (error) {
        if (list.length <= 1) {
          info('History: Speichern fehlgeschlagen (' + RAMU3D().documentLoad.reason(error) + ')');
          return;
        }
        list.pop();
      }
    }
  }

  function autosaveTick() {
    var doc = rootDocument();
    if (!doc) return;
    var fingerprint = fileFingerprint(doc);
    if (lastSavedText !== null && fingerprint === lastFingerprint) return;
    var text;
    try {
      text = JSON.stringify(doc);
    } catch (error) {
      return;
    }
    if (text === lastSavedText) {
      lastFingerprint = fingerprint;
      return;
    }
    try {
      storage().setItem(documentKey(), text);
    } catch (error) {
      var why = RAMU3D().documentLoad.reason(error);
      info('Speichern fehlgeschlagen (' + why + ')');
      // Told once per stretch of failures: the step retries every interval.
      if (!failureTold) root.alert(STORE_FAILED.replace('{reason}', function () { return why; }));
      failureTold = true;
      return;
    }
    failureTold = false;
    lastSavedText = text;
    lastFingerprint = fingerprint;
    addToHistory(doc, text);
  }

  // The stored document, or null. A stored text that is no loadable document is refused and kept aside under
  // its own key, so it neither comes back at every start nor is lost.
  function storedDocument() {
    var text;
    try {
      text = storage().getItem(documentKey());
    } catch (error) {
      return null;
    }
    if (!text) return null;
    var doc = null;
    try {
      doc = JSON.parse(text);
    } catch (error) {
      doc = null;
    }
    var documents = RAMU3D().documentLoad;
    if (!documents.isDocument(doc)) {
      info(documents.refusal(documentKey(), doc));
      setAside(text);
      return null;
    }
    return { doc: doc, text: text };
  }

  function setAside(text) {
    try {
      storage().setItem(asideKey(), text);
      info('Gespeicherter Stand beiseitegelegt unter ' + asideKey());
    } catch (error) {
      // without room for the copy the broken state still has to go, or every start would refuse it again
    }
    try {
      storage().removeItem(documentKey());
    } catch (error) {
      // an unreadable autosave that cannot be removed is overwritten by the next save
    }
  }

  function wrapTemplateLoad() {
    var template = RAMU3D().template;
    if (!template || typeof template.load !== 'function') return false;
    if (template.load._rememberfileWrapped) return true;
    var wrapped = template.load;
    var wrapper = function (callback) {
      var owner = this && typeof this === 'object' ? this : template;
      var hash = RAMU3D().hash;
      var stored = hash && hash.get('url') ? null : storedDocument();
      if (!stored) return wrapped.apply(owner, arguments);
      owner.ramu = stored.doc;
      var app = RAMU3D().apps && RAMU3D().apps.RAMU3D;
      if (app && app.filebase) app.filebase.objects = stored.doc.objects;
      lastSavedText = stored.text;
      lastFingerprint = fileFingerprint(stored.doc);
      info('Stand aus localStorage wiederhergestellt (' + stored.doc.objects.length + ' Objekte)');
      if (typeof callback === 'function') callback(stored.doc);
      return undefined;
    };
    wrapper._rememberfileWrapped = true;
    template.load = wrapper;
    return true;
  }

  function addMenuEntry() {
    var list = root.document && root.document.querySelector('#mainmenu ul');
    if (!list || list.querySelector('[data-rememberfile-entry]')) return;
    var item = root.document.createElement('li');
    item.setAttribute('data-rememberfile-entry', '1');
    item.setAttribute('onclick', 'RAMU3Daddons.UI_rememberfile.historyMenu(this);');
    var icon = root.document.createElement('span');
    icon.className = 'li-icon';
    icon.textContent = '\u21BA';
    var text = root.document.createElement('span');
    text.className = 'li-text';
    text.textContent = 'Letzte Dateien \u25B6';
    item.appendChild(icon);
    item.appendChild(text);
    list.appendChild(item);
  }

  function wrapUiInit() {
    var ui = RAMU3D().ui;
    if (!ui || typeof ui.init !== 'function') return false;
    if (ui.init._rememberfileWrapped) return true;
    var wrapped = ui.init;
    var wrapper = function () {
      var result = wrapped.apply(this, arguments);
      addMenuEntry();
      return result;
    };
    wrapper._rememberfileWrapped = true;
    ui.init = wrapper;
    return true;
  }

  function wrapBoth() {
    var loadDone = wrapTemplateLoad();
    var initDone = wrapUiInit();
    return loadDone && initDone;
  }

  function escHtml(text) {
    var utils = RAMU3D().utils;
    if (utils && typeof utils.escHtml === 'function') return utils.escHtml(text);
    var span = root.document.createElement('span');
    span.textContent = text;
    return span.innerHTML;
  }

  function twoDigits(n) {
    return (n < 10 ? '0' : '') + n;
  }

  function savedLabel(ms) {
    var d = new Date(ms);
    return twoDigits(d.getDate()) + '.' + twoDigits(d.getMonth() + 1) + '. ' + twoDigits(d.getHours()) + ':' + twoDigits(d.getMinutes());
  }

  // A script string that no character of the id can end: everything but letters, digits, "_" and "-" is written
  // as a \u escape, so neither quotes nor markup characters appear in the action text.
  function scriptString(value) {
    return '"' + String(value).replace(/[^A-Za-z0-9_-]/g, function (c) {
      return '\\u' + ('000' + c.charCodeAt(0).toString(16)).slice(-4);
    }) + '"';
  }

  function historyMenu(anchor) {
    var items = readHistory().filter(function (entry) {
      return entry && entry.file;
    }).map(function (entry) {
      return {
        key: escHtml(String(entry.name || DEFAULT_NAME)) + ' \u00B7 ' + savedLabel(entry.saved),
        value: 'RAMU3Daddons.UI_rememberfile.loadHistory(' + scriptString(entry.vid) + ');',
      };
    });
    if (!items.length) items = [{ key: '(leer)', value: '' }];
    RAMU3D().ui.dropdown(anchor, [items]);
  }

  function loadHistory(vid) {
    var id = String(vid);
    var entry = readHistory().filter(function (e) {
      return e && String(e.vid) === id;
    })[0];
    if (!entry || !entry.file) return;
    var documents = RAMU3D().documentLoad;
    var copy;
    try {
      copy = JSON.parse(JSON.stringify(entry.file));
    } catch (error) {
      copy = null;
    }
    if (!documents.isDocument(copy)) {
      root.alert(documents.refusal(entry.name || DEFAULT_NAME, copy));
      return;
    }
    documents.prepare(copy);
    documents.show(copy);
    info(documents.loadedLine(copy));
  }

  record.historyMenu = historyMenu;
  record.loadHistory = loadHistory;

  if (!wrapBoth()) {
    var retries = 0;
    var timer = setInterval(function () {
      retries++;
      if (wrapBoth() || retries >= WRAP_RETRIES) clearInterval(timer);
    }, WRAP_RETRY_MS);
  }
  setInterval(autosaveTick, intervalMs());
  root.addEventListener('pagehide', autosaveTick);
  record.status = 'ready';
  info('ready (Autosave + Restore + History, Keys: ' + documentKey() + ' / ' + historyKey() + ')');
})(typeof window !== 'undefined' ? window : self);
