// Add-on UI_hostsave: inside the desktop shell every Blob download of the page becomes the native save dialog and
// a file write, and every file input the native open dialog. The page's producers keep their plain web code.
(function (root) {
  'use strict';
  var NAME = 'UI_hostsave';
  var addons = (root.RAMU3Daddons = root.RAMU3Daddons || {});
  var record = (addons[NAME] = { status: 'loading', version: '1.1.0' });
  var host = root.__RAMU_HOST__;
  if (!host) {
    record.status = 'inactive';
    return;
  }

  var DEFAULT_NAME = 'nudo3d';
  var PLAIN_RELEASE_MS = 100;
  var BASE64_SLICE = 32768;
  var FREE_NAME_TRIES = 1000;
  var MESSAGES = {
    savedInDownloads: 'Gespeichert im app-internen Download-Ordner: {name}',
    directFailed: '(Direkter Speicherversuch fehlgeschlagen: {error})',
    failed: 'Speichern von "{name}" fehlgeschlagen',
    notWritten: 'Die Datei wurde nicht (vollstaendig) geschrieben.',
    replace: '\u201E{name}\u201C existiert bereits. Ersetzen?',
    noCommandCall: 'Host-Bridge ohne Befehlsaufruf (core.invoke)',
    noPathFunctions: 'Host-Bridge ohne Pfad-Funktionen (path.appCacheDir)',
    emptyCacheDir: 'Cache-Ordner leer (path.appCacheDir)',
    cacheDirLabel: 'Cache-Ordner abfragen',
    downloadsLabel: 'Download-Ordner writeFile',
    noFreeName: 'kein freier Dateiname im Download-Ordner',
    copyIncomplete: 'Copy unvollständig: {answer} von {size} Bytes',
    unreadable: '\u201E{name}\u201C konnte nicht gelesen werden: {error}',
  };
  // The filter of a save dialog: the page's text, with the extension in capitals for {type}.
  var FILE_TYPE_KEY = 'mainMenu.saveFileType';
  var FILE_TYPE = '{type}-Datei';
  var PAGE_LANGUAGE = 'de-de';
  var STAGES = [['dialog', 'Dialog: '], ['target', 'Zielspeicher: '], ['downloads', 'Download-Ordner: ']];

  var agent = (root.navigator && root.navigator.userAgent) || '';
  var isAndroid = /android/i.test(agent);
  var isMobile = /android|iphone|ipad|ipod/i.test(agent);
  var writeCfg = {
    chunkBytes: 262144,
    timeoutMs: 20000,
    retries: 1,
    dialogTimeoutMs: 180000,
    fallbackTimeoutMs: 30000,
    copyTimeoutMs: 120000,
  };

  function text(key, values) {
    return MESSAGES[key].replace(/\{(\w+)\}/g, function (whole, field) {
      return String(values[field]);
    });
  }

  function reason(error) {
    return error && error.message !== undefined ? String(error.message) : String(error);
  }

  function has(owner, name) {
    return Boolean(owner) && typeof owner[name] === 'function';
  }

  function withTimeout(promise, ms, label) {
    return new Promise(function (resolve, reject) {
      var timer = setTimeout(function () {
        reject(new Error(label + ': Timeout nach ' + ms + 'ms'));
      }, ms);
      Promise.resolve(promise).then(
        function (value) { clearTimeout(timer); resolve(value); },
        function (error) { clearTimeout(timer); reject(error); }
      );
    });
  }

  function bytesToBase64(bytes) {
    var binary = '';
    for (var i = 0; i < bytes.length; i += BASE64_SLICE) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + BASE64_SLICE));
    }
    return root.btoa(binary);
  }

  // The name a download is saved under: one plain file name, never a path and never "." or "..".
  function saveName(downloadName) {
    var name = String(downloadName || '').replace(/[/\\]/g, '_');
    return /^\.*$/.test(name) ? DEFAULT_NAME : name;
  }

  function extensionOf(name) {
    var match = /\.([A-Za-z0-9]+)$/.exec(name);
    return match ? match[1].toLowerCase() : null;
  }

  // "teil.stl" -> "teil (1).stl", "teil (2).stl", ...; the first candidate is the name itself.
  function numberedName(name, n) {
    if (n === 0) return name;
    var extension = extensionOf(name);
    var stem = extension ? name.slice(0, name.length - extension.length - 1) : name;
    return stem + ' (' + n + ')' + (extension ? name.slice(stem.length) : '');
  }

  // The page's language, which the shell's dialogs speak too: the language switch's, else that of the built-in
  // German record.
  function pageLanguage() {
    var languages = root.RAMU3Daddons && root.RAMU3Daddons.LANG_switch;
    return (languages && languages.activeTag) || PAGE_LANGUAGE;
  }

  function fileTypeName(extension) {
    var locale = root.RAMU3D && root.RAMU3D.locale;
    var pattern = locale && typeof locale.text === 'function' ? locale.text(FILE_TYPE_KEY, FILE_TYPE) : FILE_TYPE;
    return String(pattern).replace('{type}', extension.toUpperCase());
  }

  function isCancel(error) {
    return /cancel|abgebrochen/i.test(reason(error));
  }

  // Whether a file is there, told by opening it for reading; the opened handle is closed again.
  function fileExists(path, options) {
    var open = Object.assign({ read: true }, options || {});
    return host.fs.open(path, open).then(
      function (rid) {
        return Promise.resolve(host.fs.close(rid)).then(function () { return true; }, function () { return true; });
      },
      function () { return false; }
    );
  }

  // Writes a file that must not exist yet: creating it exclusively never replaces another file. A file whose
  // bytes could not all be written is removed again, so no truncated copy is left behind.
  function writeNewFile(path, bytes, options) {
    var open = Object.assign({ write: true, createNew: true }, options || {});
    return host.fs.open(path, open).then(function (rid) {
      return host.fs.write(rid, bytes).then(
        function () { return host.fs.close(rid); },
        function (error) {
          return Promise.resolve(host.fs.close(rid)).catch(function () {})
            .then(function () {
              return has(host.fs, 'remove') ? Promise.resolve(host.fs.remove(path, options)).catch(function () {}) : undefined;
            })
            .then(function () { throw error; });
        }
      );
    });
  }

  function canCheckFiles() {
    return has(host.fs, 'open') && has(host.fs, 'close') && has(host.fs, 'write');
  }

  function plainDownload(blob, name) {
    var url = URL.createObjectURL(blob);
    var link = root.document.createElement('a');
    link.href = url;
    link.download = name;
    link._ramuHostSavePassthrough = true;
    root.document.body.appendChild(link);
    link.click();
    setTimeout(function () {
      link.remove();
      URL.revokeObjectURL(url);
    }, PLAIN_RELEASE_MS);
  }

  function tempPath(folder) {
    var random = String(Math.random().toString(36).split('.')[1] || '').slice(0, 6);
    return folder + (/\/$/.test(folder) ? '' : '/') + 'nudo3d-export-' + Date.now() + '-' + random + '.tmp';
  }

  function writeChunk(path, offset, piece, attempt) {
    return withTimeout(
      host.core.invoke('ramu_export_write_chunk', { path: path, offset: offset, dataB64: piece }),
      writeCfg.timeoutMs,
      'Chunk ab Byte ' + offset
    ).catch(function (error) {
      if (attempt > writeCfg.retries) throw error;
      console.warn(NAME + ': Chunk ab Byte ' + offset + ' fehlgeschlagen (' + reason(error) + '), Versuch ' + (attempt + 1) + '...');
      return writeChunk(path, offset, piece, attempt + 1);
    });
  }

  function writePieces(path, bytes, position) {
    if (position >= bytes.length) return Promise.resolve();
    var end = Math.min(position + writeCfg.chunkBytes, bytes.length);
    return writeChunk(path, position, bytesToBase64(bytes.subarray(position, end)), 1).then(function (answer) {
      var next = typeof answer === 'number' && isFinite(answer) && answer > position ? Math.min(answer, end) : end;
      return writePieces(path, bytes, next);
    });
  }

  // The mobile road: pieces into a temporary file, a copy to the chosen place, the temporary file removed.
  function writeViaTempFile(destination, bytes) {
    if (!has(host.core, 'invoke')) return Promise.reject(new Error(MESSAGES.noCommandCall));
    if (!has(host.path, 'appCacheDir')) return Promise.reject(new Error(MESSAGES.noPathFunctions));
    return withTimeout(host.path.appCacheDir(), writeCfg.timeoutMs, MESSAGES.cacheDirLabel).then(function (folder) {
      if (!folder) throw new Error(MESSAGES.emptyCacheDir);
      var path = tempPath(String(folder));
      var written = writePieces(path, bytes, 0).then(function () {
        return withTimeout(
          host.core.invoke('android_copy_file_to_uri', { src: path, dest: destination }),
          writeCfg.copyTimeoutMs,
          'android_copy_file_to_uri'
        );
      }).then(function (answer) {
        if (typeof answer === 'number' && answer !== bytes.length) {
          throw new Error(text('copyIncomplete', { answer: answer, size: bytes.length }));
        }
      });
      var remove = function () {
        return withTimeout(host.core.invoke('ramu_export_remove', { path: path }), writeCfg.timeoutMs, 'Temp-Datei entfernen')
          .catch(function () {});
      };
      return written.then(remove, function (error) {
        return remove().then(function () { throw error; });
      });
    });
  }

  // The dialog's answer with the extension put back when the user typed the name without it. A file of the
  // longer name is not the one the dialog asked about, so its replacement needs a yes of its own.
  function completedTarget(answer, extension) {
    var path = answer;
    if (!extension || typeof answer !== 'string' || /^content:\/\//.test(answer)) return Promise.resolve(path);
    if (answer.toLowerCase().slice(-(extension.length + 1)) === '.' + extension) return Promise.resolve(path);
    path = answer + '.' + extension;
    if (!canCheckFiles()) return Promise.resolve(path);
    return fileExists(path).then(function (exists) {
      return !exists || root.confirm(text('replace', { name: path })) ? path : null;
    });
  }

  function askForTarget(name, failures) {
    var extension = extensionOf(name);
    var options = { defaultPath: name, language: pageLanguage() };
    if (extension) options.filters = [{ name: fileTypeName(extension), extensions: [extension] }];
    return withTimeout(host.dialog.save(options), writeCfg.dialogTimeoutMs, 'Speichern-Dialog').then(
      function (answer) {
        if (answer === null || answer === undefined) return { cancelled: true };
        return completedTarget(answer, extension).then(function (path) {
          return path === null ? { cancelled: true } : { path: path };
        });
      },
      function (error) {
        if (isCancel(error)) return { cancelled: true };
        failures.dialog = error;
        return {};
      }
    );
  }

  function writeTarget(path, bytes, failures) {
    var write = isAndroid ? writeViaTempFile(path, bytes) : has(host.fs, 'writeFile') ? host.fs.writeFile(path, bytes) : null;
    if (!write) return Promise.resolve(false);
    return Promise.resolve(write).then(
      function () { return true; },
      function (error) {
        failures.target = error;
        return false;
      }
    );
  }

  // The first numbered form of the name that no file in the download folder has yet, written exclusively.
  function writeFreeDownload(name, bytes, base) {
    var options = { baseDir: base };
    function attempt(n) {
      if (n >= FREE_NAME_TRIES) return Promise.reject(new Error(MESSAGES.noFreeName));
      var candidate = numberedName(name, n);
      return fileExists(candidate, options).then(function (exists) {
        if (exists) return attempt(n + 1);
        return writeNewFile(candidate, bytes, options).then(function () { return candidate; });
      });
    }
    if (!canCheckFiles()) return host.fs.writeFile(name, bytes, options).then(function () { return name; });
    return attempt(0);
  }

  function saveToDownloads(name, bytes, failures) {
    if (!has(host.fs, 'writeFile')) return Promise.resolve(false);
    var base = host.fs.BaseDirectory && host.fs.BaseDirectory.Download;
    if (base === undefined) return Promise.resolve(false);
    return withTimeout(writeFreeDownload(name, bytes, base), writeCfg.fallbackTimeoutMs, MESSAGES.downloadsLabel).then(
      function (written) {
        var lines = [text('savedInDownloads', { name: written })];
        if (failures.target) lines.push(text('directFailed', { error: reason(failures.target) }));
        root.alert(lines.join('\n'));
        return true;
      },
      function (error) {
        failures.downloads = error;
        return false;
      }
    );
  }

  function reportFailure(name, failures) {
    var lines = [text('failed', { name: name })];
    STAGES.forEach(function (stage) {
      if (failures[stage[0]]) lines.push(stage[1] + reason(failures[stage[0]]));
    });
    lines.push(MESSAGES.notWritten);
    root.alert(lines.join('\n'));
  }

  function saveBytes(bytes, name, failures) {
    if (!has(host.dialog, 'save')) return Promise.resolve(false);
    return askForTarget(name, failures).then(function (choice) {
      if (choice.cancelled) return true;
      return choice.path === undefined ? false : writeTarget(choice.path, bytes, failures);
    });
  }

  function saveBlob(blob, downloadName) {
    return Promise.resolve()
      .then(function () { return blob.arrayBuffer(); })
      .then(
        function (buffer) {
          var bytes = new Uint8Array(buffer);
          var name = saveName(downloadName);
          var failures = {};
          return saveBytes(bytes, name, failures)
            .then(function (done) { return done || saveToDownloads(name, bytes, failures); })
            .then(function (done) {
              if (done) return;
              reportFailure(name, failures);
              plainDownload(blob, downloadName);
            });
        },
        function () { plainDownload(blob, downloadName); }
      );
  }

  // The registry keeps every Blob behind an object URL, so a save still has its bytes after the producer revoked it.
  var blobByUrl = new Map();
  var createObjectURL = URL.createObjectURL;
  var revokeObjectURL = URL.revokeObjectURL;
  URL.createObjectURL = function (object) {
    var url = createObjectURL.apply(URL, arguments);
    if (typeof Blob !== 'undefined' && object instanceof Blob) blobByUrl.set(url, object);
    return url;
  };
  URL.revokeObjectURL = function (url) {
    blobByUrl.delete(url);
    return revokeObjectURL.apply(URL, arguments);
  };

  function interceptedBlob(anchor) {
    if (!anchor || anchor._ramuHostSavePassthrough) return null;
    var name = anchor.getAttribute('download');
    var href = anchor.getAttribute('href') || '';
    if (!name || href.indexOf('blob:') !== 0) return null;
    return blobByUrl.get(href) || null;
  }

  var anchorClick = root.HTMLAnchorElement.prototype.click;
  root.HTMLAnchorElement.prototype.click = function () {
    var blob = interceptedBlob(this);
    if (!blob) return anchorClick.apply(this, arguments);
    saveBlob(blob, this.getAttribute('download'));
    return undefined;
  };

  function acceptFilters(accept) {
    var extensions = String(accept || '').split(',').map(function (entry) {
      return entry.trim().toLowerCase();
    }).filter(function (entry) {
      return entry.charAt(0) === '.' && entry.length > 1;
    }).map(function (entry) {
      return entry.slice(1);
    });
    if (!extensions.length) return null;
    return [{ name: extensions.map(function (e) { return '.' + e; }).join(', '), extensions: extensions }];
  }

  // The File of a chosen file's pieces is made of one Blob per piece, each in a turn of its own: a File of
  // hundreds of megabytes made at once holds the page for a second. Its bytes are kept for its text.
  function chosenFileOf(pieces, name) {
    var blobs = [];
    return pieces.reduce(function (made, piece) {
      return made.then(function () {
        blobs.push(new root.Blob([piece]));
        return root.RAMU3D.nextTurn();
      });
    }, Promise.resolve()).then(function () {
      var file = new root.File(blobs, name);
      root.RAMU3D.chosenFile.keep(file, pieces);
      return file;
    });
  }

  function openFilesViaDialog(input, builtInClick) {
    var options = { multiple: Boolean(input.multiple), language: pageLanguage() };
    var filters = acceptFilters(input.getAttribute('accept'));
    if (filters) options.filters = filters;
    Promise.resolve()
      .then(function () { return host.dialog.open(options); })
      .then(
        function (answer) {
          var paths = answer === null || answer === undefined ? [] : Array.isArray(answer) ? answer : [answer];
          if (!paths.length) return undefined;
          var unreadable = null;
          return Promise.all(paths.map(function (path) {
            return host.fs.readFileParts(path).then(function (pieces) {
              return chosenFileOf(pieces, String(path).replace(/^.*[/\\]/, ''));
            }, function (error) {
              unreadable = unreadable === null ? String(path) : unreadable;
              throw error;
            });
          })).then(
            function (files) {
              var transfer = new root.DataTransfer();
              files.forEach(function (file) { transfer.items.add(file); });
              input.files = transfer.files;
              input.dispatchEvent(new root.Event('change'));
            },
            function (error) {
              console.error(NAME + ': gewaehlte Datei(en) nicht lesbar:', error);
              root.alert(text('unreadable', { name: unreadable, error: reason(error) }));
            }
          );
        },
        function () { builtInClick.call(input); }
      );
  }

  var inputClick = root.HTMLInputElement.prototype.click;
  if (isMobile) {
    root.HTMLInputElement.prototype.click = function () {
      var accept = this.getAttribute('accept');
      if (this.type === 'file' && accept && accept.indexOf('.') >= 0) this.setAttribute('accept', '*/*');
      return inputClick.apply(this, arguments);
    };
  } else if (has(host.dialog, 'open') && has(host.fs, 'readFileParts')) {
    root.HTMLInputElement.prototype.click = function () {
      if (this.type !== 'file') return inputClick.apply(this, arguments);
      openFilesViaDialog(this, inputClick);
      return undefined;
    };
  }

  root.document.addEventListener('click', function (event) {
    var target = event.target;
    var anchor = target && typeof target.closest === 'function' ? target.closest('a') : null;
    var blob = interceptedBlob(anchor);
    if (!blob) return;
    event.preventDefault();
    event.stopPropagation();
    saveBlob(blob, anchor.getAttribute('download'));
  }, true);

  record._writeCfg = writeCfg;
  record.status = 'active';
})(typeof window !== 'undefined' ? window : self);
