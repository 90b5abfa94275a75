// An item's action row (delete, copy, and exports of its one object as STL, 3MF or SVG at a chosen level)
// and its maker buttons.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var panel = (RAMU3D.panel = RAMU3D.panel || {});
  var object = (panel.object = panel.object || {});
  var utils = RAMU3D.utils;

  var DEFAULT_FILL = '#3498db';
  var HEX_COLOUR = /^#[0-9a-fA-F]+$/;
  var MENU_STYLE = 'display:none;position:absolute;z-index:1000';
  var FORMATS = [
    { format: 'stl', show: 'showStlExportMenu', handler: 'exportStl', menuId: 'stlexportmenu', cls: 'export-stl-btn', label: 'actionExportStl', fallback: 'Export STL' },
    { format: '3mf', show: 'show3mfExportMenu', handler: 'export3mf', menuId: '3mfexportmenu', cls: 'export-3mf-btn', label: 'actionExport3mf', fallback: 'Export 3MF' },
    { format: 'svg', show: 'showSvgExportMenu', handler: 'exportSvg', menuId: 'svgexportmenu', cls: 'export-svg-btn', label: 'actionExportSvg', fallback: 'Export SVG' },
  ];

  function esc(value) {
    return utils.escHtml(value);
  }

  function levels() {
    return [[2, 64], [3, 128], [4, 256], [5, 512], [6, 1024], [7, 2048]].map(function (pair) { return { mp: pair[0], res: pair[1] }; });
  }

  object.multipoints = { stl: levels(), '3mf': levels(), svg: levels() };

  function formatOf(format) {
    return FORMATS.find(function (entry) { return entry.format === format; }) || FORMATS[0];
  }

  object.renderMultipointsMenu = function (format) {
    var list = object.multipoints[format];
    if (!Array.isArray(list)) return '';
    var handler = formatOf(format).handler;
    return list.map(function (level) {
      return '<li onclick="RAMU3D.panel.' + handler + '(' + Number(level.res) + ', this)">' + RAMU3D.icon('mp' + level.mp) +
        esc(level.mp) + ' Multipoints</li>';
    }).join('');
  };

  function action(cls, handler, icon, labelKey, fallback, extra) {
    return '<a href="#" class="x-action-btn ' + cls + '"' + (extra || '') + ' onclick="RAMU3D.panel.' + handler + '(this);return false;">' +
      RAMU3D.icon(icon) + '<span>' + esc(object.getParamLabel(labelKey, fallback)) + '</span></a>';
  }

  object.generate.actions = function () {
    return action('delete-btn', 'ondelete', 'delete', 'actionDelete', 'DELETE', ' data-aktiv="false"') +
      action('copy-btn', 'oncopy', 'copy', 'actionCopy', 'Copy') +
      FORMATS.map(function (entry) {
        return action(entry.cls, entry.show, 'download', entry.label, entry.fallback) +
          '<nav class="dropdown" id="' + entry.menuId + '" style="' + MENU_STYLE + '"><ul>' + object.renderMultipointsMenu(entry.format) + '</ul></nav>';
      }).join('');
  };

  function toggleMenu(actionElement, menuId) {
    var menu = actionElement.nextElementSibling;
    if (menu && menu.id === menuId) utils.toggleFloatingMenu(menu, actionElement);
  }

  FORMATS.forEach(function (entry) {
    panel[entry.show] = function (actionElement) {
      toggleMenu(actionElement, entry.menuId);
    };
  });

  function hideMenu(menu) {
    if (menu._floatingHandle) {
      menu._floatingHandle.close();
      menu._floatingHandle = null;
    }
    menu.style.display = 'none';
  }

  // The object, document and menu of a menu entry; null when any of them is gone.
  function entryTarget(entry) {
    var item = entry.closest('.item');
    var menu = entry.closest('nav');
    var ctx = menu && menu.previousElementSibling ? RAMU3D.get(menu.previousElementSibling) : null;
    if (!item || !menu || !ctx || !ctx.app) return null;
    var tab = utils.getTabFromCtx(ctx);
    if (!tab || !tab.file) return null;
    return { vid: item.getAttribute('data-vid'), menu: menu, file: tab.file };
  }

  function exportMesh(aim, resolution, entry) {
    var found = entryTarget(entry);
    if (!found) return;
    hideMenu(found.menu);
    RAMU3D.async.generate(found.file, found.vid, aim, resolution);
  }

  panel.exportStl = function (resolution, entry) {
    exportMesh('stl', resolution, entry);
  };

  panel.export3mf = function (resolution, entry) {
    exportMesh('3mf', resolution, entry);
  };

  function fixed(value, places) {
    return Number(value).toFixed(places);
  }

  function pointKey(pos) {
    return fixed(pos.x, 5) + ',' + fixed(pos.y, 5);
  }

  window.cagToSvgPath = function (contour) {
    var sides = contour && contour.sides ? contour.sides : [];
    if (!sides.length) return '';
    var byStart = new Map();
    sides.forEach(function (side, index) {
      var key = pointKey(side.vertex0.pos);
      if (!byStart.has(key)) byStart.set(key, []);
      byStart.get(key).push(index);
    });
    var taken = sides.map(function () { return false; });
    var rings = [];
    sides.forEach(function (side, index) {
      if (taken[index]) return;
      taken[index] = true;
      var ring = [side.vertex0.pos, side.vertex1.pos];
      var first = pointKey(ring[0]);
      for (;;) {
        var last = pointKey(ring[ring.length - 1]);
        if (last === first) break;
        var next = (byStart.get(last) || []).find(function (k) { return !taken[k]; });
        if (next === undefined) break;
        taken[next] = true;
        ring.push(sides[next].vertex1.pos);
      }
      rings.push('M ' + fixed(ring[0].x, 5) + ' ' + fixed(ring[0].y, 5) + ring.slice(1).map(function (pos) {
        return 'L ' + fixed(pos.x, 5) + ' ' + fixed(pos.y, 5);
      }).join(' ') + ' Z');
    });
    return rings.join(' ');
  };

  // The SVG file of a contour: y flipped for SVG's downward axis, sizes in millimetres.
  object.svgDocument = function (contour, color) {
    var mirrored = contour.transform(CSG.Matrix4x4.mirroring(new CSG.Plane(new CSG.Vector3D(0, 1, 0), 0)));
    var bounds = contour.getBounds();
    var min = bounds[0];
    var max = bounds[1];
    var w = max.x - min.x;
    var h = max.y - min.y;
    var colour = color && typeof color.color === 'string' ? color.color.slice(0, 7) : '';
    var fill = HEX_COLOUR.test(colour) ? colour : DEFAULT_FILL;
    return '<?xml version="1.0" encoding="UTF-8"?>\n' +
      '<svg xmlns="http://www.w3.org/2000/svg" viewBox="' + [min.x, -max.y, w, h].map(function (n) { return fixed(n, 4); }).join(' ') +
      '" width="' + fixed(w, 4) + 'mm" height="' + fixed(h, 4) + 'mm">\n' +
      '<path d="' + window.cagToSvgPath(mirrored) + '" fill="' + fill + '" fill-rule="evenodd"/>\n</svg>\n';
  };

  panel.exportSvg = function (resolution, entry) {
    var found = entryTarget(entry);
    if (!found) return;
    var target = RAMU3D.doc.getObject(found.file, found.vid);
    hideMenu(found.menu);
    if (!target || !RAMU3D.is2DObjectType(target.type)) {
      console.warn('SVG-Export nur für 2D-Objekte verfügbar:', target ? target.type : undefined);
      RAMU3D.exportFailed('SVG', 'nur für 2D-Objekte verfügbar');
      return;
    }
    RAMU3D.async.generateCAGs(found.file, [found.vid], resolution, function (results) {
      var result = (results || []).find(function (r) { return r && r.vid === found.vid; });
      var contour = result ? result.cag : null;
      if (!contour || !contour.sides || !contour.sides.length) {
        console.error('SVG-Export: CAG-Auflösung fehlgeschlagen für', found.vid);
        RAMU3D.exportFailed('SVG', (result && result.error) || 'keine Kontur für ' + found.vid);
        return;
      }
      try {
        var text = object.svgDocument(contour, target.color);
        RAMU3D.offerDownload(new Blob([text], { type: 'image/svg+xml' }), (target.name || 'nudo3d') + '.svg');
      } catch (error) {
        console.error('SVG Export Error:', error);
        RAMU3D.exportFailed('SVG', error);
      }
    });
  };

  // Maker buttons of the object's type; the key reaches the handler as a quoted, escaped text.
  object.generate.zedovButtons = function (target) {
    var zedov = RAMU3D.doc && RAMU3D.doc.zedovExport;
    var definitions = zedov ? zedov.getButtonsForType(target.type) : [];
    if (!definitions.length) return '';
    return '<div class="zedov-buttons">' + definitions.map(function (definition) {
      var key = String(definition.key);
      var label = object.getParamLabel(definition.labelKey, key);
      var picture = RAMU3D.icon(definition.icon) || esc(definition.icon || key);
      return '<button class="zedov-btn" data-maker-key="' + esc(key) + '" title="' + esc(label) + '" ' +
        'onclick="RAMU3D.doc.zedovExport.dispatch(' + esc(JSON.stringify(key)) + ', this)">' +
        '<span class="zedov-btn-icon">' + picture + '</span><span class="zedov-btn-label">' + esc(label) + '</span></button>';
    }).join('') + '</div>';
  };
})();
