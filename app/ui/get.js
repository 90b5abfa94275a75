// Finds the tab context record of the tab an element belongs to.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});

  RAMU3D.get = function (element) {
    var root = document.documentElement;
    for (var node = element; node && node !== root; node = node.parentNode) {
      if (node.hasAttribute && node.hasAttribute('data-ramu3d-tab')) {
        return {
          tabid: node.getAttribute('data-ramu3d-tab'),
          app: node.getAttribute('data-ramu3d-app'),
          tabs: node.getAttribute('data-ramu3d-tabs'),
          apps: node.getAttribute('data-ramu3d-apps'),
          tabnode: node,
        };
      }
    }
    return null;
  };
})();
