// The built-in geometry engine: builds objects in the geometry worker (or in the page without one) and sends
// each result where the request's aim says: the 3D view, an STL or a 3MF download, or a batch callback. A
// message to the worker carries only the attachments its build can read.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  RAMU3D.async = RAMU3D.async || {};
  var pool = RAMU3D.async.workerPool;

  var RETRY_RESOLUTIONS = [32, 24, 16];
  var WAVE_DELAY_MS = 2000;
  var VIEW_RESOLUTION = 32;
  var STL_RESOLUTION = 64;
  var PREVIEW_COLOR = '#3498db';

  var latestSeqByVid = new Map();
  var retryEntries = new Map();
  var waveTimer = null;

  function noop() {}

  // The one place where the engine has the document model solve expressions and resolve dropdown texts.
  function solvedCopy(file) {
    return RAMU3D.utils.resolveDropdowns(RAMU3D.parameter.solveAllObjects(file));
  }

  function isViewAim(aim) {
    return !aim || aim === 'threem';
  }

  function notifyDone(vid) {
    RAMU3D.async.viewQueue.notifyDone(vid);
  }

  function openDocument() {
    var tabId = (RAMU3D.currentCtx && RAMU3D.currentCtx.tabid) || 'tab1';
    var tab = RAMU3D.tabs[tabId];
    return tab ? tab.file : null;
  }

  function passesGate(vid, aim) {
    if ((typeof aim === 'string' && aim !== '' && aim !== 'threem') || vid === '_all_' || !RAMU3D.tabs) return true;
    var file = openDocument();
    return Boolean(file && Array.isArray(file.objects) && RAMU3D.csgOps.findObject(file, vid));
  }

  function view() {
    return RAMU3D.threem && typeof RAMU3D.threem.addCSGObject === 'function' ? RAMU3D.threem : null;
  }

  function reportError(vid, message) {
    if (view()) RAMU3D.threem.setErrorState(vid, message);
  }

  function hasPolygonColors(solid) {
    return solid.polygons.some(function (polygon) { return Boolean(polygon.shared && polygon.shared.color); });
  }

  // What an export is called: one object's export after the object, the whole document's after the document.
  function exportName(file, vid) {
    var object = vid && vid !== '_all_' ? RAMU3D.csgOps.findObject(file, vid) : null;
    return object && object.name ? String(object.name) : file.name || 'model';
  }

  function downloadName(file, vid) {
    return exportName(file, vid).replace(/\//g, '_');
  }

  function buildSolid(solved, vid, resolution) {
    return RAMU3D.csgFromCAG(RAMU3D.csgOps(solved, vid, resolution));
  }

  // Converts and hands the solid to the view; raises what the conversion raises.
  function show(solved, vid, solid) {
    var threem = view();
    if (!threem || !(root.THREE && THREE.CSG)) return;
    var record = THREE.CSG.fromCSG(solid);
    if (vid === '_all_') {
      var preview = RAMU3D.panel && RAMU3D.panel.preview && RAMU3D.panel.preview.mostImportantColor;
      record.colorMesh.userData.previewColor = preview || PREVIEW_COLOR;
      threem.addCSGObject('_preview_', record, 1);
      return;
    }
    var object = RAMU3D.csgOps.findObject(solved, vid);
    var text = object && object.color ? object.color.color : undefined;
    var opacity = typeof text === 'string' && text ? RAMU3D.csgOps.parseColor(text).a : 1;
    if (opacity === 0 && hasPolygonColors(solid)) opacity = 1;
    threem.addCSGObject(vid, record, opacity);
  }

  function downloadStl(solid, fileName) {
    RAMU3D.offerDownload(new Blob([solid.toStlBinary()], { type: 'application/octet-stream' }), fileName + '.stl');
  }

  // What an export aim shows while it is made and when it ends.
  function exportKey(aim, vid) {
    return aim + ':' + vid;
  }

  // An export that ends without a file: its notice goes, the failure is told.
  function exportFailed(vid, aim, error) {
    RAMU3D.exportDone(exportKey(aim, vid));
    RAMU3D.exportFailed(aim.toUpperCase(), error);
  }

  // An export whose file was offered; lowered: the resolution asked for and the one built, when they differ.
  function exportOffered(vid, aim, lowered) {
    RAMU3D.exportDone(exportKey(aim, vid));
    if (lowered) RAMU3D.exportLowered(aim.toUpperCase(), lowered.asked, lowered.built);
  }

  function download3mf(solved, vid, solid, lowered) {
    RAMU3D['3mf']
      .exportCSG(solid, { unit: 'millimeter', name: exportName(solved, vid) })
      .then(function (blob) {
        RAMU3D.offerDownload(blob, downloadName(solved, vid) + '.3mf');
        exportOffered(vid, '3mf', lowered);
      })
      .catch(function (error) {
        console.error('3MF Download Error:', error);
        exportFailed(vid, '3mf', error);
      });
  }

  // The downloads of one solid by aim; errors on the way are logged, never raised.
  function deliverFile(solved, vid, aim, solid, lowered) {
    if (aim === 'stl') {
      try {
        downloadStl(solid, downloadName(solved, vid));
      } catch (error) {
        console.error('STL Download Error:', error);
        exportFailed(vid, aim, error);
        return;
      }
      exportOffered(vid, aim, lowered);
      return;
    }
    try {
      download3mf(solved, vid, solid, lowered);
    } catch (error) {
      console.error('3MF Download Error:', error);
      exportFailed(vid, aim, error);
    }
  }

  function route(solved, vid, aim, solid, lowered) {
    if (aim === 'stl' || aim === '3mf') {
      deliverFile(solved, vid, aim, solid, lowered);
      return;
    }
    try {
      show(solved, vid, solid);
    } catch (error) {
      console.error('Three.js Conversion Error (' + vid + '):', error);
      reportError(vid, error.message);
    }
  }

  function runWave() {
    waveTimer = null;
    if (!retryEntries.size) return;
    var entries = Array.from(retryEntries);
    retryEntries.clear();
    pool.markHeavy();
    console.info('[RAMU3D.async] Fertigstellungs-Welle fuer ' + entries.length + ' Objekt(e) eingeplant.');
    entries.forEach(function (entry) {
      var next = entry[1].attempt;
      RAMU3D.async.generate(entry[1].file, entry[0], 'threem', RETRY_RESOLUTIONS[Math.min(next - 2, 2)], next);
    });
  }

  // Attempt 0 is retried at once on a fresh worker; view requests then in waves at falling resolutions.
  function retry(file, vid, aim, resolution, attempt, error) {
    if (attempt === 0) {
      pool.recycleWorker('error-retry');
      RAMU3D.async.generate(file, vid, aim, resolution, 1);
      return;
    }
    if (attempt <= 3 && isViewAim(aim)) {
      retryEntries.set(vid, { file: file, attempt: attempt + 1 });
      var next = RETRY_RESOLUTIONS[Math.min(attempt - 1, 2)];
      console.warn('[RAMU3D.async] ' + vid + ' fehlgeschlagen - Fertigstellungs-Welle eingeplant (naechste Aufloesung ' + next + ').');
      if (!waveTimer) waveTimer = setTimeout(runWave, WAVE_DELAY_MS);
      return;
    }
    console.error('CSG Worker Error (' + vid + '):', error);
    if (aim === 'stl' || aim === '3mf') exportFailed(vid, aim, error);
    reportError(vid, error);
  }

  // The resolutions asked for and built, when a file was lowered to keep within the triangle bound.
  function loweredFrom(asked, built) {
    return built !== undefined && built !== asked ? { asked: asked, built: built } : null;
  }

  function buildInPage(solved, vid, aim, resolution) {
    if (aim === 'stl' || aim === '3mf') {
      var made;
      try {
        made = RAMU3D.csgOps.estimate.buildWithinBound(solved, vid, resolution, function (r) { return buildSolid(solved, vid, r); });
      } catch (error) {
        console.error(aim === 'stl' ? 'STL Download Error:' : '3MF Download Error:', error);
        exportFailed(vid, aim, error);
        return;
      }
      deliverFile(solved, vid, aim, made.result, loweredFrom(resolution, made.resolution));
      return;
    }
    try {
      show(solved, vid, buildSolid(solved, vid, resolution));
    } catch (error) {
      console.error('CSG Error (sync):', error);
      reportError(vid, error.message);
    }
    notifyDone(vid);
  }

  function buildJob(file, solved, vid, aim, resolution, attempt) {
    return function () {
      if (!passesGate(vid, aim)) {
        notifyDone(vid);
        return;
      }
      var worker = pool.ensureWorker();
      if (!worker) {
        buildInPage(solved, vid, aim, resolution);
        return;
      }
      var message = { file: RAMU3D.engineDocument.forBuild(solved, [vid]), vid: vid, aim: aim, resolution: resolution };
      var seq = pool.request(worker, message, function (answer) {
        if (answer.csgData) pool.noteResult(answer.csgData);
        notifyDone(vid);
        if (latestSeqByVid.get(vid) > answer.seq) return;
        if (answer.error) {
          retry(file, vid, aim, resolution, attempt, answer.error);
          return;
        }
        retryEntries.delete(vid);
        route(solved, vid, aim, CSG.fromCompactBinary(answer.csgData), loweredFrom(resolution, answer.resolution));
      }, function (reason) {
        // A worker replaced before it answered (it crashed) leaves no export unanswered.
        if (aim === 'stl' || aim === '3mf') exportFailed(vid, aim, 'Rechen-Worker ersetzt (' + reason + ')');
      });
      latestSeqByVid.set(vid, seq);
    };
  }

  RAMU3D.async.generate = function (file, vid, aim, resolution, attempt) {
    attempt = attempt || 0;
    // Early exits still end the view request, so the object is free at once rather than after the stall guard.
    if (!passesGate(vid, aim)) {
      if (isViewAim(aim)) notifyDone(vid);
      return;
    }
    var object = RAMU3D.csgOps.findObject(file, vid);
    if (object && object.visible === false) {
      if (isViewAim(aim)) notifyDone(vid);
      return;
    }
    var solved = solvedCopy(file);
    if (aim === 'stl' || aim === '3mf') RAMU3D.exportStarted(aim.toUpperCase(), exportKey(aim, vid));
    if (isViewAim(aim) || aim === 'stl' || aim === '3mf') {
      pool.enqueueJob(buildJob(file, solved, vid, aim, resolution, attempt));
    } else if (typeof aim === 'string' && aim.indexOf('download') !== -1) {
      try {
        downloadStl(buildSolid(solved, vid, resolution), aim.split('!')[1] || 'model');
      } catch (error) {
        console.error('STL Download Error:', error);
      }
    }
  };

  function readOutline(form) {
    try {
      return form ? CAG.fromCompactBinary(form) : null;
    } catch (error) {
      return null;
    }
  }

  function outlineInPage(solved, vid, resolution) {
    try {
      return { vid: vid, cag: RAMU3D.csgOps(solved, vid, resolution, '2d') };
    } catch (error) {
      return { vid: vid, cag: null, error: error.message };
    }
  }

  RAMU3D.async.generateCAGs = function (file, vids, resolution, callback) {
    callback = callback || noop;
    if (!vids || !vids.length) {
      callback([]);
      return;
    }
    resolution = resolution || VIEW_RESOLUTION;
    var solved = solvedCopy(file);
    if (!pool.ensureWorker()) {
      callback(vids.map(function (vid) { return outlineInPage(solved, vid, resolution); }));
      return;
    }
    pool.enqueueJob(function () {
      var worker = pool.ensureWorker();
      if (!worker) {
        callback([]);
        return;
      }
      var message = { op: 'cag-list', file: RAMU3D.engineDocument.forBuild(solved, vids), vids: vids, resolution: resolution };
      pool.request(worker, message, function (answer) {
        if (answer.error) {
          console.error('CAG Worker Error:', answer.error);
          callback([]);
          return;
        }
        callback(answer.results.map(function (result, i) {
          var outline = { vid: vids[i], cag: result ? readOutline(result.cagData) : null };
          if (result && result.error) outline.error = result.error;
          return outline;
        }));
      }, function () {
        callback([]);
      });
    });
  };

  RAMU3D.async.generateStlBuffers = function (file, vids, resolution, progress, done) {
    progress = progress || noop;
    done = done || noop;
    if (!vids || !vids.length) {
      done([]);
      return;
    }
    resolution = resolution || STL_RESOLUTION;
    var solved = solvedCopy(file);
    var slots = vids.map(function () { return null; });
    var open = vids.length;
    function finish(i, bytes, error) {
      if (slots[i]) return;
      slots[i] = { vid: vids[i], stlBuffer: bytes || null, error: error || null };
      open--;
      progress(vids[i], vids.length - open, vids.length);
      if (!open) done(slots);
    }
    function stlOf(solid, i) {
      try {
        finish(i, solid().toStlBinary(), null);
      } catch (error) {
        finish(i, null, error.message);
      }
    }
    if (!pool.ensureWorker()) {
      vids.forEach(function (vid, i) { stlOf(function () { return buildSolid(solved, vid, resolution); }, i); });
      return;
    }
    vids.forEach(function (vid, i) {
      pool.enqueueJob(function () {
        var worker = pool.ensureWorker();
        if (!worker) {
          finish(i, null, 'CSG Worker nicht verfuegbar');
          return;
        }
        pool.request(worker, { file: RAMU3D.engineDocument.forBuild(solved, [vid]), vid: vid, aim: 'stl', resolution: resolution }, function (answer) {
          if (answer.csgData) pool.noteResult(answer.csgData);
          if (answer.error) finish(i, null, answer.error);
          else stlOf(function () { return CSG.fromCompactBinary(answer.csgData); }, i);
        }, function (reason) {
          finish(i, null, 'CSG Worker ersetzt (' + reason + ')');
        });
      });
    });
  };

  // The segments of a circle this engine builds at a resolution: the resolution itself.
  RAMU3D.async.segmentsOf = function (resolution) {
    return resolution;
  };

  function exportMeshOf(solid, asked, built) {
    return { mesh: RAMU3D.exportMesh.fromPolygons(solid), asked: asked, built: built === undefined ? asked : built };
  }

  // One object's mesh for an export of several formats, within the triangle bound: a promise of { mesh, asked,
  // built } (the mesh null when the solid is empty), rejected with the build's failure.
  RAMU3D.async.generateExportMesh = function (file, vid, resolution) {
    var solved = solvedCopy(file);
    if (!pool.ensureWorker()) {
      return Promise.resolve().then(function () {
        var made = RAMU3D.csgOps.estimate.buildWithinBound(solved, vid, resolution, function (r) { return buildSolid(solved, vid, r); });
        return exportMeshOf(made.result, resolution, made.resolution);
      });
    }
    return new Promise(function (resolve, reject) {
      pool.enqueueJob(function () {
        var worker = pool.ensureWorker();
        if (!worker) return reject(new Error('CSG Worker nicht verfuegbar'));
        pool.request(worker, { file: RAMU3D.engineDocument.forBuild(solved, [vid]), vid: vid, aim: 'stl', resolution: resolution }, function (answer) {
          if (answer.csgData) pool.noteResult(answer.csgData);
          if (answer.error) return reject(new Error(answer.error));
          try {
            resolve(exportMeshOf(CSG.fromCompactBinary(answer.csgData), resolution, answer.resolution));
          } catch (error) {
            reject(error);
          }
        }, function (reason) {
          reject(new Error('CSG Worker ersetzt (' + reason + ')'));
        });
      });
    });
  };

  RAMU3D.async.terminate = function () {
    pool.recycleWorker('terminate');
  };

  if (typeof root.addEventListener === 'function') {
    root.addEventListener('beforeunload', function () { RAMU3D.async.terminate(); });
  }
})(typeof window !== 'undefined' ? window : self);
