// The on-screen number pad of touch devices: opened by a double tap on a number field, it writes every
// complete number into the field at once and routes it like typed input.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});

  var DOUBLE_TAP_MS = 350;
  var DOUBLE_TAP_PX = 24;
  // A browser sends a click after a touch; a key fired by touch ignores clicks for this long.
  var GHOST_CLICK_MS = 600;
  var KEYS = [
    ['7', '7', ''], ['8', '8', ''], ['9', '9', ''], ['back', '←', ' numpad-fn'],
    ['4', '4', ''], ['5', '5', ''], ['6', '6', ''], ['clear', 'C', ' numpad-fn'],
    ['1', '1', ''], ['2', '2', ''], ['3', '3', ''], ['sign', '+/-', ''],
    ['.', '.', ''], ['0', '0', ''], ['ok', 'OK', ' numpad-ok'], ['close', '✕', ' numpad-fn'],
  ];

  var numpad = {
    DOUBLE_TAP_MS: DOUBLE_TAP_MS,
    DOUBLE_TAP_PX: DOUBLE_TAP_PX,
    _target: null,
    _buffer: '',
    _committed: '',
    _backdrop: null,
    _display: null,
    _lastTouchFire: 0,
  };

  numpad.isTouch = function () {
    return !RAMU3D.ui.isdestop();
  };

  numpad.isCommittable = function (text) {
    return text !== '' && ['-', '.', '-.'].indexOf(text) === -1 && text.charAt(text.length - 1) !== '.';
  };

  numpad.handleTouchEnd = function (field, event) {
    if (!numpad.isTouch() || !event || !event.changedTouches || !event.changedTouches.length) return;
    var touch = event.changedTouches[0];
    var now = Date.now();
    var lastTime = Number(field.getAttribute('data-numpad-tap-time'));
    var lastX = Number(field.getAttribute('data-numpad-tap-x'));
    var lastY = Number(field.getAttribute('data-numpad-tap-y'));
    var hadTap = field.hasAttribute('data-numpad-tap-time');
    field.setAttribute('data-numpad-tap-time', String(now));
    field.setAttribute('data-numpad-tap-x', String(touch.clientX));
    field.setAttribute('data-numpad-tap-y', String(touch.clientY));
    if (!hadTap || now - lastTime >= DOUBLE_TAP_MS || Math.hypot(touch.clientX - lastX, touch.clientY - lastY) >= DOUBLE_TAP_PX) return;
    if (event.cancelable) event.preventDefault();
    field.blur();
    numpad.open(field);
  };

  function keyButton(entry) {
    var button = document.createElement('button');
    button.type = 'button';
    button.className = 'numpad-key' + entry[2];
    button.setAttribute('data-key', entry[0]);
    button.textContent = entry[1];
    button.addEventListener('touchend', function (event) {
      event.preventDefault();
      numpad._lastTouchFire = Date.now();
      numpad.press(entry[0]);
    });
    button.addEventListener('click', function () {
      if (Date.now() - numpad._lastTouchFire < GHOST_CLICK_MS) return;
      numpad.press(entry[0]);
    });
    return button;
  }

  function build() {
    var backdrop = document.createElement('div');
    backdrop.className = 'numpad-backdrop';
    var pad = document.createElement('div');
    pad.className = 'numpad';
    var display = document.createElement('div');
    display.className = 'numpad-display';
    var grid = document.createElement('div');
    grid.className = 'numpad-grid';
    KEYS.forEach(function (entry) { grid.appendChild(keyButton(entry)); });
    pad.appendChild(display);
    pad.appendChild(grid);
    backdrop.appendChild(pad);
    backdrop.addEventListener('touchend', function (event) {
      if (event.target !== backdrop) return;
      event.preventDefault();
      numpad.close();
    });
    backdrop.addEventListener('mousedown', function (event) {
      if (event.target === backdrop) numpad.close();
    });
    ['touchend', 'mousedown'].forEach(function (name) {
      pad.addEventListener(name, function (event) { if (event.cancelable) event.preventDefault(); });
    });
    document.body.appendChild(backdrop);
    numpad._backdrop = backdrop;
    numpad._display = display;
  }

  numpad.open = function (field) {
    if (numpad._target === field) {
      numpad.refresh();
      return;
    }
    if (numpad._target) numpad.close();
    numpad._target = field;
    numpad._buffer = numpad._committed = String(field.value);
    field.blur();
    build();
    numpad.refresh();
  };

  numpad.refresh = function () {
    if (numpad._display) numpad._display.textContent = numpad._buffer === '' ? '0' : numpad._buffer;
  };

  function typed(buffer, key) {
    if (/^\d$/.test(key)) {
      if (buffer === '0') return key;
      if (buffer === '-0') return '-' + key;
      return buffer + key;
    }
    if (key === '.') {
      var base = buffer === '' || buffer === '-' ? buffer + '0' : buffer;
      return base.indexOf('.') === -1 ? base + '.' : base;
    }
    if (key === 'sign') return buffer.charAt(0) === '-' ? buffer.slice(1) : '-' + buffer;
    if (key === 'back') return buffer.slice(0, -1);
    if (key === 'clear') return '';
    return buffer;
  }

  numpad.press = function (key) {
    if (!numpad._target) return;
    if (key === 'ok' || key === 'close') {
      numpad.close();
      return;
    }
    numpad._buffer = typed(numpad._buffer, key);
    if (numpad.isCommittable(numpad._buffer) && numpad._buffer !== numpad._target.value) numpad.writeCommitted(numpad._buffer);
    numpad.refresh();
  };

  numpad.writeCommitted = function (text) {
    numpad._target.value = text;
    numpad._committed = text;
    numpad.commit(numpad._target);
  };

  // Routes through the handler the field names: an included part's value, a preview slider, or the panel.
  numpad.commit = function (field) {
    if (!document.body.contains(field)) {
      numpad.close();
      return;
    }
    var handler = field.getAttribute('oninput') || '';
    if (handler.indexOf('updatePartvalue') !== -1) RAMU3D.utils.callIfFunction('RAMU3D.panel.object.updatePartvalue', field);
    else if (handler.indexOf('onSliderChange') !== -1) RAMU3D.utils.callIfFunction('RAMU3D.panel.preview.onSliderChange', field);
    else RAMU3D.panel.oninput(field);
    numpad.refresh();
  };

  numpad.close = function () {
    var field = numpad._target;
    if (field && document.body.contains(field)) {
      var buffer = numpad._buffer;
      var number = Number(buffer);
      if (numpad.isCommittable(buffer) && buffer !== field.value) {
        numpad.writeCommitted(buffer);
      } else if (buffer !== '' && buffer !== '-' && isFinite(number) && String(number) !== field.value) {
        numpad.writeCommitted(String(number));
      } else if (!(buffer !== '' && buffer !== '-' && isFinite(number))) {
        field.value = numpad._committed;
      }
    }
    if (numpad._backdrop) numpad._backdrop.remove();
    numpad._target = null;
    numpad._buffer = numpad._committed = '';
    numpad._backdrop = numpad._display = null;
  };

  RAMU3D.numpad = numpad;
})();
