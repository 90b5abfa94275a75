// The merge import: another document's objects and attachments join the open document under ids that clash
// with none there, every reference among them following its target.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var menu = RAMU3D.menu;
  var utils = RAMU3D.utils;

  function records(list) {
    return list.filter(utils.isRecord);
  }

  // Gives entries without an id or with one in use a new id; returns old id -> new id.
  function reidentify(used, entries) {
    var taken = new Set(used);
    var map = new Map();
    entries.forEach(function (entry) {
      if (!utils.isRecord(entry)) return;
      var old = typeof entry.vid === 'string' && entry.vid !== '' ? entry.vid : null;
      if (old === null || taken.has(old)) {
        entry.vid = utils.generateVid();
        if (old !== null) map.set(old, entry.vid);
      }
      taken.add(entry.vid);
    });
    return map;
  }

  function idsOf(list) {
    return (Array.isArray(list) ? list : []).filter(function (entry) {
      return utils.isRecord(entry) && typeof entry.vid === 'string' && entry.vid !== '';
    }).map(function (entry) { return entry.vid; });
  }

  menu._remapImportVids = function (existing, incoming) {
    var map = reidentify(idsOf(existing), incoming);
    if (!map.size) return;
    incoming.forEach(function (entry) {
      if (!utils.isRecord(entry)) return;
      RAMU3D.docrefs.renameIds(entry, map, 'merge', 'object');
      RAMU3D.docrefs.renameInTexts(entry, map, false);
    });
  };

  function remapAttachments(target, incoming) {
    var map = reidentify(idsOf(target.attachments), incoming.attachments);
    if (!map.size || !Array.isArray(incoming.objects)) return;
    incoming.objects.forEach(function (object) {
      if (utils.isRecord(object)) RAMU3D.docrefs.renameIds(object, map, 'merge', 'attachment');
    });
  }

  menu._mergeImportAttachments = function (target, incoming) {
    if (!Array.isArray(incoming.attachments) || !incoming.attachments.length) return;
    if (!Array.isArray(target.attachments)) target.attachments = [];
    remapAttachments(target, incoming);
    Array.prototype.push.apply(target.attachments, records(incoming.attachments));
  };

  function listOrMissing(value) {
    return value === undefined || Array.isArray(value);
  }

  // All or nothing: the incoming copy is checked and re-identified before anything joins the target, the open
  // document (its nesting checked before the cleaning walks it).
  menu.mergeDocument = function (target, text) {
    var parsed = JSON.parse(text);
    var nested = RAMU3D.documentLoad.addingProblem(parsed, 'document');
    if (nested) throw new Error(nested);
    var incoming = utils.sanitizeFile(parsed);
    if (!utils.isRecord(incoming) || !listOrMissing(incoming.objects) || !listOrMissing(incoming.attachments)) {
      throw new Error('Kein NUDO-Dokument');
    }
    if (!Array.isArray(target.objects)) target.objects = [];
    var objects = records(incoming.objects || []);
    incoming.objects = objects;
    menu._remapImportVids(target.objects, objects);
    var attachments = records(incoming.attachments || []);
    incoming.attachments = attachments;
    if (attachments.length) {
      if (!Array.isArray(target.attachments)) target.attachments = [];
      remapAttachments(target, incoming);
    }
    Array.prototype.push.apply(target.objects, objects);
    if (attachments.length) Array.prototype.push.apply(target.attachments, attachments);
  };

  menu.importFile = function (element) {
    var ctx = RAMU3D.get(element);
    menu.pickFile('.nudo,.json', function (chosen) {
      RAMU3D.chosenFile.text(chosen).then(function (text) {
        var tab = RAMU3D.tabs && RAMU3D.tabs.tab1;
        var target = tab && tab.file;
        if (!target) return;
        menu.mergeDocument(target, text);
        utils.callIfFunction(RAMU3D.threem && RAMU3D.threem.clear);
        RAMU3D.csg.generateAll(target);
        if (ctx) RAMU3D.panel.refresh(ctx);
      }).catch(function (error) {
        console.error('Failed to import file:', error);
        window.alert('Fehler beim Importieren der Datei: ' + (error && error.message));
      });
    });
    menu.hideMain(element);
  };
})();
