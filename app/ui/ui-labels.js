// Field labels: holding or double-clicking one turns its field into an expression field.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var ui = (RAMU3D.ui = RAMU3D.ui || {});

  var LONG_PRESS_MS = 500;

  function valueInputOf(label) {
    var row = label.closest('.param') || label.parentNode;
    return row ? row.querySelector('.obj-input') : null;
  }

  // Nothing is stored here: the document changes once the display is edited.
  function toExpression(input) {
    var object = RAMU3D.panel.object;
    var stored = input.getAttribute('data-value');
    var current = stored !== null ? stored : input.value;
    var row = input.closest('.param') || input.parentNode;
    if (String(current).charAt(0) === '=') {
      document.querySelectorAll('.expression-keypad').forEach(function (keypad) { keypad.remove(); });
    } else {
      input.setAttribute('data-value', '= ' + current);
      input.value = '= ' + current;
    }
    object.initExpressionMode(input);
    var display = row.querySelector('.expression-edit-div');
    if (!display) return;
    display.focus();
    object.caretToEnd(display);
  }

  ui.handleLabelLongPress = function (label, event) {
    if (event) event.preventDefault();
    var input = valueInputOf(label);
    if (!input) return;
    var timer = setTimeout(function () {
      document.removeEventListener('mouseup', cancel, true);
      toExpression(input);
    }, LONG_PRESS_MS);
    function cancel() {
      clearTimeout(timer);
      document.removeEventListener('mouseup', cancel, true);
    }
    document.addEventListener('mouseup', cancel, true);
  };

  ui.handleLabelDblClick = function (label, event) {
    var input = valueInputOf(label);
    if (!input) return;
    toExpression(input);
    var icon = label.querySelector('.param-icon');
    if (event && icon && icon.contains(event.target)) ui.centerActiveInList(true);
  };
})();
