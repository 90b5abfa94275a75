// The WASM worker's program: builds view and export meshes and 3MF model texts on its own instance of the
// geometry module. Held as text by the add-on and started from an object address; it never sees the page.
(function () {
  'use strict';
  var addon = RAMU3Daddons.VER_aviradazuruv;

  function workerMain() {
    var RESOLUTION_MULTIPLIER = 3;
    var module = null;
    var initialized = false;
    var initFailed = null;
    var pendingBuilds = [];
    var pipe = null;
    var pipeSegments = 0;

    function messageOf(error) {
      return error && error.message !== undefined ? error.message : String(error);
    }

    function getPipe(resolution) {
      var effective = Math.round((resolution || 64) * RESOLUTION_MULTIPLIER);
      if (!pipe || pipeSegments !== effective) {
        pipe = new module.RamuPipeline();
        pipe.setDefaultCircularSegments(effective);
        pipeSegments = effective;
      }
      return pipe;
    }

    function processBuild(message) {
      var pipeline = getPipe(message.resolution);
      pipeline.setWantColors(Boolean(message.wantColors));
      // A file (fit) is built within the triangle bound, its segments lowered where that needs it.
      var solid = message.fit ? pipeline.buildWithinTriangles(message.jsonStr, message.vid) : pipeline.build(message.jsonStr, message.vid);
      var lowered = message.fit && pipeline.segmentsBuilt() !== pipeSegments ? pipeline.segmentsBuilt() : undefined;
      try {
        if (message.kind === 'model' && !solid.isEmpty()) {
          self.postMessage({ op: 'build', id: message.id, vid: message.vid, xml: module._ramuModelXML(solid, message.name), loweredSegments: lowered });
          return;
        }
        if (solid.isEmpty()) {
          self.postMessage({ op: 'build', id: message.id, vid: message.vid, empty: true });
          return;
        }
        var mesh = solid.getMesh();
        var meshGL = {
          numTri: mesh.numTri,
          numProp: mesh.numProp,
          vertProperties: mesh.vertProperties,
          triVerts: mesh.triVerts,
          flipWinding: typeof solid.volume === 'function' && solid.volume() < 0,
        };
        var transfer = [meshGL.vertProperties, meshGL.triVerts].filter(Boolean).map(function (a) { return a.buffer; });
        self.postMessage({ op: 'build', id: message.id, vid: message.vid, meshGL: meshGL, loweredSegments: lowered }, transfer);
      } finally {
        solid.delete();
      }
    }

    function buildOrReport(message) {
      try {
        processBuild(message);
      } catch (error) {
        self.postMessage({ op: 'build', id: message.id, vid: message.vid, error: messageOf(error) });
      }
    }

    function init(message) {
      var locateFile = function (name) { return name.indexOf('.wasm') !== -1 ? message.urlWasm : name; };
      return import(message.urlJs)
        .then(function (loader) {
          return fetch(message.urlWasm).then(function (response) {
            if (!response.ok) throw new Error('HTTP ' + response.status + ' fuer ' + message.urlWasm);
            return response.arrayBuffer();
          }).then(function (bytes) {
            return loader.default({ wasmBinary: bytes, locateFile: locateFile });
          });
        })
        .then(function (created) {
          module = created;
          if (typeof module.setup === 'function') module.setup();
          initialized = true;
          pendingBuilds.splice(0).forEach(buildOrReport);
          self.postMessage({ op: 'ready' });
        })
        .catch(function (error) {
          initFailed = messageOf(error);
          self.postMessage({ op: 'init-error', error: initFailed });
          pendingBuilds.splice(0).forEach(function (queued) {
            self.postMessage({ op: 'build', id: queued.id, vid: queued.vid, error: initFailed });
          });
        });
    }

    self.onmessage = function (event) {
      var message = event.data || {};
      if (message.op === 'init') {
        init(message);
      } else if (message.op === 'build') {
        if (initFailed !== null) self.postMessage({ op: 'build', id: message.id, vid: message.vid, error: initFailed });
        else if (!initialized) pendingBuilds.push(message);
        else buildOrReport(message);
      }
    };
  }

  addon.workerProgram = '(' + workerMain.toString() + ')();\n';
})();
