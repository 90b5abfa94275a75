// The geometry worker and its job queue: the worker is assembled from the page's own script blocks, runs one
// job at a time and is replaced regularly to give back the memory the solid library leaves behind.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  RAMU3D.async = RAMU3D.async || {};

  var REQUIRED_BLOCKS = ['csg-1', 'csg-2-formats', 'ramu-csg', 'parameter', 'stl-parser'];

  var pool = {
    // The worker's program in this order; earcut closes the loft caps against their walls.
    WORKER_BLOCKS: ['earcut', 'csg-1', 'csg-2-formats', 'stl-parser', 'ramu-utils', 'polygon-clipping', 'opentype', 'engrave', 'ramu-csg', 'parameter'],
    RECYCLE_AFTER_JOBS: 10,
    HEAVY_RESULT_BYTES: 102400,
    IDLE_RECYCLE_MS: 30000,
  };

  var engineWorker = null;
  var workerUrl = null;
  var nextSeq = 0;
  var jobQueue = [];
  var currentJob = null;
  var openRequests = new Set();
  // Request number -> what to do when the worker is replaced before it answers.
  var abandonHandlers = new Map();
  var idleTimer = null;
  var jobsSinceRecycle = 0;
  var heavyResultSeen = false;

  function later(fn) {
    setTimeout(fn, 0);
  }

  // Runs inside the worker (its source text is appended to the worker program).
  function workerMain(scope) {
    function buffersOf(form) {
      var buffers = [];
      Object.keys(form).forEach(function (key) {
        var value = form[key];
        if (ArrayBuffer.isView(value) && buffers.indexOf(value.buffer) === -1) buffers.push(value.buffer);
      });
      return buffers;
    }
    scope.onmessage = function (event) {
      var data = event.data;
      if (data.op === 'cag-list') {
        try {
          var buffers = [];
          var results = data.vids.map(function (vid) {
            try {
              var shape = RAMU3D.csgOps(data.file, vid, data.resolution || 32, '2d');
              if (!shape || !shape.sides || !shape.sides.length) return { vid: vid, cagData: null };
              var form = shape.toCompactBinary();
              buffers = buffers.concat(buffersOf(form));
              return { vid: vid, cagData: form };
            } catch (error) {
              return { vid: vid, cagData: null, error: (error && error.message) || String(error) };
            }
          });
          scope.postMessage({ op: 'cag-list', results: results, seq: data.seq }, buffers);
        } catch (error) {
          scope.postMessage({ op: 'cag-list', error: (error && error.message) || 'CAG generation failed', results: [], seq: data.seq });
        }
        return;
      }
      try {
        var build = function (resolution) { return RAMU3D.csgFromCAG(RAMU3D.csgOps(data.file, data.vid, resolution)); };
        var resolution = data.resolution || 32;
        // A file keeps within the triangle bound at the finest resolution under it.
        var made = data.aim === 'stl' || data.aim === '3mf' ? RAMU3D.csgOps.estimate.buildWithinBound(data.file, data.vid, resolution, build)
          : { result: build(resolution), resolution: resolution };
        var compact = made.result.toCompactBinary();
        scope.postMessage({ vid: data.vid, csgData: compact, aim: data.aim, seq: data.seq, resolution: made.resolution }, buffersOf(compact));
      } catch (error) {
        scope.postMessage({ vid: data.vid, error: (error && error.message) || 'CSG Generation failed', seq: data.seq });
      }
    };
  }

  function stopIdleTimer() {
    clearTimeout(idleTimer);
    idleTimer = null;
  }

  pool.recycleWorker = function (reason) {
    stopIdleTimer();
    openRequests.clear();
    jobsSinceRecycle = 0;
    heavyResultSeen = false;
    if (currentJob !== null) {
      currentJob = null;
      later(pumpJobs);
    }
    var abandoned = Array.from(abandonHandlers.values());
    abandonHandlers.clear();
    if (engineWorker) {
      try {
        engineWorker.terminate();
      } catch (ignored) {
        // a worker that cannot be terminated is dropped all the same
      }
      engineWorker = null;
      URL.revokeObjectURL(workerUrl);
      console.info('[RAMU3D.async] CSG Worker recycelt (' + reason + ') - Speicher freigegeben.');
    }
    abandoned.forEach(function (handler) { handler(reason); });
  };

  function blockTexts() {
    var texts = {};
    pool.WORKER_BLOCKS.forEach(function (id) {
      var element = document.getElementById(id);
      if (element) texts[id] = element.textContent;
    });
    return texts;
  }

  pool.ensureWorker = function () {
    if (engineWorker) return engineWorker;
    if (typeof Worker === 'undefined') {
      console.error('Web Workers are not supported');
      return null;
    }
    var texts = blockTexts();
    if (REQUIRED_BLOCKS.some(function (id) { return !(id in texts); })) {
      console.warn('CSG Script tags not found - using sync fallback');
      return null;
    }
    try {
      var program = pool.WORKER_BLOCKS.map(function (id) { return texts[id] || ''; })
        .concat('(' + workerMain.toString() + ')(self);')
        .join('\n');
      workerUrl = URL.createObjectURL(new Blob([program], { type: 'text/javascript' }));
      var worker = new Worker(workerUrl);
      worker.addEventListener('error', function (event) {
        console.error('[RAMU3D.async] CSG Worker-Crash:', (event && event.message) || 'unbekannt');
        if (worker === engineWorker) pool.recycleWorker('crash');
      });
      engineWorker = worker;
      return worker;
    } catch (error) {
      console.error('Failed to create CSG Worker:', error);
      return null;
    }
  };

  function jobStarted(seq) {
    openRequests.add(seq);
    stopIdleTimer();
    if (currentJob === 'starting') currentJob = seq;
  }

  function jobAnswered(seq) {
    openRequests.delete(seq);
    abandonHandlers.delete(seq);
    if (currentJob === seq) {
      currentJob = null;
      later(pumpJobs);
    }
    if (openRequests.size === 0) {
      stopIdleTimer();
      idleTimer = setTimeout(function () {
        idleTimer = null;
        if (openRequests.size === 0 && engineWorker) pool.recycleWorker('idle');
      }, pool.IDLE_RECYCLE_MS);
    }
  }

  function pumpJobs() {
    if (currentJob !== null || !jobQueue.length) return;
    if (engineWorker && (heavyResultSeen || jobsSinceRecycle >= pool.RECYCLE_AFTER_JOBS)) {
      pool.recycleWorker(heavyResultSeen ? 'heavy-job' : 'periodic');
    }
    var job = jobQueue.shift();
    currentJob = 'starting';
    try {
      job();
    } catch (error) {
      console.error('[RAMU3D.async] Queued job failed:', error);
      currentJob = null;
      later(pumpJobs);
      return;
    }
    if (currentJob === 'starting') {
      currentJob = null;
      later(pumpJobs);
    }
  }

  pool.enqueueJob = function (job) {
    jobQueue.push(job);
    pumpJobs();
  };

  // Sends one message with the next request number; onAnswer gets the worker's answer to it, onAbandon the
  // reason when the worker is replaced first. Returns the request number.
  pool.request = function (worker, message, onAnswer, onAbandon) {
    var seq = ++nextSeq;
    function listener(event) {
      if (!event.data || event.data.seq !== seq) return;
      worker.removeEventListener('message', listener);
      jobAnswered(seq);
      onAnswer(event.data);
    }
    worker.addEventListener('message', listener);
    if (onAbandon) abandonHandlers.set(seq, onAbandon);
    jobStarted(seq);
    message.seq = seq;
    worker.postMessage(message);
    return seq;
  };

  // Counts a result that came back with a compact form; a large one replaces the worker before the next job.
  pool.noteResult = function (form) {
    var size = 0;
    Object.keys(form).forEach(function (key) {
      if (ArrayBuffer.isView(form[key])) size += form[key].byteLength;
    });
    jobsSinceRecycle++;
    if (size >= pool.HEAVY_RESULT_BYTES) heavyResultSeen = true;
  };

  pool.markHeavy = function () {
    heavyResultSeen = true;
  };

  RAMU3D.async.workerPool = pool;
})(typeof window !== 'undefined' ? window : self);
