// Large attachment contents kept out of the undo history's texts: a snapshot names each such content by a number
// (`contentRef` in the place of `content`) and the page keeps the string under that number for as long as some
// history entry names it. The string itself is kept, not copied: while the document holds it, it costs nothing.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  // A copy of the object with the key `from` replaced in its place by `to`, so that the texts keep their order.
  function renamed(object, from, to, value) {
    var copy = {};
    Object.keys(object).forEach(function (key) {
      if (key === from) copy[to] = value;
      else copy[key] = object[key];
    });
    return copy;
  }

  function isRef(attachment) {
    return Boolean(attachment) && typeof attachment.contentRef === 'number' && !('content' in attachment);
  }

  function create() {
    var byRef = new Map();
    var refOf = new Map();
    // number -> the number of the latest message to the history that may name it
    var namedIn = new Map();
    var lastRef = 0;
    var nextMessage = 1;

    function refFor(content) {
      var ref = refOf.get(content);
      if (ref === undefined) {
        ref = ++lastRef;
        refOf.set(content, ref);
        byRef.set(ref, content);
      }
      namedIn.set(ref, nextMessage);
      return ref;
    }

    // The document's text for the history, with the numbers it names; each content is written as a number once,
    // whichever attachments hold it.
    function snapshot(file) {
      var attachments = file && Array.isArray(file.attachments) ? file.attachments : [];
      var large = RAMU3D.attachmentFiles.hasOwnFile;
      if (!attachments.some(large)) return { text: JSON.stringify(file), refs: [] };
      var refs = [];
      var named = attachments.map(function (attachment) {
        if (!large(attachment)) return attachment;
        var ref = refFor(attachment.content);
        if (refs.indexOf(ref) === -1) refs.push(ref);
        return renamed(attachment, 'content', 'contentRef', ref);
      });
      return { text: JSON.stringify(Object.assign({}, file, { attachments: named })), refs: refs };
    }

    // Puts the kept contents back into a parsed snapshot; false (the document half filled) when one is gone.
    function fill(doc) {
      var attachments = doc && Array.isArray(doc.attachments) ? doc.attachments : [];
      for (var i = 0; i < attachments.length; i++) {
        if (!isRef(attachments[i])) continue;
        if (!byRef.has(attachments[i].contentRef)) return false;
        attachments[i] = renamed(attachments[i], 'contentRef', 'content', byRef.get(attachments[i].contentRef));
      }
      return true;
    }

    // The number of the message about to go to the history.
    function send() {
      return nextMessage++;
    }

    // Lets go of every content the history's entries no longer name (held), once the history has seen every
    // message that named it (up to the message numbered seen).
    function keepOnly(held, seen) {
      namedIn.forEach(function (message, ref) {
        if (message > seen || held.indexOf(ref) !== -1) return;
        refOf.delete(byRef.get(ref));
        byRef.delete(ref);
        namedIn.delete(ref);
      });
    }

    return { snapshot: snapshot, fill: fill, send: send, keepOnly: keepOnly, size: function () { return byRef.size; } };
  }

  RAMU3D.undoContents = { create: create };
})(typeof window !== 'undefined' ? window : self);
