// Undo and redo of the open document: a watcher records the document as JSON text once it has been quiet
// for a moment; the history lives in a worker (on the page where none starts). Buttons head the main menu;
// Ctrl+Q undoes and Ctrl+W redoes wherever the focus is.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var addons = (root.RAMU3Daddons = root.RAMU3Daddons || {});
  var record = (addons.UI_undohistory = { status: 'loading', version: '1.1.0' });
  var utils = RAMU3D.utils;

  var WRAP_RETRY_MS = 10;
  var WRAP_ATTEMPTS = 101;
  // A worker that has not answered a step by then is given up for the page's own history.
  var STEP_TIMEOUT_MS = 5000;
  var ADDON_PATH = 'RAMU3Daddons.UI_undohistory';
  var STYLE_ID = 'ramu-undohistory-style';
  var STYLE = '.undohistory-row{display:flex;gap:6px;padding:8px 10px 2px 10px}' +
    '.undohistory-btn{flex:1 1 0;height:30px;border-radius:6px;background:transparent;color:inherit;cursor:pointer;' +
    'border:1px solid rgba(128,128,128,0.35);display:flex;align-items:center;justify-content:center}' +
    '.undohistory-btn:not(:disabled):hover{background:var(--icon-bg, rgba(128,128,128,0.15))}' +
    '.undohistory-btn:disabled{opacity:0.35;cursor:default}';

  function setting(name, fallback) {
    var value = root[name];
    return typeof value === 'number' && value > 0 ? value : fallback;
  }

  function limits() {
    return { fullEvery: setting('RAMU3D_undohistoryFullEvery', 20), maxEntries: setting('RAMU3D_undohistoryMax', 120) };
  }

  // text and pending are snapshots: {text, refs} (the numbers of the large contents the text names).
  var watcher = { key: null, text: null, stamp: null, count: -1, pending: null, changedAt: 0 };
  var flags = { canUndo: false, canRedo: false, busy: false };
  var worker = null;
  var local = null;
  var stepTimer = null;
  var contents = RAMU3D.undoContents.create();

  function openDocument() {
    var tab = RAMU3D.tabs && RAMU3D.tabs.tab1;
    return tab && tab.file ? tab.file : null;
  }

  function depth() {
    var nav = RAMU3D.docnav;
    return nav && typeof nav.getDepth === 'function' ? nav.getDepth() : 0;
  }

  function countOf(file) {
    return Array.isArray(file.objects) ? file.objects.length : -1;
  }

  function serialise(file) {
    try {
      return contents.snapshot(file);
    } catch (error) {
      return null;
    }
  }

  function previewActive() {
    var preview = RAMU3D.panel && RAMU3D.panel.preview;
    return Boolean(preview && preview.isActive === true);
  }

  function button(marker) {
    return root.document.querySelector('#mainmenu [' + marker + ']');
  }

  function refreshButtons() {
    var undo = button('data-undohistory-undo');
    var redo = button('data-undohistory-redo');
    if (undo) undo.disabled = !record.canUndo();
    if (redo) redo.disabled = !record.canRedo();
  }

  function takeState(state) {
    flags.canUndo = Boolean(state.canUndo);
    flags.canRedo = Boolean(state.canRedo);
    refreshButtons();
  }

  function inPage() {
    if (!local) local = RAMU3D.undoHistory.create();
    var now = limits();
    local.configure(now.fullEvery, now.maxEntries);
    return local;
  }

  function endStep() {
    clearTimeout(stepTimer);
    stepTimer = null;
    flags.busy = false;
  }

  // A failed or silent worker hands over to the page's own history, started from the document shown now.
  function fallBack(reason) {
    if (!worker) return;
    console.warn('[UI_undohistory] Verlauf-Worker aufgegeben (' + reason + '), Verlauf laeuft im Hauptthread weiter.');
    try {
      worker.terminate();
    } catch (error) {
      // already gone
    }
    worker = null;
    endStep();
    if (watcher.text !== null) toHistory('reset', watcher.text);
    else takeState(inPage().state());
  }

  // The restored document also becomes the content of the attachment it was opened from, so that leaving an
  // included document keeps it.
  function writeBack(file) {
    var nav = RAMU3D.docnav;
    var level = depth();
    if (!level || !nav || !Array.isArray(nav.stack)) return;
    var outer = nav.stack[level - 1];
    var attachments = outer && outer.file && Array.isArray(outer.file.attachments) ? outer.file.attachments : [];
    var attachment = attachments.find(function (a) { return a && a.vid === outer.attachmentVid; });
    if (attachment) attachment.content = file;
  }

  function restore(text) {
    var parsed;
    try {
      parsed = JSON.parse(text);
    } catch (error) {
      return;
    }
    if (!parsed || !Array.isArray(parsed.objects)) return;
    if (!contents.fill(parsed)) {
      console.warn('[UI_undohistory] Verlaufseintrag nennt einen Anhang, der nicht mehr gehalten wird.');
      return;
    }
    var file = utils.sanitizeFile(parsed);
    RAMU3D.tabs.tab1 = { file: file };
    writeBack(file);
    var brand = root.document.getElementById('appBrand');
    if (brand) {
      brand.setAttribute('data-vid', file.vid || '');
      brand.textContent = file.name || '';
    }
    var ctx = RAMU3D.currentCtx;
    var list = ctx && ctx.tabnode ? ctx.tabnode.querySelector('#elementList') : null;
    if (list) list.innerHTML = '';
    RAMU3D.csg.generateChanged(file);
    if (ctx) RAMU3D.panel.init(ctx);
    var again = serialise(file);
    if (again !== null) watcher.text = again;
    watcher.stamp = file.lastmodify;
    watcher.count = countOf(file);
    watcher.pending = null;
  }

  // "reset" or "commit" of a snapshot, in the worker or on the page.
  function toHistory(type, snapshot) {
    var seq = contents.send();
    if (worker) {
      worker.postMessage({ type: type, raw: snapshot.text, refs: snapshot.refs, seq: seq });
      return;
    }
    var history = inPage();
    history[type](snapshot.text, snapshot.refs);
    contents.keepOnly(history.held(), seq);
    takeState(history.state());
  }

  function reset(snapshot) {
    watcher.text = snapshot;
    watcher.pending = null;
    toHistory('reset', snapshot);
  }

  function commit() {
    if (watcher.pending === null) return;
    var snapshot = watcher.pending;
    watcher.pending = null;
    toHistory('commit', snapshot);
  }

  function commitDue() {
    return watcher.pending !== null && Date.now() - watcher.changedAt >= setting('RAMU3D_undohistoryCommitMs', 700);
  }

  function tick() {
    var file = openDocument();
    if (!file) return;
    var key = String(file.vid) + '|' + depth();
    if (key === watcher.key && watcher.text !== null && typeof file.lastmodify === 'number' && file.lastmodify === watcher.stamp &&
        Array.isArray(file.objects) && file.objects.length === watcher.count) {
      if (commitDue()) commit();
      return;
    }
    var snapshot = serialise(file);
    if (snapshot === null) return;
    watcher.stamp = file.lastmodify;
    watcher.count = countOf(file);
    if (key !== watcher.key) {
      watcher.key = key;
      reset(snapshot);
      return;
    }
    if (snapshot.text !== watcher.text.text) {
      watcher.text = snapshot;
      watcher.pending = snapshot;
      watcher.changedAt = Date.now();
    } else if (commitDue()) {
      commit();
    }
  }

  function step(delta) {
    if (flags.busy || previewActive()) return;
    tick();
    commit();
    if (worker) {
      flags.busy = true;
      refreshButtons();
      worker.postMessage({ type: 'step', delta: delta });
      stepTimer = setTimeout(function () { fallBack('keine Antwort'); }, STEP_TIMEOUT_MS);
      return;
    }
    var history = inPage();
    var text = history.step(delta);
    if (text !== null) restore(text);
    takeState(history.state());
  }

  function answer(event) {
    var message = event.data || {};
    if (message.type === 'state') {
      takeState(message);
    } else if (message.type === 'held') {
      contents.keepOnly(message.refs, message.seen);
    } else if (message.type === 'applied') {
      endStep();
      restore(message.raw);
      refreshButtons();
    } else if (message.type === 'denied') {
      endStep();
      refreshButtons();
    }
  }

  function startWorker() {
    try {
      worker = new Worker(URL.createObjectURL(new Blob([RAMU3D.undoHistory.workerSource()], { type: 'text/javascript' })));
    } catch (error) {
      worker = null;
      return;
    }
    worker.onmessage = answer;
    worker.onerror = function () { fallBack('Fehler'); };
    worker.onmessageerror = function () { fallBack('Nachrichtenfehler'); };
    var now = limits();
    worker.postMessage({ type: 'conf', fullEvery: now.fullEvery, maxEntries: now.maxEntries });
  }

  function arrow(path) {
    return '<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="currentColor" ' +
      'stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="' + path + '"/></svg>';
  }

  function rowButton(marker, title, operation, path) {
    return '<button type="button" class="undohistory-btn" ' + marker + '="1" title="' + title + '" ' +
      'onclick="event.stopPropagation();' + ADDON_PATH + '.' + operation + '();">' + arrow(path) + '</button>';
  }

  function installRow() {
    var menu = root.document.getElementById('mainmenu');
    if (!menu) return;
    if (!menu.querySelector('[data-undohistory-row]')) {
      var row = root.document.createElement('div');
      row.className = 'undohistory-row';
      row.setAttribute('data-undohistory-row', '1');
      row.innerHTML = rowButton('data-undohistory-undo', 'Zurück (Strg+Q)', 'undo', 'M19 12H5M11 6l-6 6 6 6') +
        rowButton('data-undohistory-redo', 'Vor (Strg+W)', 'redo', 'M5 12h14M13 6l6 6-6 6');
      menu.insertBefore(row, menu.firstChild);
      if (!root.document.getElementById(STYLE_ID)) {
        var style = root.document.createElement('style');
        style.id = STYLE_ID;
        style.textContent = STYLE;
        (root.document.head || root.document.documentElement).appendChild(style);
      }
    }
    refreshButtons();
  }

  function wrapInterface(attempt) {
    var ui = RAMU3D.ui;
    var init = ui && ui.init;
    if (typeof init !== 'function') {
      if (attempt < WRAP_ATTEMPTS) setTimeout(function () { wrapInterface(attempt + 1); }, WRAP_RETRY_MS);
      return;
    }
    if (init._undohistoryWrapped) return;
    var wrapper = function () {
      var result = init.apply(this, arguments);
      installRow();
      // The document shown once the start that builds the interface has run through (the panel fills in
      // missing fields) is the first state: on a busy page the first watcher tick may come only after an edit.
      Promise.resolve().then(tick);
      return result;
    };
    wrapper._undohistoryWrapped = true;
    ui.init = wrapper;
  }

  function onKey(event) {
    if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
    var key = String(event.key || '').toLowerCase();
    if (key !== 'q' && key !== 'w') return;
    event.preventDefault();
    event.stopPropagation();
    if (key === 'q') record.undo();
    else record.redo();
  }

  record.undo = function () { step(-1); };
  record.redo = function () { step(1); };
  record.canUndo = function () { return flags.canUndo && !flags.busy; };
  record.canRedo = function () { return flags.canRedo && !flags.busy; };
  // How many large contents the page keeps for the history's entries.
  record.keptContents = function () { return contents.size(); };

  startWorker();
  root.document.addEventListener('keydown', onKey, true);
  wrapInterface(0);
  setInterval(tick, setting('RAMU3D_undohistoryWatcherMs', 500));
  record.status = 'ready';
})(typeof window !== 'undefined' ? window : self);
