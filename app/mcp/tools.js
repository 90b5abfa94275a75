// The MCP tools: what an AI agent can do to the open document and the 3D view. Each call but the render runs to
// its end on the page's thread and answers a tool result; the render waits for the view's builds. Exceptions are
// left to the caller.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var SINGLE_REFS = ['outershell', 'fontVid', 'svgVid', 'imageVid', 'attachmentVid'];
  var LIST_REFS = ['union', 'subtract', 'intersect', 'baseObjects', 'subtractObjects', 'intersectObjects', 'outcut',
    'bottom', 'top', 'attachmentVids'];
  // Keys that would reach an object's prototype chain when merged or copied member by member.
  var UNSAFE_KEYS = ['__proto__', 'constructor', 'prototype'];
  var TOOLS_WITHOUT_DOCUMENT = ['nudo_list_types', 'nudo_type_schema', 'nudo_render'];
  // An answer holds the whole document: one STL attachment alone can be millions of characters, more than an
  // agent can read. Longer contents are shown as a note in the answer; the document keeps them.
  var ANSWER_CONTENT_LIMIT = 4096;
  // The add tool's refusal of a missing object, as its callers know it.
  var MISSING_TYPE = 'object.type fehlt';
  var MISSING_TEXTS = { nudo_add_object: { object: MISSING_TYPE } };
  // How long the host waits for an answer unless it says otherwise, and the most an answer keeps of that time for
  // its way back.
  var ANSWER_TIME_MS = 60000;
  var ANSWER_MARGIN_MS = 1000;
  var SHORTENED_IN_ANSWERS = ' Die Antwort enthaelt das Dokument; Anhang-Inhalte ueber 4 KiB stehen darin als Hinweis ' +
    'auf Laenge und Typ (das Dokument selbst behaelt sie).';

  function noProperties() {
    return { type: 'object', properties: {} };
  }

  var definitions = [
    {
      name: 'nudo_list_types',
      description: 'Listet alle konstruierbaren nudo3d-Objekttypen (Label, Kategorie, Kurzbeschreibung).',
      inputSchema: noProperties(),
    },
    {
      name: 'nudo_type_schema',
      description: 'Vollstaendige Doku eines Objekttyps: Felder, size-Keys mit Einheiten/Defaults, Constraints, Beispiel.',
      inputSchema: {
        type: 'object',
        properties: { type: { type: 'string', description: 'Objekttyp, z. B. "plate"' } },
        required: ['type'],
      },
    },
    {
      name: 'nudo_get_file',
      description: 'Liefert das aktuell geoeffnete nudo3d-Dokument (JSON).' + SHORTENED_IN_ANSWERS,
      inputSchema: noProperties(),
    },
    {
      name: 'nudo_add_object',
      description: 'Fuegt ein Objekt zum GEOEFFNETEN Dokument hinzu (vid optional, wird sonst vergeben). Sichtbar in der App.' +
        SHORTENED_IN_ANSWERS,
      inputSchema: {
        type: 'object',
        properties: { object: { type: 'object', description: 'Objekt (Felder siehe nudo_type_schema)' } },
        required: ['object'],
      },
    },
    {
      name: 'nudo_update_object',
      description: 'Aendert Felder eines Objekts im geoeffneten Dokument (Deep-Merge; Arrays ersetzen).' + SHORTENED_IN_ANSWERS,
      inputSchema: {
        type: 'object',
        properties: { vid: { type: 'string' }, patch: { type: 'object' } },
        required: ['vid', 'patch'],
      },
    },
    {
      name: 'nudo_remove_object',
      description: 'Entfernt ein Objekt aus dem geoeffneten Dokument. cascade=true bereinigt Referenzen, sonst Abbruch mit ' +
        'Referenzliste.' + SHORTENED_IN_ANSWERS,
      inputSchema: {
        type: 'object',
        properties: { vid: { type: 'string' }, cascade: { type: 'boolean' } },
        required: ['vid'],
      },
    },
    {
      name: 'nudo_render',
      description: 'Screenshot der 3D-Ansicht als PNG (was der Nutzer gerade sieht).' +
        ' Wartet, bis die Ansicht die Objekte der letzten Aenderung gebaut hat.',
      inputSchema: noProperties(),
    },
  ];

  function isRecord(value) {
    return value !== null && typeof value === 'object' && !Array.isArray(value);
  }

  function hasOwn(record, key) {
    return Object.prototype.hasOwnProperty.call(record, key);
  }

  function textItem(text) {
    return { type: 'text', text: text };
  }

  function success(value) {
    return { content: [textItem(JSON.stringify(value, null, 2))] };
  }

  function contentLength(content) {
    return typeof content === 'string' ? content.length : JSON.stringify(content).length;
  }

  // The document as an answer shows it: attachments whose content is longer than the limit carry a note of
  // its length and type in its place. Only the answer's copies of those attachments change.
  function answerFile(file) {
    if (!Array.isArray(file.attachments)) return file;
    var shown = Object.assign({}, file);
    shown.attachments = file.attachments.map(function (attachment) {
      if (!isRecord(attachment) || attachment.content === undefined || attachment.content === null) return attachment;
      var length = contentLength(attachment.content);
      if (length <= ANSWER_CONTENT_LIMIT) return attachment;
      var kind = typeof attachment.content === 'string' ? 'Base64' : 'JSON';
      return Object.assign({}, attachment, {
        content: '[ausgelassen: ' + length + ' Zeichen ' + kind + ', ' + String(attachment.filetype) + ']',
      });
    });
    return shown;
  }

  function failure(record, indented) {
    return { content: [textItem(JSON.stringify(record, null, indented ? 2 : undefined))], isError: true };
  }

  // A deep copy of JSON data without the keys that could reach a prototype.
  function cleanCopy(value) {
    if (Array.isArray(value)) return value.map(cleanCopy);
    if (!isRecord(value)) return value;
    var copy = {};
    Object.keys(value).forEach(function (key) {
      if (UNSAFE_KEYS.indexOf(key) === -1) copy[key] = cleanCopy(value[key]);
    });
    return copy;
  }

  // Records merge member by member at every depth; lists, plain values and null replace what stood there.
  function deepMerge(target, patch) {
    Object.keys(patch).forEach(function (key) {
      if (UNSAFE_KEYS.indexOf(key) !== -1) return;
      var value = patch[key];
      if (isRecord(value) && hasOwn(target, key) && isRecord(target[key])) {
        deepMerge(target[key], value);
      } else {
        target[key] = cleanCopy(value);
      }
    });
    return target;
  }

  // The outermost open document, also while the user works inside an included part.
  function rootDocument() {
    var docnav = RAMU3D.docnav;
    if (docnav && typeof docnav.getRootFile === 'function') {
      try {
        var rootFile = docnav.getRootFile();
        if (rootFile && Array.isArray(rootFile.objects)) return rootFile;
      } catch (e) {
        // An unusable navigation stack falls back to the tab's document.
      }
    }
    var tab = RAMU3D.tabs && RAMU3D.tabs.tab1;
    return (tab && tab.file) || null;
  }

  function findObject(file, vid) {
    var objects = (file && file.objects) || [];
    for (var i = 0; i < objects.length; i++) {
      if (objects[i] && objects[i].vid === vid) return objects[i];
    }
    return null;
  }

  function newVid() {
    var utils = RAMU3D.utils;
    if (utils && typeof utils.generateVid === 'function') {
      try {
        var vid = utils.generateVid();
        if (vid) return vid;
      } catch (e) {
        // Made here in the same form instead.
      }
    }
    return 'vid' + Date.now() + '_' + Math.random().toString(36).slice(2, 11);
  }

  // Rebuilds what the edit changed and the panel's object list, so the user sees the agent's edit.
  function afterChange(file) {
    try {
      RAMU3D.csg.generateChanged(file);
    } catch (e) {
      console.error('[MCP_app] generateChanged:', e);
    }
    try {
      var tabnode = root.document && root.document.querySelector('[data-ramu3d-tab]');
      if (tabnode && RAMU3D.panel && typeof RAMU3D.panel.refreshChanged === 'function') {
        RAMU3D.panel.refreshChanged({
          app: tabnode.getAttribute('data-ramu3d-app'),
          tabid: tabnode.getAttribute('data-ramu3d-tab'),
          tabs: tabnode.getAttribute('data-ramu3d-tabs'),
          tabnode: tabnode,
        });
      }
    } catch (e) {
      // The panel catches up with the next change; the document change stands.
    }
  }

  function touch(file) {
    file.lastmodify = Date.now();
    afterChange(file);
  }

  function unknownType(type) {
    return failure({ error: "unbekannter Typ '" + type + "'" });
  }

  function addObject(file, args) {
    var catalogue = RAMU3D.mcpCatalogue;
    var types = RAMU3D.mcpArgumentTypes;
    var given = args.object;
    if (given.type === undefined || given.type === null) return failure({ error: MISSING_TYPE });
    var wrongType = types.mismatch('object.type', ['string'], given.type);
    if (wrongType) return failure(wrongType);
    if (!catalogue.isKnownType(given.type)) return unknownType(given.type);
    var wrong = types.objectFailure(given);
    if (wrong) return failure(wrong);
    var object = cleanCopy(given);
    if (!object.vid) object.vid = newVid();
    if (findObject(file, object.vid)) return failure({ error: "vid '" + object.vid + "' bereits vergeben" });
    if (object.name === undefined || object.name === null || object.name === '') {
      object.name = catalogue.catalogue.types[object.type].label;
    }
    if (!hasOwn(object, 'visible')) object.visible = true;
    file.objects.push(object);
    touch(file);
    return success({ file: answerFile(file), vid: object.vid });
  }

  function updateObject(file, args) {
    var object = findObject(file, args.vid);
    if (!object) return failure({ error: "vid '" + args.vid + "' nicht gefunden" });
    var patch = args.patch;
    if (hasOwn(patch, 'vid') && patch.vid !== object.vid) return failure({ error: 'vid kann nicht geaendert werden' });
    var wrong = RAMU3D.mcpArgumentTypes.patchFailure(object, patch);
    if (wrong) return failure(wrong);
    if (hasOwn(patch, 'type') && !RAMU3D.mcpCatalogue.isKnownType(patch.type)) return unknownType(patch.type);
    deepMerge(object, patch);
    touch(file);
    return success({ file: answerFile(file) });
  }

  // Every id an object names in the reference fields this tool looks at, once per place.
  function collectRefs(object) {
    var found = [];
    function note(value) {
      if (typeof value === 'string' && value !== '') found.push(value);
    }
    SINGLE_REFS.forEach(function (key) { note(object[key]); });
    LIST_REFS.forEach(function (key) {
      if (Array.isArray(object[key])) object[key].forEach(note);
    });
    if (Array.isArray(object.innercuts)) {
      object.innercuts.forEach(function (cut) {
        if (isRecord(cut)) note(cut.vid);
      });
    }
    return found;
  }

  // Drops the removed id from the object's reference fields; answers the cleaned places as paths.
  function cleanReferences(object, vid) {
    var paths = [];
    LIST_REFS.forEach(function (key) {
      if (Array.isArray(object[key]) && object[key].indexOf(vid) !== -1) {
        object[key] = object[key].filter(function (value) { return value !== vid; });
        paths.push(object.vid + '.' + key + '[]');
      }
    });
    SINGLE_REFS.forEach(function (key) {
      if (object[key] === vid) {
        object[key] = '';
        paths.push(object.vid + '.' + key);
      }
    });
    if (Array.isArray(object.innercuts)) {
      var kept = object.innercuts.filter(function (cut) { return cut && !(isRecord(cut) && cut.vid === vid); });
      if (kept.length < object.innercuts.length) {
        object.innercuts = kept;
        paths.push(object.vid + '.innercuts[]');
      }
    }
    return paths;
  }

  function removeObject(file, args) {
    var vid = args.vid;
    if (!findObject(file, vid)) return failure({ error: "vid '" + vid + "' nicht gefunden" });
    var placeholder = '{{' + vid;
    var referencing = [];
    var expressionUsers = [];
    file.objects.forEach(function (object) {
      if (!object || object.vid === vid) return;
      var hits = collectRefs(object).filter(function (value) { return value === vid; });
      if (hits.length) referencing.push({ vid: object.vid, refs: hits });
      if (JSON.stringify(object).indexOf(placeholder) !== -1) expressionUsers.push(object.vid);
    });
    if ((referencing.length || expressionUsers.length) && args.cascade !== true) {
      return failure({
        error: 'Objekt wird noch referenziert',
        referenziertVon: referencing,
        inExpressionsVon: expressionUsers,
        hinweis: 'cascade=true entfernt das Objekt und bereinigt direkte Referenzen',
      }, true);
    }
    file.objects = file.objects.filter(function (object) { return object && object.vid !== vid; });
    var cleaned = [];
    referencing.forEach(function (record) {
      var object = findObject(file, record.vid);
      if (object) cleaned = cleaned.concat(cleanReferences(object, vid));
    });
    touch(file);
    var answer = { file: answerFile(file) };
    if (cleaned.length) answer.bereinigt = cleaned;
    if (expressionUsers.length) {
      answer.warnung = 'Expressions mit {{' + vid + '}} zeigen ins Leere - bitte manuell anpassen';
    }
    return success(answer);
  }

  function call(getter) {
    return typeof getter === 'function' ? getter() : undefined;
  }

  // When an answer must be ready: the host's time for it less a quarter of it, at most the margin.
  function answerDeadline(timeLimitMs) {
    var limit = typeof timeLimitMs === 'number' && timeLimitMs > 0 ? timeLimitMs : ANSWER_TIME_MS;
    return Date.now() + limit - Math.min(ANSWER_MARGIN_MS, limit / 4);
  }

  // Resolves once the view has built what it was asked for (the builds of an edit end after the edit's answer),
  // or at the deadline with the ids of the objects still being built. A build notes its end just before its
  // mesh is shown, so the promise's callers look at the view after that.
  function viewBuilt(deadline) {
    var queue = RAMU3D.async && RAMU3D.async.viewQueue;
    if (!queue || typeof queue.whenIdle !== 'function') return Promise.resolve([]);
    return new Promise(function (resolve) {
      var cancel = null;
      var timer = setTimeout(function () {
        if (cancel) cancel();
        resolve(queue.outstanding());
      }, Math.max(0, deadline - Date.now()));
      cancel = queue.whenIdle(function () {
        clearTimeout(timer);
        resolve([]);
      });
    });
  }

  function picture(view, building) {
    var data;
    try {
      var renderer = view.getRenderer();
      var scene = call(view.getScene);
      var camera = call(view.getCamera);
      if (!renderer || !scene || !camera) return failure({ error: '3D-Ansicht nicht initialisiert' });
      renderer.render(scene, camera);
      var url = renderer.domElement.toDataURL('image/png');
      data = url.slice(url.indexOf(',') + 1);
    } catch (e) {
      return failure({ error: 'Render fehlgeschlagen: ' + (e && e.message !== undefined ? e.message : String(e)) });
    }
    var note = { ok: true, hinweis: 'Screenshot der 3D-Ansicht' };
    if (building.length) {
      note.warnung = 'Ansicht noch nicht fertig: ' + building.length + ' Objekt(e) werden noch berechnet';
      note.ausstehend = building;
    }
    return { content: [{ type: 'image', data: data, mimeType: 'image/png' }, textItem(JSON.stringify(note))] };
  }

  // A promise of the picture of the view once it shows what it was asked to build.
  function render(timeLimitMs) {
    var view = RAMU3D.threem;
    if (!view || typeof view.getRenderer !== 'function') return Promise.resolve(failure({ error: '3D-Ansicht nicht verfuegbar' }));
    return viewBuilt(answerDeadline(timeLimitMs)).then(function (building) { return picture(view, building); });
  }

  function definitionOf(name) {
    for (var i = 0; i < definitions.length; i++) {
      if (definitions[i].name === name) return definitions[i];
    }
    return null;
  }

  // The tool's result; nudo_render's as a promise. timeLimitMs: how long the host waits for the answer.
  function callTool(name, args, timeLimitMs) {
    var catalogue = RAMU3D.mcpCatalogue;
    var file = null;
    if (TOOLS_WITHOUT_DOCUMENT.indexOf(name) === -1) {
      file = rootDocument();
      if (!file) return failure({ error: 'kein Dokument geoeffnet' });
    }
    var definition = definitionOf(name);
    if (!definition) return failure({ error: "unbekanntes Tool '" + String(name) + "'" });
    // Checked before anything copies the arguments or walks them recursively.
    var tooLarge = RAMU3D.mcpArgumentBounds.failure(args);
    if (tooLarge) return failure({ error: tooLarge });
    var wrong = RAMU3D.mcpArgumentTypes.argumentsFailure(definition.inputSchema, args, MISSING_TEXTS[name]);
    if (wrong) return failure(wrong);
    switch (name) {
      case 'nudo_list_types':
        return success({ types: catalogue.listTypes() });
      case 'nudo_type_schema': {
        var schema = catalogue.schemaOf(args.type);
        if (schema) return success(schema);
        return failure({ error: "unbekannter Typ '" + args.type + "'", gueltigeTypen: catalogue.typeNames() });
      }
      case 'nudo_get_file':
        return success({ file: answerFile(file) });
      case 'nudo_add_object':
        return addObject(file, args);
      case 'nudo_update_object':
        return updateObject(file, args);
      case 'nudo_remove_object':
        return removeObject(file, args);
      default:
        return render(timeLimitMs);
    }
  }

  RAMU3D.mcpTools = { definitions: definitions, callTool: callTool };
})(typeof window !== 'undefined' ? window : this);
