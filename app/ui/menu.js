// The menu bar's logic: main-menu actions (new, open, import, save, export), the add menu and document renaming.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var utils = RAMU3D.utils;

  var FIRST_CATEGORY = '3d-basis';
  var IMPORT_ACCEPT = { stl: '.stl,.sla', nudo: '.nudo,.ramu', svg: '.svg' };
  var SAVE_FAILED = 'Speichern von \u201E{name}\u201C fehlgeschlagen: {reason}. Die Datei wurde nicht geschrieben.';

  function esc(value) {
    return utils.escHtml(value);
  }

  function hideMain(element) {
    var ctx = element ? RAMU3D.get(element) : null;
    var menu = ctx ? ctx.tabnode.querySelector('#mainmenu') : document.getElementById('mainmenu');
    if (menu) menu.style.display = 'none';
  }

  function pickFile(accept, onFile) {
    RAMU3D.panel.attachments.pickFile(accept, onFile);
  }

  // The newest of the choices in "Öffnen" and "Neu" wins: an open overtaken by a later one stops before its next
  // step, so two documents never mix.
  var latestOpen = 0;

  // Makes a document the open one: tab record, brand, cleared list and view, new meshes.
  function showDocument(ctx, file) {
    utils.callIfFunction(RAMU3D.docnav && RAMU3D.docnav.reset);
    RAMU3D.tabs.tab1 = { file: file };
    var brand = ctx.tabnode.querySelector('#appBrand');
    brand.setAttribute('data-vid', file.vid || '');
    brand.textContent = file.name || '';
    ctx.tabnode.querySelector('#elementList').innerHTML = '';
    utils.callIfFunction(RAMU3D.threem && RAMU3D.threem.clear);
  }

  var menu = {
    activeCategory: null,

    init: function (ctx) {
      menu.activeCategory = null;
      var bar = ctx && ctx.tabnode ? ctx.tabnode.querySelector('#menubar') : null;
      var holder = bar ? bar.querySelector('#addmenu-items') : null;
      if (!holder) return;
      var addMenu = RAMU3D.locale.text('addMenu', {}) || {};
      var categories = Array.isArray(addMenu.categories) ? addMenu.categories : [];
      var types = addMenu.types || {};
      var items = RAMU3D.template.getAddMenuItems();
      var entries = categories.map(function (category) {
        return '<li class="addmenu-cat" data-category="' + esc(category.key) + '" onmouseenter="RAMU3D.menu.showCategory(this.getAttribute(\'data-category\'));">' +
          esc(category.label) + '</li>';
      }).join('');
      var lists = categories.map(function (category) {
        var names = Array.isArray(types[category.key]) ? types[category.key] : [];
        var rows = names.map(function (type) {
          return items.filter(function (item) { return item.type === type; }).map(function (item) {
            return '<li data-type="' + esc(item.type) + '" data-variant="' + esc(item.variant || '') + '" ' +
              'onclick="RAMU3D.menu.addObject(this, this.getAttribute(\'data-type\'), this.getAttribute(\'data-variant\'));">' +
              item.icon + esc(item.menuLabel) + '</li>';
          }).join('');
        }).join('');
        return '<ul class="addmenu-submenu" data-category="' + esc(category.key) + '" style="display:none">' + rows + '</ul>';
      }).join('');
      holder.innerHTML = '<div class="addmenu-categories"><ul>' + entries + '</ul></div><div class="addmenu-submenus">' + lists + '</div>';
    },

    showCategory: function (key) {
      if (key === menu.activeCategory) return;
      document.querySelectorAll('.addmenu-submenu').forEach(function (list) {
        list.style.display = list.getAttribute('data-category') === key ? 'block' : 'none';
      });
      document.querySelectorAll('.addmenu-cat').forEach(function (entry) {
        entry.classList.toggle('active', entry.getAttribute('data-category') === key);
      });
      menu.activeCategory = key;
    },

    toggleDropdown: function (button, id) {
      var pane = button.closest('.right-pane');
      var element = pane ? pane.querySelector('#' + id) : null;
      if (!element) return;
      if (element._floatingHandle) {
        element._floatingHandle.close();
        element._floatingHandle = null;
        return;
      }
      element.style.display = 'flex';
      if (id === 'addmenu') {
        menu.activeCategory = null;
        menu.showCategory(FIRST_CATEGORY);
      }
      element._floatingHandle = utils.openFloatingMenu(element, button, {
        placement: id === 'addmenu' ? 'below-end' : 'below-start',
        onClose: function () { element._floatingHandle = null; },
      });
    },

    addObject: function (element, type, variant) {
      var ctx = RAMU3D.get(element);
      var file = ctx ? RAMU3D.tabfile.getTab(ctx) : null;
      if (!file) return;
      var created = RAMU3D.doc.addObject(file, type, variant || undefined, false);
      if (!created) return;
      delete created.variant;
      delete created.menuLabel;
      RAMU3D.tabfile.addobject(ctx, created);
      RAMU3D.panel.addobject(element, created);
      utils.callIfFunction(RAMU3D.panel.object.refreshAllPickers, ctx);
      var addmenu = ctx.tabnode.querySelector('#addmenu');
      if (addmenu) {
        if (addmenu._floatingHandle) addmenu._floatingHandle.close();
        addmenu.style.display = 'none';
      }
      var app = utils.getAppFromCtx(ctx);
      var editor = app && app.prozessconnect ? app.prozessconnect.editor : null;
      utils.callIfFunction(editor && editor.addobject, {
        app: ctx.app, tabid: ctx.tabid, apps: ctx.apps, tabs: ctx.tabs, tabnode: ctx.tabnode, object: created,
      });
    },

    newFile: function (element) {
      var ctx = RAMU3D.get(element);
      if (!ctx) return;
      latestOpen++;
      var file = RAMU3D.doc.createNew();
      file.vid = utils.generateVid();
      showDocument(ctx, file);
      var attachments = ctx.tabnode.querySelector('#attachments-list');
      if (attachments) attachments.innerHTML = '<div class="attachment-empty">.</div>';
      RAMU3D.csg.generateAll(file);
      hideMain(element);
    },

    openFile: function (element) {
      var ctx = RAMU3D.get(element);
      if (!ctx) return;
      pickFile('.nudo,.json', function (chosen) {
        var open = ++latestOpen;
        var overtaken = function () { return open !== latestOpen; };
        var file = null;
        RAMU3D.chosenFile.text(chosen).then(RAMU3D.nextTurn).then(function (text) {
          return overtaken() ? undefined : RAMU3D.jsonTurns.parse(text);
        }).then(function (value) {
          if (overtaken()) return undefined;
          file = utils.sanitizeFile(value);
          // The same check as every other road in: a document the loaders cannot read never replaces the open one.
          if (!RAMU3D.documentLoad.isDocument(file)) throw new Error(RAMU3D.documentLoad.refusal(chosen.name, file));
          return RAMU3D.nextTurn();
        }).then(function () {
          if (!file || overtaken()) return undefined;
          // The object list comes a turn before the view's requests: after them it joined what follows their
          // turn (0.3 s and more of a large document's, without a script of ours) into one stretch.
          showDocument(ctx, file);
          RAMU3D.panel.init(ctx);
          return RAMU3D.nextTurn();
        }).then(function () {
          if (!file || overtaken()) return undefined;
          RAMU3D.csg.generateAll(file);
          // The view's clear before the requests forgets the depth order the list gave it.
          RAMU3D.panel.showDepthOrder(ctx);
        }).catch(function (error) {
          console.error('Failed to open file:', error);
          window.alert('Fehler beim Öffnen der Datei: ' + (error && error.message));
        });
      });
      hideMain(element);
    },

    importMenu: function (element) {
      RAMU3D.ui.dropdown(element, [[
        { text: 'STL', action: "RAMU3D.menu.importAs(this, 'stl');" },
        { text: 'NUDO', action: "RAMU3D.menu.importAs(this, 'nudo');" },
        { text: 'SVG', action: "RAMU3D.menu.importAs(this, 'svg');" },
        { text: RAMU3D.locale.text('mainMenu.importMerge', 'NUDO inkludieren'), action: 'RAMU3D.menu.importFile(this);' },
      ]]);
    },

    importAs: function (element, kind) {
      var ctx = RAMU3D.get(element) || RAMU3D.currentCtx;
      pickFile(IMPORT_ACCEPT[kind] || IMPORT_ACCEPT.stl, function (chosen) {
        utils.callIfFunction(RAMU3D.panel.attachments && RAMU3D.panel.attachments.addFileFromDrop, chosen, ctx);
      });
      hideMain(element);
    },

    // A document that cannot become a file's text (nested too deeply, longer than a text may be) is not
    // offered, and the user is told why.
    saveAs: function (element) {
      var file = RAMU3D.docnav && RAMU3D.docnav.getRootFile ? RAMU3D.docnav.getRootFile() : (RAMU3D.tabs.tab1 || {}).file;
      if (!file) return;
      var fileName = (file.name || 'nudo3d') + '.nudo';
      var blob;
      try {
        blob = new Blob([JSON.stringify(Object.assign({}, file, { fileformat: 'nudo3d' }), null, 2)], { type: 'application/json' });
      } catch (error) {
        var reason = error && error.message !== undefined ? error.message : String(error);
        window.alert(SAVE_FAILED.replace('{name}', function () { return fileName; }).replace('{reason}', function () { return reason; }));
      }
      if (blob) RAMU3D.offerDownload(blob, fileName);
      hideMain(element);
    },

    exportMenu: function (element) {
      RAMU3D.ui.dropdown(element, [[
        { text: 'STL', action: 'RAMU3D.doc.exportSTL();' },
        { text: '3MF', action: 'RAMU3D.doc.export3MF();' },
        { text: 'HTML', action: 'RAMU3D.doc.exportHTML();' },
      ]]);
    },

    oninput: function (element) {
      var ctx = RAMU3D.get(element);
      var file = ctx ? RAMU3D.tabfile.getTab(ctx) : null;
      if (!file) return;
      var vid = element.getAttribute('data-vid');
      var key = element.getAttribute('data-key');
      var value = element.textContent;
      if (key === 'name' && vid === file.vid) {
        file.name = value;
        file.lastmodify = Date.now();
      } else {
        RAMU3D.tabfile.updateobject(ctx, vid, key, value);
      }
    },
  };

  menu.pickFile = pickFile;
  menu.hideMain = hideMain;
  RAMU3D.menu = menu;
})();
