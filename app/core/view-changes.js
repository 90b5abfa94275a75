// Rebuilds the view of the shown document after a change made outside the panel (an agent's edit, an undo):
// only the objects that changed and those built from them, where a whole rebuild would cost one build per
// visible object at every change. What the view was last asked to show is kept per object as its JSON text;
// an object whose text, or whose attachment, differs from it counts as changed, and every object that names a
// changed one (by an id text or a placeholder, the way builds read one another) is built again too.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  RAMU3D.csg = RAMU3D.csg || {};

  var VIEW_RESOLUTION = 32;

  // The shown document's objects and attachments as the view was last asked to build them.
  var shown = null;

  function listOf(file, key) {
    return file && Array.isArray(file[key]) ? file[key] : [];
  }

  function isShown(object) {
    return (!('visible' in object) || Boolean(object.visible)) && object.type !== 'parameter';
  }

  // Per object id: its JSON text (objects that share an id, as a damaged document may hold, together), the ids
  // its texts name (taken over from before while the text is the same), and whether the view shows it.
  function objectRecords(file, before) {
    var records = new Map();
    var members = new Map();
    listOf(file, 'objects').forEach(function (object) {
      if (!object || typeof object !== 'object' || typeof object.vid !== 'string') return;
      var record = records.get(object.vid);
      if (!record) {
        records.set(object.vid, (record = { text: '', shown: false, names: null }));
        members.set(object.vid, []);
      }
      record.text += JSON.stringify(object);
      record.shown = record.shown || isShown(object);
      members.get(object.vid).push(object);
    });
    records.forEach(function (record, vid) {
      var old = before && before.get(vid);
      if (old && old.text === record.text) {
        record.names = old.names;
      } else {
        record.names = new Set();
        members.get(vid).forEach(function (object) {
          RAMU3D.engineDocument.eachNamedId(object, function (id) { record.names.add(id); });
        });
      }
    });
    return records;
  }

  // Per attachment id what a build reads of it: the content itself (kept by reference, never copied) and its type.
  function attachmentRecords(file) {
    var records = new Map();
    listOf(file, 'attachments').forEach(function (attachment) {
      if (!attachment || typeof attachment.vid !== 'string' || records.has(attachment.vid)) return;
      records.set(attachment.vid, { content: attachment.content, filetype: attachment.filetype, filename: attachment.filename });
    });
    return records;
  }

  function sameAttachment(a, b) {
    return a.content === b.content && a.filetype === b.filetype && a.filename === b.filename;
  }

  function note(file, objects, attachments) {
    shown = { vid: file.vid, objects: objects || objectRecords(file, null), attachments: attachments || attachmentRecords(file) };
  }

  // The ids that changed: objects and attachments added, removed or different.
  function changedIds(objects, attachments) {
    var changed = new Set();
    function compare(now, before, same) {
      now.forEach(function (record, id) {
        var old = before.get(id);
        if (!old || !same(old, record)) changed.add(id);
      });
      before.forEach(function (_, id) {
        if (!now.has(id)) changed.add(id);
      });
    }
    compare(objects, shown.objects, function (a, b) { return a.text === b.text && a.shown === b.shown; });
    compare(attachments, shown.attachments, sameAttachment);
    return changed;
  }

  // The changed objects and every object that names one of them, directly or through others.
  function reachedBy(changed, objects) {
    var namedBy = new Map();
    objects.forEach(function (record, vid) {
      record.names.forEach(function (id) {
        if (id === vid) return;
        if (!namedBy.has(id)) namedBy.set(id, []);
        namedBy.get(id).push(vid);
      });
    });
    var reached = new Set();
    var open = Array.from(changed);
    while (open.length) {
      var id = open.pop();
      if (reached.has(id)) continue;
      reached.add(id);
      (namedBy.get(id) || []).forEach(function (user) { open.push(user); });
    }
    return reached;
  }

  function dropView(vid) {
    var queue = RAMU3D.async.viewQueue;
    if (queue) queue.forget(vid);
    if (RAMU3D.threem && typeof RAMU3D.threem.removeObject === 'function') RAMU3D.threem.removeObject(vid);
  }

  // The whole rebuild notes what it asked for, so that the next change compares against it.
  RAMU3D.csg.noteShownDocument = function (file) {
    note(file);
  };

  RAMU3D.csg.generateChanged = function (file) {
    var queue = RAMU3D.async.viewQueue;
    if (!shown || file.vid === undefined || shown.vid !== file.vid || !queue || queue.shownDocument !== file.vid) {
      RAMU3D.csg.generateAll(file);
      return;
    }
    var objects = objectRecords(file, shown.objects);
    var attachments = attachmentRecords(file);
    var reached = reachedBy(changedIds(objects, attachments), objects);
    var before = shown.objects;
    note(file, objects, attachments);
    // In the document's order, as the whole rebuild asks; then the views of objects that went.
    objects.forEach(function (record, id) {
      if (!reached.has(id)) return;
      if (record.shown) RAMU3D.async.requestView(file, id, VIEW_RESOLUTION);
      else if (before.has(id) && before.get(id).shown) dropView(id);
    });
    before.forEach(function (old, id) {
      if (!objects.has(id) && old.shown) dropView(id);
    });
    if (RAMU3D.editor2d && typeof RAMU3D.editor2d.refresh === 'function') RAMU3D.editor2d.refresh(file);
  };
})(typeof window !== 'undefined' ? window : self);
