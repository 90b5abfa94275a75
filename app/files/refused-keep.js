// A stored state the page refuses to open (an autosave or a history entry that fails the document check) is kept
// as it is before anything replaces it, and the user is told where: in the desktop program as a file of the data
// folder's "refused" folder, named by the program from the time, elsewhere under a local storage key of its own.
// A text is kept and told once per run.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  // Locale key and the German record's text.
  var MESSAGES = {
    kept: ['autosave.refusedKept',
      '\u201E{name}\u201C l\u00E4sst sich nicht wiederherstellen ({reason}). Der gespeicherte Stand ist unver\u00E4ndert aufbewahrt: {place}'],
    notKept: ['autosave.refusedNotKept',
      '\u201E{name}\u201C l\u00E4sst sich nicht wiederherstellen ({reason}), und der gespeicherte Stand konnte nicht aufbewahrt werden ({error}).'],
    fileFailed: 'Abgelehnter Stand nicht als Datei aufbewahrt ({reason})',
  };

  function text(which, values) {
    var locale = RAMU3D.locale;
    var entry = MESSAGES[which];
    var pattern = locale && typeof locale.text === 'function' ? locale.text(entry[0], entry[1]) : entry[1];
    return String(pattern).replace(/\{(name|reason|place|error)\}/g, function (whole, field) {
      return String(values[field]);
    });
  }

  // options: storage(), key(stamp) (the local storage key of a text kept there), invoke() (the host's command
  // call, or null outside the desktop program), info(line), alert(text), reason(error).
  function create(options) {
    var told = new Map();
    var chain = Promise.resolve();
    var lastStamp = 0;

    // A stamp of its own for every kept text, so none takes another's name.
    function nextStamp() {
      lastStamp = Math.max(Date.now(), lastStamp + 1);
      return lastStamp;
    }

    function inStorage(content, stamp) {
      var key = options.key(stamp);
      options.storage().setItem(key, content);
      return key;
    }

    // Resolves to where the content is kept.
    function place(content) {
      var stamp = nextStamp();
      var invoke = options.invoke();
      if (!invoke) return inStorage(content, stamp);
      return RAMU3D.hostTextFile.write(invoke, 'ramu_refused_write', { stamp: stamp }, content).catch(function (error) {
        options.info(MESSAGES.fileFailed.replace('{reason}', function () { return options.reason(error); }));
        return inStorage(content, stamp);
      });
    }

    function tell(message) {
      options.info(message);
      options.alert(message);
    }

    // Keeps content, the text of the refused state called name that fails for problem, and tells the user.
    // Resolves to where it is kept, or null when it could not be.
    function keep(name, problem, content) {
      if (told.has(content)) return told.get(content);
      var done = chain.then(function () { return place(content); }).then(function (where) {
        tell(text('kept', { name: name, reason: problem, place: where }));
        return where;
      }, function (error) {
        tell(text('notKept', { name: name, reason: problem, error: options.reason(error) }));
        return null;
      });
      chain = done;
      told.set(content, done);
      return done;
    }

    // Tells the user of a refused state whose text could not even be made.
    function lost(name, problem, error) {
      tell(text('notKept', { name: name, reason: problem, error: options.reason(error) }));
    }

    return { keep: keep, lost: lost };
  }

  RAMU3D.refusedKeep = { create: create };
})(typeof window !== 'undefined' ? window : self);
