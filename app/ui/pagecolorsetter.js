// The page colour setter: the ten colour variables of the style sheet, set one by one on the root element and
// carried in the URL fragment as name=value pairs.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});

  var VARS = [
    ['--ui-bg-left', '#fff'], ['--ui-bg-right', '#fff'], ['--ui-border', '#d2d2d7'], ['--ui-accent', '#0071e3'],
    ['--text-color', '#1d1d1f'], ['--bg-body', '#ffffff'], ['--element-bg', '#f7fafc'], ['--input-bg', '#ffffff'],
    ['--icon-bg', '#6bcdef'], ['--icon-bg-sub', '#e3f4fa'],
  ];

  function known(name) {
    return VARS.some(function (entry) { return entry[0] === name; });
  }

  function decode(text) {
    try {
      return decodeURIComponent(text);
    } catch (e) {
      return '';
    }
  }

  // A custom property takes any tokens (url(...) among them), so only a colour may come from a link.
  function isColor(value) {
    return Boolean(window.CSS && typeof CSS.supports === 'function' && CSS.supports('color', value));
  }

  var setter = (RAMU3D.pagecolorsetter = {
    vars: VARS.map(function (entry) { return { name: entry[0], value: entry[1] }; }),

    init: function () {
      var hash = window.location.hash || '';
      if (hash && hash !== '#') setter.parseHash(hash.charAt(0) === '#' ? hash.slice(1) : hash);
      setter.generate();
    },

    generate: function () {
      var list = document.getElementById('pagecolorsetter-list');
      if (!list) return;
      list.innerHTML = setter.vars.map(function (entry) {
        var label = entry.name.replace('--', '').replace(/-/g, ' ');
        return '<div class="pagecolorsetter-item"><span class="pagecolorsetter-label">' + label + '</span>' +
          RAMU3D.colorinput.generate(entry.name, entry.value, '', 'pagecolorsetter', 'RAMU3D.pagecolorsetter.onchange(this);') + '</div>';
      }).join('');
    },

    onchange: function (element) {
      var box = element && element.closest ? element.closest('.colorinput') : null;
      if (!box) return;
      var hex = box.querySelector('#hex');
      if (!hex) return;
      setter.updateVar(hex.getAttribute('data-key'), hex.value);
      setter.updateHash();
    },

    updateVar: function (name, value) {
      document.documentElement.style.setProperty(name, value);
    },

    // Only the colour pairs stay in the fragment.
    updateHash: function () {
      var style = getComputedStyle(document.documentElement);
      var pairs = [];
      setter.vars.forEach(function (entry) {
        var value = style.getPropertyValue(entry.name).trim();
        if (value) pairs.push(entry.name.slice(2) + '=' + encodeURIComponent(value));
      });
      if (pairs.length) window.location.hash = pairs.join('&');
    },

    parseHash: function (text) {
      String(text).split('&').forEach(function (part) {
        var pieces = part.split('=');
        if (!pieces[0] || !pieces[1]) return;
        var name = '--' + decode(pieces[0]);
        var value = decode(pieces[1]);
        if (known(name) && isColor(value)) setter.updateVar(name, value);
      });
    },
  });
})();
