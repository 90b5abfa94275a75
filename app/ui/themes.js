// Colour themes of page and view: light, gray and dark, chosen by the hour unless the fragment names one.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var ui = (RAMU3D.ui = RAMU3D.ui || {});

  var THEMES = ['light', 'gray', 'dark'];

  ui.getDefaultTheme = function () {
    var hour = new Date().getHours();
    if (hour >= 9 && hour < 17) return 'gray';
    if (hour >= 6 && hour < 20) return 'light';
    return 'dark';
  };

  ui.getTheme = function () {
    var body = document.body;
    if (body.classList.contains('gray-mode')) return 'gray';
    if (body.classList.contains('dark-mode')) return 'dark';
    return 'light';
  };

  ui.applyTheme = function (theme) {
    document.body.classList.toggle('dark-mode', theme === 'dark');
    document.body.classList.toggle('gray-mode', theme === 'gray');
    if (RAMU3D.threem && typeof RAMU3D.threem.setThemeColors === 'function') RAMU3D.threem.setThemeColors(theme);
    var editor = RAMU3D.editor2d;
    if (editor && typeof editor.isOpen === 'function' && editor.isOpen() && typeof editor.redraw === 'function') editor.redraw();
  };

  ui.initTheme = function () {
    var chosen = RAMU3D.hash ? RAMU3D.hash.get('theme') : null;
    ui.applyTheme(THEMES.indexOf(chosen) >= 0 ? chosen : ui.getDefaultTheme());
    ui.updateToggleLabels();
    document.addEventListener('fullscreenchange', ui.updateToggleLabels);
  };

  ui.toggleTheme = function () {
    var next = THEMES[(THEMES.indexOf(ui.getTheme()) + 1) % THEMES.length];
    ui.applyTheme(next);
    if (RAMU3D.hash) RAMU3D.hash.set('theme', next);
    ui.updateToggleLabels();
  };

  function setterPanel() {
    return document.getElementById('pagecolorsetter');
  }

  function showSetter(on) {
    var panel = setterPanel();
    if (panel) panel.hidden = !on;
    if (typeof ui.showState === 'function') ui.showState('opt-pagecolorsetter-btn', on ? 'on' : 'off');
    if (RAMU3D.hash) RAMU3D.hash.set('pagecolorsetter', on ? '1' : '0');
  }

  ui.togglePageColorSetter = function () {
    var panel = setterPanel();
    showSetter(!!panel && panel.hidden);
  };

  ui.applyPageColorSetterFromHash = function () {
    if (RAMU3D.hash && RAMU3D.hash.get('pagecolorsetter') === '1') showSetter(true);
  };
})();
