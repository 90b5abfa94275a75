// Add-on import_STLmenu: asks at every STL upload which import add-ons run on it, with which parameters, and
// remembers the answer. Its wrappers are the outermost layer of both STL import hooks.
(function (root) {
  'use strict';
  var addons = (root.RAMU3Daddons = root.RAMU3Daddons || {});
  var NAME = 'import_STLmenu';
  var VERSION = '0.1.0';
  var SPLITTER = 'import_STLsplitter';
  // The steps that read the file's welded mesh and its edges.
  var MESH_READERS = [SPLITTER, 'import_STLsupport'];
  var STORAGE_PREFIX = 'RAMU3D.stlmenu.';
  var ORDER = { import_STLsplitter: 0, import_STLminify: 1, import_STLsupport: 2 };
  var OTHER_ORDER = 50;
  var CSS = [
    '#stlmenu-overlay{position:fixed;inset:0;background:rgba(0,0,0,.55);z-index:100000;display:flex;align-items:center;justify-content:center;font-family:inherit}',
    '.stlmenu-dialog{background:var(--element-bg,#2a2a2e);color:var(--text-color,#e5e5e7);border:1px solid var(--ui-border,#444);border-radius:12px;min-width:320px;max-width:min(480px,92vw);max-height:86vh;overflow:auto;padding:16px 18px;box-shadow:0 12px 40px rgba(0,0,0,.5)}',
    '.stlmenu-title{font-size:16px;font-weight:600;margin-bottom:2px}',
    '.stlmenu-file{font-size:12px;opacity:.65;margin-bottom:12px;word-break:break-all}',
    '.stlmenu-item{border:1px solid var(--ui-border,#444);border-radius:8px;padding:8px 10px;margin-bottom:8px}',
    '.stlmenu-item-head{display:flex;align-items:center;gap:8px;cursor:pointer;font-size:14px}',
    '.stlmenu-desc{font-size:12px;opacity:.65;margin-left:24px;margin-top:4px}',
    '.stlmenu-params{margin-left:24px;margin-top:6px;display:flex;flex-wrap:wrap;gap:8px}',
    '.stlmenu-param{display:flex;align-items:center;gap:6px;font-size:12px}',
    '.stlmenu-param input{width:90px;background:var(--input-bg,#fff);color:var(--text-color,#1d1d1f);border:1px solid var(--ui-border,#d2d2d7);border-radius:6px;padding:3px 6px}',
    '.stlmenu-buttons{display:flex;justify-content:flex-end;gap:8px;margin-top:12px}',
    '.stlmenu-btn{border:1px solid var(--ui-border,#444);border-radius:8px;padding:7px 16px;font-size:14px;cursor:pointer;background:transparent;color:inherit}',
    '.stlmenu-btn.primary{background:var(--ui-accent,#0071e3);border-color:transparent;color:#fff}',
  ].join('\n');

  var current = null;

  var record = (addons[NAME] = addons[NAME] || {});
  record.status = 'loading';
  record.version = VERSION;

  function listImportAddons() {
    return Object.keys(addons)
      .filter(function (name) { return name.indexOf('import_') === 0 && name !== NAME && addons[name] && typeof addons[name] === 'object'; })
      .map(function (name) { return { name: name, meta: addons[name].importMenu || null, addon: addons[name] }; })
      .sort(function (a, b) {
        var order = (a.name in ORDER ? ORDER[a.name] : OTHER_ORDER) - (b.name in ORDER ? ORDER[b.name] : OTHER_ORDER);
        return order || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);
      });
  }

  function paramsOf(entry) {
    return (entry.meta && Array.isArray(entry.meta.params)) ? entry.meta.params : [];
  }

  function clamp(param, value) {
    var number = Number(value);
    if (!Number.isFinite(number)) number = param['default'];
    if (typeof param.min === 'number' && number < param.min) number = param.min;
    if (typeof param.max === 'number' && number > param.max) number = param.max;
    return number;
  }

  function readStored(key) {
    try {
      return root.localStorage.getItem(STORAGE_PREFIX + key);
    } catch (error) {
      return null;
    }
  }

  function loadChoice() {
    var choice = {};
    listImportAddons().forEach(function (entry) {
      var enabled = readStored(entry.name + '.enabled');
      var params = {};
      paramsOf(entry).forEach(function (param) {
        var stored = readStored(entry.name + '.' + param.key);
        var value = stored === null ? NaN : Number(stored);
        params[param.key] = clamp(param, Number.isFinite(value) ? value : param['default']);
      });
      choice[entry.name] = { enabled: enabled === null ? true : enabled === '1', params: params };
    });
    return choice;
  }

  function saveChoice(choice) {
    try {
      listImportAddons().forEach(function (entry) {
        var own = choice && choice[entry.name];
        if (!own) return;
        root.localStorage.setItem(STORAGE_PREFIX + entry.name + '.enabled', own.enabled ? '1' : '0');
        paramsOf(entry).forEach(function (param) {
          if (own.params && own.params[param.key] !== undefined) root.localStorage.setItem(STORAGE_PREFIX + entry.name + '.' + param.key, String(own.params[param.key]));
        });
      });
    } catch (error) {
      // Storage that cannot be written leaves the choice for this import only.
    }
  }

  // The dialog's texts in the page's language; an add-on's own texts where the locale has none.
  var TEXTS = 'pageTexts.stlImport.';

  function localeText(key, fallback) {
    return root.RAMU3D.locale.text(TEXTS + key, fallback);
  }

  function addonText(entry, key, fallback) {
    return localeText('addons.' + entry.name + '.' + key, fallback);
  }

  function element(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function buildItem(entry, own, controls) {
    var meta = entry.meta || {};
    var item = element('div', 'stlmenu-item');
    var head = element('label', 'stlmenu-item-head');
    var box = element('input');
    box.type = 'checkbox';
    box.checked = own.enabled;
    head.appendChild(box);
    head.appendChild(element('span', '', addonText(entry, 'label', meta.label || entry.name)));
    item.appendChild(head);
    if (meta.description) item.appendChild(element('div', 'stlmenu-desc', addonText(entry, 'description', meta.description)));
    var inputs = {};
    var params = paramsOf(entry);
    if (params.length) {
      var row = element('div', 'stlmenu-params');
      params.forEach(function (param) {
        var label = element('label', 'stlmenu-param', addonText(entry, 'params.' + param.key, param.label || param.key));
        var input = element('input');
        input.type = 'number';
        ['min', 'max', 'step'].forEach(function (key) { if (typeof param[key] === 'number') input[key] = String(param[key]); });
        input.value = String(own.params[param.key]);
        label.appendChild(input);
        row.appendChild(label);
        inputs[param.key] = input;
      });
      item.appendChild(row);
    }
    controls.push({ entry: entry, box: box, inputs: inputs });
    return item;
  }

  function readsMesh(choice) {
    return MESH_READERS.some(function (name) { return choice[name] && choice[name].enabled; });
  }

  // The mesh and its edges, then each chosen step's own read ahead with its parameters, each in a turn of its
  // own, so that a click on the chooser waits for one of them at most; stop() leaves the rest to the steps.
  function readStepsAhead(attachment, choice) {
    var steps = [function () { root.RAMU3D.stlMesh.readAhead(attachment); }];
    listImportAddons().forEach(function (entry) {
      var own = choice[entry.name];
      var api = entry.addon.api;
      if (own && own.enabled && api && typeof api.readAhead === 'function') steps.push(function () { api.readAhead(attachment, own.params); });
    });
    var timer = null;
    (function next(at) {
      if (at < steps.length) timer = setTimeout(function () { steps[at](); next(at + 1); }, 0);
    })(0);
    return { stop: function () { clearTimeout(timer); } };
  }

  // Whether the file may hold a mesh large enough for the view's mesh worker: a binary STL takes 50 bytes a
  // triangle, its Base64 text 4 characters for 3 bytes.
  function mayBeLarge(attachment) {
    var worker = root.RAMU3D.viewMeshWorker;
    var content = attachment && attachment.content;
    return !!worker && typeof content === 'string' && worker.isLarge((content.length * 3) / 4 / 50);
  }

  function dialog(attachment, list, stored) {
    if (!document.getElementById('stlmenu-css')) {
      var style = element('style', '', CSS);
      style.id = 'stlmenu-css';
      document.head.appendChild(style);
    }
    return new Promise(function (resolve) {
      var overlay = element('div');
      overlay.id = 'stlmenu-overlay';
      var box = element('div', 'stlmenu-dialog');
      box.setAttribute('role', 'dialog');
      box.setAttribute('aria-modal', 'true');
      box.appendChild(element('div', 'stlmenu-title', localeText('title', 'STL-Import')));
      box.appendChild(element('div', 'stlmenu-file', (attachment && attachment.filename) || ''));
      var controls = [];
      list.forEach(function (entry) { box.appendChild(buildItem(entry, stored[entry.name], controls)); });
      var buttons = element('div', 'stlmenu-buttons');
      var cancel = element('button', 'stlmenu-btn', localeText('cancel', 'Abbrechen'));
      var confirm = element('button', 'stlmenu-btn primary', localeText('confirm', 'Importieren'));
      buttons.appendChild(cancel);
      buttons.appendChild(confirm);
      box.appendChild(buttons);
      overlay.appendChild(box);

      // Once the chooser is drawn (or confirmed before that), the view's mesh worker gets ready for a large mesh;
      // and once drawn, the mesh and what the stored choice's steps look for in it are read while the user
      // decides, where the stored choice runs a step that reads it.
      var readAhead = null;
      var warmWorker = function () {
        if (mayBeLarge(attachment)) root.RAMU3D.viewMeshWorker.warm();
      };
      var drawn = requestAnimationFrame(function () {
        warmWorker();
        if (readsMesh(stored)) readAhead = readStepsAhead(attachment, stored);
      });

      function close(choice) {
        cancelAnimationFrame(drawn);
        if (readAhead) readAhead.stop();
        document.removeEventListener('keydown', onKey, true);
        overlay.remove();
        resolve(choice);
      }
      function onKey(event) {
        if (event.key !== 'Escape') return;
        event.preventDefault();
        close(null);
      }
      cancel.addEventListener('click', function () { close(null); });
      overlay.addEventListener('click', function (event) { if (event.target === overlay) close(null); });
      confirm.addEventListener('click', function () {
        var choice = {};
        controls.forEach(function (control) {
          var params = {};
          paramsOf(control.entry).forEach(function (param) { params[param.key] = clamp(param, control.inputs[param.key].value); });
          choice[control.entry.name] = { enabled: control.box.checked, params: params };
        });
        saveChoice(choice);
        warmWorker();
        close(choice);
      });
      document.addEventListener('keydown', onKey, true);
      document.body.appendChild(overlay);
    });
  }

  // One dialog at a time: a second upload while it is open goes on at once with the stored choice.
  function showMenu(attachment, list) {
    var stored = loadChoice();
    if (typeof record._menuHandler === 'function') return Promise.resolve(record._menuHandler(attachment, list, stored));
    if (typeof document === 'undefined' || !document.body) return Promise.resolve(stored);
    if (document.getElementById('stlmenu-overlay')) return Promise.resolve(stored);
    return dialog(attachment, list, stored);
  }

  function isStl(attachment) {
    return !!attachment && attachment.filetype === 'model/stl';
  }

  // The confirmed import's parts not yet prepared, and the end of its steps, which comes a turn after the last
  // part's, when its caller has added the part and asked for its build.
  var underWay = null;
  function stepsUnderWay(parts, end) {
    if (parts && parts.length) underWay = { waiting: parts.slice(), end: end };
    else end();
  }

  function partPrepared(part) {
    var at = underWay ? underWay.waiting.indexOf(part) : -1;
    if (at < 0) return;
    underWay.waiting.splice(at, 1);
    if (underWay.waiting.length) return;
    setTimeout(underWay.end, 0);
    underWay = null;
  }

  function menuSplit(innerSplit, attachment) {
    var list = listImportAddons();
    if (!isStl(attachment) || !list.length) return innerSplit(attachment);
    current = null;
    // A caller that left the parts of an earlier import unprepared holds nothing back any more.
    if (underWay) underWay.end();
    underWay = null;
    return showMenu(attachment, list).then(function (choice) {
      if (!choice) return [];
      current = choice;
      var end = root.RAMU3D.stlMesh.beginImportSteps();
      return Promise.resolve()
        .then(function () { return choice[SPLITTER] && choice[SPLITTER].enabled ? innerSplit(attachment) : [attachment]; })
        .then(function (parts) {
          stepsUnderWay(parts, end);
          return parts;
        }, function (error) {
          end();
          throw error;
        });
    });
  }

  function stepOf(addon) {
    var api = addon && addon.api;
    if (api && typeof api.process === 'function') return api.process;
    if (api && typeof api.prepareAttachment === 'function') return api.prepareAttachment;
    return null;
  }

  function menuPrepare(innerPrepare, attachment) {
    var prepared = new Promise(function (resolve) { resolve(prepareChosen(innerPrepare, attachment)); });
    var settled = function () { partPrepared(attachment); };
    prepared.then(settled, settled);
    return prepared;
  }

  function prepareChosen(innerPrepare, attachment) {
    if (!current || !isStl(attachment)) return innerPrepare(attachment);
    if (attachment._stlmenuProcessed) return Promise.resolve(attachment);
    attachment._stlmenuProcessed = true;
    var choice = current;
    return listImportAddons().reduce(function (chain, entry) {
      var own = choice[entry.name];
      var step = stepOf(entry.addon);
      if (entry.name === SPLITTER || !own || !own.enabled || !step) return chain;
      return chain.then(function (value) {
        return Promise.resolve()
          .then(function () { return step(value, own.params); })
          .catch(function (error) {
            console.warn('[' + NAME + '] ' + entry.name + ' fehlgeschlagen, Import geht weiter:', error && error.message);
            return value;
          });
      });
    }, Promise.resolve(attachment));
  }

  var api = {
    version: VERSION,
    listImportAddons: listImportAddons,
    loadChoice: loadChoice,
    saveChoice: saveChoice,
    menuSplit: menuSplit,
    menuPrepare: menuPrepare,
    showMenu: showMenu,
  };
  record.api = api;

  function install() {
    var RAMU3D = root.RAMU3D;
    if (!RAMU3D || typeof RAMU3D.splitStlAttachment !== 'function' || typeof RAMU3D.prepareStlAttachment !== 'function') return false;
    RAMU3D.stlMenu = api;
    if (RAMU3D.splitStlAttachment._stlMenuWrapped) return true;
    var innerSplit = RAMU3D.splitStlAttachment;
    var innerPrepare = RAMU3D.prepareStlAttachment;
    RAMU3D.splitStlAttachment = function (attachment) { return menuSplit(innerSplit, attachment); };
    RAMU3D.prepareStlAttachment = function (attachment) { return menuPrepare(innerPrepare, attachment); };
    RAMU3D.splitStlAttachment._stlMenuWrapped = true;
    RAMU3D.prepareStlAttachment._stlMenuWrapped = true;
    return true;
  }

  function installed() {
    record.status = 'ready';
    console.log(NAME + ' ready (v' + VERSION + '): Import-Menue aktiv (' + listImportAddons().length + ' import_*-Addons gefunden)');
  }

  if (root.RAMU3D) root.RAMU3D.stlMenu = api;
  root.RAMU3D.stlMesh.installWhenReady(install, installed, function () {
    record.status = 'standalone';
    console.log(NAME + ' standalone (v' + VERSION + '): Kern ohne RAMU3D-Hooks');
  });
})(typeof window !== 'undefined' ? window : self);
