// Keeps the parsed page markup for the HTML export, then starts the application. The copy is taken when the page
// is parsed, before the start changes it, and written out as text only when the export first reads it.
(function () {
  var copy = null;
  var source = 'unset';
  Object.defineProperty(window, 'RAMU3D_HTML_SOURCE', {
    enumerable: true,
    get: function () {
      if (copy) {
        source = copy.outerHTML;
        copy = null;
      }
      return source;
    },
  });
  document.addEventListener('DOMContentLoaded', function () {
    // Nodes that add-ons insert at run time (window title bars, their cursor rule) are not part of the page.
    var RUNTIME_NODE_IDS = ['ramu-wintitlebar', 'ramu-wintitlebar-style', 'ramu-wintitlebar-cursor', 'ramu-andtitlebar',
      'ramu-andtitlebar-style'];
    copy = document.documentElement.cloneNode(true);
    RUNTIME_NODE_IDS.forEach(function (id) {
      var node = copy.querySelector('#' + id);
      if (node) node.remove();
    });
    if (typeof RAMU3D.init === 'function') RAMU3D.init('app');
  });
})();
