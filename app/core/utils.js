// Shared helpers of the front-end: ids, paths, context lookups, dropdown texts and document clean-up.
// Also loaded into the geometry worker, where the namespace block is absent: touch nothing of the page at load time.
var RAMU3D = (typeof RAMU3D !== 'undefined' && RAMU3D) || {};
(function () {
  'use strict';

  var root = typeof globalThis !== 'undefined' ? globalThis : self;
  var VID_ALPHABET = '0123456789abcdefghijklmnopqrstuvwxyz';
  // Keys through which a path could reach or replace the prototypes of shared objects.
  var UNSAFE_KEYS = ['__proto__', 'constructor', 'prototype'];
  var HTML_ESCAPES = [[/&/g, '&amp;'], [/</g, '&lt;'], [/>/g, '&gt;'], [/"/g, '&quot;'], [/'/g, '&#39;']];

  function isRecord(value) {
    return value !== null && typeof value === 'object' && !Array.isArray(value);
  }

  function isUnsafeKey(key) {
    return UNSAFE_KEYS.indexOf(String(key)) !== -1;
  }

  function escapeRegExp(text) {
    return String(text).replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  }

  function generateVid() {
    var suffix = '';
    for (var i = 0; i < 9; i++) suffix += VID_ALPHABET.charAt(Math.floor(Math.random() * VID_ALPHABET.length));
    return 'vid' + Date.now() + '_' + suffix;
  }

  function cloneWithNewVid(object) {
    var copy = JSON.parse(JSON.stringify(object));
    copy.vid = generateVid();
    copy.lastmodify = Date.now();
    return copy;
  }

  function resolvePath(path, start) {
    if (typeof path !== 'string' || path === '') return undefined;
    var current = start === undefined ? root : start;
    var keys = path.split('.');
    for (var i = 0; i < keys.length; i++) {
      if (current === null || current === undefined || isUnsafeKey(keys[i])) return undefined;
      current = current[keys[i]];
    }
    return current;
  }

  function callIfFunction(target) {
    var fn = typeof target === 'string' ? resolvePath(target) : target;
    if (typeof fn !== 'function') return null;
    return fn.apply(undefined, Array.prototype.slice.call(arguments, 1));
  }

  function entryOf(ctx, pathKey, nameKey) {
    if (!ctx) return undefined;
    var registry = resolvePath(ctx[pathKey]);
    if (registry === null || registry === undefined || isUnsafeKey(ctx[nameKey])) return undefined;
    return registry[ctx[nameKey]];
  }

  function getAppFromCtx(ctx) {
    return entryOf(ctx, 'apps', 'app');
  }

  function getTabFromCtx(ctx) {
    return entryOf(ctx, 'tabs', 'tabid');
  }

  function hslChannels(h, s, l) {
    var c = (1 - Math.abs(2 * l - 1)) * s;
    var x = c * (1 - Math.abs(((h / 60) % 2) - 1));
    var m = l - c / 2;
    var rgb = h < 60 ? [c, x, 0] : h < 120 ? [x, c, 0] : h < 180 ? [0, c, x] : h < 240 ? [0, x, c] : h < 300 ? [x, 0, c] : [c, 0, x];
    return rgb.map(function (channel) {
      return Math.round(255 * (channel + m));
    });
  }

  function generateVibrantColor() {
    var channels = hslChannels(Math.random() * 360, (70 + Math.random() * 30) / 100, (45 + Math.random() * 10) / 100);
    return '#' + channels.map(function (v) {
      return (v < 16 ? '0' : '') + v.toString(16);
    }).join('') + 'ff';
  }

  function escHtml(value) {
    if (value === null || value === undefined) return '';
    return HTML_ESCAPES.reduce(function (text, pair) {
      return text.replace(pair[0], pair[1]);
    }, String(value));
  }

  // Origins are compared by scheme, host and port: a custom scheme's URL origin is the opaque "null",
  // which every other custom-scheme or data address shares.
  function sanitizeResourceUrl(text) {
    if (typeof text !== 'string' || text === '') return null;
    var page = root.location;
    if (!page) return null;
    var url;
    try {
      url = new URL(text.trim(), page.href);
    } catch (e) {
      return null;
    }
    if (page.protocol === 'file:') return url.protocol === 'file:' ? url.href : null;
    return url.protocol === page.protocol && url.host === page.host ? url.href : null;
  }

  function sanitizeFile(file) {
    if (!isRecord(file) || !Array.isArray(file.objects)) return file;
    file.objects.forEach(function (object) {
      if (isRecord(object) && object.type === 'plate' && isRecord(object.size)) {
        delete object.size.faseBottomOuter;
        delete object.size.faseBottomInner;
      }
    });
    return file;
  }

  function resolveDropdownValue(value) {
    if (typeof value !== 'string' || value.charAt(0) !== '|' || value.indexOf('*') === -1) return value;
    var chosen = value.split('|').filter(function (piece) {
      return piece !== '';
    }).find(function (piece) {
      return piece.charAt(0) === '*';
    });
    return chosen === undefined ? value : chosen.slice(1);
  }

  function resolveDropdowns(value) {
    if (Array.isArray(value)) {
      for (var i = 0; i < value.length; i++) value[i] = resolveDropdowns(value[i]);
      return value;
    }
    if (value !== null && typeof value === 'object') {
      Object.keys(value).forEach(function (key) {
        value[key] = resolveDropdowns(value[key]);
      });
      return value;
    }
    return resolveDropdownValue(value);
  }

  function importance(object) {
    var level = isRecord(object.info) ? Number(object.info.isimportant) : 0;
    return level > 0 ? level : 0;
  }

  function getImportantParams(file) {
    if (!isRecord(file) || !Array.isArray(file.objects)) return [];
    var params = file.objects.filter(function (object) {
      return isRecord(object) && object.type === 'parameter' && importance(object) > 0;
    });
    // Array sort is stable, so equal levels keep document order.
    return params.sort(function (a, b) {
      return importance(b) - importance(a);
    });
  }

  // Lines an included part's overrides up with the included document's important parameters: by id where
  // ids are stored, else by position. An override whose parameter is no longer important is dropped.
  function syncPartvalues(object, included) {
    var ids = getImportantParams(included).map(function (param) {
      return param.vid;
    });
    var stored = Array.isArray(object.partvalues) ? object.partvalues : [];
    var storedIds = Array.isArray(object.partvalueVids) ? object.partvalueVids : null;
    var byId = new Map();
    if (storedIds) {
      stored.forEach(function (value, i) {
        var id = storedIds[i];
        if (id === undefined || id === null || id === '' || byId.has(id)) return;
        byId.set(id, value === undefined ? null : value);
      });
    } else {
      for (var i = 0; i < Math.min(ids.length, stored.length); i++) byId.set(ids[i], stored[i] === undefined ? null : stored[i]);
    }
    var values = ids.map(function (id) {
      return byId.has(id) ? byId.get(id) : null;
    });
    var changed = !storedIds || storedIds.length !== ids.length || stored.length !== values.length || values.some(function (value, k) {
      var old = stored[k] === undefined ? null : stored[k];
      return old !== value || storedIds[k] !== ids[k];
    });
    return { values: values, vids: ids, changed: changed };
  }

  // Add-ons load before or after what they hook: tryInstall() runs now and then every intervalMs until it returns
  // true (onInstalled) or `checks` further tries have failed (onGiveUp).
  function installWhenReady(tryInstall, options) {
    if (tryInstall()) return options.onInstalled();
    var tries = 0;
    var timer = setInterval(function () {
      tries++;
      if (tryInstall()) {
        clearInterval(timer);
        options.onInstalled();
      } else if (tries >= options.checks) {
        clearInterval(timer);
        options.onGiveUp();
      }
    }, options.intervalMs);
  }

  RAMU3D.utils = RAMU3D.utils || {};
  var utils = RAMU3D.utils;
  utils.isRecord = isRecord;
  utils.isUnsafeKey = isUnsafeKey;
  utils.escapeRegExp = escapeRegExp;
  utils.generateVid = generateVid;
  utils.cloneWithNewVid = cloneWithNewVid;
  utils.resolvePath = resolvePath;
  utils.callIfFunction = callIfFunction;
  utils.getAppFromCtx = getAppFromCtx;
  utils.getTabFromCtx = getTabFromCtx;
  utils.generateVibrantColor = generateVibrantColor;
  utils.escHtml = escHtml;
  utils.sanitizeResourceUrl = sanitizeResourceUrl;
  utils.sanitizeFile = sanitizeFile;
  utils.resolveDropdownValue = resolveDropdownValue;
  utils.resolveDropdowns = resolveDropdowns;
  utils.getImportantParams = getImportantParams;
  utils.syncPartvalues = syncPartvalues;
  utils.installWhenReady = installWhenReady;
})();
