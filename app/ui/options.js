// The options menu of the bottom bar: its rows, the setters behind them, their restores and the reset.
// Every setting lives in the URL fragment, so a link carries it and a reload keeps it.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var ui = (RAMU3D.ui = RAMU3D.ui || {});

  var ORDERS = ['newest', 'oldest'];
  var RESIZE_DELAY_MS = 100;

  var SELECTS = {
    light: [['off', 'lightOff', 'Aus'], ['circular', 'lightCircular', 'Kreisförmig'], ['spherical', 'lightSpherical', 'Kugelförmig']],
    order: [['newest', 'orderNewest', 'Zuletzt oben'], ['oldest', 'orderOldest', 'Ältestes oben']],
    render: [
      ['matcapauto', 'viewMatcapAuto', 'MatCap Auto'], ['matcap', 'viewMatcap', 'MatCap'], ['matcaplight', 'viewMatcapLight', 'MatCap Hell'],
      ['standard', 'viewStandard', 'Einfach'], ['wireframe', 'viewWireframe', 'Drahtgitter'],
    ],
    speed: [['3', 'rotSlow', 'Wenig'], ['6', 'rotMid', 'Mittel'], ['10', 'rotFast', 'Schnell']],
  };

  // Row id, label key and fallback, select id with its options; relabelled after a locale change.
  var LABELLED_ROWS = [
    ['opt-reset-row', 'resetLabel', 'Zurücksetzen:'],
    ['opt-pagecolorsetter-row', 'uiColorSetterLabel', 'UI Color Setter:'],
    ['opt-light-rotation-row', 'lightMovementLabel', 'Lichtbewegung:', 'opt-light-rotation', SELECTS.light],
    ['opt-object-order-row', 'orderLabel', 'Reihenfolge:', 'opt-object-order', SELECTS.order],
    ['opt-render-mode-row', 'viewLabel', 'Ansicht:', 'opt-render-mode', SELECTS.render],
    ['opt-camera-rotate-speed-row', 'rotationLabel', 'Rotation:', 'opt-camera-rotate-speed', SELECTS.speed],
    ['opt-camera-rotate-row', 'autoRotateLabel', 'Auto-Rotate:'],
    ['opt-edge-lines-row', 'edgeLinesLabel', 'Kantenlinien:'],
    ['opt-theme-row', 'designLabel', 'Design:'],
    ['opt-grid-row', 'gridLabel', 'Raster:'],
    ['opt-fullscreen-row', 'fullscreenLabel', 'Vollbild:'],
    ['opt-autocenter-row', 'autoCenterActiveLabel', 'Aktives Element zentrieren:'],
  ];

  // Element id, locale key, fallback, and the property written.
  var CONTROL_TEXTS = [
    ['opt-reset-btn', 'defaults', 'Defaults', 'textContent'],
    ['opt-grid-btn', 'gridToggle', 'An/Aus', 'textContent'],
    ['opt-fullscreen-btn', 'fullscreenToggle', 'An/Aus', 'textContent'],
    ['opt-load-url', 'urlPlaceholder', 'https://...file.nudo', 'placeholder'],
    ['opt-load-locale-url', 'localeUrlPlaceholder', 'https://...locale.json', 'placeholder'],
    ['opt-load-url-btn', 'loadRamu', 'lade RAMU', 'textContent'],
    ['opt-load-locale-url-btn', 'loadMenu', 'lade Menü', 'textContent'],
  ];

  // The text of each state of the state buttons; the theme button names the theme a press switches to.
  var STATE_TEXTS = {
    'opt-pagecolorsetter-btn': { on: ['uiColorSetterOn', 'An'], off: ['uiColorSetterOff', 'Aus'] },
    'opt-autocenter-btn': { on: ['autoCenterActiveOn', 'An'], off: ['autoCenterActiveOff', 'Aus'] },
    'opt-edge-lines-btn': { on: ['edgeLinesOn', 'An'], off: ['edgeLinesOff', 'Aus'] },
    'opt-camera-rotate-btn': { on: ['autoRotateStop', 'Stop'], off: ['autoRotateStart', 'Start'] },
    'opt-theme-btn': { light: ['designGray', 'Grau'], gray: ['designDark', 'Dunkel'], dark: ['designLight', 'Hell'] },
  };

  // Texts of the interface beyond the menus and the options rows: selector, locale key, fallback, property.
  var FURTHER_TEXTS = [
    ['#menubar .menubar-start > .icon-btn', 'mainMenu.menuButton', 'Menü', 'title'],
    ['#menubar .menubar-end > .icon-btn', 'mainMenu.addButton', 'Element hinzufügen', 'title'],
    ['#mainmenu [data-rememberfile-entry] .li-text', 'mainMenu.history', 'Letzte Dateien \u25B6', 'textContent'],
  ];

  var ACTION_BUTTONS = [
    ['delete-btn', 'actionDelete', 'DELETE'], ['copy-btn', 'actionCopy', 'Copy'],
    ['export-stl-btn', 'actionExportStl', 'Export STL'], ['export-3mf-btn', 'actionExport3mf', 'Export 3MF'],
    ['export-svg-btn', 'actionExportSvg', 'Export SVG'], ['export-step-btn', 'actionExportStep', 'Export STEP'],
  ];

  ui.autoCenterActive = true;
  ui.objectOrder = 'newest';

  function text(key, fallback) {
    return RAMU3D.locale && RAMU3D.locale.text ? RAMU3D.locale.text(key, fallback) : fallback;
  }

  function opt(key, fallback) {
    return text('optMenu.' + key, fallback);
  }

  function esc(value) {
    return RAMU3D.utils.escHtml(value);
  }

  function byId(id) {
    return document.getElementById(id);
  }

  function setText(id, value) {
    var node = byId(id);
    if (node) node.textContent = value;
  }

  function setValue(id, value) {
    var node = byId(id);
    if (node) node.value = value;
  }

  function hashGet(key) {
    return RAMU3D.hash ? RAMU3D.hash.get(key) : null;
  }

  function hashSet(key, value) {
    if (RAMU3D.hash) RAMU3D.hash.set(key, value);
  }

  function view() {
    return RAMU3D.threem || {};
  }

  function callView(name) {
    var fn = view()[name];
    if (typeof fn === 'function') fn.apply(view(), Array.prototype.slice.call(arguments, 1));
  }

  function row(id, labelKey, fallback, control, hidden) {
    return '<div class="opt-menu-row" id="' + id + '"' + (hidden ? ' style="display:none"' : '') + '>' +
      (labelKey ? '<span class="opt-menu-label">' + esc(opt(labelKey, fallback)) + '</span>' : '') +
      '<div class="opt-menu-input">' + control + '</div></div>';
  }

  function button(id, key, fallback, action) {
    return '<button id="' + id + '" onclick="' + action + '">' + esc(opt(key, fallback)) + '</button>';
  }

  function stateText(id, state) {
    var entry = STATE_TEXTS[id][state];
    return opt(entry[0], entry[1]);
  }

  function stateButton(id, state, action) {
    return '<button id="' + id + '" data-state="' + state + '" onclick="' + action + '">' + esc(stateText(id, state)) + '</button>';
  }

  function select(id, options, action, chosen) {
    return '<select id="' + id + '" onchange="' + action + '">' + options.map(function (o) {
      return '<option value="' + o[0] + '"' + (o[0] === chosen ? ' selected' : '') + '>' + esc(opt(o[1], o[2])) + '</option>';
    }).join('') + '</select>';
  }

  // An address field whose Enter or button hands its text to the loader.
  function addressField(id, key, fallback, buttonKey, buttonFallback, loader) {
    var action = 'RAMU3D.ui.' + loader + '(document.getElementById(\'' + id + '\').value)';
    return '<input type="text" id="' + id + '" class="opt-menu-pill-input" placeholder="' + esc(opt(key, fallback)) + '" ' +
      'onkeydown="if (event.key === \'Enter\') RAMU3D.ui.' + loader + '(this.value);">' +
      button(id + '-btn', buttonKey, buttonFallback, action);
  }

  // The rows of #opt-dropdown, top to bottom; the MCP switch inserts its rows before the locale row.
  ui.optionRows = function () {
    return [
      row('opt-reset-row', 'resetLabel', 'Zurücksetzen:', button('opt-reset-btn', 'defaults', 'Defaults', 'RAMU3D.ui.resetAllOptions();')),
      row('opt-url-row', null, '', addressField('opt-load-url', 'urlPlaceholder', 'https://...file.nudo', 'loadRamu', 'lade RAMU', 'loadRamuFromUrl')),
      row('opt-locale-url-row', null, '', addressField('opt-load-locale-url', 'localeUrlPlaceholder', 'https://...locale.json', 'loadMenu', 'lade Menü', 'loadLocaleFromUrl')),
      row('opt-pagecolorsetter-row', 'uiColorSetterLabel', 'UI Color Setter:',
        stateButton('opt-pagecolorsetter-btn', 'off', 'RAMU3D.ui.togglePageColorSetter();')),
      row('opt-light-rotation-row', 'lightMovementLabel', 'Lichtbewegung:',
        select('opt-light-rotation', SELECTS.light, 'RAMU3D.ui.setLightRotation(this.value);', 'circular'), true),
      row('opt-object-order-row', 'orderLabel', 'Reihenfolge:',
        select('opt-object-order', SELECTS.order, 'RAMU3D.ui.setObjectOrder(this.value);', 'newest'), true),
      row('opt-autocenter-row', 'autoCenterActiveLabel', 'Aktives Element zentrieren:',
        stateButton('opt-autocenter-btn', 'on', 'RAMU3D.ui.toggleAutoCenterActive();')),
      row('opt-render-mode-row', 'viewLabel', 'Ansicht:',
        select('opt-render-mode', SELECTS.render, 'RAMU3D.ui.setRenderMode(this.value);', 'matcapauto')),
      row('opt-edge-lines-row', 'edgeLinesLabel', 'Kantenlinien:', stateButton('opt-edge-lines-btn', 'on', 'RAMU3D.ui.toggleEdgeLines();')),
      row('opt-camera-rotate-speed-row', 'rotationLabel', 'Rotation:',
        select('opt-camera-rotate-speed', SELECTS.speed, 'RAMU3D.threem.setCameraRotationSpeed(this.value);', '6')),
      row('opt-camera-rotate-row', 'autoRotateLabel', 'Auto-Rotate:',
        stateButton('opt-camera-rotate-btn', 'off', 'RAMU3D.threem.toggleCameraAutoRotate();')),
      row('opt-theme-row', 'designLabel', 'Design:', stateButton('opt-theme-btn', 'gray', 'RAMU3D.ui.toggleTheme();')),
      row('opt-grid-row', 'gridLabel', 'Raster:', button('opt-grid-btn', 'gridToggle', 'An/Aus', 'RAMU3D.threem.toggleGrid();')),
      row('opt-fullscreen-row', 'fullscreenLabel', 'Vollbild:', button('opt-fullscreen-btn', 'fullscreenToggle', 'An/Aus', 'RAMU3D.ui.toggleFullscreen();')),
    ].join('');
  };

  ui.toggleOptMenu = function () {
    var menu = byId('opt-dropdown');
    if (!menu) return;
    if (menu._floatingHandle) {
      menu._floatingHandle.close();
      menu._floatingHandle = null;
      return;
    }
    var anchor = Array.prototype.find.call(document.querySelectorAll('a'), function (link) {
      return (link.getAttribute('onclick') || '').indexOf('toggleOptMenu') >= 0;
    });
    if (!anchor) return;
    menu.style.display = 'block';
    menu._floatingHandle = RAMU3D.utils.openFloatingMenu(menu, anchor, {
      placement: 'above-center',
      onClose: function () { menu._floatingHandle = null; },
    });
  };

  ui.updateResetRowVisibility = function () {
    var resetRow = byId('opt-reset-row');
    var preview = RAMU3D.panel && RAMU3D.panel.preview;
    if (resetRow) resetRow.style.display = preview && preview.isActive === true ? 'none' : '';
  };

  // Shows a state button's state ("on", "off", or for the theme button the current theme) in the active language;
  // the button keeps the state, so that a language change writes it again.
  ui.showState = function (id, state) {
    var node = byId(id);
    if (!node || !STATE_TEXTS[id] || !STATE_TEXTS[id][state]) return;
    node.setAttribute('data-state', state);
    node.textContent = stateText(id, state);
  };

  ui.updateToggleLabels = function () {
    setText('theme-toggle-btn', 'NUDO3D');
    ui.showState('opt-theme-btn', ui.getTheme());
    var edges = view().getEdgesVisible;
    ui.showState('opt-edge-lines-btn', typeof edges === 'function' && !edges() ? 'off' : 'on');
  };

  ui.setAutoCenterActive = function (on, store) {
    ui.autoCenterActive = !!on;
    if (store !== false) hashSet('autocenterActive', on ? '1' : '0');
    ui.showState('opt-autocenter-btn', on ? 'on' : 'off');
  };

  ui.toggleAutoCenterActive = function () {
    ui.setAutoCenterActive(!ui.autoCenterActive);
  };

  ui.applyAutoCenterActiveFromHash = function () {
    ui.setAutoCenterActive(hashGet('autocenterActive') !== '0', false);
  };

  // The list's context comes from the tab node itself, so it works for whatever document is open.
  function redrawObjectList() {
    var node = document.querySelector('[data-ramu3d-tab]');
    if (!node || !RAMU3D.panel || typeof RAMU3D.panel.refresh !== 'function') return;
    RAMU3D.panel.refresh({
      app: node.getAttribute('data-ramu3d-app'), tabid: node.getAttribute('data-ramu3d-tab'),
      tabs: node.getAttribute('data-ramu3d-tabs'), tabnode: node,
    });
  }

  function storeObjectOrder(order) {
    ui.objectOrder = order;
    setValue('opt-object-order', order);
    redrawObjectList();
  }

  ui.setObjectOrder = function (order) {
    if (ORDERS.indexOf(order) < 0) return;
    hashSet('order', order);
    storeObjectOrder(order);
  };

  ui.applyObjectOrderFromHash = function () {
    var order = hashGet('order');
    if (ORDERS.indexOf(order) >= 0) storeObjectOrder(order);
  };

  ui.setLightRotation = function (mode) {
    callView('setLightRotation', mode);
  };

  ui.setRenderMode = function (mode) {
    callView('setRenderMode', mode);
  };

  ui.toggleEdgeLines = function () {
    var v = view();
    if (typeof v.setEdgesVisible === 'function' && typeof v.getEdgesVisible === 'function') v.setEdgesVisible(!v.getEdgesVisible());
    ui.updateToggleLabels();
  };

  ui.toggleFullscreen = function () {
    document.addEventListener('fullscreenchange', function () {
      setTimeout(function () {
        if (typeof view().handleResize === 'function') view().handleResize();
        else window.dispatchEvent(new Event('resize'));
      }, RESIZE_DELAY_MS);
    }, { once: true });
    var request = document.fullscreenElement ? document.exitFullscreen() : document.documentElement.requestFullscreen();
    if (request && typeof request.catch === 'function') request.catch(function () {});
  };

  ui.resetAllOptions = function () {
    ui.applyTheme(ui.getDefaultTheme());
    hashSet('theme', '');
    if (view().getScene && view().getScene()) {
      callView('setRenderMode', 'matcapauto');
      setValue('opt-render-mode', 'matcapauto');
      callView('setLightRotation', 'circular');
      setValue('opt-light-rotation', 'circular');
      callView('stopCameraAutoRotate');
      callView('setCameraAutoRotate', false);
      callView('showGrid');
      callView('setEdgesVisible', true);
      callView('setCameraRotationSpeed', '6');
      setValue('opt-camera-rotate-speed', '6');
    }
    ui.objectOrder = 'newest';
    setValue('opt-object-order', 'newest');
    var setter = byId('pagecolorsetter');
    if (setter) setter.hidden = true;
    ui.showState('opt-pagecolorsetter-btn', 'off');
    ui.updateToggleLabels();
    redrawObjectList();
    window.location.hash = '';
  };

  // Replaces only the last non-blank text inside the button (its label, also inside a span), so its icon stays.
  function relabelButton(buttonNode, value) {
    var walker = document.createTreeWalker(buttonNode, NodeFilter.SHOW_TEXT, {
      acceptNode: function (node) {
        return node.nodeValue.trim() !== '' && !node.parentNode.closest('svg') ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_REJECT;
      },
    });
    var last = null;
    while (walker.nextNode()) last = walker.currentNode;
    if (last) last.nodeValue = value;
  }

  // The menu bar's tooltips and the main-menu entries that add-ons append; the start sequence calls it too, as
  // the add-ons write their entries in German.
  ui.refreshFurtherLabels = function () {
    FURTHER_TEXTS.forEach(function (entry) {
      document.querySelectorAll(entry[0]).forEach(function (node) { node[entry[3]] = text(entry[1], entry[2]); });
    });
  };

  ui.refreshLocaleLabels = function () {
    var KEYS = ['preview', 'rename', 'new', 'open', 'import', 'save', 'export'];
    document.querySelectorAll('#mainmenu > ul > li').forEach(function (entry, i) {
      var span = entry.querySelector('.li-text');
      if (i < KEYS.length && span) span.textContent = text('mainMenu.' + KEYS[i], KEYS[i]);
    });
    LABELLED_ROWS.forEach(function (entry) {
      var labelNode = document.querySelector('#' + entry[0] + ' .opt-menu-label');
      if (labelNode) labelNode.textContent = opt(entry[1], entry[2]);
      var selectNode = entry[3] && byId(entry[3]);
      if (!selectNode) return;
      entry[4].forEach(function (o) {
        var option = selectNode.querySelector('option[value="' + o[0] + '"]');
        if (option) option.textContent = opt(o[1], o[0] === 'matcaplight' ? 'MatCap Light' : o[2]);
      });
    });
    CONTROL_TEXTS.forEach(function (entry) {
      var node = byId(entry[0]);
      if (node) node[entry[3]] = opt(entry[1], entry[2]);
    });
    Object.keys(STATE_TEXTS).forEach(function (id) {
      var node = byId(id);
      if (node) ui.showState(id, node.getAttribute('data-state'));
    });
    ui.refreshFurtherLabels();
    // The MCP rows, which the MCP switch adds inside the desktop shell.
    if (RAMU3D.mcpSwitch && typeof RAMU3D.mcpSwitch.relabel === 'function') RAMU3D.mcpSwitch.relabel();
    ACTION_BUTTONS.forEach(function (entry) {
      document.querySelectorAll('.item .x-action-btn.' + entry[0]).forEach(function (node) {
        relabelButton(node, text('paramLabels.' + entry[1], entry[2]));
      });
    });
  };
})();
