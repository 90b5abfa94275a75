// What the window title bars share: the application's name, the icon button, their buttons and the bar's rules.
(function (root) {
  'use strict';
  var document = root.document;
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  // Shown after "NUDO3D"; the build "zedov" is the maker edition.
  var EDITION_NAMES = { zedov: 'maker' };

  function appName() {
    var build = root.RAMU3D_buildName;
    if (typeof build !== 'string' || build === '' || build === 'web') return 'NUDO3D';
    return 'NUDO3D ' + (EDITION_NAMES[build] || build);
  }

  function style(text, id) {
    var node = document.createElement('style');
    if (id) node.id = id;
    node.textContent = text;
    return node;
  }

  function button(className, title, onclick) {
    var node = document.createElement('button');
    node.type = 'button';
    node.className = className;
    node.title = title;
    node.addEventListener('click', onclick);
    return node;
  }

  // The page's icon, or a dash when the page has none.
  function iconButton(className, onclick) {
    var node = button(className, 'Minimieren', onclick);
    var link = document.querySelector('link[rel="icon"]');
    var address = link && link.getAttribute('href');
    if (address) {
      var img = document.createElement('img');
      img.src = link.href;
      img.alt = '';
      img.draggable = false;
      node.appendChild(img);
    } else {
      node.textContent = '\u2013';
    }
    return node;
  }

  // The bar over the 3D view (beside the panel, full width in portrait) and the look of its buttons; each bar
  // adds its cursor and its hover or press colour. Its height is a page variable, so that what is drawn over the
  // view (the 2D editor) can leave the bar's strip free. `prefix` starts the class names of the icon and name buttons.
  function barRules(id, prefix) {
    var bar = '#' + id;
    return [
      ':root { --ramu-titlebar-height: 28px; }',
      bar + ' { position: fixed; top: 0; left: 0; height: var(--ramu-titlebar-height); width: calc(100% - clamp(320px, 32vw, 430px)); z-index: 9998;',
      '  display: flex; align-items: center; gap: 2px; padding: 0 4px; box-sizing: border-box; user-select: none; -webkit-user-select: none;',
      '  font: 12px/1 system-ui, -apple-system, "Segoe UI", sans-serif; color: var(--text-color, #e8e8e8); }',
      '@media (orientation: portrait) { ' + bar + ' { left: 0; right: 0; width: auto; } }',
      '@media (orientation: landscape) and (max-width: 1100px) { ' + bar + ' { width: calc(100% - clamp(320px, 40vw, 430px)); } }',
      bar + ' button { appearance: none; -webkit-appearance: none; border: 0; margin: 0; background: transparent; color: inherit;',
      '  font: inherit; height: 24px; min-width: 28px; padding: 0 6px; border-radius: 4px; display: inline-flex;',
      '  align-items: center; justify-content: center; gap: 6px; flex: 0 0 auto; }',
      bar + ' .' + prefix + '-icon img { width: 16px; height: 16px; display: block; border-radius: 3px; }',
      bar + ' .' + prefix + '-name { font-weight: 600; letter-spacing: .02em; text-shadow: 0 1px 2px rgba(0,0,0,.35); }',
    ].join('\n');
  }

  RAMU3D.titlebar = { appName: appName, style: style, button: button, iconButton: iconButton, barRules: barRules };
})(window);
