// The start sequence: locale, start document, tab and context record, interface, 3D view and the first views.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});

  var ENGINE_ADDONS = ['CSG_torvane', 'VER_aviradazuruv', 'CSG_cadcore', 'CSG_opencascadejs'];
  var FRAGMENT_APPLIERS = [
    ['threem', 'applyRotationSpeedFromHash'], ['threem', 'applyRenderModeFromHash'], ['threem', 'applyEdgesFromHash'],
    ['threem', 'applyLightRotationFromHash'], ['ui', 'applyObjectOrderFromHash'], ['threem', 'applyGridFromHash'],
    ['threem', 'applyCameraAutoRotateFromHash'], ['ui', 'applyPageColorSetterFromHash'], ['ui', 'applyAutoCenterActiveFromHash'],
    // The edge-lines button follows the restored edges.
    ['ui', 'updateToggleLabels'],
  ];

  function call(owner, name) {
    if (owner && typeof owner[name] === 'function') return owner[name].apply(owner, Array.prototype.slice.call(arguments, 2));
    return undefined;
  }

  function preview() {
    return RAMU3D.panel && RAMU3D.panel.preview;
  }

  function engineAddons() {
    var addons = window.RAMU3Daddons || {};
    return ENGINE_ADDONS.filter(function (name) { return addons[name]; }).map(function (name) { return addons[name]; });
  }

  // An engine add-on regenerates the tab once its start ends, but only a tab that exists by then. When every
  // registered add-on has already ended its start ("ready" or "failed"), it found no tab and generated nothing,
  // so the first views are requested here; while one is still loading it does them itself. Either way once.
  function firstViewsAreOurs() {
    return engineAddons().every(function (addon) { return addon.status && addon.status !== 'loading'; });
  }

  function requestFirstViews(doc) {
    var async = RAMU3D.async;
    if (!async || typeof async.requestView !== 'function') return;
    var queue = async.viewQueue;
    (doc.objects || []).forEach(function (object) {
      // An object whose view was asked for meanwhile (a file dropped before the first frame) is on its way.
      if (!object || object.visible === false || (queue && queue.builds.has(object.vid))) return;
      async.requestView(doc, object.vid, 32);
    });
    call(RAMU3D.threem, 'scheduleAutoFit');
  }

  // Runs run once the view shows its first frame; at once in a page without the view.
  function afterFirstFrame(run) {
    if (RAMU3D.threem && typeof RAMU3D.threem.afterFirstFrame === 'function') RAMU3D.threem.afterFirstFrame(run);
    else run();
  }

  function start(container, loaded) {
    if (!loaded) return;
    var doc = RAMU3D.utils.jsonCopy(loaded);
    var ctx = { tabid: 'tab1', app: 'RAMU3D', tabs: 'RAMU3D.tabs', apps: 'RAMU3D.apps', tabnode: container };
    RAMU3D.currentCtx = ctx;
    container.setAttribute('data-ramu3d-tab', ctx.tabid);
    container.setAttribute('data-ramu3d-app', ctx.app);
    container.setAttribute('data-ramu3d-tabs', ctx.tabs);
    container.setAttribute('data-ramu3d-apps', ctx.apps);
    RAMU3D.tabs = RAMU3D.tabs || {};
    RAMU3D.tabs.tab1 = { file: doc };
    if (RAMU3D.async && RAMU3D.async.viewQueue) RAMU3D.async.viewQueue.shownDocument = doc.vid;
    call(RAMU3D.csg, 'noteShownDocument', doc);

    call(RAMU3D.ui, 'init', container, RAMU3D.apps && RAMU3D.apps.RAMU3D, doc, 'editor');
    var view = container.querySelector('#three-container');
    if (view) {
      call(RAMU3D.threem, 'initialize', view);
      call(RAMU3D.editor2d, 'initialize', view);
    }
    call(RAMU3D.ui, 'initTheme');
    // A file dropped before the object list is built is taken all the same.
    call(RAMU3D.panel && RAMU3D.panel.attachments, 'initDropzone', ctx);
    call(RAMU3D.menu, 'init', ctx);
    call(RAMU3D.ui, 'refreshFurtherLabels');

    var pv = preview();
    if (pv && pv.autoOpenFromUrl) {
      container.querySelectorAll('#menubar button').forEach(function (button) { button.style.display = 'none'; });
      call(pv, 'toggle', { engineStarting: !firstViewsAreOurs() });
      pv.autoOpenFromUrl = false;
    }
    // In preview the objects' meshes come after the preview mesh and stay hidden under it until preview ends.
    // The builds start once the view's first frame is shown: started before, they would hold it up until the
    // last of them is done, and the user would look at an empty window meanwhile.
    if (firstViewsAreOurs()) afterFirstFrame(function () { requestFirstViews(doc); });
    // The object list too, in a turn of its own after the first builds are asked for: built before the first
    // frame, its build (70-100 ms) and its first layout and paint held that frame up.
    call(RAMU3D.panel, 'buildAfter', function (build) {
      afterFirstFrame(function () { setTimeout(build, 0); });
    }, ctx);

    call(RAMU3D.editor2d, 'refresh', doc);
    call(RAMU3D.pagecolorsetter, 'init');
    FRAGMENT_APPLIERS.forEach(function (entry) { call(RAMU3D[entry[0]], entry[1]); });
  }

  RAMU3D.init = function (containerId) {
    var container = document.getElementById(containerId);
    if (!container) {
      console.error('Container not found:', containerId);
      return;
    }
    var pv = preview();
    if (pv && window.location.hash.indexOf('preview') >= 0) pv.autoOpenFromUrl = true;
    RAMU3D.locale.load(function () {
      RAMU3D.template.load(function (loaded) {
        start(container, loaded);
      });
    });
  };
})();
