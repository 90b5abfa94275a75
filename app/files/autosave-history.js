// The autosave's history: one entry per document id, newest first, kept in local storage, from which the user
// reopens a document that another one replaced. In the desktop program an entry that local storage cannot take
// keeps its document in a file of the program's data folder instead: `dataFile` is the file's slot number, the
// file is whole before an entry names it, and it goes when no entry names it any more. Outside the desktop
// program the oldest entries go until the list fits. An entry whose document fails the document check is kept for
// the user (options.refused) before a new state of its document replaces it.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var DEFAULT_NAME = 'nudo3d';
  var MESSAGES = {
    notStored: 'History: Speichern fehlgeschlagen ({reason})',
    fileNotWritten: 'History-Datei nicht geschrieben ({reason})',
    fileNotRemoved: 'History-Datei nicht gelöscht ({reason})',
    fileMissing: 'der gespeicherte Stand fehlt',
    otherDocument: 'der gespeicherte Stand gehört zu einem anderen Dokument',
  };

  function text(key, reason) {
    return MESSAGES[key].replace('{reason}', function () { return reason; });
  }

  function isSlot(value) {
    return typeof value === 'number' && isFinite(value) && value >= 0 && Math.floor(value) === value;
  }

  // Applies next to a value, or to what a promise resolves to: the history stays synchronous wherever no file
  // is written.
  function then(value, next) {
    return value && typeof value.then === 'function' ? value.then(next) : next(value);
  }

  // options: storage(), key(), max() (both read at every use), invoke() (the host's command call, or null
  // outside the desktop program), invokeBytes() (its call that carries bytes), info(line), reason(error), refused
  // (RAMU3D.refusedKeep's keeper). An entry in a file lists the attachment files its document names
  // (`attachmentFiles`, RAMU3D.attachmentFiles).
  function create(options) {
    function read() {
      try {
        var list = JSON.parse(options.storage().getItem(options.key()));
        return Array.isArray(list) ? list : [];
      } catch (error) {
        return [];
      }
    }

    function slotsOf(list) {
      return list.filter(function (entry) { return entry && isSlot(entry.dataFile); }).map(function (entry) { return entry.dataFile; });
    }

    // The lowest slot no entry of the lists names: the files stay as few as the entries.
    function freeSlot(lists) {
      var used = [].concat.apply([], lists.map(slotsOf));
      var slot = 0;
      while (used.indexOf(slot) >= 0) slot++;
      return slot;
    }

    function writeFile(invoke, slot, content) {
      return RAMU3D.hostTextFile.write(invoke, 'ramu_history_write', { slot: slot }, content);
    }

    function removeFiles(invoke, slots) {
      slots.forEach(function (slot) {
        invoke('ramu_history_remove', { slot: slot }).catch(function (error) {
          options.info(text('fileNotRemoved', options.reason(error)));
        });
      });
    }

    // The entry whose document takes the most room in local storage, or null when every one is in a file.
    function largestInline(list) {
      var largest = null;
      var size = -1;
      list.forEach(function (entry) {
        if (!entry || !entry.file) return;
        var length = JSON.stringify(entry.file).length;
        if (length > size) {
          largest = entry;
          size = length;
        }
      });
      return largest;
    }

    // Writes the list under the history key: where local storage refuses, the largest document moves to a file
    // (desktop program), else the oldest entry goes. Answers whether the list was written, or a promise of it.
    function store(work, list) {
      try {
        options.storage().setItem(options.key(), JSON.stringify(list));
        return true;
      } catch (error) {
        var largest = work.invoke && work.filesWork ? largestInline(list) : null;
        if (largest) {
          var slot = freeSlot([list, work.stored]);
          return writeFile(work.invoke, slot, JSON.stringify(largest.file)).then(function () {
            work.written.push(slot);
            delete largest.file;
            largest.dataFile = slot;
            return store(work, list);
          }, function (failure) {
            options.info(text('fileNotWritten', options.reason(failure)));
            work.filesWork = false;
            return store(work, list);
          });
        }
        if (list.length <= 1) {
          options.info(text('notStored', options.reason(error)));
          return false;
        }
        list.pop();
        return store(work, list);
      }
    }

    // Files this change wrote or the list it replaced named, that the list now in storage does not name.
    function releaseFiles(work, list, stored) {
      if (!work.invoke) return;
      var kept = slotsOf(stored ? list : work.stored);
      var candidates = (stored ? slotsOf(work.stored) : []).concat(work.written);
      removeFiles(work.invoke, candidates.filter(function (slot, i) {
        return kept.indexOf(slot) < 0 && candidates.indexOf(slot) === i;
      }));
    }

    // The entry's own document when it fails the document check, kept for the user first; undefined, or a
    // promise while it is kept. (An entry in a file is checked when it is opened, not read back at every save.)
    function keepIfRefused(entry) {
      var documents = RAMU3D.documentLoad;
      if (!entry || !entry.file || documents.isDocument(entry.file)) return undefined;
      var name = String(entry.name || DEFAULT_NAME);
      var problem = documents.problem(entry.file);
      var content;
      try {
        content = JSON.stringify(entry.file);
      } catch (error) {
        return options.refused.lost(name, problem, error);
      }
      return options.refused.keep(name, problem, content);
    }

    // Puts the document at the front of the history. In the desktop program a document that local storage
    // refused (large) goes to a file at once; its text names the attachment files `numbers`, which are whole.
    // Answers undefined, or a promise while files are written.
    function record(doc, docText, large, previousKept, numbers) {
      if (!doc.vid) return undefined;
      var invoke = options.invoke();
      var inFile = Boolean(large && invoke);
      var copy = null;
      if (!inFile) {
        try {
          copy = JSON.parse(docText);
        } catch (error) {
          return undefined;
        }
      }
      var id = String(doc.vid);
      var stored = read();
      var previous = stored.filter(function (entry) { return entry && String(entry.vid) === id; })[0];
      var keeping = previousKept ? undefined : keepIfRefused(previous);
      if (keeping) return keeping.then(function () { return record(doc, docText, large, true, numbers); });
      var list = stored.filter(function (entry) { return !entry || String(entry.vid) !== id; });
      var entry = { vid: doc.vid, name: doc.name || DEFAULT_NAME, saved: Date.now() };
      var work = { invoke: invoke, stored: stored, written: [], filesWork: true };
      function commit() {
        list.unshift(entry);
        list.length = Math.min(list.length, options.max());
        return then(store(work, list), function (done) {
          releaseFiles(work, list, done);
        });
      }
      if (!inFile) {
        entry.file = copy;
        return commit();
      }
      // An entry keeps its file: the new state replaces the old one there only once it is whole.
      var slot = previous && isSlot(previous.dataFile) ? previous.dataFile : freeSlot([stored]);
      return writeFile(invoke, slot, docText).then(function () {
        work.written.push(slot);
        entry.dataFile = slot;
        if (numbers && numbers.length) entry.attachmentFiles = numbers;
        return commit();
      }, function (error) {
        options.info(text('notStored', options.reason(error)));
      });
    }

    // Every attachment file an entry names.
    function attachmentNumbers() {
      return [].concat.apply([], read().map(function (entry) {
        return entry && Array.isArray(entry.attachmentFiles) ? entry.attachmentFiles : [];
      }));
    }

    function has(vid) {
      var id = String(vid);
      return read().some(function (entry) { return entry && String(entry.vid) === id; });
    }

    // The entries the history menu offers: those that hold their document or name its file.
    function entries() {
      return read().filter(function (entry) {
        return entry && (entry.file || (isSlot(entry.dataFile) && options.invoke()));
      });
    }

    // The document of the entry with that id: {doc}, or {refusal} with the message for the user (and, when its
    // stored text fails the document check, that text, its name and the problem), or a promise of one for a
    // document in a file; null when no entry offers it.
    function documentOf(vid) {
      var id = String(vid);
      var entry = entries().filter(function (e) { return String(e.vid) === id; })[0];
      if (!entry) return null;
      var documents = RAMU3D.documentLoad;
      var name = String(entry.name || DEFAULT_NAME);
      if (entry.file) {
        var content;
        var copy;
        try {
          content = JSON.stringify(entry.file);
          copy = JSON.parse(content);
        } catch (error) {
          return { refusal: documents.refusal(name, null) };
        }
        if (documents.isDocument(copy)) return { doc: copy };
        return { refusal: documents.refusal(name, copy), name: name, problem: documents.problem(copy), text: content };
      }
      function failed(reason) {
        return { refusal: documents.message('failed', { name: name, message: reason }) };
      }
      return RAMU3D.hostTextFile.read(options.invoke(), 'ramu_history_read', { slot: entry.dataFile }).then(function (content) {
        if (content === null) return failed(MESSAGES.fileMissing);
        var parsed = documents.parse(name, content);
        if (parsed.refusal) return { refusal: parsed.refusal, name: name, problem: parsed.problem, text: content };
        if (String(parsed.document.vid) !== id) return failed(MESSAGES.otherDocument);
        return RAMU3D.attachmentFiles.restore(options.invokeBytes(), parsed.document).then(function (doc) {
          return { doc: doc };
        });
      }).catch(function (error) {
        return failed(options.reason(error));
      });
    }

    return { read: read, record: record, has: has, entries: entries, documentOf: documentOf, attachmentNumbers: attachmentNumbers };
  }

  RAMU3D.autosaveHistory = { create: create, then: then };
})(typeof window !== 'undefined' ? window : self);
