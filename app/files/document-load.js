// Turns a file's text into a document and makes a document the open one: shared by every road a document takes
// into the page from outside (opened files, the history).
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var DEFAULT_NAME = 'nudo3d';
  var MESSAGES = {
    jsonError: '\u201E{name}\u201C ist keine gültige NUDO-Datei (JSON-Fehler: {message}).',
    noObjects: '\u201E{name}\u201C ist keine gültige NUDO-Datei (keine Objektliste).',
    malformed: '\u201E{name}\u201C ist keine gültige NUDO-Datei ({message}).',
    failed: '\u201E{name}\u201C konnte nicht geöffnet werden: {message}',
    notAdded: '\u201E{name}\u201C kann nicht eingefügt werden: {message}',
  };

  var PROBLEMS = {
    noObjects: 'keine Objektliste',
    json: 'JSON-Fehler: {message}',
    field: 'Feld \u201E{field}\u201C hat einen falschen Typ',
    entry: '{list} {index}: kein Datensatz',
    entryField: '{list} {index}: Feld \u201E{field}\u201C hat einen falschen Typ',
    nesting: 'Werte tiefer als {levels} Ebenen verschachtelt',
    nestingHere: 'Werte tiefer als {levels} Ebenen verschachtelt (an dieser Stelle; ein Dokument mit allem, was es einbindet, hat höchstens {max})',
  };
  // The levels between a document and what joins it there: an included part's attachment list, attachment and
  // content; a merged document's objects and attachments stand where the document's own do; an object stands in
  // the object list.
  var PLACE_LEVELS = { part: 3, document: 0, object: 2 };
  // The fields the loaders read, by the kind each must have when present: a text field is turned into text
  // and compared, so it must be a string or a number; a record list is walked entry by entry.
  var DOCUMENT_FIELDS = { name: 'text', vid: 'text', lastmodify: 'text', objects: 'records', attachments: 'records' };
  var ENTRY_FIELDS = { type: 'text', vid: 'text', name: 'text' };
  var LIST_NAMES = { objects: 'Objekt', attachments: 'Anhang' };

  function message(key, values) {
    return MESSAGES[key].replace(/\{(name|message)\}/g, function (whole, field) {
      return String(values[field]);
    });
  }

  // The text of a thrown value: its message where it has one.
  function reason(error) {
    return error && error.message !== undefined ? String(error.message) : String(error);
  }

  function problemText(key, values) {
    return PROBLEMS[key].replace(/\{(\w+)\}/g, function (whole, field) {
      return String(values[field]);
    });
  }

  function isRecord(value) {
    return value !== null && typeof value === 'object' && !Array.isArray(value);
  }

  function hasKind(value, kind) {
    if (value === undefined || value === null) return true;
    if (kind === 'text') return typeof value === 'string' || (typeof value === 'number' && isFinite(value));
    return Array.isArray(value);
  }

  function fieldProblem(owner, fields) {
    var names = Object.keys(fields);
    for (var i = 0; i < names.length; i++) {
      if (!hasKind(owner[names[i]], fields[names[i]])) return names[i];
    }
    return null;
  }

  // Values nested deeper than a document may be would overflow every recursive walk of the document later
  // (copies, saves, the history): the text saying so, or null.
  function nestingProblem(value) {
    var nesting = RAMU3D.nesting;
    return nesting.deeperThan(value, nesting.LEVELS) ? problemText('nesting', { levels: nesting.LEVELS }) : null;
  }

  // The levels of the outermost document above the document open in the tab: each included part entered adds its
  // place's levels.
  function openLevels() {
    var docnav = RAMU3D.docnav;
    return PLACE_LEVELS.part * (docnav && typeof docnav.getDepth === 'function' ? docnav.getDepth() : 0);
  }

  // Why value cannot join a document at place ("part", "document" or "object"), `above` levels below the
  // outermost one (the open document's when not given), or null: the outermost document, with everything it
  // includes, holds at most the nesting bound's levels. Checked before anything is added, so a refusal keeps the
  // open document as it was.
  function addingProblem(value, place, above) {
    var nesting = RAMU3D.nesting;
    var room = nesting.LEVELS - (above === undefined ? openLevels() : above) - PLACE_LEVELS[place];
    if (!nesting.deeperThan(value, room)) return null;
    return problemText(room === nesting.LEVELS ? 'nesting' : 'nestingHere', { levels: room, max: nesting.LEVELS });
  }

  // The message for the user when the document of that file cannot join the open one at place, or null.
  function addingRefusal(fileName, value, place) {
    var problem = addingProblem(value, place);
    return problem ? message('notAdded', { name: fileName, message: problem }) : null;
  }

  // Why a value cannot be loaded as a document, or null when it can. Checked before anything is replaced, so a
  // refused document never becomes the open one.
  function documentProblem(value) {
    if (!isRecord(value) || !Array.isArray(value.objects)) return 'noObjects';
    var nested = nestingProblem(value);
    if (nested) return nested;
    var field = fieldProblem(value, DOCUMENT_FIELDS);
    if (field) return problemText('field', { field: field });
    var lists = ['objects', 'attachments'];
    for (var l = 0; l < lists.length; l++) {
      var entries = value[lists[l]] || [];
      for (var i = 0; i < entries.length; i++) {
        var where = { list: LIST_NAMES[lists[l]], index: i + 1 };
        if (!isRecord(entries[i])) return problemText('entry', where);
        var entryField = fieldProblem(entries[i], ENTRY_FIELDS);
        if (entryField) return problemText('entryField', Object.assign(where, { field: entryField }));
      }
    }
    return null;
  }

  function isDocument(value) {
    return documentProblem(value) === null;
  }

  // Why a value cannot be loaded as a document, in a few words, or null when it can.
  function problem(value) {
    var found = documentProblem(value);
    return found === 'noObjects' ? PROBLEMS.noObjects : found;
  }

  // The message for the user about a value that documentProblem refused.
  function refusal(fileName, value) {
    var problem = documentProblem(value);
    if (problem === 'noObjects') return message('noObjects', { name: fileName });
    return message('malformed', { name: fileName, message: problem });
  }

  // A file name without its folders and without a final ".nudo"; other extensions stay.
  function nameStem(fileName) {
    var text = fileName === undefined || fileName === null || fileName === '' ? DEFAULT_NAME : String(fileName);
    return text.replace(/^.*[/\\]/, '').replace(/\.nudo$/i, '');
  }

  // {document} for a text that holds a document, else {refusal} with the message for the user and {problem},
  // why in a few words (and the parsed value when the text was JSON).
  function parse(fileName, text) {
    var value;
    try {
      value = JSON.parse(text);
    } catch (error) {
      return {
        refusal: message('jsonError', { name: fileName, message: reason(error) }),
        problem: problemText('json', { message: reason(error) }),
      };
    }
    if (!isDocument(value)) return { refusal: refusal(fileName, value), problem: problem(value), value: value };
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
  function display(doc) {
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

  // display, but a document that fails on the way is not left open: the one before comes back, so the
  // autosave never keeps what could not be shown.
  function show(doc) {
    var previous = RAMU3D.tabs.tab1;
    try {
      display(doc);
    } catch (error) {
      if (previous && previous.file) {
        try {
          display(previous.file);
        } catch (ignored) {
          // the earlier document was shown before; it is put back even when its views cannot be rebuilt
        }
      }
      RAMU3D.tabs.tab1 = previous;
      throw error;
    }
  }

  function loadedLine(doc) {
    return 'geladen: "' + doc.name + '" (' + doc.objects.length + ' Objekte)';
  }

  RAMU3D.documentLoad = {
    message: message,
    reason: reason,
    isDocument: isDocument,
    problem: problem,
    addingProblem: addingProblem,
    addingRefusal: addingRefusal,
    refusal: refusal,
    nameStem: nameStem,
    parse: parse,
    prepare: prepare,
    show: show,
    loadedLine: loadedLine,
  };
})(typeof window !== 'undefined' ? window : self);
