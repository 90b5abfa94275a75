// Add-on UI_appcache: copies of documents kept in local storage (Export ▶ "App Cache"), listed in the add
// menu's category "Cache", from where a click inserts one into the shown document under fresh ids.
(function (root) {
  'use strict';
  var addons = (root.RAMU3Daddons = root.RAMU3Daddons || {});
  var record = (addons.UI_appcache = { status: 'loading', version: '0.1.0' });

  var PREFIX = '[UI_appcache] ';
  var DEFAULT_KEY = 'ramu3d.appcache';
  var DEFAULT_NAME = 'nudo3d';
  var HOLD_MS = 2000;
  var WRAP_RETRY_MS = 10;
  var WRAP_RETRIES = 101;
  var CATEGORY = 'appcache';
  var LIST_SELECTOR = '.addmenu-submenu[data-category="' + CATEGORY + '"]';

  function RAMU3D() {
    return root.RAMU3D || {};
  }

  function info(text) {
    console.info(PREFIX + text);
  }

  function storageKey() {
    var value = root.RAMU3D_appCacheStorageKey;
    return typeof value === 'string' && value !== '' ? value : DEFAULT_KEY;
  }

  function readList() {
    try {
      var text = root.localStorage.getItem(storageKey());
      var list = text ? JSON.parse(text) : [];
      return Array.isArray(list) ? list : [];
    } catch (error) {
      return [];
    }
  }

  // Bounded by what local storage takes, as the autosave is: the autosave tells the user when it fails, and in
  // the desktop program a document that local storage refuses goes to a file.
  function writeList(list) {
    try {
      root.localStorage.setItem(storageKey(), JSON.stringify(list));
      return true;
    } catch (error) {
      root.alert('App Cache: Speichern fehlgeschlagen (' + (error && error.message) + ').');
      return false;
    }
  }

  function rootDocument() {
    var ns = RAMU3D();
    if (ns.docnav && typeof ns.docnav.getRootFile === 'function') return ns.docnav.getRootFile();
    return (ns.tabs && ns.tabs.tab1 && ns.tabs.tab1.file) || null;
  }

  // The document the tab shows: while an included part is edited, that part.
  function shownDocument() {
    var ns = RAMU3D();
    return (ns.tabs && ns.tabs.tab1 && ns.tabs.tab1.file) || null;
  }

  function newId() {
    return 'cache' + Date.now() + '_' + Math.random().toString(36).slice(2, 9);
  }

  function sameId(entry, id) {
    return entry && String(entry.id) === String(id);
  }

  function listElement() {
    return root.document.querySelector(LIST_SELECTOR);
  }

  function renderRows() {
    var list = listElement();
    if (!list) return;
    var entries = readList();
    list.textContent = '';
    if (!entries.length) {
      var empty = root.document.createElement('li');
      empty.setAttribute('style', 'opacity:0.5;cursor:default;');
      empty.textContent = '-';
      list.appendChild(empty);
      return;
    }
    // The id travels in a data attribute: no stored text ever becomes part of handler script.
    entries.forEach(function (entry) {
      var row = root.document.createElement('li');
      row.setAttribute('data-cache-id', String(entry && entry.id));
      row.setAttribute('oncontextmenu', 'return false;');
      row.setAttribute('onpointerdown', 'RAMU3Daddons.UI_appcache.pressStart(this);');
      ['onpointerup', 'onpointerleave', 'onpointercancel'].forEach(function (name) {
        row.setAttribute(name, 'RAMU3Daddons.UI_appcache.pressEnd(this);');
      });
      row.setAttribute('onclick', "RAMU3Daddons.UI_appcache.itemClick(this, this.getAttribute('data-cache-id'));");
      row.textContent = String(entry && entry.name);
      list.appendChild(row);
    });
  }

  function saveCurrent() {
    var file = rootDocument();
    if (!file) return;
    var copy = JSON.parse(JSON.stringify(file));
    var entry = { id: newId(), name: file.name || DEFAULT_NAME, saved: Date.now(), file: copy };
    var list = readList();
    list.push(entry);
    if (!writeList(list)) return;
    info('gespeichert: "' + entry.name + '" (' + (Array.isArray(copy.objects) ? copy.objects.length : 0) + ' Objekte)');
    renderRows();
  }

  // The entry's objects and attachments under fresh ids: reference fields and texts that are an old id, and
  // its placeholders inside texts, follow; attachment contents are data and stay as they are.
  function renewedPart(file) {
    var ns = RAMU3D();
    var part = {
      objects: Array.isArray(file.objects) ? file.objects : [],
      attachments: Array.isArray(file.attachments) ? file.attachments : [],
    };
    var map = new Map();
    part.objects.concat(part.attachments).forEach(function (item) {
      var vid = item && item.vid;
      if (typeof vid === 'string' && vid !== '' && !map.has(vid)) map.set(vid, ns.utils.generateVid());
    });
    ns.docrefs.renameInTexts(part.objects, map, true);
    part.attachments.forEach(function (attachment) {
      if (!attachment || typeof attachment !== 'object') return;
      var content = attachment.content;
      delete attachment.content;
      ns.docrefs.renameInTexts(attachment, map, true);
      if (content !== undefined) attachment.content = content;
    });
    return part;
  }

  function insert(element, id) {
    var ns = RAMU3D();
    var entry = readList().find(function (candidate) { return sameId(candidate, id); });
    var target = shownDocument();
    if (!entry || !target) return;
    var refused = ns.documentLoad.addingRefusal(entry.name, entry.file, 'document');
    if (refused) {
      root.alert(refused);
      return;
    }
    var part = renewedPart(entry.file && typeof entry.file === 'object' ? entry.file : {});
    if (ns.utils && typeof ns.utils.sanitizeFile === 'function') ns.utils.sanitizeFile(part);
    if (!Array.isArray(target.objects)) target.objects = [];
    if (!Array.isArray(target.attachments)) target.attachments = [];
    Array.prototype.push.apply(target.objects, part.objects);
    Array.prototype.push.apply(target.attachments, part.attachments);
    target.lastmodify = Date.now();
    var ctx = element && typeof ns.get === 'function' ? ns.get(element) : null;
    if (ns.threem && typeof ns.threem.clear === 'function') ns.threem.clear();
    if (ns.csg && typeof ns.csg.generateAll === 'function') ns.csg.generateAll(target);
    if (ctx) {
      ns.panel.init(ctx);
      if (ns.panel.object && typeof ns.panel.object.refreshAllPickers === 'function') ns.panel.object.refreshAllPickers(ctx);
    }
    var addMenu = root.document.getElementById('addmenu');
    if (addMenu) addMenu.style.display = 'none';
    info('eingefuegt: "' + entry.name + '"');
  }

  function pressEnd(element) {
    if (element._appcacheHold) {
      clearTimeout(element._appcacheHold);
      element._appcacheHold = null;
    }
  }

  function paint(element, armed) {
    if (armed) element.setAttribute('data-armed', '1');
    else element.removeAttribute('data-armed');
    element.style.backgroundColor = armed ? '#a00' : '';
    element.style.color = armed ? '#fff' : '';
  }

  function pressStart(element) {
    pressEnd(element);
    element._appcacheHold = setTimeout(function () {
      element._appcacheHold = null;
      paint(element, true);
    }, HOLD_MS);
  }

  function itemClick(element, id) {
    if (element.getAttribute('data-armed') === '1') {
      var kept = readList().filter(function (entry) { return !sameId(entry, id); });
      if (writeList(kept)) info('geloescht: ' + id);
      renderRows();
      return;
    }
    var list = element.parentNode;
    Array.prototype.forEach.call(list ? list.children : [], function (row) {
      if (row !== element) paint(row, false);
    });
    insert(element, id);
  }

  record.saveCurrent = saveCurrent;
  record.insert = insert;
  record.pressStart = pressStart;
  record.pressEnd = pressEnd;
  record.itemClick = itemClick;

  function ensureCategory() {
    var holder = root.document.getElementById('addmenu-items');
    if (!holder || holder.querySelector('.addmenu-cat[data-category="' + CATEGORY + '"]')) return;
    var categories = holder.querySelector('.addmenu-categories ul');
    var submenus = holder.querySelector('.addmenu-submenus');
    if (!categories || !submenus) return;
    var entry = root.document.createElement('li');
    entry.className = 'addmenu-cat';
    entry.setAttribute('data-category', CATEGORY);
    entry.setAttribute('onmouseenter', "RAMU3D.menu.showCategory('" + CATEGORY + "');");
    entry.textContent = 'Cache';
    categories.appendChild(entry);
    var list = root.document.createElement('ul');
    list.className = 'addmenu-submenu';
    list.setAttribute('data-category', CATEGORY);
    list.style.display = 'none';
    submenus.appendChild(list);
    renderRows();
  }

  function flagged(wrapper) {
    wrapper._appcacheWrapped = true;
    return wrapper;
  }

  function extendMenus(ns) {
    var menu = ns.menu;
    if (typeof menu.exportMenu === 'function' && typeof ns.ui.dropdown === 'function' && !menu.exportMenu._appcacheWrapped) {
      var previousExport = menu.exportMenu;
      menu.exportMenu = flagged(function (element) {
        ns.ui.appendToNextDropdown(function () {
          return { key: 'App Cache', value: 'RAMU3Daddons.UI_appcache.saveCurrent();' };
        });
        return previousExport.call(this, element);
      });
    }
    if (typeof menu.init === 'function') {
      if (!menu.init._appcacheWrapped) {
        var previousInit = menu.init;
        menu.init = flagged(function () {
          var result = previousInit.apply(this, arguments);
          ensureCategory();
          return result;
        });
      }
      if (typeof menu.toggleDropdown === 'function' && !menu.toggleDropdown._appcacheWrapped) {
        var previousToggle = menu.toggleDropdown;
        menu.toggleDropdown = flagged(function (button, id) {
          if (id === 'addmenu') {
            ensureCategory();
            renderRows();
          }
          return previousToggle.apply(this, arguments);
        });
      }
    }
    record.status = 'ready';
    info('ready (Export-Menue + Add-Menue-Kategorie "Cache")');
  }

  var tries = 0;
  (function install() {
    var ns = root.RAMU3D;
    if (ns && ns.menu && ns.ui && ns.utils) {
      extendMenus(ns);
      return;
    }
    if (++tries < WRAP_RETRIES) setTimeout(install, WRAP_RETRY_MS);
  })();
})(window);
