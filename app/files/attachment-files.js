// The large attachments of a document the desktop program keeps for it (the autosave and its history entries):
// each content in a file of its own in the program's data folder, named by the program from a number. The stored
// document names the file (`contentFile`) in the place of the content; the file is written once, whole, before
// any stored document names it, and every stored state that holds the same content shares it, so a change of a
// document with 200 MB of meshes writes its small text and no mesh again. The content's characters go to the host
// as bytes in one call, neither escaped into JSON nor cut into pieces.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  // Contents of at least this many characters get a file of their own; smaller ones stay in the stored text.
  var OWN_FILE_CHARS = 1 << 16;
  var MISSING = 'Anhang-Datei {number} fehlt';

  // content -> number of the file that holds it (written or read in this run): a content already in a file is
  // not written again, whichever record holds it (the start and an undo hold copies of the records).
  var numbers = new Map();
  // The numbers the document stored last names. Only their contents stay known once the files are kept
  // (keepOnly): a document replaced by another would otherwise stay in memory with its large contents for as long
  // as its history entry names their files.
  var lastNamed = [];

  function hasOwnFile(attachment) {
    return Boolean(attachment) && typeof attachment.content === 'string' && attachment.content.length >= OWN_FILE_CHARS;
  }

  function isNumber(value) {
    return typeof value === 'number' && isFinite(value) && value >= 0 && Math.floor(value) === value;
  }

  // A number no other file has: 48 random bits.
  function freshNumber() {
    var words = new Uint32Array(2);
    root.crypto.getRandomValues(words);
    return (words[0] & 0xffff) * 4294967296 + words[1];
  }

  // The document as it is stored: {text, numbers (the files it names), toWrite (the files not written yet)}.
  function stored(doc) {
    var named = [];
    var toWrite = [];
    var attachments = (Array.isArray(doc.attachments) ? doc.attachments : []).map(function (attachment) {
      if (!hasOwnFile(attachment)) return attachment;
      var number = numbers.get(attachment.content);
      if (number === undefined) {
        var waiting = toWrite.filter(function (file) { return file.content === attachment.content; })[0];
        number = waiting ? waiting.number : freshNumber();
        if (!waiting) toWrite.push({ number: number, content: attachment.content });
      }
      named.push(number);
      var copy = Object.assign({}, attachment, { contentFile: number });
      delete copy.content;
      return copy;
    });
    var text = JSON.stringify(Array.isArray(doc.attachments) ? Object.assign({}, doc, { attachments: attachments }) : doc);
    lastNamed = named;
    return { text: text, numbers: named, toWrite: toWrite };
  }

  // Writes the files toWrite names that are not written yet, one after the other; resolves once every one is
  // whole.
  function write(invokeBytes, toWrite) {
    return toWrite.reduce(function (done, file) {
      return done.then(function () {
        if (numbers.get(file.content) === file.number) return undefined;
        return RAMU3D.textBytes.utf8(file.content).then(function (bytes) {
          return invokeBytes('ramu_attachment_write', { number: file.number }, bytes);
        });
      }).then(function () {
        numbers.set(file.content, file.number);
      });
    }, Promise.resolve());
  }

  // Puts the contents of the files a stored document names back into its attachments (in place); resolves with
  // the document, rejects with the reason when a file is missing. A document that names none is left alone.
  function restore(invokeBytes, doc) {
    var named = (Array.isArray(doc.attachments) ? doc.attachments : []).filter(function (attachment) {
      return attachment && isNumber(attachment.contentFile);
    });
    return named.reduce(function (done, attachment) {
      return done.then(function () {
        return invokeBytes('ramu_attachment_read', { number: attachment.contentFile });
      }).then(function (bytes) {
        if (!bytes) throw new Error(MISSING.replace('{number}', String(attachment.contentFile)));
        attachment.content = new TextDecoder().decode(bytes);
        numbers.set(attachment.content, attachment.contentFile);
        delete attachment.contentFile;
      });
    }, Promise.resolve()).then(function () { return doc; });
  }

  // Removes every file none of the numbers kept names, and forgets the contents of all but the document stored
  // last.
  function keepOnly(invoke, kept) {
    numbers.forEach(function (number, content) {
      if (kept.indexOf(number) === -1 || lastNamed.indexOf(number) === -1) numbers.delete(content);
    });
    return invoke('ramu_attachments_keep', { numbers: kept });
  }

  function names(doc) {
    return (Array.isArray(doc.attachments) ? doc.attachments : []).some(function (a) { return a && isNumber(a.contentFile); });
  }

  RAMU3D.attachmentFiles = { OWN_FILE_CHARS: OWN_FILE_CHARS, hasOwnFile: hasOwnFile, stored: stored, write: write, restore: restore, keepOnly: keepOnly, names: names };
})(typeof window !== 'undefined' ? window : self);
