// Add-on LANG_switch: the interface in one of 29 languages. The locale comes from the fragment's address, the
// stored choice, the browser's languages or English, and only then from the built-in German record.
(function (root) {
  'use strict';
  var addons = (root.RAMU3Daddons = root.RAMU3Daddons || {});
  var record = (addons.LANG_switch = { status: 'loading', version: '0.4.0', activeTag: null });

  var NAMES = {
    'de-de': 'Deutsch', 'en-en': 'English', 'fr-fr': 'Français', 'es-es': 'Español', 'it-it': 'Italiano', 'pt-pt': 'Português',
    'ca-ca': 'Català', 'gl-gl': 'Galego', 'nl-nl': 'Nederlands', 'sv-sv': 'Svenska', 'da-da': 'Dansk', 'no-no': 'Norsk',
    'is-is': 'Íslenska', 'fi-fi': 'Suomi', 'el-el': 'Ελληνικά', 'ga-ga': 'Gaeilge', 'cy-cy': 'Cymraeg', 'eu-eu': 'Euskara',
    'lb-lb': 'Lëtzebuergesch', 'zh-zh': '中文', 'hi-hi': 'हिन्दी', 'ar-ar': 'العربية', 'bn-bn': 'বাংলা', 'ru-ru': 'Русский',
    'ur-ur': 'اردو', 'id-id': 'Bahasa Indonesia', 'ja-ja': '日本語', 'sw-sw': 'Kiswahili', 'sk-sk': 'Slovenčina',
  };
  var ALIASES = { nb: 'no-no', nn: 'no-no' };
  var FULL_PROFILE = 'full';
  var POLL_MS = 50;
  var POLLS = 600;
  var GLOBE = '<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20" viewBox="0 0 24 24" fill="none" stroke="currentColor" ' +
    'stroke-width="2"><circle cx="12" cy="12" r="10"/><path d="M2 12h20M12 2a15 15 0 0 1 0 20M12 2a15 15 0 0 0 0 20"/></svg>';

  var readHash = null;

  function supported() {
    var tags = root.RAMU3D_supportedLocaleTags;
    return Array.isArray(tags) ? tags : Object.keys(NAMES);
  }

  function names() {
    return root.RAMU3D_localeDisplayNames || NAMES;
  }

  function storageKey() {
    return root.RAMU3D_langStorageKey || 'ramu3d.language';
  }

  function isSupported(tag) {
    return supported().indexOf(tag) >= 0;
  }

  function storedTag() {
    try {
      var tag = root.localStorage.getItem(storageKey());
      return isSupported(tag) ? tag : null;
    } catch (e) {
      return null;
    }
  }

  function store(tag) {
    try {
      if (tag === null) root.localStorage.removeItem(storageKey());
      else root.localStorage.setItem(storageKey(), tag);
    } catch (e) {
      // Blocked storage: the choice is not remembered.
    }
  }

  function browserMatch() {
    if (!supported().length) return null;
    var nav = root.navigator || {};
    var langs = nav.languages && nav.languages.length ? nav.languages : nav.language ? [nav.language] : [];
    var candidates = [];
    var add = function (code) {
      if (candidates.indexOf(code) < 0) candidates.push(code);
    };
    Array.prototype.forEach.call(langs, function (lang) {
      var code = String(lang).toLowerCase();
      add(code);
      if (code.indexOf('-') > 0) add(code.slice(0, code.indexOf('-')));
    });
    for (var i = 0; i < candidates.length; i++) {
      var code = candidates[i];
      if (isSupported(code)) return code;
      if (ALIASES[code] && isSupported(ALIASES[code])) return ALIASES[code];
      if (code.indexOf('-') < 0 && isSupported(code + '-' + code)) return code + '-' + code;
    }
    return null;
  }

  function fileAddress(tag) {
    var base = root.RAMU3D_langSwitchPath || 'addons/LANG_switch';
    return base + '/' + tag + '/locale.' + (root.RAMU3D_defaultLocaleProfile || FULL_PROFILE) + '.json';
  }

  // The asset server answers a missing file with the page itself, so a reply counts only when it parses.
  function fetchRecord(address, onSuccess, onFailure) {
    var parsed;
    root.fetch(address).then(function (response) {
      if (!response.ok) throw new Error('HTTP ' + response.status);
      return response.text();
    }).then(function (text) {
      parsed = JSON.parse(text);
    }).then(function () {
      onSuccess(parsed, address);
    }, onFailure);
  }

  function entryText() {
    var tag = record.activeTag || storedTag() || browserMatch() || '';
    return tag.indexOf('de') === 0 ? 'Sprache \u25B6' : 'Language \u25B6';
  }

  function updateEntry() {
    var span = root.document && root.document.querySelector('#langswitch-item .li-text');
    if (span) span.textContent = entryText();
  }

  function relabel() {
    var RAMU3D = root.RAMU3D;
    if (RAMU3D.ui && typeof RAMU3D.ui.refreshLocaleLabels === 'function') RAMU3D.ui.refreshLocaleLabels();
    if (RAMU3D.menu && typeof RAMU3D.menu.init === 'function' && RAMU3D.currentCtx) RAMU3D.menu.init(RAMU3D.currentCtx);
    updateEntry();
  }

  function load(callback) {
    var RAMU3D = root.RAMU3D;
    var done = function () {
      if (typeof callback === 'function') callback();
    };
    var accept = function (data, tag) {
      RAMU3D.locale.data = data;
      if (tag) record.activeTag = tag;
      updateEntry();
      done();
    };
    var builtIn = function () {
      if (root.RAMU3DlocaleJson) accept(root.RAMU3DlocaleJson, null);
      else done();
    };
    var fromFragment = readHash('locale');
    var address = fromFragment ? RAMU3D.utils.sanitizeResourceUrl(fromFragment) : null;
    if (address) {
      fetchRecord(address, function (data) { accept(data, null); }, builtIn);
      return;
    }
    var tried = [];
    var steps = [storedTag, browserMatch, function () { return isSupported('en-en') ? 'en-en' : null; }];
    var next = function () {
      while (steps.length) {
        var tag = steps.shift()();
        if (!tag || tried.indexOf(tag) >= 0) continue;
        tried.push(tag);
        fetchRecord(fileAddress(tag), function (data) { accept(data, tag); }, next);
        return;
      }
      builtIn();
    };
    next();
  }

  record.openMenu = function (element) {
    var table = names();
    var stored = storedTag();
    var match = browserMatch();
    var mark = function (chosen, label) {
      return (chosen ? '\u2713 ' : '\u2003 ') + label;
    };
    var items = [{
      key: mark(stored === null, 'Default' + (match && table[match] ? ' (' + table[match] + ')' : '')),
      value: 'RAMU3Daddons.LANG_switch.reset();',
    }];
    supported().forEach(function (tag) {
      items.push({ key: mark(stored === tag, table[tag] || tag), value: 'RAMU3Daddons.LANG_switch.select(\'' + tag + '\');' });
    });
    root.RAMU3D.ui.dropdown(element, [items]);
  };

  record.select = function (tag) {
    if (!isSupported(tag)) return;
    fetchRecord(fileAddress(tag), function (data) {
      root.RAMU3D.locale.data = data;
      record.activeTag = tag;
      store(tag);
      relabel();
    }, function (error) {
      console.warn('[LANG_switch] could not load "' + tag + '": ' + (error && error.message !== undefined ? error.message : String(error)));
    });
  };

  record.reset = function () {
    store(null);
    record.activeTag = null;
    root.RAMU3D.locale.load(relabel);
  };

  function install() {
    var RAMU3D = root.RAMU3D || {};
    if (!RAMU3D.locale || typeof RAMU3D.locale.load !== 'function' || !RAMU3D.hash || typeof RAMU3D.hash.get !== 'function') return false;
    readHash = RAMU3D.hash.get.bind(RAMU3D.hash);
    RAMU3D.locale.load = load;
    var reset = RAMU3D.ui && RAMU3D.ui.resetAllOptions;
    if (typeof reset === 'function' && !reset._langswitchWrapped) {
      var wrapped = function () {
        store(null);
        return reset.apply(this, arguments);
      };
      wrapped._langswitchWrapped = true;
      RAMU3D.ui.resetAllOptions = wrapped;
    }
    record.status = 'ready';
    return true;
  }

  function addEntry() {
    var list = root.document.querySelector('#mainmenu ul');
    if (!list) return false;
    if (root.document.getElementById('langswitch-item')) return true;
    var item = root.document.createElement('li');
    item.id = 'langswitch-item';
    item.setAttribute('onclick', 'RAMU3Daddons.LANG_switch.openMenu(this);');
    item.innerHTML = '<span class="li-icon">' + GLOBE + '</span><span class="li-text"></span>';
    item.lastChild.textContent = entryText();
    list.appendChild(item);
    return true;
  }

  function poll(attempt) {
    var polls = 0;
    if (attempt()) return;
    var timer = setInterval(function () {
      polls++;
      if (attempt() || polls >= POLLS) clearInterval(timer);
    }, POLL_MS);
  }

  poll(install);
  if (root.document) poll(addEntry);
})(window);
