// Runs in every page on every load: no context menu, no reload keys, and on the desktop the page's fullscreen
// functions switch the window through set_app_fullscreen.
(function () {
  'use strict';
  document.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  document.addEventListener('keydown', function (e) {
    var reload = e.key === 'F5' || ((e.key === 'r' || e.key === 'R') && (e.ctrlKey || e.metaKey));
    if (reload) e.preventDefault();
  });

  var host = window.__RAMU_HOST__;
  if (!host) return;
  if (/android|iphone|ipad|ipod/i.test(navigator.userAgent)) return;

  var win = host.window.getCurrentWindow();
  var fs = false;
  function fire() { document.dispatchEvent(new Event('fullscreenchange')); }
  function setFs(value) {
    if (value === fs) return;
    fs = value;
    fire();
  }
  try {
    Object.defineProperty(document, 'fullscreenElement', {
      configurable: true,
      get: function () { return fs ? document.documentElement : null; }
    });
  } catch (e) {
    // The page keeps the web view's own property.
  }
  function switchTo(enable) {
    return function () {
      return host.core.invoke('set_app_fullscreen', { enable: enable }).then(function () { setFs(enable); });
    };
  }
  document.documentElement.requestFullscreen = switchTo(true);
  document.exitFullscreen = switchTo(false);
  // Only the state at injection is read back: the resize of a fullscreen switch would report it wrongly later.
  win.isFullscreen().then(function (value) { fs = value === true; }, function () {});
})();
