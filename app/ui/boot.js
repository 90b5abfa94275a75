// Keeps the parsed page markup for the HTML export, then starts the application.
var RAMU3D_HTML_SOURCE = 'unset';
document.addEventListener('DOMContentLoaded', function () {
  RAMU3D_HTML_SOURCE = document.documentElement.outerHTML;
  if (typeof RAMU3D.init === 'function') RAMU3D.init('app');
});
