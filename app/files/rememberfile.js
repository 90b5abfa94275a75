// Add-on UI_rememberfile: keeps the open document in local storage, shows it again at the next start and offers
// the last documents in the main menu. The only safeguard of unsaved work: the desktop program calls flush before
// a window closes or the program ends.
// In the desktop program a document that local storage refuses (its quota is a few MB) goes to the host's
// autosave file instead, and the restore reads that file when local storage holds no document; its history
// entry keeps it in a file of its own (RAMU3D.autosaveHistory). There its large attachments lie in files of their
// own, written once and shared by the autosave and the history (RAMU3D.attachmentFiles). A stored state that fails
// the document check is kept for the user and never replaced before (RAMU3D.refusedKeep).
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
  // A document of more characters than local storage could ever take goes to the file without being tried
  // there (trying makes its whole text).
  var LOCAL_STORAGE_CHARS = 8 << 20;
  var DEFAULT_NAME = 'nudo3d';
  var AUTOSAVE_NAME_KEY = 'autosave.autosaveName';
  var AUTOSAVE_NAME = 'Automatische Sicherung';
  var STORE_FAILED = 'Automatisches Speichern nicht mehr möglich: das Dokument passt nicht in den Speicher ({reason}). ' +
    'Bitte als Datei speichern \u2013 beim nächsten Start käme sonst ein älterer Stand zurück.';
  var TEXT_FAILED = 'Automatisches Speichern nicht mehr möglich: das Dokument lässt sich nicht als Text schreiben ({reason}). ' +
    'Bitte die letzte Änderung rückgängig machen \u2013 beim nächsten Start käme sonst ein älterer Stand zurück.';

  var lastSavedText = null;
  var lastFingerprint = null;
  var failureTold = false;
  // The writes to the host's files in progress (the autosave file or a history file) as a promise that settles
  // when they end, or null; whether the autosave file holds the autosave, and the shortest text local storage
  // refused in this run (longer ones go to the file).
  var pending = null;
  var fileHolds = false;
  var storageRefusedAt = Infinity;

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

  // Where a refused state is kept outside the desktop program.
  function refusedKey(stamp) {
    return setting('RAMU3D_rememberfileStorageKey', DEFAULT_DOCUMENT_KEY) + '.refused.' + stamp + suffix();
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

  // The host's command call, or null outside the desktop program.
  function hostInvoke() {
    var host = root.__RAMU_HOST__;
    return host && host.core && typeof host.core.invoke === 'function' ? host.core.invoke : null;
  }

  // The host's call that carries bytes, or null where there is none.
  function hostInvokeBytes() {
    var host = root.__RAMU_HOST__;
    return host && host.core && typeof host.core.invokeBytes === 'function' ? host.core.invokeBytes : null;
  }

  function attachmentFiles() {
    return RAMU3D().attachmentFiles;
  }

  // The document as the file keeps it: its large attachments in files of their own where the host takes bytes.
  function storedForFile(doc) {
    if (hostInvokeBytes()) return attachmentFiles().stored(doc);
    return { text: JSON.stringify(doc), numbers: [], toWrite: [] };
  }

  // About the length of the document's text, without making it.
  function estimatedChars(doc) {
    var chars = JSON.stringify(doc.objects || []).length;
    (Array.isArray(doc.attachments) ? doc.attachments : []).forEach(function (attachment) {
      var content = attachment && attachment.content;
      chars += typeof content === 'string' ? content.length : JSON.stringify(content || null).length;
    });
    return chars;
  }

  // What tells a change without making the document's text: its times of change and counts, and the document
  // itself, as another one opened may carry the same times and counts (none at all, from another program). The
  // document is held weakly: one replaced by another is not kept for this.
  function fileFingerprint(doc) {
    var marks = (doc.lastmodify || 0) + '|' + (Array.isArray(doc.objects) ? doc.objects.length : 0) + '|';
    (Array.isArray(doc.attachments) ? doc.attachments : []).forEach(function (attachment) {
      var content = attachment && attachment.content;
      marks += (content && typeof content === 'object' && content.lastmodify ? content.lastmodify : 0) + ',';
    });
    return { doc: new WeakRef(doc), marks: marks };
  }

  function unchanged(fingerprint) {
    return lastFingerprint !== null && fingerprint.marks === lastFingerprint.marks &&
      fingerprint.doc.deref() === lastFingerprint.doc.deref();
  }

  function rootDocument() {
    var ns = RAMU3D();
    if (ns.docnav && typeof ns.docnav.getRootFile === 'function') return ns.docnav.getRootFile();
    return (ns.tabs && ns.tabs.tab1 && ns.tabs.tab1.file) || null;
  }

  function reason(error) {
    return RAMU3D().documentLoad.reason(error);
  }

  var refusedStates = RAMU3D().refusedKeep.create({
    storage: storage,
    key: refusedKey,
    invoke: hostInvoke,
    info: info,
    alert: function (text) { root.alert(text); },
    reason: reason,
  });

  var documentHistory = RAMU3D().autosaveHistory.create({
    storage: storage,
    key: historyKey,
    max: historyMax,
    invoke: hostInvoke,
    invokeBytes: hostInvokeBytes,
    info: info,
    reason: reason,
    refused: refusedStates,
  });

  // Keeps the autosave step waiting while what it started goes on writing files.
  function whileBusy(work) {
    if (!work || typeof work.then !== 'function') return;
    var settled = work.then(function () {}, function () {});
    pending = settled;
    settled.then(function () {
      if (pending === settled) pending = null;
    });
  }

  // While the autosave fails, the desktop program asks before the window closes.
  function guardClose(guard) {
    var invoke = hostInvoke();
    if (!invoke) return;
    invoke('ramu_set_close_guard', { guard: guard }).catch(function (error) {
      info('Schließen-Rückfrage nicht gesetzt (' + RAMU3D().documentLoad.reason(error) + ')');
    });
  }

  function saved(text, fingerprint) {
    if (failureTold) guardClose(false);
    failureTold = false;
    lastSavedText = text;
    lastFingerprint = fingerprint;
  }

  // Told once per stretch of failures, in the console too: the step retries every interval.
  function failed(why, message) {
    if (failureTold) return;
    failureTold = true;
    info('Speichern fehlgeschlagen (' + why + ')');
    guardClose(true);
    root.alert((message || STORE_FAILED).replace('{reason}', function () { return why; }));
  }

  // Removes the attachment files neither the autosave (numbers) nor a history entry names any more.
  function keepAttachmentFiles(invoke, numbers) {
    if (!hostInvokeBytes()) return undefined;
    return attachmentFiles().keepOnly(invoke, numbers.concat(documentHistory.attachmentNumbers())).catch(function (error) {
      info('Anhang-Dateien nicht aufgeräumt (' + reason(error) + ')');
    });
  }

  function writeAttachmentFiles(kept) {
    return kept.toWrite.length ? attachmentFiles().write(hostInvokeBytes(), kept.toWrite) : Promise.resolve();
  }

  // The history entry of a document kept in a file, once the attachment files its text names are whole.
  function recordInHistory(invoke, doc, kept) {
    return writeAttachmentFiles(kept).then(function () {
      return documentHistory.record(doc, kept.text, true, false, kept.numbers);
    }).then(function () {
      return keepAttachmentFiles(invoke, kept.numbers);
    }, function (error) {
      info('History: Speichern fehlgeschlagen (' + reason(error) + ')');
    });
  }

  // Writes the document to the host's autosave file: first its attachment files not written yet, then its text,
  // which takes the autosave's place only once it is whole; then the older copy in local storage goes, so the
  // restore finds the newer one. The history keeps the document in a file of its own, so that it stays when
  // another document takes the autosave's place; attachment files no stored state names go last. A run that
  // ends at any moment leaves the previous state or the new one whole.
  function saveToFile(invoke, doc, kept, fingerprint) {
    whileBusy(writeAttachmentFiles(kept).then(function () {
      return RAMU3D().hostTextFile.write(invoke, 'ramu_autosave_write', {}, kept.text);
    }).then(function () {
      fileHolds = true;
      try {
        storage().removeItem(documentKey());
      } catch (error) {
        // a copy that cannot be removed is older than the file but would be restored first: keep retrying
        return undefined;
      }
      saved(kept.text, fingerprint);
      return recordInHistory(invoke, doc, kept);
    }, function (error) {
      failed(RAMU3D().documentLoad.reason(error));
    }));
  }

  function autosaveTick() {
    if (pending) return;
    var doc = rootDocument();
    if (!doc) return;
    var fingerprint = fileFingerprint(doc);
    if (lastSavedText !== null && unchanged(fingerprint)) return;
    var invoke = hostInvoke();
    var text;
    try {
      if (invoke && estimatedChars(doc) >= Math.min(storageRefusedAt, LOCAL_STORAGE_CHARS)) {
        var kept = storedForFile(doc);
        if (kept.text === lastSavedText && !kept.toWrite.length) {
          lastFingerprint = fingerprint;
          return;
        }
        return saveToFile(invoke, doc, kept, fingerprint);
      }
      text = JSON.stringify(doc);
    } catch (error) {
      return failed(reason(error), TEXT_FAILED);
    }
    if (text === lastSavedText) {
      lastFingerprint = fingerprint;
      return;
    }
    try {
      storage().setItem(documentKey(), text);
    } catch (error) {
      if (!invoke) return failed(RAMU3D().documentLoad.reason(error));
      storageRefusedAt = text.length;
      return saveToFile(invoke, doc, storedForFile(doc), fingerprint);
    }
    saved(text, fingerprint);
    whileBusy(documentHistory.record(doc, text, false));
    if (fileHolds) {
      fileHolds = false;
      invoke('ramu_autosave_remove', {}).catch(function (error) {
        info('Sicherungsdatei nicht gelöscht (' + RAMU3D().documentLoad.reason(error) + ')');
      });
    }
  }

  // {doc, text} when the text is a loadable document, else {problem, text}; a refusal is told in the console
  // under the source's name.
  function loadable(text, source) {
    var parsed = RAMU3D().documentLoad.parse(source, text);
    if (!parsed.refusal) return { doc: parsed.document, text: text };
    info(parsed.refusal);
    return { problem: parsed.problem, text: text };
  }

  // A stored autosave that fails the document check is kept for the user, and only then does it go (dropped),
  // so it neither comes back at every start nor is lost: the autosave step waits until then.
  function refuse(found, dropped) {
    var locale = RAMU3D().locale;
    var name = locale && typeof locale.text === 'function' ? locale.text(AUTOSAVE_NAME_KEY, AUTOSAVE_NAME) : AUTOSAVE_NAME;
    whileBusy(refusedStates.keep(name, found.problem, found.text).then(function (where) {
      if (where !== null) return dropped();
      return undefined;
    }));
  }

  // The stored document, or null.
  function storedDocument() {
    var text;
    try {
      text = storage().getItem(documentKey());
    } catch (error) {
      return null;
    }
    if (!text) return null;
    var found = loadable(text, documentKey());
    if (found.doc) return found;
    refuse(found, function () {
      try {
        storage().removeItem(documentKey());
      } catch (error) {
        // a refused autosave that cannot be removed is kept already, and the next save replaces it
      }
    });
    return null;
  }

  // The document in the host's autosave file, its attachments read back from their files: resolves to {doc,
  // text}, or null when there is no file or it holds no loadable document.
  function fileDocument(invoke) {
    return RAMU3D().hostTextFile.read(invoke, 'ramu_autosave_read', {}).then(function (text) {
      if (text === null) return null;
      var found = loadable(text, 'autosave.json');
      if (found.doc && attachmentFiles().names(found.doc)) {
        return attachmentFiles().restore(hostInvokeBytes(), found.doc).then(function () { return found; });
      }
      if (found.doc) return found;
      refuse(found, function () {
        return invoke('ramu_autosave_remove', {}).catch(function (error) {
          info('Sicherungsdatei nicht gelöscht (' + reason(error) + ')');
        });
      });
      return null;
    }).catch(function (error) {
      info('Sicherungsdatei nicht lesbar (' + reason(error) + ')');
      return null;
    });
  }

  function wrapTemplateLoad() {
    var template = RAMU3D().template;
    if (!template || typeof template.load !== 'function') return false;
    if (template.load._rememberfileWrapped) return true;
    var wrapped = template.load;
    function restore(owner, stored, callback, where) {
      owner.ramu = stored.doc;
      var app = RAMU3D().apps && RAMU3D().apps.RAMU3D;
      if (app && app.filebase) app.filebase.objects = stored.doc.objects;
      lastSavedText = stored.text;
      lastFingerprint = fileFingerprint(stored.doc);
      info('Stand aus ' + where + ' wiederhergestellt (' + stored.doc.objects.length + ' Objekte)');
      if (typeof callback === 'function') callback(stored.doc);
    }
    var wrapper = function (callback) {
      var owner = this && typeof this === 'object' ? this : template;
      var args = arguments;
      var hash = RAMU3D().hash;
      if (hash && hash.get('url')) return wrapped.apply(owner, args);
      var stored = storedDocument();
      if (stored) return restore(owner, stored, callback, 'localStorage');
      var invoke = hostInvoke();
      if (!invoke) return wrapped.apply(owner, args);
      fileDocument(invoke).then(function (found) {
        if (!found) return wrapped.apply(owner, args);
        fileHolds = true;
        restore(owner, found, callback, 'Sicherungsdatei');
        // An autosave from before the history kept large documents: it has to be in the history before another
        // document replaces it.
        if (!documentHistory.has(found.doc.vid)) whileBusy(recordInHistory(invoke, found.doc, storedForFile(found.doc)));
      });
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

  // The history's texts in the page's language: a save time by the language's pattern of day, month, hour and
  // minute, and the row of an empty history.
  var SAVED_PATTERN = '{DD}.{MM}. {hh}:{mm}';
  var EMPTY_HISTORY = '(leer)';

  function localeText(key, fallback, values) {
    return RAMU3D().locale.filled('pageTexts.history.' + key, fallback, values || {});
  }

  function savedLabel(ms) {
    var d = new Date(ms);
    return localeText('date', SAVED_PATTERN, {
      DD: twoDigits(d.getDate()), MM: twoDigits(d.getMonth() + 1), hh: twoDigits(d.getHours()), mm: twoDigits(d.getMinutes()),
    });
  }

  // A script string that no character of the id can end: everything but letters, digits, "_" and "-" is written
  // as a \u escape, so neither quotes nor markup characters appear in the action text.
  function scriptString(value) {
    return '"' + String(value).replace(/[^A-Za-z0-9_-]/g, function (c) {
      return '\\u' + ('000' + c.charCodeAt(0).toString(16)).slice(-4);
    }) + '"';
  }

  function historyMenu(anchor) {
    var items = documentHistory.entries().map(function (entry) {
      return {
        key: escHtml(String(entry.name || DEFAULT_NAME)) + ' \u00B7 ' + savedLabel(entry.saved),
        value: 'RAMU3Daddons.UI_rememberfile.loadHistory(' + scriptString(entry.vid) + ');',
      };
    });
    if (!items.length) items = [{ key: escHtml(localeText('empty', EMPTY_HISTORY)), value: '' }];
    RAMU3D().ui.dropdown(anchor, [items]);
  }

  // A refused entry whose stored text is at hand is kept for the user, who is told where.
  function showHistoryDocument(found) {
    if (found.refusal) {
      if (found.text !== undefined) refusedStates.keep(found.name, found.problem, found.text);
      else root.alert(found.refusal);
      return;
    }
    var documents = RAMU3D().documentLoad;
    documents.prepare(found.doc);
    documents.show(found.doc);
    info(documents.loadedLine(found.doc));
  }

  function loadHistory(vid) {
    var found = documentHistory.documentOf(vid);
    if (found) RAMU3D().autosaveHistory.then(found, showHistoryDocument);
  }

  // Runs the autosave step at once, after the writes under way, and resolves once what it started is written
  // (or has failed): the desktop program waits for it before a window closes or the program ends.
  function flush() {
    if (pending) return pending.then(flush);
    autosaveTick();
    return pending || Promise.resolve();
  }

  record.historyMenu = historyMenu;
  record.loadHistory = loadHistory;
  record.flush = flush;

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
