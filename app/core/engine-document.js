// The document an engine is given for a build: every object (a document's expressions are solved whole, so an
// unrelated object's failure fails the build as before), but of the attachments only those the build can
// read. Engines read an attachment only through an id text of an object they build, and reach the objects
// they build through id texts and the placeholders of expressions; so an attachment no such object names is
// never read, and a request for a cube does not carry the meshes of a document.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var WHOLE_DOCUMENT = '_all_';

  function listOf(file, key) {
    return file && Array.isArray(file[key]) ? file[key] : [];
  }

  function isRecordOrList(value) {
    return value !== null && typeof value === 'object';
  }

  // Calls visit with every text inside value; records and lists are walked without recursion.
  function eachText(value, visit) {
    var open = [value];
    while (open.length) {
      var item = open.pop();
      if (typeof item === 'string') {
        visit(item);
      } else if (Array.isArray(item)) {
        for (var i = 0; i < item.length; i++) open.push(item[i]);
      } else if (isRecordOrList(item)) {
        var keys = Object.keys(item);
        for (var k = 0; k < keys.length; k++) open.push(item[keys[k]]);
      }
    }
  }

  // The ids named by the placeholders of a text ({{id}} or {{id|places}}).
  function placeholderIds(text) {
    if (text.indexOf('{{') === -1) return [];
    return RAMU3D.parameter.placeholders(text).map(function (found) { return found.key.split('|')[0]; });
  }

  // Calls visit with every text inside value that may name an object or attachment: each text itself and the
  // ids of its placeholders. A build reads another object or an attachment only through such a text.
  function eachNamedId(value, visit) {
    eachText(value, function (text) {
      visit(text);
      placeholderIds(text).forEach(visit);
    });
  }

  // The ids of the attachments that building the objects `vids` ("_all_": every object) can read.
  function readAttachmentIds(file, vids) {
    var objects = listOf(file, 'objects');
    var byId = new Map();
    objects.forEach(function (object) {
      if (!isRecordOrList(object) || typeof object.vid !== 'string') return;
      if (!byId.has(object.vid)) byId.set(object.vid, []);
      byId.get(object.vid).push(object);
    });
    var attachmentIds = new Set(listOf(file, 'attachments').map(function (a) { return a && a.vid; }));
    var read = new Set();
    var reached = new Set();
    var open = [];
    function reach(object) {
      if (reached.has(object)) return;
      reached.add(object);
      open.push(object);
    }
    function reachId(id) {
      (byId.get(id) || []).forEach(reach);
    }
    if (vids.indexOf(WHOLE_DOCUMENT) !== -1) objects.filter(isRecordOrList).forEach(reach);
    else vids.forEach(reachId);
    while (open.length) {
      eachNamedId(open.pop(), function (id) {
        if (attachmentIds.has(id)) read.add(id);
        reachId(id);
      });
    }
    return read;
  }

  // The document for building `vids`: the document itself when the build can read every attachment, else
  // a record of its members with the attachments the build cannot read left out (their order kept).
  function forBuild(file, vids) {
    var attachments = listOf(file, 'attachments');
    if (!attachments.length) return file;
    var read = readAttachmentIds(file, vids);
    var kept = attachments.filter(function (a) { return a && read.has(a.vid); });
    if (kept.length === attachments.length) return file;
    return Object.assign({}, file, { attachments: kept });
  }

  RAMU3D.engineDocument = { forBuild: forBuild, eachNamedId: eachNamedId };
})(typeof window !== 'undefined' ? window : self);
