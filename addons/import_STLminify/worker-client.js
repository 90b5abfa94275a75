// The page's side of the STL reduction's mesh worker: started at the first request, requests matched to
// replies by id, every pending request failed when the worker dies (the next request starts a new one).
(function (root) {
  'use strict';
  var addons = (root.RAMU3Daddons = root.RAMU3Daddons || {});
  var record = (addons.import_STLminify = addons.import_STLminify || {});

  // files: {worker, core, wasm}; the worker resolves core and wasm against its own address.
  function createWorkerClient(files) {
    var worker = null;
    var starting = null;
    var pending = new Map();
    var nextId = 1;

    function end() {
      if (worker) worker.terminate();
      worker = null;
      starting = null;
    }

    function onMessage(event) {
      var message = event.data;
      if (!message || message.id === undefined || !pending.has(message.id)) return;
      var entry = pending.get(message.id);
      pending.delete(message.id);
      if (message.error) entry.reject(new Error(message.error.message || 'meshfix error'));
      else entry.resolve(message.result);
    }

    function onError() {
      end();
      var entries = Array.from(pending.values());
      pending.clear();
      entries.forEach(function (entry) { entry.reject(new Error('meshfix worker terminated')); });
    }

    function post(message, buffer) {
      if (buffer) worker.postMessage(message, [buffer]);
      else worker.postMessage(message);
    }

    function start() {
      if (starting) return starting;
      starting = new Promise(function (resolve, reject) {
        try {
          worker = new root.Worker(files.worker);
        } catch (error) {
          starting = null;
          reject(error);
          return;
        }
        worker.onmessage = onMessage;
        worker.onerror = onError;
        var id = nextId++;
        var failed = function (error) {
          end();
          reject(error);
        };
        pending.set(id, { resolve: resolve, reject: failed });
        try {
          post({ id: id, method: 'init', params: { coreUrl: files.core, wasmUrl: files.wasm } });
        } catch (error) {
          pending.delete(id);
          failed(error);
        }
      });
      return starting;
    }

    function request(method, params, buffer) {
      return start().then(function () {
        return new Promise(function (resolve, reject) {
          var id = nextId++;
          pending.set(id, { resolve: resolve, reject: reject });
          var message = { id: id, method: method, params: params || {} };
          if (buffer) message.buffer = buffer;
          try {
            post(message, buffer);
          } catch (error) {
            pending.delete(id);
            reject(error);
          }
        });
      });
    }

    return { request: request };
  }

  record.createWorkerClient = createWorkerClient;
})(typeof window !== 'undefined' ? window : self);
