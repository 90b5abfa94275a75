// Add-on UI_openfile: shows the ".nudo" files the host hands to this window. Files that arrive before the
// application has booted wait in a queue; the first good one becomes the start document.
(function (root) {
  'use strict';
  var addons = (root.RAMU3Daddons = root.RAMU3Daddons || {});
  var record = (addons.UI_openfile = { status: 'loading', version: '1.2.0' });
  var host = root.__RAMU_HOST__;
  if (!host || !host.core || typeof host.core.invoke !== 'function') {
    record.status = 'inactive';
    return;
  }

  var PREFIX = '[UI_openfile] ';
  var DEFAULT_BOOT_TIMEOUT_MS = 20000;
  var RETRY_WRAP_MS = 100;
  var POLL_MS = 250;
  var POLL_FOR_MS = 30000;
  var RECHECK_MS = 250;
  var MOBILE_RECHECK_MS = 800;
  var MOBILE_PIECE_BYTES = 786432;
  var NOT_READY = 'NUDO3D ist noch nicht bereit, um \u201E{name}\u201C zu öffnen.';

  var startedAt = Date.now();
  var queue = [];
  var booted = false;
  var firstQueuedAt = null;
  var recheckTimer = null;

  function load() {
    return root.RAMU3D && root.RAMU3D.documentLoad;
  }

  function bootTimeoutMs() {
    var value = root.RAMU3D_openfileBootTimeoutMs;
    return typeof value === 'number' && value > 0 ? value : DEFAULT_BOOT_TIMEOUT_MS;
  }

  function invoke(cmd, args) {
    return host.core.invoke(cmd, args || {});
  }

  function isOpenedFile(value) {
    return Boolean(value) && typeof value === 'object' && typeof value.text === 'string';
  }

  function loadNudoText(name, text) {
    var RAMU3D = root.RAMU3D;
    var documents = load();
    if (!RAMU3D || !RAMU3D.tabs || !documents) {
      root.alert(NOT_READY.replace('{name}', function () { return name; }));
      return false;
    }
    var parsed = documents.parse(name, text);
    if (parsed.refusal) {
      root.alert(parsed.refusal);
      return false;
    }
    var doc = documents.prepare(parsed.document, name);
    documents.show(doc);
    console.info(PREFIX + documents.loadedLine(doc));
    return true;
  }

  function loadQueued() {
    firstQueuedAt = null;
    while (queue.length) {
      var entry = queue.shift();
      try {
        loadNudoText(entry.name, entry.text);
      } catch (error) {
        console.error(PREFIX + 'Laden von "' + entry.name + '" fehlgeschlagen:', error);
        root.alert(load().message('failed', { name: entry.name, message: load().reason(error) }));
      }
    }
  }

  function drainQueue() {
    if (!queue.length) return;
    if (booted) {
      loadQueued();
      return;
    }
    if (recheckTimer !== null) return;
    recheckTimer = setTimeout(function () {
      recheckTimer = null;
      if (booted || Date.now() - firstQueuedAt >= bootTimeoutMs()) loadQueued();
      else drainQueue();
    }, RECHECK_MS);
  }

  function enqueue(name, text) {
    queue.push({ name: name === undefined || name === null || name === '' ? 'nudo3d.nudo' : String(name), text: String(text) });
    if (firstQueuedAt === null) firstQueuedAt = Date.now();
    drainQueue();
  }

  function markBooted() {
    if (booted) return;
    booted = true;
    drainQueue();
  }

  // The first queued entry that holds a document, prepared; unusable entries are dropped with a message.
  function takeStartDocument() {
    var documents = load();
    while (queue.length) {
      var entry = queue.shift();
      var parsed = documents.parse(entry.name, entry.text);
      if (parsed.document) return documents.prepare(parsed.document, entry.name);
      root.alert(parsed.refusal);
    }
    return null;
  }

  function callBoot(callback, doc) {
    try {
      callback(doc);
    } catch (error) {
      console.error(PREFIX + 'Boot-Callback fehlgeschlagen:', error);
    }
  }

  // Wraps the start-document loader so that a file waiting at boot is shown instead of the autosave or the
  // start document. Answers whether nothing is left to do.
  function wrapTemplateLoad() {
    var RAMU3D = root.RAMU3D;
    var template = RAMU3D && RAMU3D.template;
    if (!template || typeof template.load !== 'function') return false;
    if (template.load._openfileWrapped) return true;
    if (template.ramu) {
      markBooted();
      return true;
    }
    var wrapped = template.load;
    var wrapper = function (callback) {
      var owner = this && typeof this === 'object' ? this : template;
      var doc = load() ? takeStartDocument() : null;
      if (!doc) {
        return wrapped.call(owner, function (loaded) {
          callBoot(callback, loaded);
          markBooted();
        });
      }
      owner.ramu = doc;
      var app = RAMU3D.apps && RAMU3D.apps.RAMU3D;
      if (app && app.filebase) app.filebase.objects = doc.objects;
      // The start sequence builds its copy of the document as it builds any start document, once: a second
      // request here would build every object again, or first with the page's own engine.
      callBoot(callback, doc);
      markBooted();
      return undefined;
    };
    wrapper._openfileWrapped = true;
    template.load = wrapper;
    return true;
  }

  function retryWrap() {
    if (wrapTemplateLoad()) return;
    var timer = setInterval(function () {
      if (wrapTemplateLoad() || Date.now() - startedAt >= bootTimeoutMs()) clearInterval(timer);
    }, RETRY_WRAP_MS);
  }

  function listenForFiles() {
    if (!host.event || typeof host.event.listen !== 'function') return;
    Promise.resolve(
      host.event.listen('ramu:open-file', function (event) {
        var payload = event && event.payload;
        if (isOpenedFile(payload)) enqueue(payload.name, payload.text);
      })
    ).catch(function () {});
  }

  function pollOnce() {
    invoke('ramu_take_opened_file').then(
      function (reply) {
        if (isOpenedFile(reply)) enqueue(reply.name, reply.text);
      },
      function () {}
    );
  }

  function pollOpenedFile() {
    pollOnce();
    var timer = setInterval(function () {
      if (Date.now() - startedAt >= POLL_FOR_MS) {
        clearInterval(timer);
        return;
      }
      pollOnce();
    }, POLL_MS);
  }

  function base64Bytes(text) {
    var binary = root.atob(text);
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // Reads a file of the mobile host piece by piece; one streaming decoder keeps characters split between pieces whole.
  function readFileChunked(path, size) {
    var decoder = new root.TextDecoder('utf-8');
    var text = '';
    function next(offset) {
      if (offset >= size) return Promise.resolve(text + decoder.decode());
      var len = Math.min(MOBILE_PIECE_BYTES, size - offset);
      return invoke('ramu_read_file_chunk', { path: path, offset: offset, len: len }).then(function (reply) {
        if (!reply) return text + decoder.decode();
        var bytes = base64Bytes(reply);
        text += decoder.decode(bytes, { stream: true });
        return next(offset + bytes.length);
      });
    }
    return next(0);
  }

  function confirmOpen(name) {
    try {
      return root.confirm('Aktuelles Dokument schließen und \u201E' + name + '\u201C öffnen?');
    } catch (error) {
      return true;
    }
  }

  function takeMobileFile(atStart) {
    invoke('ramu_android_take_opened_file').then(
      function (reply) {
        if (!reply || reply.pending !== true) return;
        readFileChunked(reply.path, reply.size).then(
          function (text) {
            if (atStart || confirmOpen(reply.name)) enqueue(reply.name, text);
          },
          function (error) {
            console.error(PREFIX + 'Android-Datei nicht lesbar:', error);
          }
        );
      },
      function () {}
    );
  }

  function takeMobileFileTwice() {
    takeMobileFile(false);
    setTimeout(function () { takeMobileFile(false); }, MOBILE_RECHECK_MS);
  }

  function startMobilePath() {
    takeMobileFile(true);
    if (root.document) {
      root.document.addEventListener('visibilitychange', function () {
        if (!root.document.hidden) takeMobileFileTwice();
      });
    }
    root.addEventListener('focus', takeMobileFileTwice);
    root.addEventListener('pageshow', takeMobileFileTwice);
  }

  retryWrap();
  listenForFiles();
  var agent = (root.navigator && root.navigator.userAgent) || '';
  if (/android/i.test(agent)) startMobilePath();
  else pollOpenedFile();

  record.loadNudoText = loadNudoText;
  record.enqueue = enqueue;
  record.markBooted = markBooted;
  record.status = 'active';
})(typeof window !== 'undefined' ? window : self);
