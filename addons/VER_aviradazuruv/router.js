// The engine router: at page start it picks the native tool when the host's probe says it works, else the
// WASM build of the pipeline, puts its own generate, generateCAGs, generateStlBuffers, generateExportMesh and
// segmentsOf in place of the core's and falls back to the core's whenever its engine fails.
(function () {
  'use strict';
  var addon = RAMU3Daddons.VER_aviradazuruv;
  var TAG = '[VER_aviradazuruv]';
  var POLL_MS = 50;
  var POLL_LIMIT = 601;
  var VIEW_RESOLUTION = 32;
  var CREASE_DEG = 40;
  var PREVIEW_COLOR = '#3498db';

  // A failure of one of the document's bounds, which every engine applies alike: the built-in engine is not
  // asked again.
  var BOUND_FAILURE = /(is more than|, more than|makes more than|deeper than|is beyond) \d/;

  function isBoundFailure(error) {
    return Boolean(error && error.bound === true) || BOUND_FAILURE.test(messageOf(error));
  }

  var road = null;
  var saved = null;
  var moduleValue = null;
  // Newest view request per object: an older reply that arrives later is not shown over it.
  var latestView = new Map();
  var viewCounter = 0;

  function messageOf(error) {
    return error && error.message !== undefined ? error.message : String(error);
  }

  function core() {
    return typeof RAMU3D !== 'undefined' ? RAMU3D : undefined;
  }

  // Reading Module in native mode starts loading the WASM files in the background, once.
  Object.defineProperty(addon, 'Module', {
    enumerable: true,
    get: function () {
      if (addon.native && moduleValue === null && !addon.wasm.hasStarted()) {
        addon.wasm.loadWasm().catch(function (error) {
          console.error(TAG + ' lazy WASM-Laden (CSG_mixed-Module-Zugriff) fehlgeschlagen: ' + messageOf(error));
        });
      }
      return moduleValue;
    },
  });

  function edgeConfig() {
    if (!window.RAMU3DEdgeConfig) window.RAMU3DEdgeConfig = { lineCreaseDeg: CREASE_DEG, webDefaultLineCreaseDeg: CREASE_DEG };
    return window.RAMU3DEdgeConfig;
  }

  function coreReady() {
    var R = core();
    return Boolean(R && typeof R === 'object' && R.async && typeof R.async === 'object' &&
      typeof R.async.generate === 'function' && typeof THREE !== 'undefined');
  }

  // Finishes when the core is ready or after the last poll, whatever the outcome; the checks come after.
  function waitForCore() {
    return new Promise(function (resolve) {
      var polls = 0;
      (function poll() {
        polls++;
        if (coreReady() || polls >= POLL_LIMIT) resolve();
        else setTimeout(poll, POLL_MS);
      })();
    });
  }

  function checkCore() {
    var R = core();
    if (!R || !R.async) throw new Error('RAMU3D nicht initialisiert');
    if (typeof THREE === 'undefined') throw new Error('THREE.js nicht verfuegbar');
  }

  function isBuildable(object) {
    return Boolean(object) && object.visible !== false && object.type !== 'parameter' &&
      typeof object.vid === 'string' && object.vid !== '';
  }

  function activeTabDocument() {
    var tabs = core() && core().tabs;
    if (!tabs || typeof tabs !== 'object') return null;
    var element = document.querySelector('[data-ramu3d-tab]');
    var tab = element && element.getAttribute('data-ramu3d-tab');
    var entry = tab && Object.prototype.hasOwnProperty.call(tabs, tab) ? tabs[tab] : null;
    return entry && entry.file && Array.isArray(entry.file.objects) ? entry.file : null;
  }

  // In preview the preview mesh is built first; the objects' own meshes stay hidden under it until it ends.
  function requestPreviewFirst() {
    var preview = core().panel && core().panel.preview;
    if (preview && preview.isActive === true && typeof preview.generatePreview === 'function') preview.generatePreview();
  }

  // The tab's first builds wait for the view's first frame, as the start sequence's own do.
  function regenerateActiveTab() {
    var R = core();
    if (R.threem && typeof R.threem.afterFirstFrame === 'function') R.threem.afterFirstFrame(regenerateNow);
    else regenerateNow();
  }

  function regenerateNow() {
    var R = core();
    if (typeof R.async.generate !== 'function' || !R.tabs || typeof R.tabs !== 'object') return;
    var file = activeTabDocument();
    if (!file) return;
    requestPreviewFirst();
    var count = 0;
    file.objects.filter(isBuildable).forEach(function (object) {
      try {
        R.async.generate(file, object.vid, 'threem', VIEW_RESOLUTION);
        count++;
      } catch (error) {
        console.error(TAG + ' regenerate ' + object.vid + ' failed:', error);
      }
    });
    if (R.editor2d && typeof R.editor2d.refresh === 'function') R.editor2d.refresh(file);
    if (count > 0) console.log(TAG + ' regeneriere ' + count + ' Objekte im aktiven Tab mit Manifold-Engine');
  }

  function notifyDone(vid) {
    var queue = core().async.viewQueue;
    if (queue && typeof queue.notifyDone === 'function') queue.notifyDone(vid);
  }

  // The document as the engines get it (outlines of text and pictures worked out), shared by the jobs of one
  // task for the same document: a tab's views are asked for in one loop. Fonts and pictures that arrive
  // later arrive in a later task. Each request carries only the attachments its build can read.
  var preparedInTask = null;
  // Texts at least this long are compared as texts, not written into the document's key.
  var LONG_TEXT = 65536;

  // What tells two documents apart: their JSON text with every long text standing as one mark, and the long
  // texts in the order they stand. A mesh of 100 MB is compared by a look at its text, not written out at
  // every request. Short texts that begin like the mark get one more mark, so no text reads as another.
  function documentKey(document) {
    var long = [];
    var text = JSON.stringify(document, function (key, value) {
      if (typeof value !== 'string') return value;
      if (value.length >= LONG_TEXT) {
        long.push(value);
        return '\u0000';
      }
      return value.charAt(0) === '\u0000' ? '\u0000' + value : value;
    });
    return { text: text, long: long };
  }

  function sameKey(a, b) {
    return a.text === b.text && a.long.length === b.long.length && a.long.every(function (text, i) { return text === b.long[i]; });
  }

  function preparedDocument(document) {
    var key = documentKey(document);
    if (preparedInTask && sameKey(preparedInTask.key, key)) return preparedInTask;
    var working = addon.prepare.cloneForEngine(document);
    addon.prepare.prepareHeightmaps(working);
    addon.prepare.preprocessEngraving(working);
    preparedInTask = { key: key, working: working, texts: new Map() };
    Promise.resolve().then(function () { preparedInTask = null; });
    return preparedInTask;
  }

  // The request text for building vids: the working document with the attachments those builds can read,
  // written once for all requests that read the same ones.
  function requestText(prepared, vids) {
    var engineDocument = RAMU3D.engineDocument.forBuild(prepared.working, vids);
    var key = engineDocument === prepared.working ? 'all' : JSON.stringify(engineDocument.attachments.map(function (a) { return a.vid; }));
    if (!prepared.texts.has(key)) prepared.texts.set(key, JSON.stringify(engineDocument));
    return prepared.texts.get(key);
  }

  // vid null: a job for several objects, whose requests take textFor(vid).
  function prepareJob(document, vid) {
    var prepared = preparedDocument(document);
    return {
      working: prepared.working,
      text: vid === null ? null : requestText(prepared, [vid]),
      textFor: function (id) { return requestText(prepared, [id]); },
      vid: vid,
      modelName: addon.convert.exportName(prepared.working, vid),
      baseName: addon.convert.downloadBaseName(prepared.working, vid),
    };
  }

  function showViewMesh(job, mesh, pair, style) {
    var R = core();
    if (job.vid === '_all_') {
      var preview = R.panel && R.panel.preview;
      pair.colorMesh.userData.previewColor = (preview && preview.mostImportantColor) || PREVIEW_COLOR;
      R.threem.addCSGObject('_preview_', pair, 1);
      return;
    }
    var colored = addon.mesh.meshStride(mesh) >= 6;
    R.threem.addCSGObject(job.vid, pair, style.opacity === 0 && colored ? 1 : style.opacity);
  }

  // A large mesh gets its edge pass from the view's mesh worker: it is shown once its shading is made unless
  // current() says that a newer view of the object was asked for meanwhile, and its crease lines follow.
  function deliverViewMesh(job, mesh, current) {
    var R = core();
    if (!R.threem || typeof R.threem.addCSGObject !== 'function') {
      console.warn(TAG + ' RAMU3D.threem.addCSGObject nicht verfuegbar');
      return;
    }
    var style = addon.convert.objectColor(job.working, job.vid);
    var pair = addon.convert.meshGLToViewMesh(mesh, style.color, style.opacity);
    var geometry = pair.colorMesh.geometry;
    if (!R.viewMeshWorker || !window.RAMUEdge || !R.viewMeshWorker.isLarge(geometry.index.count / 3)) {
      showViewMesh(job, mesh, pair, style);
      return;
    }
    var color = geometry.getAttribute('color');
    var parts = R.viewMeshWorker.viewArrays(geometry.getAttribute('position').array, color ? color.array : null, geometry.index.array);
    var shown = parts.mesh.then(function (arrays) {
      geometry.userData.viewArrays = arrays;
    }, function (error) {
      console.error(TAG + ' Netz-Worker:', error);
    }).then(function () {
      if (current()) showViewMesh(job, mesh, pair, style);
    });
    shown.then(function () { return parts.lines; }).then(function (lines) {
      R.threem.addEdgeLines(job.vid === '_all_' ? '_preview_' : job.vid, pair.colorMesh, lines);
    }, function (error) {
      console.error(TAG + ' Netz-Worker, Kanten:', error);
    });
  }

  function segmentsOf(resolution) {
    if (addon.status !== 'ready') return saved.segmentsOf(resolution);
    return addon.mesh.RESOLUTION_MULTIPLIER * (resolution || 64);
  }

  // The resolution an export of the job's object is built at: where the estimate of what it is built from
  // passes the triangle bound, the one of the most segments under it (a fraction of a resolution step where
  // that is what fits), so that the tool is never asked for more.
  function fittingResolution(job, resolution) {
    var multiplier = addon.mesh.RESOLUTION_MULTIPLIER;
    var asked = multiplier * (resolution || 64);
    var segments = RAMU3D.csgOps.estimate.fittingResolution(job.working, [job.vid], asked, function (s) { return s; });
    return segments === asked ? resolution : segments / multiplier;
  }

  // An export's notice from its start to its end; a file built with fewer segments than asked for says so.
  function exportRun(format, job, resolution) {
    var key = format.toLowerCase() + ':' + job.vid;
    var asked = segmentsOf(resolution);
    core().exportStarted(format, key);
    return {
      offered: function (file) {
        core().exportDone(key);
        if (file.built !== asked) core().exportLowered(format, asked, file.built);
      },
      ended: function () { core().exportDone(key); },
    };
  }

  function stlDownload(job, aim, resolution, fallback) {
    var fileName = aim === 'stl' ? job.baseName + '.stl' : (aim.slice(aim.indexOf('!') + 1) || 'model') + '.stl';
    var run = exportRun('STL', job, resolution);
    Promise.resolve().then(function () {
      return road.stl(job, fittingResolution(job, resolution));
    }).then(function (file) {
      if (!file) return run.ended();
      core().offerDownload(file.blob, fileName);
      run.offered(file);
    }).catch(function (error) {
      console.error(TAG + ' ' + road.errors.stl, error);
      run.ended();
      if (isBoundFailure(error)) core().exportFailed('STL', error);
      else fallback();
    });
  }

  function oneObject3mf(job, resolution) {
    var run = exportRun('3MF', job, resolution);
    Promise.resolve().then(function () {
      return road.one3mf(job, fittingResolution(job, resolution));
    }).then(function (file) {
      if (!file) return run.ended();
      core().offerDownload(file.blob, job.baseName + '.3mf');
      run.offered(file);
    }).catch(function (error) {
      console.error(TAG + ' ' + road.errors.one3mf, error);
      run.ended();
      core().exportFailed('3MF', error);
    });
  }

  function view(job, resolution, fallback) {
    var vid = job.vid;
    var wantColors = vid !== '_all_' && addon.prepare.needsSourceColors(job.working, vid);
    var ticket = ++viewCounter;
    latestView.set(vid, ticket);
    // Native and worker replies report the end first; a build on the page reports it after delivering.
    var onPage = road === addon.roads.wasm && !addon.worker;
    var errorTag = onPage ? 'generate error:' : road.errors.view;
    var completed = false;
    function complete() {
      if (completed) return;
      completed = true;
      notifyDone(vid);
    }
    // Each answer is handled in a turn of its own: the answers of a document's many small objects come
    // together, and handled in one stretch with the open's other steps they held the page for half a second.
    road.view(job, resolution, wantColors).then(RAMU3D.nextTurn).then(function (mesh) {
      if (!onPage) complete();
      var current = function () { return latestView.get(vid) === ticket; };
      if (mesh && current()) deliverViewMesh(job, mesh, current);
      complete();
    }).catch(function (error) {
      console.error(TAG + ' ' + errorTag, error);
      complete();
      if (latestView.get(vid) !== ticket) return;
      if (isBoundFailure(error)) showFailure(vid, error);
      else fallback();
    });
  }

  // A view past a bound fails for good, as the built-in engine's would after its retries.
  function showFailure(vid, error) {
    var R = core();
    if (R.threem && typeof R.threem.setErrorState === 'function') R.threem.setErrorState(vid, messageOf(error));
  }

  function isHidden(document, vid) {
    return ((document && document.objects) || []).some(function (o) { return o && o.vid === vid && o.visible === false; });
  }

  // attempt: the built-in engine's count of retries, which come back here; it goes on to the built-in engine,
  // so that an object that fails on both roads ends after the built-in engine's last retry.
  function generate(document, vid, aim, resolution, attempt) {
    if (addon.status !== 'ready') return saved.generate(document, vid, aim, resolution, attempt);
    if (isHidden(document, vid)) return undefined;
    var builtIn = function () { return saved.generate(document, vid, aim, resolution, attempt); };
    var fallback = function () {
      try {
        builtIn();
      } catch (error) {
        // The built-in engine reports its own failures.
      }
    };
    try {
      var job = prepareJob(document, vid);
      if (aim === 'stl' || (typeof aim === 'string' && aim.indexOf('download!') === 0)) stlDownload(job, aim, resolution, fallback);
      else if (aim === '3mf') oneObject3mf(job, resolution);
      else view(job, resolution, fallback);
    } catch (error) {
      console.error(TAG + ' generate error:', error);
      fallback();
    }
    return undefined;
  }

  // One object's mesh for an export of several formats: a promise of { mesh, asked, built }; a failure other
  // than a bound's is the built-in engine's to build.
  function generateExportMesh(document, vid, resolution) {
    if (addon.status !== 'ready') return saved.generateExportMesh(document, vid, resolution);
    return Promise.resolve().then(function () {
      var job = prepareJob(document, vid);
      return road.exportMesh(job, resolution, addon.prepare.needsSourceColors(job.working, vid));
    }).then(function (made) {
      return made || { mesh: null, asked: segmentsOf(resolution), built: segmentsOf(resolution) };
    }, function (error) {
      console.error(TAG + ' ' + road.errors.exportMesh, error);
      if (isBoundFailure(error)) throw error;
      return saved.generateExportMesh(document, vid, resolution);
    });
  }

  function generateCAGs(document, vids, resolution, callback) {
    if (typeof callback !== 'function' && typeof resolution === 'function') {
      callback = resolution;
      resolution = VIEW_RESOLUTION;
    }
    if (addon.status !== 'ready') return saved.generateCAGs(document, vids, resolution, callback);
    try {
      var job = prepareJob(document, null);
      var ids = vids || [];
      Promise.all(ids.map(function (vid) {
        return road.contour(job, vid, resolution).then(function (cag) {
          return { vid: vid, cag: cag };
        }, function (error) {
          console.error(TAG + ' generateCAGs(' + vid + ') error:', error);
          return { vid: vid, cag: null, error: messageOf(error) };
        });
      })).then(callback);
    } catch (error) {
      console.error(TAG + ' generateCAGs error:', error);
      try {
        saved.generateCAGs(document, vids, resolution, callback);
      } catch (builtInError) {
        callback([]);
      }
    }
    return undefined;
  }

  function generateStlBuffers(document, vids, resolution, progress, done) {
    if (addon.status !== 'ready') {
      if (saved && typeof saved.generateStlBuffers === 'function') return saved.generateStlBuffers(document, vids, resolution, progress, done);
      return done([]);
    }
    if (!Array.isArray(vids) || !vids.length) return done([]);
    try {
      var job = prepareJob(document, null);
      var results = new Array(vids.length);
      var finished = 0;
      vids.forEach(function (vid, index) {
        road.stlBuffer(job, vid, resolution).then(function (entry) {
          results[index] = { vid: vid, stlBuffer: entry.stlBuffer, error: entry.error };
          finished++;
          if (typeof progress === 'function') progress(vid, finished, vids.length);
          if (finished === vids.length) done(results);
        });
      });
    } catch (error) {
      console.error(TAG + ' generateStlBuffers error:', error);
      done([]);
    }
    return undefined;
  }

  function install(chosen) {
    var engine = core().async;
    road = chosen;
    addon.status = 'ready';
    edgeConfig().lineCreaseDeg = CREASE_DEG;
    saved = {
      generate: engine.generate, generateCAGs: engine.generateCAGs, generateStlBuffers: engine.generateStlBuffers,
      generateExportMesh: engine.generateExportMesh, segmentsOf: engine.segmentsOf,
    };
    engine.generate = generate;
    engine.generateCAGs = generateCAGs;
    engine.generateStlBuffers = generateStlBuffers;
    engine.generateExportMesh = generateExportMesh;
    engine.segmentsOf = segmentsOf;
  }

  function activateNativeEngine() {
    addon.native = true;
    install(addon.roads.native);
    regenerateActiveTab();
    console.log(TAG + ' aktiv (native Subprozess-Engine, ersetzt csg.js-Worker).');
  }

  function activateWasmEngine(module) {
    moduleValue = module;
    if (addon.worker) addon.wasm.listenToWorker(addon.worker);
    install(addon.roads.wasm);
    regenerateActiveTab();
    console.log(TAG + ' aktiv (Manifold-Engine im Web Worker, ersetzt csg.js-Worker).');
  }

  function tryNative() {
    if (!addon.roads.hostInvoke()) return Promise.resolve(false);
    return addon.roads.native.probe()
      .then(function (answer) {
        if (!answer || answer.ok !== true) {
          console.log(TAG + ' probe ohne ok - WASM-Fallback.');
          return false;
        }
        return waitForCore().then(function () {
          checkCore();
          activateNativeEngine();
          return true;
        });
      })
      .catch(function (error) {
        console.log(TAG + ' nativer Pfad nicht verfuegbar (' + messageOf(error) + ') - WASM-Fallback.');
        return false;
      });
  }

  function startWasm() {
    return addon.wasm.loadWasm().then(function (module) {
      try {
        addon.wasm.startWorker();
      } catch (error) {
        addon.worker = null;
        console.error(TAG + ' Worker konnte nicht erstellt werden, threem faellt auf sync zurueck:', error);
      }
      return waitForCore().then(function () {
        checkCore();
        activateWasmEngine(module);
      });
    });
  }

  function startFailed(error) {
    addon.status = 'failed';
    if (window.RAMU3DEdgeConfig) {
      var config = window.RAMU3DEdgeConfig;
      config.lineCreaseDeg = config.webDefaultLineCreaseDeg === undefined ? CREASE_DEG : config.webDefaultLineCreaseDeg;
    }
    if (error && error.engineFilesMissing) {
      console.log(TAG + ' Engine-Dateien fehlen neben der Seite (' + messageOf(error) + ') - csg.js rechnet.');
    } else {
      addon.convert.showEngineNotice(messageOf(error));
      console.error(TAG + ' konnte nicht geladen werden:', error);
    }
    var file = activeTabDocument();
    if (!file) return;
    requestPreviewFirst();
    file.objects.filter(isBuildable).forEach(function (object) {
      try {
        core().async.generate(file, object.vid, 'threem', VIEW_RESOLUTION);
      } catch (ignored) {
        // The built-in engine shows what it can; one object's failure leaves the others.
      }
    });
  }

  addon.started = tryNative()
    .then(function (nativeActive) { return nativeActive ? undefined : startWasm(); })
    .catch(startFailed);
})();
