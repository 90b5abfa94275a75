// Expression fields of the panel: the display beside the hidden value input, the keypad under the row (one on
// the page) and the chip menu that swaps a chip's parameter (one on the page).
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var object = ((RAMU3D.panel = RAMU3D.panel || {}).object = RAMU3D.panel.object || {});
  var utils = RAMU3D.utils;

  var DOUBLE_BACKSPACE_MS = 300;
  var DIGIT_ROWS = [['7', '8', '9'], ['4', '5', '6'], ['1', '2', '3'], ['.', '0', '←']];
  var OPERATORS = ['+', '-', '*', '/'];
  var BUTTON_BOXES = '.obj-input-buttons-left, .obj-input-buttons';

  function rowOf(element) {
    return element.closest('.param') || element.parentNode;
  }

  function storedText(input) {
    var stored = input.getAttribute('data-value');
    return stored !== null ? stored : input.value;
  }

  function isExpressionText(text) {
    return String(text === null || text === undefined ? '' : text).trim().charAt(0) === '=';
  }

  function displayOf(row) {
    return row ? row.querySelector('.expression-edit-div') : null;
  }

  function removeKeypads() {
    document.querySelectorAll('.expression-keypad').forEach(function (keypad) { keypad.remove(); });
  }

  function keypadFor(vid) {
    return Array.prototype.find.call(document.querySelectorAll('.expression-keypad'), function (keypad) {
      return keypad.getAttribute('data-input-vid') === vid;
    }) || null;
  }

  function fileOf(element) {
    var ctx = RAMU3D.get(element);
    var tab = ctx ? utils.getTabFromCtx(ctx) : null;
    return tab && tab.file && Array.isArray(tab.file.objects) ? tab.file : null;
  }

  // Visible parameters other than the edited object, in document order.
  object.offeredParameters = function (file, vid) {
    var objects = file && Array.isArray(file.objects) ? file.objects : [];
    return objects.filter(function (o) { return o && o.type === 'parameter' && o.visible !== false && o.vid !== vid; });
  };

  function span(text, className) {
    var node = document.createElement('span');
    if (className) node.className = className;
    node.textContent = text;
    return node;
  }

  function buildKeypad(vid, parameters) {
    var keypad = document.createElement('div');
    keypad.className = 'expression-keypad';
    keypad.setAttribute('data-input-vid', vid);
    var numbers = document.createElement('div');
    numbers.className = 'keypad-numbers';
    DIGIT_ROWS.forEach(function (keys) {
      var row = document.createElement('div');
      row.className = 'keypad-row';
      keys.forEach(function (key) { row.appendChild(span(key, key === '←' ? 'keypad-back' : '')); });
      numbers.appendChild(row);
    });
    var right = document.createElement('div');
    right.className = 'keypad-right';
    var operators = document.createElement('div');
    operators.className = 'keypad-operators';
    OPERATORS.forEach(function (op) { operators.appendChild(span(op)); });
    var params = document.createElement('div');
    params.className = 'keypad-params';
    parameters.forEach(function (parameter) {
      var key = span(parameter.name, 'keypad-param');
      key.setAttribute('data-name', parameter.name);
      key.setAttribute('data-vid', parameter.vid);
      params.appendChild(key);
    });
    right.appendChild(operators);
    right.appendChild(params);
    keypad.appendChild(numbers);
    keypad.appendChild(right);
    return keypad;
  }

  function onBackspaceKey(input, display, keypad) {
    var now = Date.now();
    var previous = display._lastBackspace || 0;
    display._lastBackspace = now;
    if (now - previous < DOUBLE_BACKSPACE_MS) {
      if (display.textContent === '= 0') {
        object.switchBackFromExpression(input, display, keypad, rowOf(input));
        return;
      }
      object.handleBackspace(display);
      object.updateKeypadMode(keypad, display);
    }
    object.handleBackspace(display);
    object.updateKeypadMode(keypad, display);
  }

  function onParameterKey(display, keypad, key) {
    if (object.isLastCharParam(display)) object.handleBackspace(display);
    if (display.textContent === '= 0') display.textContent = '= ';
    object.insertHtmlAtEnd(display, object.createChip(key.getAttribute('data-vid'), key.getAttribute('data-name')));
    object.updateKeypadMode(keypad, display);
  }

  function bindKeypad(keypad, input, display) {
    keypad.addEventListener('click', function (event) {
      var key = event.target.closest('span');
      if (!key || !keypad.contains(key)) return;
      var text = key.textContent;
      if (key.classList.contains('keypad-param')) onParameterKey(display, keypad, key);
      else if (text === '←') onBackspaceKey(input, display, keypad);
      else if (OPERATORS.indexOf(text) !== -1) {
        object.insertOperatorAtEnd(display, text);
        object.updateKeypadMode(keypad, display);
      } else {
        object.insertAtEnd(display, text);
        object.updateKeypadMode(keypad, display);
      }
    });
  }

  function storeFromDisplay(input, display) {
    var form = RAMU3D.replace.frominputHtml(display);
    if (form === '' || form === '<br>') return;
    input.type = 'text';
    input.value = form;
    input.setAttribute('data-value', form);
    display.setAttribute('data-value', form);
    RAMU3D.panel.oninput(display);
  }

  var openMenu = null;

  function onChipClick(display, input, chip) {
    if (openMenu && openMenu._chip === chip) {
      object.closeContextMenu(openMenu);
      return;
    }
    if (openMenu) object.closeContextMenu(openMenu);
    object.openContextMenu(chip, input, input.getAttribute('data-vid'));
  }

  // Listeners are bound once per display; they look up the row's current value input each time.
  function bindDisplay(display, input) {
    if (display._expressionBound) return;
    display._expressionBound = true;
    display.addEventListener('input', function () { storeFromDisplay(input, display); });
    display.addEventListener('keydown', function (event) {
      if (event.key !== 'Enter') return;
      event.preventDefault();
      display.blur();
      RAMU3D.ui.centerActiveInList();
    });
    display.addEventListener('focus', function () {
      if (display.textContent.charAt(0) === '=') return;
      display.insertBefore(document.createTextNode('='), display.firstChild);
      display.setAttribute('data-value', '=' + (display.getAttribute('data-value') || ''));
    });
    display.addEventListener('click', function (event) {
      var chip = event.target.closest ? event.target.closest('.expression-param-span') : null;
      if (display.textContent.charAt(0) === '=') {
        removeKeypads();
        object.initExpressionMode(input);
        object.caretToEnd(display);
      }
      if (chip && display.contains(chip)) onChipClick(display, input, chip);
      else if (openMenu) object.closeContextMenu(openMenu);
    });
  }

  function placeKeypad(row, input, display) {
    var vid = input.getAttribute('data-vid');
    var keypad = buildKeypad(vid, object.offeredParameters(fileOf(row), vid));
    bindKeypad(keypad, input, display);
    removeKeypads();
    row.parentNode.insertBefore(keypad, row.nextSibling);
    if (row.closest('.right-pane .scroll')) RAMU3D.ui.centerActiveInList();
    object.updateKeypadMode(keypad, display);
    return keypad;
  }

  function createDisplay(input) {
    var display = document.createElement('div');
    display.className = 'expression-edit-div';
    display.setAttribute('contenteditable', 'false');
    display.setAttribute('data-key', input.getAttribute('data-key') || '');
    display.setAttribute('data-vid', input.getAttribute('data-vid') || '');
    display.setAttribute('data-value', storedText(input));
    display.setAttribute('placeholder', input.getAttribute('placeholder') || '');
    display.setAttribute('ondblclick', 'RAMU3D.panel.object.enableExpressionEdit(this);');
    display.textContent = storedText(input);
    return display;
  }

  object.initExpressionMode = function (input, options) {
    var row = rowOf(input);
    if (!row) return;
    var item = input.closest('.item');
    if (item && !(options && options.activate === false)) object.activate(item, true);
    var existing = displayOf(row);
    if (existing && keypadFor(input.getAttribute('data-vid'))) return;
    var label = row.querySelector('label');
    if (label && !label.onclick) label.setAttribute('onclick', 'RAMU3D.panel.object.showExpressionResult(this);');
    var display = existing || createDisplay(input);
    bindDisplay(display, input);
    if (!display.parentNode || !display.parentNode.classList.contains('expression-input-row')) {
      var holder = document.createElement('div');
      holder.className = 'expression-input-row';
      holder.appendChild(display);
      row.appendChild(holder);
    }
    input.style.display = 'none';
    row.querySelectorAll(BUTTON_BOXES).forEach(function (box) { box.style.display = 'none'; });
    placeKeypad(row, input, display);
  };

  function valueInputFor(display) {
    var row = rowOf(display);
    return Array.prototype.find.call(row ? row.querySelectorAll('.obj-input') : [], function (input) {
      return input.getAttribute('data-vid') === display.getAttribute('data-vid') && input.getAttribute('data-key') === display.getAttribute('data-key');
    }) || null;
  }

  object.initExpressionModeFromDiv = function (display, keypad) {
    var input = valueInputFor(display);
    if (!input) return;
    bindDisplay(display, input);
    bindKeypad(keypad, input, display);
    object.updateKeypadMode(keypad, display);
  };

  object.initExpressionInputs = function (root, options) {
    if (!root) return;
    root.querySelectorAll('.obj-input[data-value]').forEach(function (input) {
      if (isExpressionText(input.getAttribute('data-value'))) object.initExpressionMode(input, options);
    });
    root.querySelectorAll('.expression-edit-div').forEach(function (display) {
      var next = rowOf(display).nextElementSibling;
      var keypad = next && next.classList.contains('expression-keypad') ? next : null;
      if (keypad && keypad.getAttribute('data-input-vid') === display.getAttribute('data-vid')) object.initExpressionModeFromDiv(display, keypad);
    });
  };

  // The inline handler of a display that no listener has taken over yet.
  object.handleExpressionDivClick = function (display, event) {
    if (display._expressionBound) return;
    object.hideExpressionResult();
    var input = valueInputFor(display);
    if (input && display.textContent.charAt(0) === '=') {
      removeKeypads();
      object.initExpressionMode(input);
      object.caretToEnd(display);
    }
    var chip = event && event.target && event.target.closest ? event.target.closest('.expression-param-span') : null;
    if (chip && input) object.openContextMenu(chip, input, input.getAttribute('data-vid'));
  };

  object.enableExpressionEdit = function (display) {
    display.setAttribute('contenteditable', 'true');
    display.focus();
  };

  object.switchBackFromExpression = function (input, display, keypad, row) {
    input.type = 'number';
    input.value = '0';
    input.setAttribute('data-value', '0');
    input.style.display = '';
    (row || rowOf(input)).querySelectorAll(BUTTON_BOXES).forEach(function (box) { box.style.display = ''; });
    var holder = display.closest('.expression-input-row');
    display.remove();
    if (holder) holder.remove();
    if (keypad) keypad.remove();
    RAMU3D.panel.oninput(input);
  };

  object.closeContextMenu = function (menu) {
    if (menu) menu.remove();
    if (menu === openMenu) openMenu = null;
  };

  function installMenuClosers() {
    if (installMenuClosers.done) return;
    installMenuClosers.done = true;
    document.addEventListener('click', function (event) {
      if (!openMenu || openMenu.contains(event.target)) return;
      if (event.target.closest && event.target.closest('.expression-param-span')) return;
      object.closeContextMenu(openMenu);
    });
    document.addEventListener('keydown', function (event) {
      if (event.key === 'Escape' && openMenu) object.closeContextMenu(openMenu);
    });
  }

  object.openContextMenu = function (chip, input, vid) {
    installMenuClosers();
    document.querySelectorAll('.expression-context-menu').forEach(function (menu) { object.closeContextMenu(menu); });
    var menu = document.createElement('div');
    menu.className = 'expression-context-menu';
    menu.style.display = 'flex';
    menu.style.flexDirection = 'column';
    menu.setAttribute('data-vid', chip.getAttribute('data-vid') || '');
    var close = document.createElement('span');
    close.innerHTML = RAMU3D.icon('close');
    close.style.textAlign = 'center';
    close.style.marginBottom = '4px';
    close.addEventListener('click', function () { object.closeContextMenu(menu); });
    menu.appendChild(close);
    var display = chip.closest('.expression-edit-div');
    object.offeredParameters(fileOf(chip), vid).forEach(function (parameter) {
      var entry = span(parameter.name);
      entry.addEventListener('click', function () {
        chip.setAttribute('data-vid', parameter.vid);
        chip.setAttribute('data-name', parameter.name);
        chip.textContent = parameter.name;
        object.closeContextMenu(menu);
        if (display) display.dispatchEvent(new Event('input', { bubbles: true }));
      });
      menu.appendChild(entry);
    });
    menu._chip = chip;
    document.body.appendChild(menu);
    openMenu = menu;
    utils.openFloatingMenu(menu, chip, { placement: 'below-start', onClose: function () { object.closeContextMenu(menu); } });
    return menu;
  };
})();
