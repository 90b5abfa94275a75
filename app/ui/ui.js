// The page skeleton: panes, menu bar, object list, panels, shared dropdown and bottom bar, built into the tab node.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var ui = (RAMU3D.ui = RAMU3D.ui || {});

  var MAKER_PAGE = 'https://halvrik.de/';
  var PRODUCT_PAGE = 'https://halvrik.de/nudo3d/';
  var SINGLE_CLICK_MS = 500;

  // Icon, locale key, fallback and action of the seven main-menu entries; add-ons append after them.
  var MAIN_MENU = [
    { icon: 'preview', key: 'mainMenu.preview', fallback: 'Preview', action: 'RAMU3D.panel.preview.toggle();' },
    { glyph: '✎', key: 'mainMenu.rename', fallback: 'Umbenennen', action: 'RAMU3D.ui.toggleRename();' },
    { icon: 'newfile', key: 'mainMenu.new', fallback: 'Neu', action: 'RAMU3D.menu.newFile(this);' },
    { icon: 'openfile', key: 'mainMenu.open', fallback: 'Öffnen', action: 'RAMU3D.menu.openFile(this);' },
    { icon: 'import', key: 'mainMenu.import', fallback: 'Import ▶', action: 'RAMU3D.menu.importMenu(this);' },
    { icon: 'savefile', key: 'mainMenu.save', fallback: 'Speichern', action: 'RAMU3D.menu.saveAs(this);' },
    { icon: 'exportfile', key: 'mainMenu.export', fallback: 'Export ▶', action: 'RAMU3D.menu.exportMenu(this);' },
  ];

  var MENU_ICON = '<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16" fill="none" ' +
    'stroke="currentColor" stroke-width="2" stroke-linecap="round"><path d="M2 4h12M2 8h12M2 12h12"/></svg>';
  var ADD_ICON = '<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16" fill="none" ' +
    'stroke="currentColor" stroke-width="2" stroke-linecap="round"><path d="M8 2v12M2 8h12"/></svg>';

  function halfEllipse(d) {
    return '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 20" preserveAspectRatio="none" width="100%" height="100%">' +
      '<path d="' + d + '" fill="var(--icon-bg)"/></svg>';
  }

  function icon(name) {
    return RAMU3D.icon ? RAMU3D.icon(name) : '';
  }

  function loweredIcon(name) {
    return icon(name).replace('<svg ', '<svg style="margin-bottom:-6px" ');
  }

  function esc(value) {
    return RAMU3D.utils.escHtml(value);
  }

  function label(key, fallback) {
    return RAMU3D.locale && RAMU3D.locale.text ? RAMU3D.locale.text(key, fallback) : fallback;
  }

  function mainMenuEntries() {
    return MAIN_MENU.map(function (entry) {
      var picture = entry.icon ? icon(entry.icon) : entry.glyph;
      return '<li onclick="' + entry.action + '"><span class="li-icon">' + picture + '</span><span class="li-text"></span></li>';
    }).join('');
  }

  function skeleton(appname, viewer) {
    return '<div class="app">' +
      '<div class="left-pane ' + appname + 'app">' +
        '<div class="scroll scrollbar-hidden left-content" style="place-items:normal">' +
          '<div class="left-card"><div id="three-container"></div></div>' +
        '</div>' +
      '</div>' +
      '<div class="right-pane"' + (viewer ? ' style="display:none"' : '') + '>' +
        '<div class="scroll scrollbar-hidden" style="top:0">' +
          '<div class="menuback-wrap">' +
            '<div id="menuback">' + halfEllipse('M0,0 L40,0 Q40,20 20,20 Q0,20 0,0 Z') + '</div>' +
            '<div id="menubar" class="topbar">' +
              '<div class="menubar-start">' +
                '<button class="icon-btn" title="' + esc(label('mainMenu.menuButton', 'Menü')) + '" onclick="RAMU3D.menu.toggleDropdown(this, \'mainmenu\')">' + MENU_ICON + '</button>' +
                '<nav id="mainmenu" class="dropdown"><ul>' + mainMenuEntries() + '</ul></nav>' +
              '</div>' +
              '<div id="appBrand" class="brand" contenteditable="false" data-key="name" spellcheck="false" autocomplete="off" ' +
                'autocorrect="off" onkeydown="RAMU3D.ui.renameKeyDown(event);" ' +
                'oninput="this.setAttribute(\'data-value\', this.textContent); RAMU3D.menu.oninput(this);"></div>' +
              '<div class="menubar-end">' +
                '<button class="icon-btn" title="' + esc(label('mainMenu.addButton', 'Element hinzufügen')) + '" onclick="RAMU3D.menu.toggleDropdown(this, \'addmenu\')">' + ADD_ICON + '</button>' +
                '<nav id="addmenu" class="dropdown open" style="display:none;position:absolute;top:20px;right:0"><div id="addmenu-items"></div></nav>' +
              '</div>' +
            '</div>' +
          '</div>' +
          '<div id="docnav-bar" hidden></div>' +
          '<ul id="elementList" class="list" data-templatelist=""></ul>' +
          '<div id="attachments-panel" class="attachments-panel">' +
            '<div class="attachments-header">' +
              '<span hidden>' + icon('project') + '</span>' +
              '<span id="attachments-count" onclick="RAMU3D.panel.attachments.add(RAMU3D.get(this))">' + icon('add') + '</span>' +
            '</div>' +
            '<div id="attachments-list" style="height:400px;overflow-y:auto"></div>' +
          '</div>' +
          '<div id="preview-panel" class="attachments-panel"><div id="preview-list" hidden></div></div>' +
          '<div id="pagecolorsetter" class="attachments-panel" hidden>' +
            '<div class="attachments-header">UI Color Setter</div><div id="pagecolorsetter-list"></div>' +
          '</div>' +
          '<div class="panel-links"><a onclick="RAMU3D.ui.panelLinkClick(event)" ondblclick="RAMU3D.ui.panelLinkDblClick(event)">HALVRIK</a></div>' +
          '<div id="bottomspacer">' +
            '<nav id="wydropdown" class="dropdown open active" onclick="this.style.display=\'none\'"></nav>' +
          '</div>' +
          '<div id="bottombar">' +
            '<div class="bottombar-controls">' +
              '<a onclick="RAMU3D.threem.toggleCameraAutoRotate()">' + loweredIcon('torus') + '</a>' +
              '<a id="theme-toggle-btn" onclick="RAMU3D.ui.toggleTheme()">NUDO3D</a>' +
              '<span class="bottombar-options"><a onclick="RAMU3D.ui.toggleOptMenu(this)">' + loweredIcon('settings') + '</a>' +
                '<nav id="opt-dropdown" class="dropdown opt-dropdown-menu">' + (ui.optionRows ? ui.optionRows() : '') + '</nav></span>' +
            '</div>' +
            '<div class="bottobar">' + halfEllipse('M0,20 L40,20 Q40,0 20,0 Q0,0 0,20 Z') + '</div>' +
          '</div>' +
        '</div>' +
      '</div>' +
    '</div>';
  }

  // Builds the skeleton into the tab node; texts are looked up once, document text is set as text.
  ui.init = function (tabnode, app, doc, mode) {
    if (!tabnode) return;
    var appname = String((app && app.appname) || '').replace(/[^A-Za-z0-9_-]/g, '');
    tabnode.innerHTML = skeleton(appname, mode === 'viewer');
    tabnode.querySelectorAll('#mainmenu .li-text').forEach(function (span, i) {
      span.textContent = label(MAIN_MENU[i].key, MAIN_MENU[i].fallback);
    });
    var brand = tabnode.querySelector('#appBrand');
    brand.setAttribute('data-vid', (doc && doc.vid) || '');
    brand.textContent = (doc && doc.name) || '';
  };

  // The document's name in the bar becomes editable in place, with the caret after its last character.
  ui.toggleRename = function () {
    var brand = document.getElementById('appBrand');
    if (!brand) return;
    if (brand.isContentEditable) {
      brand.setAttribute('contenteditable', 'false');
      return;
    }
    brand.setAttribute('contenteditable', 'true');
    brand.focus();
    var range = document.createRange();
    range.selectNodeContents(brand);
    range.collapse(false);
    var selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
  };

  // Enter ends the rename: the name is one line.
  ui.renameKeyDown = function (event) {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    var brand = event.currentTarget;
    brand.setAttribute('contenteditable', 'false');
    brand.blur();
  };

  var pendingLink = null;

  ui.panelLinkClick = function (event) {
    if (event && event.detail > 1) return;
    clearTimeout(pendingLink);
    pendingLink = setTimeout(function () {
      pendingLink = null;
      window.open(MAKER_PAGE, '_blank', 'noopener');
    }, SINGLE_CLICK_MS);
  };

  ui.panelLinkDblClick = function (event) {
    if (event) event.preventDefault();
    clearTimeout(pendingLink);
    pendingLink = null;
    window.open(PRODUCT_PAGE, '_blank', 'noopener');
  };
})();
