// View request queue: per object at most one view generation in flight and one newest request waiting,
// with a stall guard that releases an object whose generation never reports its end.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  RAMU3D.async = RAMU3D.async || {};
  RAMU3D.csg = RAMU3D.csg || {};

  var VIEW_RESOLUTION = 32;
  // The requests of a document's objects go out this many milliseconds a turn: a request that reads a mesh of
  // 67 MB makes its text of 67 MB, and the three of a large document made in one turn held the page for half a
  // second.
  var REQUESTS_TURN_MS = 50;

  var queue = {
    inFlight: new Set(),
    pending: new Map(),
    stall: new Map(),
    STALL_MS: 15000,
    // How many view builds each object has had dispatched since the page started.
    builds: new Map(),
    // The id of the document whose objects the view shows (the start sequence names the start document).
    shownDocument: null,
    // The document's objects whose requests go out in a later turn, by id, in their order.
    later: new Map(),
    laterTimer: null,
  };
  var idleWaiters = [];

  function outstanding() {
    return Array.from(new Set(Array.from(queue.inFlight).concat(Array.from(queue.pending.keys()), Array.from(queue.later.keys()))));
  }

  // Called whenever a request ends or is dropped: hands the waiters the news once nothing is left to build.
  function wakeIdleWaiters() {
    if (outstanding().length || !idleWaiters.length) return;
    var waiting = idleWaiters;
    idleWaiters = [];
    waiting.forEach(function (callback) { callback(); });
  }

  function stopStall(vid) {
    clearTimeout(queue.stall.get(vid));
    queue.stall.delete(vid);
  }

  queue.dispatch = function (file, vid, resolution) {
    queue.later.delete(vid);
    queue.inFlight.add(vid);
    queue.builds.set(vid, (queue.builds.get(vid) || 0) + 1);
    stopStall(vid);
    queue.stall.set(vid, setTimeout(function () {
      console.warn('[RAMU3D.async] Stall-Guard fuer ' + vid + ' - Generierung gilt als abgeschlossen.');
      queue.notifyDone(vid);
    }, queue.STALL_MS));
    try {
      RAMU3D.async.generate(file, vid, 'threem', resolution || VIEW_RESOLUTION);
    } catch (error) {
      console.error('[RAMU3D.async] requestView dispatch error:', error);
      queue.notifyDone(vid);
    }
  };

  function dropLater() {
    clearTimeout(queue.laterTimer);
    queue.laterTimer = null;
    queue.later.clear();
  }

  // Sends the waiting requests in their order until the turn's time is up, the rest in the next turn.
  function requestLater() {
    queue.laterTimer = null;
    var started = Date.now();
    var waiting = Array.from(queue.later);
    for (var i = 0; i < waiting.length; i++) {
      if (i > 0 && Date.now() - started >= REQUESTS_TURN_MS) {
        queue.laterTimer = setTimeout(requestLater, 0);
        return;
      }
      if (queue.later.get(waiting[i][0]) === waiting[i][1]) RAMU3D.async.requestView(waiting[i][1], waiting[i][0], VIEW_RESOLUTION);
    }
  }

  queue.notifyDone = function (vid) {
    if (!queue.inFlight.has(vid) && !queue.pending.has(vid)) return;
    stopStall(vid);
    queue.inFlight.delete(vid);
    var next = queue.pending.get(vid);
    if (next) {
      queue.pending.delete(vid);
      queue.dispatch(next.file, vid, next.resolution);
    }
    wakeIdleWaiters();
  };

  queue.forget = function (vid) {
    queue.pending.delete(vid);
    wakeIdleWaiters();
  };

  queue.clear = function () {
    dropLater();
    queue.pending.clear();
    queue.stall.forEach(function (timer) { clearTimeout(timer); });
    queue.stall.clear();
    queue.inFlight.clear();
    wakeIdleWaiters();
  };

  // The ids of the objects whose views are being built or wait to be.
  queue.outstanding = outstanding;

  // Calls back once no view is being built or waits to be, at once when none is; the end of a build is noted
  // before its mesh is shown, so a caller looks at the view in a later task. Answers a function that cancels.
  queue.whenIdle = function (callback) {
    idleWaiters.push(callback);
    wakeIdleWaiters();
    return function () {
      idleWaiters = idleWaiters.filter(function (waiting) { return waiting !== callback; });
    };
  };

  RAMU3D.async.viewQueue = queue;

  RAMU3D.async.requestView = function (file, vid, resolution) {
    if (queue.inFlight.has(vid) || queue.pending.has(vid)) {
      queue.pending.set(vid, { file: file, resolution: resolution || VIEW_RESOLUTION });
      return;
    }
    queue.dispatch(file, vid, resolution);
  };

  // Another document is framed once its views have come; the shown one built again (an undo, an agent's edit, a
  // merge) keeps the camera where the user left it, unless an object comes up outside the view.
  RAMU3D.csg.generateAll = function (file) {
    var another = file.vid === undefined || file.vid !== queue.shownDocument;
    queue.shownDocument = file.vid;
    if (RAMU3D.threem) RAMU3D.threem.clear();
    else queue.clear();
    if (typeof RAMU3D.csg.noteShownDocument === 'function') RAMU3D.csg.noteShownDocument(file);
    (file.objects || []).forEach(function (object) {
      var visible = !('visible' in object) || Boolean(object.visible);
      if (visible && object.type !== 'parameter') queue.later.set(object.vid, file);
    });
    requestLater();
    if (another && RAMU3D.threem && typeof RAMU3D.threem.scheduleAutoFit === 'function') RAMU3D.threem.scheduleAutoFit();
    if (RAMU3D.editor2d && typeof RAMU3D.editor2d.refresh === 'function') RAMU3D.editor2d.refresh(file);
  };
})(typeof window !== 'undefined' ? window : self);
