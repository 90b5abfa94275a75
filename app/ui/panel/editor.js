// The view's reactions to list changes: what to regenerate after an edit, and what to show or forget.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var panel = (RAMU3D.panel = RAMU3D.panel || {});
  var utils = RAMU3D.utils;

  var VIEW_RESOLUTION = RAMU3D.panel.VIEW_RESOLUTION;

  function fileOf(change) {
    var tab = utils.getTabFromCtx({ tabs: change.tabs, tabid: change.tabid });
    return tab ? tab.file : null;
  }

  function threem(name) {
    return RAMU3D.threem && RAMU3D.threem[name];
  }

  function refresh2D(file) {
    utils.callIfFunction(RAMU3D.editor2d && RAMU3D.editor2d.refresh, file);
  }

  function objectAndDependants(file, vid) {
    RAMU3D.async.requestView(file, vid, VIEW_RESOLUTION);
    panel.object.findDependentObjects(file, vid).forEach(function (dependant) {
      RAMU3D.async.requestView(file, dependant, VIEW_RESOLUTION);
    });
  }

  function startsWith(key, prefixes) {
    return prefixes.some(function (prefix) { return key.indexOf(prefix) === 0; });
  }

  // The first matching row decides; the 2D editor follows every change.
  function regenerate(file, target, key, value) {
    var vid = target.vid;
    if (key === 'visible') {
      if (value === true || value === 'true') {
        utils.callIfFunction(threem('setObjectVisibility'), vid, true);
        RAMU3D.async.requestView(file, vid, VIEW_RESOLUTION);
      } else {
        utils.callIfFunction(threem('setObjectVisibility'), vid, false);
      }
    } else if (startsWith(key, ['move.', 'rotate.', 'size.', 'color.'])) {
      objectAndDependants(file, vid);
    } else if (key === 'name') {
      return;
    } else if (typeof value === 'string' && value.trim().charAt(0) === '=') {
      objectAndDependants(file, vid);
    } else if (target.type === 'parameter' && key.indexOf('value.') === 0) {
      panel.object.regenerateParameterChain(file, vid);
    } else {
      objectAndDependants(file, vid);
    }
  }

  panel.editor = {
    // The moves of the 3D view and of the 2D editor regenerate this way too.
    objectAndDependants: objectAndDependants,

    updateobject: function (change) {
      var file = fileOf(change);
      var target = file ? RAMU3D.doc.getObject(file, change.vid) : null;
      if (!target) return;
      regenerate(file, target, String(change.key), change.value);
      refresh2D(file);
    },

    addobject: function (change) {
      var file = fileOf(change);
      if (!file || !change.object) return;
      RAMU3D.async.requestView(file, change.object.vid, VIEW_RESOLUTION);
      utils.callIfFunction(threem('selectObject'), change.object.vid);
      refresh2D(file);
    },

    deleteobject: function (change) {
      utils.callIfFunction(threem('markDead'), change.vid);
      var queue = RAMU3D.async.viewQueue;
      if (queue) queue.forget(change.vid);
      utils.callIfFunction(threem('removeObject'), change.vid);
      refresh2D(fileOf(change));
    },

    selectobject: function (change) {
      utils.callIfFunction(threem('setObjectPriority'), change.vid);
    },
  };
})();
