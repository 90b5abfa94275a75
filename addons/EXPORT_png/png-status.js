// The PNG export's progress line at the top of the window; clicks pass through it.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var STYLE = 'position:fixed;top:12px;left:50%;transform:translateX(-50%);background:rgba(30,30,30,0.92);color:#fff;' +
    'font:13px sans-serif;padding:8px 14px;border-radius:8px;box-shadow:0 2px 12px rgba(0,0,0,0.4);z-index:100000;' +
    'pointer-events:none';

  var element = null;

  function show(text) {
    if (!element) {
      element = document.createElement('div');
      element.style.cssText = STYLE;
      document.body.appendChild(element);
    }
    element.textContent = text;
    element.style.display = 'block';
  }

  function hide() {
    if (element) element.style.display = 'none';
  }

  // A later turn, so that the line is painted before the next step runs.
  function paint() {
    return RAMU3D.nextTurn();
  }

  RAMU3D.pngStatus = { show: show, hide: hide, paint: paint };
})(typeof window !== 'undefined' ? window : self);
