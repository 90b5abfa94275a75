// Add-on UI_andtitlebar: on a phone the page draws a title bar over the 3D view whose icon sends the app to the
// background and whose name switches split-screen mode. The bar lets touches through; only its buttons take them.
(function (root) {
  'use strict';
  var document = root.document;
  var addons = (root.RAMU3Daddons = root.RAMU3Daddons || {});
  var record = (addons.UI_andtitlebar = { status: 'loading', version: '1.0.0' });
  var parts = root.RAMU3D.titlebar;

  var BAR_RULES = [
    parts.barRules('ramu-andtitlebar', 'ramu-at'),
    '#ramu-andtitlebar { pointer-events: none; }',
    '#ramu-andtitlebar button { pointer-events: auto; cursor: pointer; outline: none; -webkit-tap-highlight-color: transparent;',
    '  -webkit-touch-callout: none; }',
    '#ramu-andtitlebar button:active { background: rgba(128,128,128,.28); }',
  ].join('\n');

  var host = root.__RAMU_HOST__;
  if (!host || !/android/i.test(root.navigator.userAgent || '')) {
    record.status = 'inactive';
    return;
  }
  if (document.getElementById('ramu-andtitlebar')) {
    record.status = 'active';
    return;
  }

  // The answer is not used; a failure only leaves a console line, the bar stays.
  function call(command) {
    var core = host.core;
    if (!core || typeof core.invoke !== 'function') return;
    function report(error) {
      console.error('[UI_andtitlebar] ' + command + ':', error);
    }
    try {
      var result = core.invoke(command, {});
      if (result && typeof result.then === 'function') result.then(null, report);
    } catch (error) {
      report(error);
    }
  }

  var bar = document.createElement('div');
  bar.id = 'ramu-andtitlebar';
  bar.appendChild(parts.iconButton('ramu-at-icon', function () { call('android_app_to_background'); }));
  var name = parts.button('ramu-at-name', 'Split-Screen umschalten', function () { call('android_toggle_split_screen'); });
  name.textContent = parts.appName();
  bar.appendChild(name);
  document.body.appendChild(parts.style(BAR_RULES, 'ramu-andtitlebar-style'));
  document.body.appendChild(bar);
  record.status = 'active';
})(window);
