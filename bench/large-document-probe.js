'use strict';
// The page side of the large-document benchmark: notes, in the page's clock (milliseconds since 1970), each step
// of opening a document and what it costs: the host calls, whole-document texts made and read (JSON of more than
// 1 MB, with the functions that asked), messages to workers, local storage, the preparation for the engines,
// the first mesh of each object, the autosave's files, and every stretch in which the page did not respond.
// `road` "dialog" opens the file from the main menu's "Öffnen" once the start document is shown; "argument"
// takes the file given on the command line. `still`: the camera and the lights stop turning before the choice.
// `change`: once the document is shown and kept, its first placed object moves by 1 mm, and the probe notes the
// longest turn of the event loop from then until a second after the undo history took the change.
// `tasks`: every callback of a timer, an animation frame, a promise or an event that runs for more than 30 ms
// is noted ("task") with the start of its source, and each "page busy" says how long callbacks ran in it (the
// rest is the engine's and the browser's own work); for placing only: listeners cannot be removed under it.

function probeScript(road, still, change, tasks) {
  return `(function () {
  if (window.__probe) return;
  var BIG = 1 << 20;
  var now = function () { return performance.timeOrigin + performance.now(); };
  var report = function (tag, value) { window.__report(tag, value); };
  window.__probe = true;
  function note(step, detail) { report('step', Object.assign({ step: step, t: now() }, detail || {})); }
  function caller() {
    var lines = String(new Error().stack || '').split('\\n').slice(2, 7);
    return lines.map(function (line) { return line.split('@')[0] || '?'; }).join(' < ');
  }
  function sizeOf(value) {
    return typeof value === 'string' ? value.length : 0;
  }

  var stringify = JSON.stringify;
  JSON.stringify = function () {
    var started = now();
    var text = stringify.apply(JSON, arguments);
    if (sizeOf(text) >= BIG) note('JSON.stringify', { ms: now() - started, chars: text.length, by: caller() });
    return text;
  };
  var parse = JSON.parse;
  JSON.parse = function (text) {
    var started = now();
    var value = parse.apply(JSON, arguments);
    if (sizeOf(text) >= BIG) note('JSON.parse', { ms: now() - started, chars: text.length, by: caller() });
    return value;
  };

${tasks ? `
  (function traceTasks() {
    var TASK_MS = 30;
    function traced(kind, callback) {
      if (typeof callback !== 'function') return callback;
      return function () {
        var started = now();
        try {
          return callback.apply(this, arguments);
        } finally {
          var ms = now() - started;
          traced.ms += ms;
          traced.count++;
          if (ms > TASK_MS) note('task', { kind: kind, ms: ms, at: started, by: String(callback).slice(0, 160) });
        }
      };
    }
    traced.ms = 0;
    traced.count = 0;
    window.__tracedTasks = traced;
    var setTimer = window.setTimeout;
    window.setTimeout = function (callback, delay) {
      var rest = Array.prototype.slice.call(arguments, 2);
      return setTimer.apply(window, [traced('timer', callback), delay].concat(rest));
    };
    var frame = window.requestAnimationFrame;
    window.requestAnimationFrame = function (callback) { return frame.call(window, traced('frame', callback)); };
    var then = Promise.prototype.then;
    Promise.prototype.then = function (fulfilled, rejected) {
      return then.call(this, traced('promise', fulfilled), traced('promise', rejected));
    };
    var listen = EventTarget.prototype.addEventListener;
    EventTarget.prototype.addEventListener = function (type, listener, options) {
      return listen.call(this, type, traced('event ' + type, listener), options);
    };
    var onmessage = Object.getOwnPropertyDescriptor(Worker.prototype, 'onmessage');
    Object.defineProperty(Worker.prototype, 'onmessage', {
      get: function () { return onmessage.get.call(this); },
      set: function (handler) { onmessage.set.call(this, traced('worker message', handler)); },
    });
  })();` : ''}
  var host = window.__RAMU_HOST__;
  var invoke = host.core.invoke;
  host.core.invoke = function (cmd, args) {
    var started = now();
    var quiet = cmd === 'plugin:fs|write_file' && args && args.options && args.options.append;
    var size = args && typeof args.payloadJson === 'string' ? args.payloadJson.length : args && typeof args.text === 'string' ? args.text.length : 0;
    var call = invoke.apply(this, arguments);
    if (!quiet && cmd !== 'ramu_take_opened_file') {
      call.then(function (reply) {
        note('invoke', { cmd: cmd, ms: now() - started, sent: size, answer: sizeOf(reply), at: started, op: args && args.op });
      }, function (error) {
        note('invoke', { cmd: cmd, ms: now() - started, sent: size, failed: String(error).slice(0, 300), at: started, op: args && args.op });
      });
    }
    return call;
  };
  // Calls that carry bytes or answer them (tool runs, attachment files, whole-file reads and writes).
  var invokeBytes = host.core.invokeBytes;
  host.core.invokeBytes = function (cmd, args, data) {
    var started = now();
    var size = data ? data.length || data.byteLength || 0 : 0;
    var quiet = cmd === 'plugin:fs|write_file' && args && args.options && args.options.append;
    var call = invokeBytes.apply(this, arguments);
    if (!quiet) {
      call.then(function (reply) {
        note('invoke', { cmd: cmd, ms: now() - started, sent: size, answer: reply ? reply.length || 0 : 0, at: started, op: args && args.op });
      }, function (error) {
        note('invoke', { cmd: cmd, ms: now() - started, sent: size, failed: String(error).slice(0, 300), at: started, op: args && args.op });
      });
    }
    return call;
  };
  // The open dialog's road reads the file as its pieces.
  var readFileParts = host.fs.readFileParts;
  host.fs.readFileParts = function () {
    var started = now();
    return readFileParts.apply(this, arguments).then(function (pieces) {
      note('host read', { ms: now() - started, bytes: pieces.reduce(function (sum, piece) { return sum + piece.length; }, 0) });
      return pieces;
    }, function (error) {
      note('host read', { ms: now() - started, failed: String(error) });
      throw error;
    });
  };

  var NativeFile = window.File;
  window.File = function (bits, name, options) {
    var started = now();
    var file = new NativeFile(bits, name, options);
    note('File', { ms: now() - started, bytes: file.size });
    return file;
  };
  window.File.prototype = NativeFile.prototype;
  var blobText = Blob.prototype.text;
  Blob.prototype.text = function () {
    var started = now();
    var size = this.size;
    return blobText.apply(this, arguments).then(function (text) {
      if (size >= BIG) note('Blob.text', { ms: now() - started, bytes: size });
      return text;
    });
  };

  var post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (message) {
    var started = now();
    var result = post.apply(this, arguments);
    var ms = now() - started;
    var kind = message && (message.op || message.type || message.method);
    var chars = message && (sizeOf(message.jsonStr) || sizeOf(message.raw));
    if (ms > 20 || chars >= BIG || kind === 'commit') note('Worker.postMessage', { ms: ms, kind: kind, chars: chars, by: caller() });
    if (kind === 'commit' && changedAt) afterCommit();
    return result;
  };

  var decode = TextDecoder.prototype.decode;
  TextDecoder.prototype.decode = function (bytes) {
    var started = now();
    var text = decode.apply(this, arguments);
    if (text.length >= BIG) note('TextDecoder.decode', { ms: now() - started, chars: text.length, by: caller() });
    return text;
  };

  var setItem = Storage.prototype.setItem;
  Storage.prototype.setItem = function (key, value) {
    var started = now();
    try {
      return setItem.apply(this, arguments);
    } catch (error) {
      note('localStorage.setItem', { ms: now() - started, chars: sizeOf(value), refused: String(error).slice(0, 120) });
      throw error;
    } finally {
      if (sizeOf(value) >= BIG) note('localStorage.setItem', { ms: now() - started, chars: sizeOf(value) });
    }
  };

  // The longest stretches without a turn of the event loop.
  var last = now();
  var changedAt = 0;
  var longest = 0;
  setInterval(function () {
    var at = now();
    var inTasks = window.__tracedTasks;
    if (at - last > 250) note('page busy', inTasks ? { ms: at - last, from: last, callbacksMs: inTasks.ms, callbacks: inTasks.count } : { ms: at - last, from: last });
    if (inTasks) inTasks.ms = inTasks.count = 0;
    if (changedAt) longest = Math.max(longest, at - last);
    last = at;
  }, 50);
  function afterCommit() {
    setTimeout(function () {
      if (changedAt) note('change kept', { ms: now() - changedAt, longest: longest });
      changedAt = 0;
    }, 1000);
  }
  var written = {};
  var allShown = false;

  function timed(owner, name, step) {
    var inner = owner && owner[name];
    if (typeof inner !== 'function' || inner.__timed) return;
    var outer = function () {
      var started = now();
      try {
        return inner.apply(this, arguments);
      } finally {
        note(step, { ms: now() - started });
      }
    };
    outer.__timed = true;
    Object.keys(inner).forEach(function (key) { outer[key] = inner[key]; });
    owner[name] = outer;
  }

  var opened = null;
  var shown = new Set();
  function expected(file) {
    return file.objects.filter(function (o) { return o.visible !== false && o.type !== 'parameter' && o.type !== 'intersect'; });
  }
  function watchShown() {
    var file = RAMU3D.tabs && RAMU3D.tabs.tab1 && RAMU3D.tabs.tab1.file;
    if (!file || !/^Gross /.test(file.name || '')) return;
    if (opened !== file) {
      opened = file;
      note('open document', { objects: file.objects.length });
    }
    var wanted = expected(file);
    if (wanted.every(function (o) { return shown.has(o.vid); })) {
      note('all shown', { objects: wanted.length });
      allShown = true;
      clearInterval(shownTimer);
    }
  }
  var shownTimer = null;

  function install() {
    var R = window.RAMU3D;
    var engine = window.RAMU3Daddons && RAMU3Daddons.VER_aviradazuruv;
    if (!R || !R.utils || !R.documentLoad || !R.threem || !R.threem.getRenderer() || !R.panel || !R.csg || !engine || !engine.prepare) return false;
    timed(R.utils, 'sanitizeFile', 'sanitizeFile');
    timed(R.documentLoad, 'isDocument', 'document check');
    timed(R.documentLoad, 'parse', 'documentLoad.parse');
    timed(R.documentLoad, 'prepare', 'documentLoad.prepare');
    timed(R.documentLoad, 'show', 'documentLoad.show');
    timed(R.csg, 'generateAll', 'generateAll');
    timed(R.panel, 'init', 'panel.init');
    timed(R.threem, 'clear', 'view clear');
    timed(engine.prepare, 'cloneForEngine', 'cloneForEngine');
    timed(engine.prepare, 'prepareHeightmaps', 'prepareHeightmaps');
    timed(engine.prepare, 'preprocessEngraving', 'preprocessEngraving');
    timed(engine.mesh, 'decodeMeshReply', 'mesh reply decoded');
    timed(engine.convert, 'meshGLToViewMesh', 'view mesh made');
    timed(R.threem, 'addEdgeLines', 'crease lines added');
    timed(R.async.viewQueue, 'notifyDone', 'view request done');
    // Frames of more than 50 ms (on the screen or off it): those that upload a large mesh and those that draw
    // millions of triangles.
    var renderer = R.threem.getRenderer();
    var render = renderer.render;
    renderer.render = function () {
      var started = now();
      try {
        return render.apply(this, arguments);
      } finally {
        if (now() - started > 50) note('frame', { ms: now() - started, offScreen: this.getRenderTarget() !== null });
      }
    };
    var add = R.threem.addCSGObject;
    R.threem.addCSGObject = function (vid) {
      var started = now();
      try {
        return add.apply(this, arguments);
      } finally {
        if (!shown.has(vid)) note('first mesh', { vid: vid, ms: now() - started });
        shown.add(vid);
      }
    };
    var failed = R.threem.setErrorState;
    R.threem.setErrorState = function (vid, message) {
      note('mesh failed', { vid: vid, message: String(message).slice(0, 200) });
      shown.add(vid);
      return failed.apply(this, arguments);
    };
    var chosenText = R.chosenFile && R.chosenFile.text;
    if (chosenText) {
      R.chosenFile.text = function () {
        var started = now();
        return chosenText.apply(this, arguments).then(function (text) {
          note('chosen file text', { ms: now() - started, chars: text.length });
          return text;
        });
      };
    }
    var write = R.hostTextFile.write;
    R.hostTextFile.write = function (call, command, args, text) {
      var started = now();
      return write.apply(this, arguments).then(function (value) {
        note('host file written', { cmd: command, ms: now() - started, chars: text.length, at: started });
        written[command] = true;
        return value;
      });
    };
    shownTimer = setInterval(watchShown, 50);
    return true;
  }
  (function retry() { if (!install()) setTimeout(retry, 10); })();
${change ? `
  (function changeWhenKept() {
    if (!allShown || !written.ramu_autosave_write || !written.ramu_history_write) return setTimeout(changeWhenKept, 100);
    setTimeout(function () {
      var file = RAMU3D.tabs.tab1.file;
      var placed = file.objects.filter(function (o) { return o.move && typeof o.move.x === 'number'; })[0];
      placed.move.x += 1;
      file.lastmodify = Date.now();
      note('change made', { vid: placed.vid });
      last = now();
      changedAt = last;
    }, 2000);
  })();` : ''}

  ${road === 'dialog' ? `
  // Opens the file once the start document has been shown and the page has been quiet for a while.
  (function openWhenQuiet() {
    var file = window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1 && RAMU3D.tabs.tab1.file;
    var map = file && RAMU3D.threem && RAMU3D.threem.getObjectMap && RAMU3D.threem.getObjectMap();
    var ready = map && map.size >= 15 && RAMU3Daddons.VER_aviradazuruv.status === 'ready';
    if (!ready) return setTimeout(openWhenQuiet, 100);
    setTimeout(function () {
      ${still ? "RAMU3D.threem.stopCameraAutoRotate(); RAMU3D.threem.setLightRotation('off');" : ''}
      note('open chosen');
      shown = new Set();
      document.querySelector('#mainmenu [onclick*="openFile"]').click();
    }, 3000);
  })();` : ''}
})();
`;
}

module.exports = { probeScript };
