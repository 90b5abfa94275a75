// The two roads to the geometry pipeline behind one shape: the native tool through the host's commands,
// and the WASM module on the page (and its worker for view meshes). Each operation resolves to its
// result (null when the object gave nothing) or rejects with the failure. A file of one object is built within
// the triangle bound and comes as { blob, asked, built }: the segments asked for and those it has.
(function () {
  'use strict';
  var addon = RAMU3Daddons.VER_aviradazuruv;

  // Rounded: an export lowered to fit the triangle bound may come with a fraction of a resolution step.
  function segmentsFor(resolution, fallback) {
    return Math.round(addon.mesh.RESOLUTION_MULTIPLIER * (resolution || fallback));
  }

  function hostInvoke() {
    var host = typeof window !== 'undefined' && window.__RAMU_HOST__;
    return host && host.core && typeof host.core.invoke === 'function' ? host.core.invoke : null;
  }

  function hostInvokeBytes() {
    var host = typeof window !== 'undefined' && window.__RAMU_HOST__;
    return host && host.core && typeof host.core.invokeBytes === 'function' ? host.core.invokeBytes : null;
  }

  // The tool's answer: its output as text, or as bytes where the payload went as bytes.
  function parseAnswer(answer) {
    if (ArrayBuffer.isView(answer)) return JSON.parse(new TextDecoder().decode(answer));
    return typeof answer === 'string' ? JSON.parse(answer) : answer;
  }

  // Tool runs of long documents wait while those in flight hold this many characters together: a document's
  // large meshes would otherwise lie in the page, the host and a tool once per object at the same time. A
  // run longer than this alone starts when no other long one is in flight; short runs never wait.
  var IN_FLIGHT_CHARS = 64 << 20;
  var LONG_RUN_CHARS = 1 << 20;
  // A payload this long goes to the host as its bytes: escaped once more into the call's JSON it would be parsed
  // again on the host's main thread (a 10 MB STL's 13 Mi characters held it for 0.3 s before the tool started).
  // Shorter ones take the message channel, which carries many runs at a time (the byte road's requests go a few
  // at a time, and a document of a hundred meshes came in at half the speed); of runs this long no more than
  // eight fit in the room above anyway.
  var BYTE_ROAD_CHARS = 8 << 20;
  var inFlightChars = 0;
  var waitingRuns = [];

  function startWaitingRuns() {
    while (waitingRuns.length && (inFlightChars === 0 || inFlightChars + waitingRuns[0].chars <= IN_FLIGHT_CHARS)) {
      waitingRuns.shift().start();
    }
  }

  // Resolves with what run() resolves with, once there is room for a run of `chars` characters.
  function withRoom(chars, run) {
    if (chars < LONG_RUN_CHARS) return Promise.resolve().then(run);
    return new Promise(function (resolve, reject) {
      waitingRuns.push({
        chars: chars,
        start: function () {
          inFlightChars += chars;
          Promise.resolve().then(run).then(resolve, reject).then(function () {
            inFlightChars -= chars;
            startWaitingRuns();
          });
        },
      });
      startWaitingRuns();
    });
  }

  // The payload's JSON as the texts it is made of, one after the other. A build's long document goes in it as
  // JSON of its own ("document"): as the text of "jsonStr" it would be escaped here, and the tool would read it
  // twice; and it stays a part of its own, so that the payload's bytes are made without joining it into one
  // more copy of 67 MB.
  function payloadParts(op, payload) {
    var long = (op === 'build' || op === 'build_xml') && typeof payload.jsonStr === 'string' && payload.jsonStr.length >= LONG_RUN_CHARS;
    if (!long) return [JSON.stringify(payload)];
    var rest = Object.assign({}, payload);
    delete rest.jsonStr;
    var others = JSON.stringify(rest).slice(1);
    return ['{"document":', payload.jsonStr, others === '}' ? '}' : ',' + others];
  }

  function runNative(op, payload) {
    var document = payload.jsonStr === undefined ? payload.partsJson : payload.jsonStr;
    return withRoom(document.length, function () {
      var invokeBytes = hostInvokeBytes();
      var parts = payloadParts(op, payload);
      var length = parts.reduce(function (sum, part) { return sum + part.length; }, 0);
      if (invokeBytes && length >= BYTE_ROAD_CHARS) {
        return RAMU3D.textBytes.utf8(parts).then(function (bytes) { return invokeBytes('torvane_run', { op: op }, bytes); });
      }
      return hostInvoke()('torvane_run', { op: op, payloadJson: parts.join('') });
    }).then(parseAnswer);
  }

  // An export's file (or the promise of it) with the segments asked for and, when the pipeline lowered them to
  // keep within the triangle bound, the count it built with.
  function exportFile(blob, asked, lowered) {
    return Promise.resolve(blob).then(function (made) {
      return { blob: made, asked: asked, built: lowered === undefined || lowered === null ? asked : lowered };
    });
  }

  function exportedMesh(meshGL, asked, lowered) {
    return { mesh: RAMU3D.exportMesh.fromMeshGL(meshGL), asked: asked, built: lowered === undefined || lowered === null ? asked : lowered };
  }

  function isEmptyReply(reply) {
    return !reply || reply.empty === true || !reply.numTri;
  }

  function modelXmlOf(reply) {
    if (!reply || !reply.xml) throw new Error('leeres 3MF-XML');
    return reply.xml;
  }

  var native = {
    name: 'native',
    errors: { stl: 'native stl error:', exportMesh: 'native export mesh error:', one3mf: 'native 3mf error:', view: 'native build error:' },

    probe: function () {
      return Promise.resolve().then(function () { return hostInvoke()('torvane_probe', {}); }).then(parseAnswer);
    },

    stl: function (job, resolution) {
      var segments = segmentsFor(resolution, 64);
      return runNative('build', { jsonStr: job.text, vid: job.vid, segments: segments, wantColors: false, fitSegments: true })
        .then(function (reply) {
          reply = addon.mesh.decodeMeshReply(reply);
          return isEmptyReply(reply) ? null : exportFile(addon.convert.meshGLToStlBlob(reply), segments, reply.loweredSegments);
        });
    },

    one3mf: function (job, resolution) {
      var segments = segmentsFor(resolution, 64);
      return runNative('build_xml', { jsonStr: job.text, vid: job.vid, segments: segments, name: job.modelName, fitSegments: true })
        .then(function (reply) { return exportFile(addon.mesh.modelXmlTo3MFBlob(modelXmlOf(reply)), segments, reply.loweredSegments); });
    },

    // One object's mesh for a file of several objects, within the triangle bound: { mesh, asked, built } or null.
    exportMesh: function (job, resolution, wantColors) {
      var segments = segmentsFor(resolution, 64);
      return runNative('build', { jsonStr: job.text, vid: job.vid, segments: segments, wantColors: wantColors, fitSegments: true })
        .then(function (reply) {
          reply = addon.mesh.decodeMeshReply(reply);
          return isEmptyReply(reply) ? null : exportedMesh(reply, segments, reply.loweredSegments);
        });
    },

    // Resolves to the decoded mesh, or null for an empty result.
    view: function (job, resolution, wantColors) {
      return runNative('build', { jsonStr: job.text, vid: job.vid, segments: segmentsFor(resolution, 64), wantColors: wantColors })
        .then(function (reply) {
          reply = addon.mesh.decodeMeshReply(reply);
          return isEmptyReply(reply) ? null : reply;
        });
    },

    contour: function (job, vid, resolution) {
      return runNative('cross_section', { jsonStr: job.textFor(vid), vid: vid, segments: segmentsFor(resolution, 32) })
        .then(function (reply) {
          if (!reply || reply.empty === true || !reply.rings) return null;
          return addon.convert.ringsToCAG(addon.mesh.ringPoints(reply.rings));
        });
    },

    stlBuffer: function (job, vid, resolution) {
      return runNative('build', { jsonStr: job.textFor(vid), vid: vid, segments: segmentsFor(resolution, 64), wantColors: false, fitSegments: true })
        .then(function (reply) {
          reply = addon.mesh.decodeMeshReply(reply);
          return isEmptyReply(reply) ? null : addon.convert.meshGLToStlBytes(reply).buffer;
        }, function () { return null; })
        .then(function (bytes) { return { stlBuffer: bytes, error: bytes ? null : 'empty' }; });
    },
  };

  // Runs use(solid, segments built) on a solid of the page-side pipeline and releases it afterwards; an export
  // (fit) is built within the triangle bound.
  function withSolid(resolution, wantColors, job, use, fit) {
    var pipeline = addon.wasm.pipelineFor(resolution);
    pipeline.setWantColors(wantColors);
    var solid = fit ? pipeline.buildWithinTriangles(job.text, job.vid) : pipeline.build(job.text, job.vid);
    try {
      return use(solid.isEmpty() ? null : solid, pipeline.segmentsBuilt());
    } finally {
      solid.delete();
    }
  }

  // The worker's reply to one request: a mesh, a model text, or nothing for an empty result.
  function inWorker(request) {
    return new Promise(function (resolve, reject) {
      addon.wasm.sendBuild(request, function (reply) {
        if (reply.error !== undefined) reject(new Error(reply.error));
        else resolve(reply);
      });
    });
  }

  // Exports build in the worker when there is one, so the page goes on meanwhile.
  function stlInWorker(job, vid, resolution) {
    return inWorker({ jsonStr: job.textFor(vid), vid: vid, resolution: resolution, wantColors: false, fit: true }).then(function (reply) {
      return reply.meshGL ? exportFile(addon.convert.meshGLToStlBlob(reply.meshGL), segmentsFor(resolution, 64), reply.loweredSegments) : null;
    });
  }

  var wasm = {
    name: 'wasm',
    errors: { stl: 'generate error:', exportMesh: 'Export-Netz fehlgeschlagen:', one3mf: '3MF-Export fehlgeschlagen:', view: 'worker build error:' },

    stl: function (job, resolution) {
      if (addon.worker) return stlInWorker(job, job.vid, resolution);
      return Promise.resolve().then(function () {
        return withSolid(resolution, false, job, function (solid, built) {
          return solid && exportFile(addon.convert.manifoldToStlBlob(solid), segmentsFor(resolution, 64), built);
        }, true);
      });
    },

    one3mf: function (job, resolution) {
      var segments = segmentsFor(resolution, 64);
      if (addon.worker) {
        return inWorker({ kind: 'model', jsonStr: job.text, vid: job.vid, resolution: resolution, wantColors: true, name: job.modelName, fit: true })
          .then(function (reply) {
            return reply.xml === undefined ? null : exportFile(addon.mesh.modelXmlTo3MFBlob(reply.xml), segments, reply.loweredSegments);
          });
      }
      return Promise.resolve().then(function () {
        var pipeline = addon.wasm.pipelineFor(resolution);
        var solid;
        pipeline.setWantColors(true);
        try {
          solid = pipeline.buildWithinTriangles(job.text, job.vid);
        } finally {
          pipeline.setWantColors(false);
        }
        try {
          if (solid.isEmpty()) return null;
          if (!addon.ramumanifold) throw new Error('ramumanifold.js Helper nicht geladen.');
          return exportFile(addon.ramumanifold.manifoldTo3MFBlob(addon.Module, solid, job.modelName), segments, pipeline.segmentsBuilt());
        } finally {
          solid.delete();
        }
      });
    },

    exportMesh: function (job, resolution, wantColors) {
      var segments = segmentsFor(resolution, 64);
      if (addon.worker) {
        return inWorker({ jsonStr: job.text, vid: job.vid, resolution: resolution, wantColors: wantColors, fit: true }).then(function (reply) {
          return reply.meshGL ? exportedMesh(reply.meshGL, segments, reply.loweredSegments) : null;
        });
      }
      return Promise.resolve().then(function () {
        return withSolid(resolution, wantColors, job, function (solid, built) {
          if (!solid) return null;
          var mesh = solid.getMesh();
          mesh.flipWinding = solid.volume() < 0;
          return exportedMesh(mesh, segments, built);
        }, true);
      });
    },

    // In the worker when there is one, else on the page; resolves to the mesh result or null.
    view: function (job, resolution, wantColors) {
      if (!addon.worker) {
        return Promise.resolve().then(function () {
          return withSolid(resolution, wantColors, job, function (solid) {
            if (!solid) return null;
            var mesh = solid.getMesh();
            mesh.flipWinding = solid.volume() < 0;
            return mesh;
          });
        });
      }
      return inWorker({ jsonStr: job.text, vid: job.vid, resolution: resolution, wantColors: wantColors }).then(function (reply) {
        return reply.meshGL || null;
      });
    },

    contour: function (job, vid, resolution) {
      return Promise.resolve().then(function () {
        var pipeline = addon.wasm.pipelineFor(resolution || 32);
        var contour = pipeline.resolve2DCrossSection(job.textFor(vid), vid);
        try {
          if (!contour || contour.isEmpty()) return null;
          return addon.convert.ringsToCAG(addon.mesh.crossSectionRings(addon.Module, contour));
        } finally {
          if (contour) contour.delete();
        }
      });
    },

    stlBuffer: function (job, vid, resolution) {
      return Promise.resolve()
        .then(function () {
          if (addon.worker) return stlInWorker(job, vid, resolution);
          return withSolid(resolution, false, { text: job.textFor(vid), vid: vid }, function (solid, built) {
            return solid && exportFile(addon.convert.manifoldToStlBlob(solid), segmentsFor(resolution, 64), built);
          }, true);
        })
        .then(function (file) {
          if (!file) return { stlBuffer: null, error: 'empty' };
          return file.blob.arrayBuffer().then(function (bytes) { return { stlBuffer: bytes, error: null }; });
        }, function (error) {
          return { stlBuffer: null, error: error && error.message !== undefined ? error.message : String(error) };
        });
    },
  };

  addon.roads = { native: native, wasm: wasm, hostInvoke: hostInvoke };
})();
