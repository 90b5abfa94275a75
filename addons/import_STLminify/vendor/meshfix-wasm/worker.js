// The mesh worker of the STL reduction: one MeshAnalyzer of the WebAssembly module, one request at a time in
// the order they arrive. Requests {id, method, params, buffer}; answers {id, result} or {id, error: {message}}.
'use strict';

var core = null;
var analyzer = null;
var queue = Promise.resolve();

function orDefault(value, fallback) {
  return value === undefined || value === null ? fallback : value;
}

function ready() {
  if (!analyzer) throw new Error('MeshAnalyzer not initialised');
  return analyzer;
}

function loaded() {
  if (!ready().isLoaded()) throw new Error('No mesh loaded');
  return analyzer;
}

function removeQuietly(path) {
  try {
    core.FS.unlink(path);
  } catch (ignored) {
    // the file may never have been written
  }
}

// Runs work on a file of the in-memory file system and removes the file afterwards, whatever happened.
function withFile(path, work) {
  try {
    return work(path);
  } finally {
    removeQuietly(path);
  }
}

function load(params, buffer) {
  var path = '/tmp/input.' + orDefault(params.format, 'stl');
  withFile(path, function () {
    core.FS.writeFile(path, new Uint8Array(buffer || new ArrayBuffer(0)));
    if (!ready().loadFromFile(path)) throw new Error(analyzer.getLastError() || 'Failed to load mesh');
  });
}

function loadShape(params) {
  if (!ready().loadTestShape(String(params.name))) throw new Error(analyzer.getLastError() || 'Failed to create test shape');
}

// The file's bytes as a buffer of their own, to be transferred.
function readOut(path, write, failure) {
  return withFile(path, function () {
    if (!write(path)) throw new Error(analyzer.getLastError() || failure);
    return { buffer: core.FS.readFile(path).slice().buffer };
  });
}

function vertexTarget(params) {
  var given = ['targetVertices', 'targetFaces', 'targetRatio'].filter(function (key) { return params[key] !== undefined; });
  if (given.length !== 1) throw new Error('Exactly one of targetVertices, targetFaces, or targetRatio must be provided');
  if (given[0] === 'targetVertices') return params.targetVertices;
  if (given[0] === 'targetFaces') return Math.ceil((params.targetFaces + 4) / 2);
  var ratio = params.targetRatio;
  if (!(ratio > 0 && ratio < 1)) throw new Error('targetRatio must be in (0, 1)');
  return Math.max(4, Math.round(analyzer.getVertexCount() * ratio));
}

function repair(params, id) {
  var mesh = loaded();
  var progress = function (step, index) {
    self.postMessage({ type: 'progress', requestId: id, step: step, stepIndex: index, totalSteps: 5 });
  };
  var verticesBefore = mesh.getVertexCount(), facesBefore = mesh.getFaceCount();
  progress('weld', 0);
  var weld = mesh.weldVertices(orDefault(params.weldEpsilon, 1e-6));
  var closed = mesh.getAnalysis().isWatertight;
  progress('removeDegenerates', 1);
  // Removing faces from a closed surface would tear holes into it.
  var removeDegenerates = closed ? null : mesh.removeDegenerates(orDefault(params.minArea, 1e-10));
  progress('splitVertices', 2);
  var splitVertices = mesh.splitVertices();
  progress('fillHoles', 3);
  var fillHoles = mesh.fillHoles(orDefault(params.maxHoleEdges, 100));
  progress('fixNormals', 4);
  var fixNormals = mesh.fixNormals();
  return {
    weld: weld, removeDegenerates: removeDegenerates, splitVertices: splitVertices, fillHoles: fillHoles, fixNormals: fixNormals,
    verticesBefore: verticesBefore, verticesAfter: mesh.getVertexCount(), facesBefore: facesBefore, facesAfter: mesh.getFaceCount(),
  };
}

var methods = {
  init: function (params) {
    var scriptUrl = new URL(orDefault(params.coreUrl, 'meshfix-core.js'), self.location.href).href;
    var wasmUrl = params.wasmUrl ? new URL(params.wasmUrl, self.location.href).href : null;
    importScripts(scriptUrl);
    return self.createMeshFixCore({
      locateFile: function (name, prefix) { return wasmUrl && /\.wasm$/.test(name) ? wasmUrl : prefix + name; },
    }).then(function (module) {
      core = module;
      analyzer = new core.MeshAnalyzer();
      return true;
    });
  },
  analyze: function (params, buffer) {
    load(params, buffer);
    return analyzer.getStats();
  },
  analyzeDetailed: function (params, buffer) {
    load(params, buffer);
    return { analysis: analyzer.getAnalysis(), colorsDropped: analyzer.colorsDropped() };
  },
  analyzeTestShape: function (params) {
    loadShape(params);
    return analyzer.getStats();
  },
  analyzeTestShapeDetailed: function (params) {
    loadShape(params);
    return analyzer.getAnalysis();
  },
  weldVertices: function (params) { return loaded().weldVertices(orDefault(params.epsilon, 1e-6)); },
  removeDegenerates: function (params) { return loaded().removeDegenerates(orDefault(params.minArea, 1e-10)); },
  fixNormals: function () { return loaded().fixNormals(); },
  fillHoles: function (params) { return loaded().fillHoles(orDefault(params.maxEdges, 100)); },
  splitVertices: function () { return loaded().splitVertices(); },
  repair: repair,
  reanalyze: function () { return { analysis: loaded().getAnalysis(), colorsDropped: analyzer.colorsDropped() }; },
  scale: function (params) {
    if (!loaded().scale(params.factor)) throw new Error(analyzer.getLastError() || 'Failed to scale mesh');
    return true;
  },
  decimate: function (params) {
    var mesh = loaded();
    var target = vertexTarget(params);
    var done = mesh.decimate(target, orDefault(params.aspectRatio, 0), orDefault(params.normalDeviation, 0), orDefault(params.hausdorffError, 0));
    if (!done.success) throw new Error(mesh.getLastError() || 'Failed to decimate mesh');
    return {
      verticesBefore: done.verticesBefore, verticesAfter: done.verticesAfter, facesBefore: done.facesBefore,
      facesAfter: done.facesAfter, reachedTarget: done.verticesAfter <= target,
    };
  },
  colorsDropped: function () { return ready().colorsDropped(); },
  toRenderData: function () {
    var mesh = loaded();
    return readOut('/tmp/render.bin', function (path) { return mesh.writeRenderData(path); }, 'Failed to write render data');
  },
  exportMesh: function (params) {
    var mesh = loaded();
    var path = '/tmp/export.' + orDefault(params.format, 'stl');
    return readOut(path, function (file) { return mesh.exportMesh(file); }, 'Failed to export mesh');
  },
  dispose: function () {
    ready().delete();
    analyzer = null;
    core = null;
    return null;
  },
};

function handle(message) {
  var method = methods[message.method];
  if (!method) throw new Error('Unknown method: ' + message.method);
  return method(message.params || {}, message.buffer, message.id);
}

function answer(id, result) {
  var buffer = result && result.buffer instanceof ArrayBuffer ? [result.buffer] : [];
  self.postMessage({ id: id, result: result }, buffer);
}

self.onmessage = function (event) {
  var message = event.data || {};
  queue = queue
    .then(function () { return handle(message); })
    .then(function (result) { answer(message.id, result); }, function (error) {
      self.postMessage({ id: message.id, error: { message: error && error.message ? error.message : String(error) } });
    });
};
