// Add-on UI_wintitlebar: the desktop window has no system frame, so the page draws a title bar over the 3D
// view: close, minimise (the application icon), the name that switches fullscreen, and a strip that drags.
(function (root) {
  'use strict';
  var document = root.document;
  var addons = (root.RAMU3Daddons = root.RAMU3Daddons || {});
  var record = (addons.UI_wintitlebar = { status: 'loading', version: '1.0.0' });

  var parts = root.RAMU3D.titlebar;

  var MOBILE = /android|iphone|ipad|ipod|mobile/i;
  // How far the pointer moves with the button held before the press becomes a drag of the window.
  var DRAG_START_PX = 3;

  var CURSOR_RULE = 'body *:not(input):not(textarea):not([contenteditable]):not([contenteditable] *) { cursor: default !important; }';
  var BAR_RULES = [
    parts.barRules('ramu-wintitlebar', 'ramu-wt'),
    '#ramu-wintitlebar button { cursor: default; }',
    '#ramu-wintitlebar button:hover { background: rgba(128,128,128,.28); }',
    '#ramu-wintitlebar .ramu-wt-close { opacity: .45; font-size: 13px; }',
    '#ramu-wintitlebar .ramu-wt-close:hover { opacity: 1; background: rgba(232,17,35,.85); color: #fff; }',
    '#ramu-wintitlebar .ramu-wt-drag { flex: 1 1 auto; align-self: stretch; }',
  ].join('\n');

  // A window operation whose failure changes nothing the user could act on.
  function quietly(operation) {
    try {
      var result = operation();
      if (result && typeof result.catch === 'function') result.catch(function () {});
    } catch (e) {
      // Ignored: the bar stays usable.
    }
  }

  function toggleFullscreen() {
    var ui = root.RAMU3D && root.RAMU3D.ui;
    if (ui && typeof ui.toggleFullscreen === 'function') return ui.toggleFullscreen();
    quietly(function () {
      return document.fullscreenElement ? document.exitFullscreen() : document.documentElement.requestFullscreen();
    });
  }

  // A press drags the window once the pointer moves on with the button held: a drag begun at the press itself
  // hands the pointer to the window manager, and the second press of a double click never reaches the page.
  // The host starts the move from the press, so the window keeps its offset to the pointer.
  function dragArea(win) {
    var node = document.createElement('div');
    node.className = 'ramu-wt-drag';
    var press = null;
    node.addEventListener('mousedown', function (event) {
      if (event.button !== 0) return;
      event.preventDefault();
      // Every second press of one click count is a double click: a quick second double click (presses three
      // and four) restores what the first maximised.
      var doublePress = event.detail > 1 && event.detail % 2 === 0;
      press = doublePress ? null : { x: event.clientX, y: event.clientY };
      if (doublePress) quietly(function () { return win.toggleMaximize(); });
    });
    document.addEventListener('mousemove', function (event) {
      if (!press) return;
      if (!(event.buttons & 1)) {
        press = null;
        return;
      }
      if (Math.abs(event.clientX - press.x) < DRAG_START_PX && Math.abs(event.clientY - press.y) < DRAG_START_PX) return;
      press = null;
      quietly(function () { return win.startDragging(); });
    });
    document.addEventListener('mouseup', function () { press = null; });
    return node;
  }

  var host = root.__RAMU_HOST__;
  var desktop = Boolean(host) && !MOBILE.test(root.navigator.userAgent || '');
  if (desktop && !document.getElementById('ramu-wintitlebar-cursor')) {
    (document.head || document.documentElement).appendChild(parts.style(CURSOR_RULE, 'ramu-wintitlebar-cursor'));
  }
  // This build's window is frameless on every desktop, so the bar is drawn wherever the shell runs it.
  if (!desktop) {
    record.status = 'inactive';
    return;
  }
  if (document.getElementById('ramu-wintitlebar')) {
    record.status = 'active';
    return;
  }
  var win = null;
  try {
    win = host.window.getCurrentWindow();
  } catch (e) {
    win = null;
  }
  if (!win) {
    record.status = 'inactive';
    return;
  }

  var bar = document.createElement('div');
  bar.id = 'ramu-wintitlebar';
  var close = parts.button('ramu-wt-close', 'Schließen', function () { quietly(function () { return win.close(); }); });
  close.textContent = '\u2715';
  var name = parts.button('ramu-wt-name', 'Vollbild umschalten', toggleFullscreen);
  name.textContent = parts.appName();
  bar.appendChild(close);
  bar.appendChild(parts.iconButton('ramu-wt-icon', function () { quietly(function () { return win.minimize(); }); }));
  bar.appendChild(name);
  bar.appendChild(dragArea(win));
  document.addEventListener('fullscreenchange', function () {
    close.style.display = document.fullscreenElement ? 'none' : '';
  });
  document.body.appendChild(parts.style(BAR_RULES, 'ramu-wintitlebar-style'));
  document.body.appendChild(bar);
  record.status = 'active';
})(window);
