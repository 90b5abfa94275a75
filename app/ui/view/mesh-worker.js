// The view's mesh worker: the edge pass of large meshes (expanded corners, smoothed normals, crease lines) away
// from the page's thread, which only hands the arrays to the view. The worker runs RAMUEdge's own functions;
// where it cannot start or fails, the page runs them itself.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});

  // Meshes of fewer triangles take the page a few tens of milliseconds: they are not worth the round trip.
  var LARGE_TRIANGLES = 50000;

  // The worker's side: each request answered with RAMUEdge.viewArrays' lists, handed over rather than copied.
  function workerMain(edges) {
    self.onmessage = function (event) {
      var m = event.data;
      try {
        var arrays = edges.viewArrays(m.positions, m.colors, m.index, m.smoothDeg, m.lineDeg);
        var buffers = [];
        [arrays.positions, arrays.normals, arrays.colors, arrays.linePoints, arrays.linePairs].forEach(function (list) {
          if (list && buffers.indexOf(list.buffer) < 0) buffers.push(list.buffer);
        });
        self.postMessage({ id: m.id, arrays: arrays }, buffers);
      } catch (error) {
        self.postMessage({ id: m.id, error: error && error.message !== undefined ? error.message : String(error) });
      }
    };
  }

  var worker = null;
  var broken = false;
  var nextId = 0;
  var waiting = new Map();

  function onPage(request) {
    return window.RAMUEdge.viewArrays(request.positions, request.colors, request.index, request.smoothDeg, request.lineDeg);
  }

  // Every request still waiting is done on the page, and so is every later one.
  function giveUp() {
    broken = true;
    if (worker) worker.terminate();
    worker = null;
    var left = Array.from(waiting.values());
    waiting.clear();
    left.forEach(function (entry) { entry.settle(function () { return onPage(entry.request); }); });
  }

  function started() {
    if (worker || broken || !window.RAMUEdge) return worker;
    try {
      var program = '(' + workerMain.toString() + ')(' + window.RAMUEdge.program + ');\n';
      var address = URL.createObjectURL(new Blob([program], { type: 'text/javascript' }));
      worker = new Worker(address);
      URL.revokeObjectURL(address);
    } catch (error) {
      console.warn('[Ansicht] Netz-Worker nicht verfuegbar, die Kanten entstehen auf der Seite:', error);
      broken = true;
      return null;
    }
    worker.onmessage = function (event) {
      var entry = waiting.get(event.data.id);
      if (!entry) return;
      waiting.delete(event.data.id);
      if (event.data.error !== undefined) entry.settle(function () { throw new Error(event.data.error); });
      else entry.settle(function () { return event.data.arrays; });
    };
    worker.onerror = function (event) {
      console.warn('[Ansicht] Netz-Worker ausgefallen, die Kanten entstehen auf der Seite:', event.message);
      giveUp();
    };
    return worker;
  }

  // RAMUEdge.viewArrays of the lists, made in the worker (on the page where there is none); the worker gets
  // copies, so that the page can still make them itself should it fail. Resolves in a later task either way.
  function viewArrays(positions, colors, index) {
    var options = RAMU3D.viewEdgeLines.settings();
    var request = { positions: positions, colors: colors, index: index, smoothDeg: options.smoothDeg, lineDeg: options.lineDeg };
    return new Promise(function (resolve, reject) {
      var settle = function (answer) {
        try {
          resolve(answer());
        } catch (error) {
          reject(error);
        }
      };
      if (!started()) {
        setTimeout(function () { settle(function () { return onPage(request); }); }, 0);
        return;
      }
      var id = ++nextId;
      waiting.set(id, { request: request, settle: settle });
      worker.postMessage(Object.assign({ id: id }, request));
    });
  }

  RAMU3D.viewMeshWorker = {
    isLarge: function (triangles) { return triangles >= LARGE_TRIANGLES; },
    viewArrays: viewArrays,
  };
})();
