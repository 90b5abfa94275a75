// The view's mesh worker: the edge pass of large meshes (expanded corners, smoothed normals, crease lines) away
// from the page's thread, which only hands the arrays to the view. The worker runs RAMUEdge's own functions;
// where it cannot start or fails, the page runs them itself.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});

  // Meshes of fewer triangles take the page a few tens of milliseconds: they are not worth the round trip.
  var LARGE_TRIANGLES = 50000;

  // The worker's side: each request answered twice, first with the mesh's shading (RAMUEdge.viewMeshArrays), then
  // with its crease lines (RAMUEdge.viewLineArrays), so that the mesh can be drawn while its lines are made; the
  // lists are handed over rather than copied.
  function workerMain(edges) {
    function answer(id, part, arrays) {
      var buffers = [];
      Object.keys(arrays).forEach(function (key) {
        var list = arrays[key];
        if (list && buffers.indexOf(list.buffer) < 0) buffers.push(list.buffer);
      });
      self.postMessage({ id: id, part: part, arrays: arrays }, buffers);
    }
    self.onmessage = function (event) {
      var m = event.data;
      try {
        var mesh = edges.analyse(m.positions, m.index);
        answer(m.id, 'mesh', edges.viewMeshArrays(m.positions, m.colors, m.index, m.smoothDeg, mesh));
        answer(m.id, 'lines', edges.viewLineArrays(m.positions, m.index, m.lineDeg, mesh));
      } catch (error) {
        self.postMessage({ id: m.id, error: error && error.message !== undefined ? error.message : String(error) });
      }
    };
  }

  var worker = null;
  var broken = false;
  var nextId = 0;
  var waiting = new Map();

  // The parts still owed to a request, made on the page: the shading in one task and the lines in a later one.
  function onPage(entry) {
    var request = entry.request;
    var edges = window.RAMUEdge;
    var mesh = null;
    var analysed = function () {
      return mesh || (mesh = edges.analyse(request.positions, request.index));
    };
    setTimeout(function () {
      entry.settle('mesh', function () {
        return edges.viewMeshArrays(request.positions, request.colors, request.index, request.smoothDeg, analysed());
      });
      setTimeout(function () {
        entry.settle('lines', function () { return edges.viewLineArrays(request.positions, request.index, request.lineDeg, analysed()); });
      }, 0);
    }, 0);
  }

  // Every request still waiting is done on the page, and so is every later one.
  function giveUp() {
    broken = true;
    if (worker) worker.terminate();
    worker = null;
    var left = Array.from(waiting.values());
    waiting.clear();
    left.forEach(onPage);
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
      var m = event.data;
      var entry = waiting.get(m.id);
      if (!entry) return;
      if (m.error !== undefined) {
        waiting.delete(m.id);
        entry.fail(new Error(m.error));
        return;
      }
      if (m.part === 'lines') waiting.delete(m.id);
      entry.settle(m.part, function () { return m.arrays; });
    };
    worker.onerror = function (event) {
      console.warn('[Ansicht] Netz-Worker ausgefallen, die Kanten entstehen auf der Seite:', event.message);
      giveUp();
    };
    return worker;
  }

  // An indexed torus of `around` x `along` quads, for the worker's first run.
  function torus(around, along) {
    var positions = new Float32Array(3 * around * along);
    var index = new Uint32Array(6 * around * along);
    for (var i = 0; i < around; i++) {
      for (var j = 0; j < along; j++) {
        var u = (2 * Math.PI * i) / around;
        var v = (2 * Math.PI * j) / along;
        var k = i * along + j;
        positions[3 * k] = (40 + 12 * Math.cos(v)) * Math.cos(u);
        positions[3 * k + 1] = (40 + 12 * Math.cos(v)) * Math.sin(u);
        positions[3 * k + 2] = 12 * Math.sin(v);
        var next = ((i + 1) % around) * along;
        index.set([k, next + j, next + ((j + 1) % along), k, next + ((j + 1) % along), i * along + ((j + 1) % along)], 6 * k);
      }
    }
    return { positions: positions, index: index };
  }

  // Starts the worker ahead of a large mesh that is about to come (an STL import being chosen), and has it run
  // its edge pass once on a small mesh, so that the engine has compiled its loops by then: its first run on
  // 200,000 triangles otherwise starts them in its interpreter. Its answers go nowhere.
  var WARM_AROUND = 100;
  var warmed = false;
  function warm() {
    if (warmed || !started()) return;
    warmed = true;
    var options = RAMU3D.viewEdgeLines.settings();
    var mesh = torus(WARM_AROUND, WARM_AROUND);
    worker.postMessage({ id: ++nextId, positions: mesh.positions, colors: null, index: mesh.index, smoothDeg: options.smoothDeg, lineDeg: options.lineDeg });
  }

  // The view's lists of a mesh, made in the worker (on the page where there is none): `mesh` resolves with
  // RAMUEdge.viewMeshArrays' lists, `lines` in a later task with RAMUEdge.viewLineArrays'. The worker gets copies,
  // so that the page can still make them itself should it fail.
  function viewArrays(positions, colors, index) {
    var options = RAMU3D.viewEdgeLines.settings();
    var request = { positions: positions, colors: colors, index: index, smoothDeg: options.smoothDeg, lineDeg: options.lineDeg };
    var ends = {};
    var parts = {};
    ['mesh', 'lines'].forEach(function (part) {
      parts[part] = new Promise(function (resolve, reject) { ends[part] = { resolve: resolve, reject: reject }; });
    });
    var entry = {
      request: request,
      settle: function (part, answer) {
        var end = ends[part];
        if (!end) return;
        delete ends[part];
        try {
          end.resolve(answer());
        } catch (error) {
          end.reject(error);
        }
      },
      fail: function (error) {
        Object.keys(ends).forEach(function (part) { entry.settle(part, function () { throw error; }); });
      },
    };
    if (!started()) {
      onPage(entry);
    } else {
      var id = ++nextId;
      waiting.set(id, entry);
      worker.postMessage(Object.assign({ id: id }, request));
    }
    return parts;
  }

  RAMU3D.viewMeshWorker = {
    isLarge: function (triangles) { return triangles >= LARGE_TRIANGLES; },
    viewArrays: viewArrays,
    warm: warm,
  };
})();
