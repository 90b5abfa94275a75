// The move tool's buttons over the 3D view: the main button ✥ and the axis stack Z, Y, X, XY above it.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});

  var AXES = [['z', 'Z'], ['y', 'Y'], ['x', 'X'], ['xy', 'XY']];
  var ACTIVE = 'var(--ui-accent, #0071e3)';
  var INACTIVE = 'rgba(0,0,0,0.6)';

  function button(label, diameter) {
    var b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    b.style.cssText = 'width:' + diameter + 'px;height:' + diameter + 'px;border-radius:50%;' +
      'border:1px solid rgba(255,255,255,0.35);background:' + INACTIVE + ';color:#fff;' +
      'font-size:' + Math.round(diameter / 2.6) + 'px;font-weight:700;font-family:inherit;display:flex;' +
      'align-items:center;justify-content:center;padding:0;cursor:pointer;touch-action:none;outline:none;' +
      '-webkit-tap-highlight-color:transparent;-webkit-touch-callout:none;user-select:none;-webkit-user-select:none;';
    return b;
  }

  function onPress(element, handler) {
    element.addEventListener('pointerdown', function (event) {
      event.preventDefault();
      event.stopPropagation();
      handler();
    });
  }

  // handlers: onAxis(axis), onMain().
  function create(container, handlers) {
    var parent = container.parentElement || container;
    var position = '';
    try {
      position = getComputedStyle(parent).position;
    } catch (e) {
      position = '';
    }
    if (!position || position === 'static') parent.style.position = 'relative';

    var root = document.createElement('div');
    root.style.cssText = 'position:absolute;left:14px;bottom:14px;display:none;flex-direction:column;' +
      'align-items:flex-start;gap:10px;z-index:1000;';
    var stack = document.createElement('div');
    stack.style.cssText = 'display:none;flex-direction:column;gap:8px;';
    var buttons = {};
    AXES.forEach(function (entry) {
      var b = button(entry[1], 46);
      b.setAttribute('data-axis', entry[0]);
      onPress(b, function () { handlers.onAxis(entry[0]); });
      buttons[entry[0]] = b;
      stack.appendChild(b);
    });
    var row = document.createElement('div');
    row.style.cssText = 'display:flex;align-items:center;gap:10px;';
    var main = button('✥', 56);
    onPress(main, handlers.onMain);
    row.appendChild(main);
    root.appendChild(stack);
    root.appendChild(row);
    parent.appendChild(root);

    return {
      root: root,
      main: main,
      stack: stack,
      buttons: buttons,
      showAxis: function (axis) {
        Object.keys(buttons).forEach(function (key) { buttons[key].style.background = key === axis ? ACTIVE : INACTIVE; });
      },
      showArmed: function (armed) {
        main.style.background = armed ? ACTIVE : INACTIVE;
        stack.style.display = armed ? 'flex' : 'none';
      },
      show: function (flag) {
        root.style.display = flag ? 'flex' : 'none';
      },
      hideZ: function (flag) {
        buttons.z.style.display = flag ? 'none' : 'flex';
      },
    };
  }

  RAMU3D.viewMoveOverlay = { create: create };
})();
