// Offers data as a file download through a temporary link (the host's save bridge turns the click into its
// save dialog), and tells the user about an export under way, lowered or failed.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var RELEASE_DELAY_MS = 100;

  RAMU3D.offerDownload = function (blob, fileName) {
    var url = URL.createObjectURL(blob);
    var link = document.createElement('a');
    link.href = url;
    link.download = fileName;
    document.body.appendChild(link);
    link.click();
    setTimeout(function () {
      link.remove();
      URL.revokeObjectURL(url);
    }, RELEASE_DELAY_MS);
  };

  // An export that gave no file: the user is told why (the caller logs it).
  RAMU3D.exportFailed = function (format, error) {
    var reason = error && error.message !== undefined ? error.message : String(error);
    root.alert(format + '-Export fehlgeschlagen: ' + reason);
  };

  // An export built with fewer segments than asked for, to keep its triangles within the bound: said once.
  RAMU3D.exportLowered = function (format, asked, built) {
    root.alert(format + '-Export: mit ' + asked + ' Segmenten wären es zu viele Dreiecke, die Datei hat ' + built + ' Segmente.');
  };

  var inProgress = new Map();

  function progressList() {
    var list = document.getElementById('export-progress');
    if (list) return list;
    list = document.createElement('div');
    list.id = 'export-progress';
    list.setAttribute('role', 'status');
    list.style.cssText = 'position:fixed;bottom:8px;right:8px;z-index:99999;font:12px sans-serif;color:#fff;';
    document.body.appendChild(list);
    return list;
  }

  // A notice that an export is being made, shown once per key (its aim and object) until exportDone: the file
  // is offered or the failure told.
  RAMU3D.exportStarted = function (format, key) {
    if (inProgress.has(key)) return;
    var line = document.createElement('div');
    line.textContent = format + '-Export wird berechnet …';
    line.style.cssText = 'background:rgba(40,40,40,0.9);padding:6px 12px;border-radius:4px;margin-top:4px;';
    progressList().appendChild(line);
    inProgress.set(key, line);
  };

  RAMU3D.exportDone = function (key) {
    var line = inProgress.get(key);
    if (!line) return;
    inProgress.delete(key);
    line.remove();
  };
})(typeof window !== 'undefined' ? window : self);
