// Add-on import_STLminify: an STL attachment that is large and dense is decimated to about 100,000 faces and
// repaired in the mesh worker before it enters the document. Any failure leaves the attachment as it was.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var addons = (root.RAMU3Daddons = root.RAMU3Daddons || {});
  var mesh = RAMU3D.stlMesh;
  var NAME = 'import_STLminify';
  var VERSION = '2.0.0';
  var ENGINE = 'meshfix-wasm-pmp';
  var ENGINE_VERSION = '0.3.1';
  var FOLDER = 'addons/import_STLminify/vendor/meshfix-wasm/';

  var config = {
    sizeLimit: 3145728,
    triLimit: 200000,
    pmpTargetFaces: 100000,
    pmpAspectRatio: 0.1,
    pmpNormalDeviation: 15,
    pmpHausdorffError: 0.1,
    repairWeldEpsilon: 1e-6,
    repairMinArea: 1e-10,
    repairMaxHoleEdges: 100,
  };

  var record = (addons[NAME] = addons[NAME] || {});
  var client = record.createWorkerClient({ worker: FOLDER + 'worker.js', core: 'meshfix-core.js', wasm: 'meshfix-core.wasm' });

  // "facet" opens a facet unless it ends "endfacet"; letters compared without case.
  function countAsciiFacets(bytes) {
    var word = [102, 97, 99, 101, 116];
    var count = 0;
    for (var i = 0; i + word.length <= bytes.length; i++) {
      var k = 0;
      while (k < word.length && (bytes[i + k] | 0x20) === word[k]) k++;
      if (k < word.length) continue;
      var end = i >= 3 && (bytes[i - 3] | 0x20) === 101 && (bytes[i - 2] | 0x20) === 110 && (bytes[i - 1] | 0x20) === 100;
      if (!end) count++;
    }
    return count;
  }

  function countSTLTriangles(bytes) {
    if (!mesh.isBinary(bytes)) return countAsciiFacets(bytes);
    if (bytes.length < 84) return 0;
    return new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength).getUint32(80, true);
  }

  function isObject(value) {
    return value !== null && typeof value === 'object';
  }

  // Also true for buffers made in another realm (a worker's, a test context's).
  function isArrayBuffer(value) {
    return Object.prototype.toString.call(value) === '[object ArrayBuffer]';
  }

  function reduce(copy) {
    var decimate, repair;
    return client.request('analyze', { format: 'stl' }, copy)
      .then(function () {
        return client.request('decimate', {
          targetFaces: config.pmpTargetFaces, aspectRatio: config.pmpAspectRatio,
          normalDeviation: config.pmpNormalDeviation, hausdorffError: config.pmpHausdorffError,
        });
      })
      .then(function (reply) {
        if (!isObject(reply) || typeof reply.facesAfter !== 'number') throw new Error('meshfix decimate returned invalid result');
        decimate = reply;
        return client.request('repair', { weldEpsilon: config.repairWeldEpsilon, minArea: config.repairMinArea, maxHoleEdges: config.repairMaxHoleEdges });
      })
      .then(function (reply) {
        if (!isObject(reply) || typeof reply.facesAfter !== 'number') throw new Error('meshfix repair returned invalid result');
        if (reply.facesAfter === 0) throw new Error('meshfix produced empty mesh');
        repair = reply;
        return client.request('exportMesh', { format: 'stl' });
      })
      .then(function (reply) {
        if (!isObject(reply) || !isArrayBuffer(reply.buffer) || !reply.buffer.byteLength) throw new Error('meshfix exportMesh returned empty');
        return {
          buf: reply.buffer,
          result: {
            decimate: decimate, repair: repair, verticesBefore: decimate.verticesBefore, facesBefore: decimate.facesBefore,
            verticesAfter: repair.verticesAfter, facesAfter: repair.facesAfter,
          },
        };
      });
  }

  // The worker holds one mesh: a reduction's requests must not interleave with another's, so each waits for
  // the one before it to settle.
  var previous = Promise.resolve();
  function minifyAndRepair(bytes) {
    var copy = new Uint8Array(isArrayBuffer(bytes) ? new Uint8Array(bytes) : bytes).buffer;
    var run = previous.then(function () { return reduce(copy); });
    previous = run.catch(function () {});
    return run;
  }

  function stlminifyRecord(before, sizeBefore, sizeAfter, result) {
    var d = result.decimate, r = result.repair;
    return {
      reduced: true, before: before, after: r.facesAfter, sizeBefore: sizeBefore, sizeAfter: sizeAfter,
      engine: ENGINE, version: ENGINE_VERSION,
      decimate: {
        verticesBefore: d.verticesBefore, verticesAfter: d.verticesAfter, facesBefore: d.facesBefore, facesAfter: d.facesAfter,
        reachedTarget: d.reachedTarget, aspectRatio: config.pmpAspectRatio, normalDeviation: config.pmpNormalDeviation,
        hausdorffError: config.pmpHausdorffError,
      },
      repair: {
        engine: 'meshfix-wasm', version: ENGINE_VERSION, applied: true, weld: r.weld, removeDegenerates: r.removeDegenerates,
        splitVertices: r.splitVertices, fillHoles: r.fillHoles, fixNormals: r.fixNormals, facesBefore: d.facesAfter, facesAfter: r.facesAfter,
      },
    };
  }

  function prepareAttachment(attachment, options) {
    var chosen = options && Number(options.triLimit);
    var limit = chosen > 0 ? chosen : config.triLimit;
    var bytes, before;
    try {
      if (!attachment || attachment.filetype !== 'model/stl' || typeof attachment.content !== 'string' || attachment.content.length <= config.sizeLimit) {
        return Promise.resolve(attachment);
      }
      bytes = mesh.bytesOfContent(attachment.content);
      before = countSTLTriangles(bytes);
      if (before <= limit) return Promise.resolve(attachment);
    } catch (error) {
      console.warn('[' + NAME + '] preprocess fehlgeschlagen, STL unveraendert:', error && error.message);
      return Promise.resolve(attachment);
    }
    return minifyAndRepair(bytes).then(function (reduced) {
      var content;
      try {
        content = mesh.bytesToBase64(new Uint8Array(reduced.buf));
      } catch (error) {
        console.warn('[' + NAME + '] encode fehlgeschlagen, STL unveraendert:', error && error.message);
        return attachment;
      }
      var sizeBefore = attachment.content.length;
      var result = reduced.result;
      attachment.content = content;
      attachment._stlminify = stlminifyRecord(before, sizeBefore, content.length, result);
      console.log('[' + NAME + '] PMP decimate+repair: ' + result.decimate.facesBefore + ' -> ' + result.decimate.facesAfter +
        ' (Ziel ' + config.pmpTargetFaces + ', reached=' + result.decimate.reachedTarget + ') -> ' + result.repair.facesAfter +
        ' faces (' + Math.round(sizeBefore / 1024) + ' -> ' + Math.round(content.length / 1024) + ' KB base64) [' + ENGINE + ']');
      return attachment;
    }, function (error) {
      console.warn('[' + NAME + '] PMP pipeline fehlgeschlagen, STL unveraendert:', error && error.message);
      return attachment;
    });
  }
  prepareAttachment._stlMinifyWrapped = true;

  var api = {
    version: VERSION,
    config: config,
    parseSTLToMesh: function (bytes) { return mesh.parseSTLToMesh(bytes); },
    indexMesh: mesh.indexMesh,
    countSTLTriangles: countSTLTriangles,
    writeSTLBinary: mesh.writeSTLBinary,
    minifyAndRepair: minifyAndRepair,
    prepareAttachment: prepareAttachment,
  };
  RAMU3D.stlMinify = api;
  record.status = 'loading';
  record.version = VERSION;
  record.api = api;
  record.importMenu = {
    label: 'Grosse STL reduzieren',
    description: 'Decimiert und repariert STLs oberhalb der Dreiecksgrenze (PMP im Worker).',
    params: [{ key: 'triLimit', label: 'Dreiecksgrenze', type: 'number', default: 200000, min: 10000, max: 5000000, step: 10000 }],
  };

  function install() {
    if (typeof RAMU3D.prepareStlAttachment !== 'function') return false;
    if (!RAMU3D.prepareStlAttachment._stlMinifyWrapped) RAMU3D.prepareStlAttachment = prepareAttachment;
    return true;
  }

  function installed() {
    record.status = 'ready';
    console.log(NAME + ' ready (v' + VERSION + '): PMP-Decimate+Repair im Worker (meshfix-wasm)');
  }

  mesh.installWhenReady(install, installed, function () {
    record.status = 'standalone';
    console.log(NAME + ' standalone (v' + VERSION + '): Kern ohne RAMU3D-Hook');
  });
})(typeof window !== 'undefined' ? window : self);
