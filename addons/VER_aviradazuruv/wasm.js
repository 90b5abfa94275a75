// The WASM road: loading the geometry module and its helper module into the page, the page-side pipeline
// per segment count, and the WASM worker with its build requests.
(function () {
  'use strict';
  var addon = RAMU3Daddons.VER_aviradazuruv;
  var TAG = '[VER_aviradazuruv]';
  var FOLDER = './addons/VER_aviradazuruv/js/';

  var loading = null;
  var urls = {};
  var cachedPipeline = null;
  var cachedSegments = 0;
  var nextRequestId = 1;
  var waiting = new Map();

  function fileUrl(name, version) {
    return new URL(FOLDER + name + (version === undefined ? '' : '?v=' + encodeURIComponent(version)), location.href).href;
  }

  function readVersion() {
    return fetch(fileUrl('torvane.wasm.version'), { cache: 'no-store' })
      .then(function (response) { return response.ok ? response.text() : ''; })
      .then(function (text) { return text.trim() || addon.version; })
      .catch(function () { return addon.version; });
  }

  // The module's files are not beside the page (a saved copy of it opens without them): the start ends
  // quietly and the page's own engine answers.
  function filesMissing(error) {
    var missing = error && typeof error === 'object' ? error : new Error(String(error));
    missing.engineFilesMissing = true;
    throw missing;
  }

  function load() {
    var version;
    var module;
    return readVersion()
      .then(function (found) {
        version = found;
        urls.js = fileUrl('torvane.js', version);
        urls.wasm = fileUrl('torvane.wasm', version);
        return wasm.importModule(urls.js).catch(filesMissing);
      })
      .then(function (loader) {
        return fetch(urls.wasm).then(function (response) {
          if (!response.ok) throw new Error('HTTP ' + response.status + ' fuer ' + urls.wasm);
          return response.arrayBuffer();
        }).catch(filesMissing).then(function (bytes) {
          return loader.default({
            wasmBinary: bytes,
            locateFile: function (name) { return name.indexOf('.wasm') !== -1 ? urls.wasm : name; },
          });
        });
      })
      .then(function (created) {
        module = created;
        if (typeof module.setup === 'function') module.setup();
        console.log(TAG + ' torvane WASM build:', version);
        return wasm.importModule(fileUrl('ramumanifold.js', version)).catch(filesMissing);
      })
      .then(function (helpers) {
        addon.ramumanifold = helpers;
        return module;
      });
  }

  // Once per page: every later call gets the same promise, also after a failure.
  function loadWasm() {
    if (!loading) loading = load();
    return loading;
  }

  function pipelineFor(resolution) {
    var segments = addon.mesh.RESOLUTION_MULTIPLIER * (resolution || 64);
    if (!cachedPipeline || cachedSegments !== segments) {
      cachedPipeline = new addon.Module.RamuPipeline();
      cachedPipeline.setDefaultCircularSegments(segments);
      cachedSegments = segments;
    }
    return cachedPipeline;
  }

  function startWorker() {
    var source = URL.createObjectURL(new Blob([addon.workerProgram], { type: 'text/javascript' }));
    var worker = new Worker(source);
    addon.worker = worker;
    worker.addEventListener('error', function (event) {
      console.error(TAG + ' worker error, threem faellt auf sync zurueck:', event && event.message);
      if (addon.worker === worker) addon.worker = null;
      // Requests the worker will never answer fail, so no caller waits for ever.
      var message = 'WASM-Worker abgebrochen: ' + ((event && event.message) || 'unbekannter Fehler');
      var handlers = Array.from(waiting.values());
      waiting.clear();
      handlers.forEach(function (handler) { handler({ error: message }); });
    });
    worker.postMessage({ op: 'init', urlJs: urls.js, urlWasm: urls.wasm });
    return worker;
  }

  // From activation on: replies go to their waiting handlers; a failed init drops the worker for good.
  function listenToWorker(worker) {
    worker.addEventListener('message', function (event) {
      var reply = event.data || {};
      if (reply.op === 'init-error') {
        console.error(TAG + ' worker init fehlgeschlagen, threem faellt auf sync zurueck:', reply.error);
        if (addon.worker === worker) addon.worker = null;
      } else if (reply.op === 'build' && waiting.has(reply.id)) {
        var handler = waiting.get(reply.id);
        waiting.delete(reply.id);
        handler(reply);
      }
    });
  }

  function sendBuild(request, handler) {
    var id = nextRequestId++;
    waiting.set(id, handler);
    addon.worker.postMessage({
      op: 'build',
      id: id,
      kind: request.kind || 'mesh',
      jsonStr: request.jsonStr,
      vid: request.vid,
      resolution: request.resolution,
      wantColors: request.wantColors,
      fit: request.fit,
      name: request.name,
      parts: request.parts,
    });
  }

  var wasm = {
    importModule: function (url) { return import(url); },
    loadWasm: loadWasm,
    hasStarted: function () { return loading !== null; },
    pipelineFor: pipelineFor,
    startWorker: startWorker,
    listenToWorker: listenToWorker,
    sendBuild: sendBuild,
  };
  addon.wasm = wasm;
})();
