// Keeps the parsed page markup for the HTML export, then starts the application.
var RAMU3D_HTML_SOURCE = 'unset';
document.addEventListener('DOMContentLoaded', function () {
  // Nodes that add-ons insert at run time (window title bars, their cursor rule) are not part of the page.
  var RUNTIME_NODE_IDS = ['ramu-wintitlebar', 'ramu-wintitlebar-style', 'ramu-wintitlebar-cursor', 'ramu-andtitlebar',
    'ramu-andtitlebar-style'];
  var copy = document.documentElement.cloneNode(true);
  RUNTIME_NODE_IDS.forEach(function (id) {
    var node = copy.querySelector('#' + id);
    if (node) node.remove();
  });
  RAMU3D_HTML_SOURCE = copy.outerHTML;
  if (typeof RAMU3D.init === 'function') RAMU3D.init('app');
});
