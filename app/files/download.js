// Offers data as a file download through a temporary link; the host's save bridge turns the click into
// its save dialog.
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
})(typeof window !== 'undefined' ? window : self);
