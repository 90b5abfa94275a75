// Export ▶ QR-Code: the open document's compact JSON in one code, shown full-window until a click or Escape.
(function (root) {
  'use strict';
  var addon = root.RAMU3Daddons.EXPORT_qrcode;
  var PREFIX = '[EXPORT_qrcode] ';
  var QUIET_ZONE = 4;
  var SMALLEST_MODULE = 3;
  var WINDOW_MARGIN = 48;
  var CORNER_SHARE = 0.3;
  var MAX_BYTES = 2953;
  var ROW = { key: 'QR-Code', value: 'RAMU3D.doc.exportQR();' };

  function rootDocument() {
    var RAMU3D = root.RAMU3D || {};
    if (RAMU3D.docnav && typeof RAMU3D.docnav.getRootFile === 'function') return RAMU3D.docnav.getRootFile();
    return (RAMU3D.tabs && RAMU3D.tabs.tab1 && RAMU3D.tabs.tab1.file) || null;
  }

  function payload(file) {
    return new TextEncoder().encode(JSON.stringify(file));
  }

  function room() {
    return Math.min(root.innerWidth, root.innerHeight) - WINDOW_MARGIN;
  }

  // Only the length and the version: the symbol itself is built when the code is shown.
  function fitsWindow() {
    var file = rootDocument();
    if (!file) return false;
    var version = addon.qr.versionForBytes(payload(file).length);
    return version > 0 && (17 + 4 * version + 2 * QUIET_ZONE) * SMALLEST_MODULE <= room();
  }

  function rowIfFits() {
    try {
      return fitsWindow() ? ROW : null;
    } catch (error) {
      console.warn(PREFIX + 'Menue-Check fehlgeschlagen:', error);
      return null;
    }
  }

  function moduleSquare(context, x, y, side) {
    var radius = Math.min(CORNER_SHARE * side, side / 2);
    context.beginPath();
    if (typeof context.roundRect === 'function') {
      context.roundRect(x, y, side, side, radius);
    } else {
      context.moveTo(x + radius, y);
      context.arcTo(x + side, y, x + side, y + side, radius);
      context.arcTo(x + side, y + side, x, y + side, radius);
      context.arcTo(x, y + side, x, y, radius);
      context.arcTo(x, y, x + side, y, radius);
      context.closePath();
    }
    context.fill();
  }

  function drawSymbol(symbol) {
    var unit = Math.max(SMALLEST_MODULE, Math.floor(room() / (symbol.size + 2 * QUIET_ZONE)));
    var side = unit * (symbol.size + 2 * QUIET_ZONE);
    var ratio = root.devicePixelRatio || 1;
    var canvas = document.createElement('canvas');
    canvas.width = Math.round(side * ratio);
    canvas.height = Math.round(side * ratio);
    canvas.style.width = side + 'px';
    canvas.style.height = side + 'px';
    var context = canvas.getContext('2d');
    context.scale(ratio, ratio);
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, side, side);
    context.fillStyle = '#000000';
    symbol.modules.forEach(function (row, r) {
      row.forEach(function (dark, k) {
        if (dark) moduleSquare(context, unit * (QUIET_ZONE + k), unit * (QUIET_ZONE + r), unit);
      });
    });
    return canvas;
  }

  function showOverlay(symbol, name) {
    var overlay = document.createElement('div');
    overlay.style.cssText = 'position:fixed;inset:0;background:#fff;z-index:100000;display:flex;flex-direction:column;' +
      'align-items:center;justify-content:center;cursor:pointer;font-family:sans-serif;';
    var caption = document.createElement('div');
    caption.style.cssText = 'margin-top:14px;color:#333333;font-size:13px;user-select:none;';
    caption.textContent = name || 'nudo3d';
    overlay.appendChild(drawSymbol(symbol));
    overlay.appendChild(caption);
    function close() {
      overlay.remove();
      document.removeEventListener('keydown', onKey, true);
    }
    function onKey(event) {
      if (event.key !== 'Escape' && event.keyCode !== 27) return;
      event.stopPropagation();
      close();
    }
    overlay.addEventListener('click', close);
    document.addEventListener('keydown', onKey, true);
    document.body.appendChild(overlay);
  }

  function exportQR() {
    var file = rootDocument();
    if (!file) {
      root.alert('Kein aktives Dokument.');
      return;
    }
    var symbol = addon.qr.encode(payload(file));
    if (!symbol) {
      root.alert('Projekt ist zu gross fuer einen QR-Code (max. ' + MAX_BYTES + ' Bytes).');
      return;
    }
    var menu = document.getElementById('mainmenu');
    if (menu) menu.style.display = 'none';
    showOverlay(symbol, file.name);
  }

  var RAMU3D = root.RAMU3D;
  if (!RAMU3D || !RAMU3D.doc) {
    console.warn(PREFIX + 'RAMU3D-Core nicht gefunden.');
    return;
  }
  RAMU3D.doc.exportQR = exportQR;
  var previousExportMenu = RAMU3D.menu && RAMU3D.menu.exportMenu;
  if (typeof previousExportMenu === 'function') {
    RAMU3D.menu.exportMenu = function (element) {
      RAMU3D.ui.appendToNextDropdown(rowIfFits);
      return previousExportMenu.call(this, element);
    };
  }
  addon.status = 'ready';
  console.log('EXPORT_qrcode ready (v' + addon.version + '): QR-Code im Export-Menue');
})(window);
