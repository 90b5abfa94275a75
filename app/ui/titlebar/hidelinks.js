// Add-on UI_hidelinks: the panel's link row is not shown in this build, also when the page adds it again.
(function (root) {
  'use strict';
  var document = root.document;
  var addons = (root.RAMU3Daddons = root.RAMU3Daddons || {});
  var earlier = addons.UI_hidelinks;
  if (earlier && earlier._observer) {
    earlier.status = 'active';
    return;
  }
  var record = (addons.UI_hidelinks = { status: 'loading', version: '1.0.0' });

  function removeWithin(node) {
    node.querySelectorAll('.panel-links').forEach(function (links) {
      if (links.parentNode) links.parentNode.removeChild(links);
    });
  }

  removeWithin(document);
  var observer = new MutationObserver(function (changes) {
    changes.forEach(function (change) {
      change.addedNodes.forEach(function (node) {
        if (node.nodeType !== 1) return;
        if (node.classList.contains('panel-links')) {
          if (node.parentNode) node.parentNode.removeChild(node);
        } else {
          removeWithin(node);
        }
      });
    });
  });
  observer.observe(document.body || document.documentElement, { childList: true, subtree: true });
  record._observer = observer;
  record.status = 'active';
})(window);
