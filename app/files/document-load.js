// Turns a file's text into a document and makes a document the open one: shared by every road a document takes
// into the page from outside (opened files, the history).
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var DEFAULT_NAME = 'nudo3d';
  var MESSAGES = {
    jsonError: '\u201E{name}\u201C ist keine gültige NUDO-Datei (JSON-Fehler: {message}).',
    noObjects: '\u201E{name}\u201C ist keine gültige NUDO-Datei (keine Objektliste).',
    failed: '\u201E{name}\u201C konnte nicht geöffnet werden: {message}',
  };

  function message(key, values) {
    return MESSAGES[key].replace(/\{(name|message)\}/g, function (whole, field) {
      return String(values[field]);
    });
  }

  // The text of a thrown value: its message where it has one.
  function reason(error) {
    return error && error.message !== undefined ? String(error.message) : String(error);
  }

  function isDocument(value) {
    return Boolean(value) && typeof value === 'object' && Array.isArray(value.objects);
  }

  // A file name without its folders and without a final ".nudo"; other extensions stay.
  function nameStem(fileName) {
    var text = fileName === undefined || fileName === null || fileName === '' ? DEFAULT_NAME : String(fileName);
    return text.replace(/^.*[/\\]/, '').replace(/\.nudo$/i, '');
  }

  // {document} for a text that holds a document, else {refusal} with the message for the user.
  function parse(fileName, text) {
    var value;
    try {
      value = JSON.parse(text);
    } catch (error) {
      return { refusal: message('jsonError', { name: fileName, message: reason(error) }) };
    }
    if (!isDocument(value)) return { refusal: message('noObjects', { name: fileName }) };
    return { document: value };
  }

  // The cleaning every document gets on its way in; a document without a name takes its file's.
  function prepare(doc, fileName) {
    if (RAMU3D.utils && typeof RAMU3D.utils.sanitizeFile === 'function') RAMU3D.utils.sanitizeFile(doc);
    if (fileName !== undefined && !doc.name) doc.name = nameStem(fileName);
    return doc;
  }

  function byId(id, within) {
    if (within && typeof within.querySelector === 'function') return within.querySelector('#' + id);
    return root.document ? root.document.getElementById(id) : null;
  }

  // Makes doc the document of tab "tab1" and rebuilds title, object list, 3D view and panel around it.
  function show(doc) {
    if (RAMU3D.docnav && typeof RAMU3D.docnav.reset === 'function') RAMU3D.docnav.reset();
    RAMU3D.tabs.tab1 = { file: doc };
    var brand = byId('appBrand');
    if (brand) {
      brand.setAttribute('data-vid', doc.vid === undefined ? '' : String(doc.vid));
      brand.textContent = doc.name === undefined ? '' : String(doc.name);
    }
    var ctx = RAMU3D.currentCtx;
    var list = ctx && ctx.tabnode ? byId('elementList', ctx.tabnode) : null;
    if (list) list.innerHTML = '';
    if (RAMU3D.threem && typeof RAMU3D.threem.clear === 'function') RAMU3D.threem.clear();
    if (RAMU3D.csg && typeof RAMU3D.csg.generateAll === 'function') RAMU3D.csg.generateAll(doc);
    if (ctx && RAMU3D.panel && typeof RAMU3D.panel.init === 'function') RAMU3D.panel.init(ctx);
    var menu = byId('mainmenu');
    if (menu) menu.style.display = 'none';
  }

  function loadedLine(doc) {
    return 'geladen: "' + doc.name + '" (' + doc.objects.length + ' Objekte)';
  }

  RAMU3D.documentLoad = {
    message: message,
    reason: reason,
    isDocument: isDocument,
    nameStem: nameStem,
    parse: parse,
    prepare: prepare,
    show: show,
    loadedLine: loadedLine,
  };
})(typeof window !== 'undefined' ? window : self);
