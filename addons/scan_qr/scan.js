// Add-on scan_qr: Import ▶ "QR-Code scannen" reads a code from the camera full-window and opens the document
// whose JSON text it carries in place of the open one.
(function (root) {
  'use strict';
  var addons = (root.RAMU3Daddons = root.RAMU3Daddons || {});
  var record = (addons.scan_qr = { status: 'loading', version: '0.1.0', hasCamera: null, decode: null });

  var PREFIX = '[scan_qr] ';
  // Listing the media devices starts WebKit's media framework, which on a first start holds the page up for
  // half a second and more: the check waits until the start has had time to draw its document, and then until
  // no view is being built (a large document's open, an import).
  var CAMERA_CHECK_DELAY_MS = 5000;
  var FRAME_MS = 150;
  var FRAME_SIDE = 480;
  var SOURCE_NAME = 'QR-Code';
  var ROW_ACTION = 'RAMU3D.menu.importQR(this);';
  // The texts of the menu row and of the scan layer in the page's language, these where the locale has none.
  var TEXTS = {
    row: 'QR-Code scannen',
    hint: 'QR-Code in die Kamera halten - klicken oder ESC bricht ab',
    denied: 'Kamerazugriff verweigert',
    unavailable: 'Kamera nicht verfuegbar ({reason})',
    error: 'Fehler',
    close: '{reason} - klicken zum Schliessen.',
  };

  function text(key, values) {
    return root.RAMU3D.locale.filled('pageTexts.qrScan.' + key, TEXTS[key], values || {});
  }

  // The page runs the decoder's block only when a code is first read (no start needs it); once run, the decoder
  // is taken off the global object: others reach it through `decode` only.
  var jsQR = null;
  function decoder() {
    if (jsQR) return jsQR;
    if (typeof root.jsQR !== 'function' && root.RAMU3D && root.RAMU3D.lateBlocks) root.RAMU3D.lateBlocks.run('jsqr');
    if (typeof root.jsQR === 'function') jsQR = root.jsQR;
    try {
      delete root.jsQR;
    } catch (error) {
      root.jsQR = undefined;
    }
    return jsQR;
  }
  // A page that ran every block at its start has the decoder already.
  if (typeof root.jsQR === 'function') decoder();

  record.decode = function (pixels, width, height) {
    var decode = decoder();
    return decode ? decode(pixels, width, height) : null;
  };

  function mediaDevices() {
    return root.navigator && root.navigator.mediaDevices;
  }

  function canRequest() {
    var devices = mediaDevices();
    return Boolean(devices) && typeof devices.getUserMedia === 'function';
  }

  function answerCameraCheck(hasCamera) {
    record.hasCamera = hasCamera;
    record.status = 'ready';
  }

  function checkCameraWhenViewsBuilt() {
    var queue = root.RAMU3D.async && root.RAMU3D.async.viewQueue;
    if (queue && typeof queue.whenIdle === 'function') queue.whenIdle(checkCamera);
    else checkCamera();
  }

  function checkCameraAfterStart() {
    var later = function () { root.setTimeout(checkCameraWhenViewsBuilt, CAMERA_CHECK_DELAY_MS); };
    if (root.document && root.document.readyState === 'complete') later();
    else root.addEventListener('load', later);
  }

  function checkCamera() {
    try {
      if (!root.isSecureContext || !canRequest()) return answerCameraCheck(false);
      var devices = mediaDevices();
      if (typeof devices.enumerateDevices !== 'function') return answerCameraCheck(true);
      devices.enumerateDevices().then(function (list) {
        answerCameraCheck(!list.length || list.some(function (device) { return device.kind === 'videoinput'; }));
      }, function () {
        answerCameraCheck(true);
      });
    } catch (error) {
      answerCameraCheck(false);
    }
  }

  // The scanned text as the open document; a text that is no document is refused with the loader's message.
  function openScanned(text) {
    var RAMU3D = root.RAMU3D;
    var load = RAMU3D.documentLoad;
    var value;
    try {
      value = JSON.parse(text);
    } catch (error) {
      root.alert('Der gescannte QR-Code enthaelt kein gueltiges Projekt (JSON-Fehler: ' + load.reason(error) + ').');
      return;
    }
    if (!load.isDocument(value)) {
      root.alert(load.message('noObjects', { name: SOURCE_NAME }));
      return;
    }
    try {
      load.show(load.prepare(value));
    } catch (error) {
      console.error(PREFIX + 'Oeffnen fehlgeschlagen:', error);
      root.alert('Fehler beim Oeffnen des gescannten Projekts: ' + load.reason(error));
    }
  }

  function stopTracks(stream) {
    if (stream) stream.getTracks().forEach(function (track) { track.stop(); });
  }

  function refusal(error) {
    var name = error && error.name;
    return name === 'NotAllowedError' ? text('denied') : text('unavailable', { reason: name || text('error') });
  }

  function scanLayer() {
    var layer = root.document.createElement('div');
    layer.style.cssText = 'position:fixed;inset:0;background:#000;z-index:100000;cursor:pointer;font-family:sans-serif;' +
      'display:flex;justify-content:center;align-items:flex-end;';
    var video = root.document.createElement('video');
    video.setAttribute('playsinline', '');
    video.muted = true;
    video.autoplay = true;
    video.style.cssText = 'position:absolute;inset:0;width:100%;height:100%;object-fit:cover;';
    var hint = root.document.createElement('div');
    hint.style.cssText = 'position:relative;margin-bottom:24px;padding:8px 14px;background:rgba(30,30,30,0.85);' +
      'color:#fff;font-size:13px;border-radius:8px;pointer-events:none;';
    hint.textContent = text('hint');
    layer.appendChild(video);
    layer.appendChild(hint);
    return { layer: layer, video: video, hint: hint };
  }

  function startScan() {
    var view = scanLayer();
    var scan = { stream: null, timer: null, closed: false, canvas: root.document.createElement('canvas'), context: null };
    scan.context = scan.canvas.getContext('2d', { willReadFrequently: true });

    function stopTimer() {
      if (scan.timer !== null) root.clearInterval(scan.timer);
      scan.timer = null;
    }
    function close() {
      if (scan.closed) return;
      scan.closed = true;
      stopTimer();
      stopTracks(scan.stream);
      root.document.removeEventListener('keydown', onKey, true);
      view.layer.remove();
    }
    function onKey(event) {
      if (event.key !== 'Escape' && event.keyCode !== 27) return;
      event.stopPropagation();
      event.preventDefault();
      close();
    }
    function frameStep() {
      try {
        var width = view.video.videoWidth;
        var height = view.video.videoHeight;
        if (!width || !height) return;
        var scale = Math.min(1, FRAME_SIDE / Math.max(width, height));
        var w = Math.max(1, Math.round(width * scale));
        var h = Math.max(1, Math.round(height * scale));
        if (scan.canvas.width !== w || scan.canvas.height !== h) {
          scan.canvas.width = w;
          scan.canvas.height = h;
        }
        scan.context.drawImage(view.video, 0, 0, w, h);
        var found = record.decode(scan.context.getImageData(0, 0, w, h).data, w, h);
        if (found && found.data) {
          close();
          openScanned(found.data);
        }
      } catch (error) {
        // The next step tries again.
      }
    }

    view.layer.addEventListener('click', close);
    root.document.addEventListener('keydown', onKey, true);
    root.document.body.appendChild(view.layer);
    mediaDevices().getUserMedia({ video: { facingMode: 'environment' }, audio: false }).then(function (stream) {
      if (scan.closed) return stopTracks(stream);
      scan.stream = stream;
      view.video.srcObject = stream;
      Promise.resolve(view.video.play()).catch(function () {});
      scan.timer = root.setInterval(frameStep, FRAME_MS);
    }, function (error) {
      view.hint.textContent = text('close', { reason: refusal(error) });
      stopTimer();
      stopTracks(scan.stream);
      view.video.style.display = 'none';
    });
  }

  function importQR() {
    if (!canRequest() || !decoder()) {
      root.alert('Kamera wird in diesem Kontext nicht unterstuetzt.');
      return;
    }
    var menu = root.document.getElementById('mainmenu');
    if (menu) menu.style.display = 'none';
    startScan();
  }

  var RAMU3D = root.RAMU3D;
  if (!RAMU3D || !RAMU3D.menu || !RAMU3D.doc) {
    console.warn(PREFIX + 'RAMU3D-Core nicht gefunden.');
    record.status = 'no-core';
    return;
  }
  RAMU3D.menu.importQR = importQR;
  var previousImportMenu = RAMU3D.menu.importMenu;
  if (typeof previousImportMenu === 'function' && RAMU3D.ui && typeof RAMU3D.ui.appendToNextDropdown === 'function') {
    RAMU3D.menu.importMenu = function (element) {
      RAMU3D.ui.appendToNextDropdown(function () {
        return record.hasCamera === true ? { key: text('row'), value: ROW_ACTION } : null;
      });
      return previousImportMenu.call(this, element);
    };
  }
  checkCameraAfterStart();
})(typeof window !== 'undefined' ? window : self);
