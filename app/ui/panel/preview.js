// Preview mode: one control per important parameter in place of the object list, and the whole document as
// one mesh. Every change acts on a private copy, so the document itself never changes.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var panel = (RAMU3D.panel = RAMU3D.panel || {});
  var utils = RAMU3D.utils;

  var PREVIEW = '_preview_';
  var DEFAULT_COLOR = '#3498db';
  var VIEW_RESOLUTION = RAMU3D.panel.VIEW_RESOLUTION;
  var DROPPED_FRAGMENT_PARTS = ['preview', '#preview', 'preview=', '#preview='];
  var HANDLER = 'oninput="RAMU3D.panel.preview.onSliderChange(this);"';

  function esc(value) {
    return utils.escHtml(value === undefined || value === null ? '' : String(value));
  }

  function importance(object) {
    var value = Number(object && object.info && object.info.isimportant);
    return isFinite(value) ? value : 0;
  }

  // Highest importance first; equal ones keep document order.
  function importantParameters(file) {
    var objects = file && Array.isArray(file.objects) ? file.objects : [];
    return objects
      .filter(function (o) { return o && o.type === 'parameter' && importance(o) > 0; })
      .map(function (o, index) { return { object: o, index: index }; })
      .sort(function (a, b) { return importance(b.object) - importance(a.object) || a.index - b.index; })
      .map(function (entry) { return entry.object; });
  }

  function valueOf(parameter) {
    var value = parameter.value && parameter.value.value;
    return value === undefined || value === null || value === '' ? 0 : value;
  }

  function numberOr0(value) {
    var n = Number(value);
    return isFinite(n) ? n : 0;
  }

  function sliderRange(parameter) {
    var record = parameter.value || {};
    var min = numberOr0(record.min);
    var max = numberOr0(record.max);
    if (min === 0 && max === 0) {
      var value = numberOr0(valueOf(parameter));
      return { min: value - 10, max: value + 10 };
    }
    return { min: min, max: max };
  }

  function inputStyle(parameter) {
    var style = parameter.info && parameter.info.inputstyle;
    return style === 'slider' || style === 'text' ? style : 'number';
  }

  function control(parameter) {
    var vid = ' data-vid="' + esc(parameter.vid) + '"';
    var value = ' value="' + esc(valueOf(parameter)) + '"';
    var style = inputStyle(parameter);
    if (style === 'slider') {
      var range = sliderRange(parameter);
      return '<input type="range" class="preview-input" step="0.1" min="' + range.min + '" max="' + range.max + '"' + value + vid + ' ' + HANDLER + '>';
    }
    if (style === 'text') {
      return '<div class="param label-left"><input type="text" class="input param-input"' + value + vid + ' ' + HANDLER + '></div>';
    }
    var step = panel.object.generate.stepButton;
    var left = '<div class="obj-input-buttons-left">' +
      step('+0.1', 0.1, 'nextElementSibling', 'ContinuousIncrement10', 1) +
      step('-0.1', -0.1, 'nextElementSibling', 'ContinuousIncrement10', -1) + '</div>';
    var input = '<input type="number" inputmode="none"' + (RAMU3D.ui.isdestop() ? '' : ' readonly') +
      ' class="input param-input obj-input"' + value + vid + ' ' + HANDLER +
      ' ontouchend="RAMU3D.numpad.handleTouchEnd(this, event);" ondblclick="RAMU3D.panel.object.enableInputEdit(this);">';
    var right = '<div class="obj-input-buttons">' +
      step('+', 1, 'previousElementSibling', 'ContinuousIncrement', 1) +
      step('-', -1, 'previousElementSibling', 'ContinuousIncrement', -1) + '</div>';
    return '<div class="param label-left" style="padding:0">' + left + input + right + '</div>';
  }

  function contextFromPage() {
    var node = document.querySelector('[data-ramu3d-tab]');
    return node ? RAMU3D.get(node) : null;
  }

  function fileOf(ctx) {
    var tab = ctx ? utils.getTabFromCtx(ctx) : null;
    return tab && tab.file && Array.isArray(tab.file.objects) ? tab.file : null;
  }

  function threem(name) {
    return RAMU3D.threem && RAMU3D.threem[name];
  }

  function setShown(id, shown) {
    var element = document.getElementById(id);
    if (element) element.style.display = shown ? '' : 'none';
  }

  function dropPreviewFromFragment() {
    var text = window.location.hash.replace(/^#/, '');
    if (text.indexOf('preview') < 0) return;
    window.location.hash = text.split('&').filter(function (part) {
      return DROPPED_FRAGMENT_PARTS.indexOf(part) < 0;
    }).join('&');
  }

  var preview = {
    isActive: false,
    previewFile: null,
    originalVisibilities: {},
    mostImportantColor: DEFAULT_COLOR,
    autoOpenFromUrl: false,
    _previewRafPending: false,
  };

  preview.generate = function (ctx) {
    var file = fileOf(ctx);
    return file ? importantParameters(file).map(preview.generateItem).join('') : '';
  };

  preview.generateItem = function (parameter) {
    var icon = parameter.info && parameter.info.icon ? RAMU3D.icon(parameter.info.icon) : '';
    return '<div class="preview-item" data-vid="' + esc(parameter.vid) + '">' +
      '<div class="preview-header"><span class="preview-icon">' + (icon || '') + '</span>' +
      '<span class="preview-name">' + esc(parameter.name) + '</span></div>' +
      '<div class="preview-input">' + control(parameter) + '</div></div>';
  };

  // options.engineStarting: an engine add-on still starting builds the preview mesh first once it is ready, so
  // the mesh is not asked of the built-in engine, whose slower build the add-on's would wait behind.
  preview.enter = function (ctx, options) {
    var file = fileOf(ctx);
    if (!file) return;
    var map = utils.callIfFunction(threem('getObjectMap'));
    preview.originalVisibilities = {};
    if (map) {
      map.forEach(function (mesh, vid) {
        preview.originalVisibilities[vid] = mesh.visible;
        mesh.visible = false;
      });
    }
    preview.previewFile = JSON.parse(JSON.stringify(file));
    var first = importantParameters(preview.previewFile)[0];
    preview.mostImportantColor = (first && first.color && first.color.color) || DEFAULT_COLOR;
    if (!(options && options.engineStarting)) preview.generatePreview();
    preview.isActive = true;
    utils.callIfFunction(RAMU3D.ui && RAMU3D.ui.updateResetRowVisibility);
    utils.callIfFunction(threem('updateMoveUi'));
  };

  preview.exit = function () {
    if (!preview.isActive) return;
    utils.callIfFunction(threem('removeObject'), PREVIEW);
    Object.keys(preview.originalVisibilities).forEach(function (vid) {
      var mesh = utils.callIfFunction(threem('getObject'), vid);
      if (mesh) mesh.visible = preview.originalVisibilities[vid];
    });
    preview.originalVisibilities = {};
    preview.previewFile = null;
    preview.isActive = false;
    utils.callIfFunction(RAMU3D.ui && RAMU3D.ui.updateResetRowVisibility);
    utils.callIfFunction(threem('updateMoveUi'));
    dropPreviewFromFragment();
  };

  // The engine add-on regenerates every object once it is ready, also during preview: such meshes stay hidden
  // under the preview mesh and are shown again on exit.
  preview.holdArrivingMesh = function (vid, mesh) {
    if (!preview.isActive || vid === PREVIEW) return;
    if (!(vid in preview.originalVisibilities)) preview.originalVisibilities[vid] = true;
    mesh.visible = false;
  };

  preview.toggle = function (options) {
    var ctx = contextFromPage();
    if (!ctx) return;
    var list = document.getElementById('preview-list');
    if (!list) return;
    var display = list.style.display;
    if (!display || display === 'none') {
      setShown('elementList', false);
      setShown('attachments-panel', false);
      list.style.display = 'block';
      list.innerHTML = preview.generate(ctx) +
        '<div style="padding:8px"><button class="preview-download-btn" onclick="RAMU3D.panel.preview.downloadPreviewFile();">' +
        'Download low STL</button></div>';
      preview.enter(ctx, options);
      if (window.location.hash.indexOf('preview') < 0) window.location.hash += '&preview';
    } else {
      setShown('elementList', true);
      setShown('attachments-panel', true);
      preview.exit();
      list.style.display = 'none';
    }
  };

  preview.generatePreview = function () {
    if (preview.previewFile) RAMU3D.async.requestView(preview.previewFile, '_all_', VIEW_RESOLUTION);
  };

  preview.downloadPreviewFile = function () {
    if (preview.previewFile) RAMU3D.async.generate(preview.previewFile, '_all_', 'download!preview', VIEW_RESOLUTION);
  };

  preview.onSliderChange = function (element) {
    var holder = element.closest ? element.closest('.preview-item') : null;
    var vid = element.getAttribute('data-vid') || (holder && holder.getAttribute('data-vid'));
    if (!preview.isActive || !preview.previewFile) return;
    var parameter = preview.previewFile.objects.find(function (o) { return o && o.vid === vid; });
    if (parameter && parameter.type === 'parameter') {
      parameter.value = parameter.value || {};
      parameter.value.value = Number(element.value);
    }
    if (preview._previewRafPending) return;
    preview._previewRafPending = true;
    requestAnimationFrame(function () {
      preview._previewRafPending = false;
      preview.generatePreview();
    });
  };

  panel.preview = preview;
})();
