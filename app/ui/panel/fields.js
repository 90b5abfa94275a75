// The editors of one field: number and rotation rows with step buttons, texts, switches, choices, icons, G-code.
// Handlers find their field through data attributes, so no document text ever stands inside handler script.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var object = RAMU3D.panel.object;
  var generate = object.generate;

  var INPUT_STYLES = ['number', 'slider', 'text'];
  var GCODE_ROWS = { min: 8, max: 30 };
  var GCODE_STYLE = 'font-family:monospace;white-space:pre;overflow-wrap:normal;overflow-x:auto;resize:vertical;text-align:left;max-height:40vh';
  var ROUTE = 'RAMU3D.panel.oninput(this);';

  function esc(value) {
    return RAMU3D.utils.escHtml(value);
  }

  function text(value) {
    return value === null || value === undefined ? '' : String(value);
  }

  function fieldAttributes(key, vid) {
    return ' data-key="' + esc(key) + '" data-vid="' + esc(vid) + '"';
  }

  function valueAttributes(key, value, vid, label) {
    return fieldAttributes(key, vid) + ' value="' + esc(text(value)) + '" data-value="' + esc(text(value)) + '" placeholder="' + esc(label) + '"';
  }

  var LABEL_HANDLERS = ' onmousedown="RAMU3D.ui.handleLabelLongPress(this, event);" ondblclick="RAMU3D.ui.handleLabelDblClick(this, event);"';
  var RESULT_HANDLER = ' onclick="RAMU3D.panel.object.showExpressionResult(this);"';

  // labelHandlers: the attributes of the label, for rows whose field may become an expression; icon: markup
  // that stands for the label.
  function row(key, label, content, labelHandlers, icon) {
    var parts = icon ? { paramClass: 'param label-left', labelContent: '<span class="param-icon">' + icon + '</span>' } :
      generate.getLabelClassAndContent(key, label);
    return '<div class="' + parts.paramClass + '"><label' + (labelHandlers || '') + '>' + parts.labelContent + '</label>' + content + '</div>';
  }

  // A step button: one step at once on press, then the repeat while held.
  function stepButton(caption, step, sibling, repeat, direction) {
    var field = 'this.parentNode.' + sibling;
    return '<span onmousedown="RAMU3D.ui.incrementInput(' + field + ', ' + step + ');RAMU3D.ui.start' + repeat + '(this, ' + field + ', ' + direction + ');" ' +
      'onmouseup="RAMU3D.ui.stop' + repeat + '(this);" onmouseleave="RAMU3D.ui.stop' + repeat + '(this);">' + caption + '</span>';
  }
  generate.stepButton = stepButton;

  function stepBoxes(big, hidden) {
    var style = hidden ? ' style="display:none"' : '';
    return [
      '<div class="obj-input-buttons-left' + (big === 45 ? ' rotation-step' : '') + '"' + style + '>' +
        stepButton('+' + big, big, 'nextElementSibling', 'ContinuousIncrement10', 1) +
        stepButton('-' + big, -big, 'nextElementSibling', 'ContinuousIncrement10', -1) + '</div>',
      '<div class="obj-input-buttons"' + style + '>' +
        stepButton('+', 1, 'previousElementSibling', 'ContinuousIncrement', 1) +
        stepButton('-', -1, 'previousElementSibling', 'ContinuousIncrement', -1) + '</div>',
    ];
  }

  // options: inputHandler (the value input's handler; the part values of an included part store their own way),
  // extra (more attributes of the value input), icon (label markup).
  function numberRow(key, value, label, vid, big, options) {
    var o = options || {};
    var desktop = RAMU3D.ui.isdestop();
    var boxes = stepBoxes(big, false);
    var input = '<input type="number" inputmode="none"' + (desktop ? '' : ' readonly') + ' class="input param-input obj-input"' +
      valueAttributes(key, value, vid, label) + (o.extra || '') + ' oninput="' + (o.inputHandler || ROUTE) + '" ' +
      'ontouchend="RAMU3D.numpad.handleTouchEnd(this, event);" ondblclick="RAMU3D.panel.object.enableInputEdit(this);">';
    return row(key, label, boxes[0] + input + boxes[1], LABEL_HANDLERS, o.icon);
  }

  // The stored text stays in the hidden input; the display shows parameters by name (escaped) and the keypad edits it.
  function expressionRow(key, value, label, vid, file, options) {
    var o = options || {};
    var boxes = stepBoxes(10, true);
    var input = '<input type="text" class="input param-input obj-input" style="display:none"' + valueAttributes(key, value, vid, label) +
      (o.extra || '') + ' oninput="' + (o.inputHandler || ROUTE) + '">';
    var display = '<div class="expression-input-row"><div class="expression-edit-div" contenteditable="false"' + fieldAttributes(key, vid) +
      ' data-value="' + esc(value) + '" ondblclick="RAMU3D.panel.object.enableExpressionEdit(this);" ' +
      'onclick="RAMU3D.panel.object.handleExpressionDivClick(this, event);">' + RAMU3D.replace.expressionMarkup(value, file) + '</div></div>';
    return row(key, label, boxes[0] + input + boxes[1] + display, LABEL_HANDLERS + RESULT_HANDLER, o.icon);
  }

  generate.fieldRow = function (key, value, label, vid, file, options) {
    return object.isExpressionValue(value) ? expressionRow(key, value, label, vid, file, options) : numberRow(key, value, label, vid, 10, options);
  };

  generate.numberinput = function (key, value, label, vid, file) {
    return generate.fieldRow(key, value, label, vid, file);
  };

  generate.rotationinput = function (key, value, label, vid, file) {
    return object.isExpressionValue(value) ? expressionRow(key, value, label, vid, file) : numberRow(key, value, label, vid, 45);
  };

  generate.textinput = function (key, value, label, vid) {
    if (key === 'name') {
      return '<div class="param"><div class="name-edit-row"><label>' + esc(label) + '</label><input type="text" class="input param-input"' +
        valueAttributes(key, value, vid, label) + ' oninput="RAMU3D.panel.object.handleNameEdit(this);' + ROUTE + '"></div></div>';
    }
    return row(key, label, '<input type="text" class="input param-input"' + valueAttributes(key, value, vid, label) + ' oninput="' + ROUTE + '">');
  };

  generate.textareainput = function (key, value, label, vid) {
    return row(key, label, '<textarea rows="3" class="input param-input"' + fieldAttributes(key, vid) + ' data-value="" placeholder="' + esc(label) +
      '" oninput="' + ROUTE + '">' + esc(text(value)) + '</textarea>');
  };

  generate.boolinput = function (key, value, label, vid) {
    var on = value === true || value === 'true';
    var picture = RAMU3D.icon(object.getIconKey(key));
    var caption = picture ? '<span class="param-icon">' + picture + '</span>' : esc(window.insertSpacesBeforeCapitals(label));
    var id = 'toggle_' + key + '_' + vid;
    return '<div class="param label-left bool-input-container"><label class="bool-label-row" for="' + esc(id) + '">' +
      '<span class="bool-label-text">' + caption + '</span>' +
      '<div class="toggle-switch-track"><input type="checkbox" id="' + esc(id) + '" class="toggle-input"' + fieldAttributes(key, vid) +
        (on ? ' checked' : '') + ' onchange="' + ROUTE + '"><span class="toggle-switch-thumb"></span></div></label></div>';
  };

  generate.selectinput = function (key, value, label, vid) {
    var options = INPUT_STYLES.map(function (style) {
      return '<option value="' + style + '"' + (style === value ? ' selected' : '') + '>' + style + '</option>';
    }).join('');
    return row(key, label, '<select class="input param-input obj-input"' + valueAttributes(key, value, vid, label) + ' onchange="' + ROUTE + '">' + options + '</select>', LABEL_HANDLERS);
  };

  // Every option carries the whole choice text with the mark moved to it, so a choice stores the full text.
  generate.dropdowninput = function (key, value, label, vid) {
    var parts = String(value).split('|').filter(function (part) { return part !== ''; });
    var choices = parts.map(function (part) { return part.replace(/^\*/, ''); });
    var selected = parts.findIndex(function (part) { return part.charAt(0) === '*'; });
    var options = choices.map(function (choice, i) {
      var whole = '|' + choices.map(function (c, j) { return (j === i ? '*' : '') + c; }).join('|');
      return '<option value="' + esc(whole) + '"' + (i === selected ? ' selected' : '') + '>' + esc(object.getDropdownLabel(key, choice)) + '</option>';
    }).join('');
    return row(key, label, '<select class="input param-input obj-input"' + valueAttributes(key, value, vid, label) + ' onchange="' + ROUTE + '">' + options + '</select>', LABEL_HANDLERS);
  };

  generate.sliderinput = function (key, value, label, vid) {
    var current = value === undefined || value === null || value === '' ? 0 : value;
    return row(key, label, '<input type="range" min="0" max="10" step="0.1" style="flex: 1" class="input param-input obj-input"' +
      valueAttributes(key, current, vid, label) + ' oninput="' + ROUTE + '">', LABEL_HANDLERS);
  };

  generate.axisinput = function (key, value, label, vid) {
    var axis = text(value).toLowerCase() || 'x';
    var pills = ['x', 'y', 'z'].map(function (a) {
      return '<span class="axis-pill-btn' + (a === axis ? ' selected' : '') + '" data-axis="' + a + '" onclick="RAMU3D.panel.object.selectAxis(this);">' +
        a.toUpperCase() + '</span>';
    }).join('');
    return '<div class="param label-left"><label hidden></label><div class="axis-pill-group"' + fieldAttributes(key, vid) + '>' + pills +
      '<input type="hidden" class="obj-input"' + fieldAttributes(key, vid) + ' data-value="' + esc(axis) + '" value="' + esc(axis) + '"></div></div>';
  };

  generate.iconpicker = function (key, value, label, vid) {
    var hidden = RAMU3D.iconsHidden || [];
    var names = [''].concat(Object.keys(RAMU3D.icons || {}).filter(function (name) { return hidden.indexOf(name) === -1; }));
    var current = text(value);
    var options = names.map(function (name) {
      var chosen = name === current;
      return '<div class="icon-option' + (chosen ? ' selected' : '') + '" data-icon="' + esc(name) + '" style="width:32px;height:32px;border:2px solid ' +
        (chosen ? 'var(--icon-bg)' : 'transparent') + ';border-radius:4px;margin:2px;background:' + (chosen ? 'var(--icon-bg)' : 'transparent') +
        '" onclick="RAMU3D.panel.object.selectIcon(this);">' + RAMU3D.icon(name) + '</div>';
    }).join('');
    return '<div class="param label-left" style="flex-direction:column"><div class="icon-grid" style="height:100px;overflow-y:auto;display:flex;flex-wrap:wrap"' +
      fieldAttributes(key, vid) + '>' + options + '</div><input type="hidden"' + fieldAttributes(key, vid) + ' value="' + esc(current) + '" data-value="' +
      esc(current) + '"></div>';
  };

  generate.gcodeinput = function (key, lines, label, vid) {
    var list = Array.isArray(lines) ? lines : [];
    var rows = Math.min(GCODE_ROWS.max, Math.max(GCODE_ROWS.min, list.length));
    return '<div class="param"><label>' + esc(label) + '</label><textarea class="input param-input obj-input" rows="' + rows + '" spellcheck="false" wrap="off" style="' +
      GCODE_STYLE + '"' + fieldAttributes(key, vid) + ' oninput="RAMU3D.panel.object.gcodeinput(this);">' + esc(list.join('\n')) + '</textarea></div>';
  };

  generate.colorinput = function (key, value, label, vid) {
    return RAMU3D.colorinput.generate(key, value, label, vid);
  };

  var EDITORS = {
    text: 'textinput', dropdown: 'dropdowninput', textarea: 'textareainput', expression: 'numberinput', color: 'colorinput', bool: 'boolinput',
    icon: 'iconpicker', inputstyle: 'selectinput', isimportant: 'sliderinput', axis: 'axisinput', attachments: 'attachmentmulti',
    rotation: 'rotationinput', number: 'numberinput',
  };

  generate.input = function (label, key, value, vid, ctx, file) {
    var tab = file || (ctx ? (RAMU3D.utils.getTabFromCtx(ctx) || {}).file : null);
    // The attachment list editor belongs to the attachment module; until it is there the field shows as text.
    var editor = generate[EDITORS[object.inputKind(key, value)]] || generate.textinput;
    return editor(key, value, label, vid === undefined ? '' : vid, tab);
  };

  object.enableInputEdit = function (input) {
    if (RAMU3D.numpad.isTouch()) return;
    var item = input.closest('.item');
    if (item) object.activate(item, true);
    input.removeAttribute('readonly');
    input.removeAttribute('inputmode');
  };

  function pick(hidden, value) {
    hidden.value = value;
    hidden.setAttribute('data-value', value);
    RAMU3D.panel.oninput(hidden);
  }

  object.selectAxis = function (pill) {
    var group = pill.closest('.axis-pill-group');
    group.querySelectorAll('.axis-pill-btn').forEach(function (p) { p.classList.remove('selected'); });
    pill.classList.add('selected');
    pick(group.querySelector('input'), pill.getAttribute('data-axis'));
  };

  object.selectIcon = function (option) {
    var grid = option.closest('.icon-grid');
    grid.querySelectorAll('.icon-option').forEach(function (o) {
      o.classList.remove('selected');
      o.style.background = o.style.borderColor = 'transparent';
    });
    option.classList.add('selected');
    option.style.background = option.style.borderColor = 'var(--icon-bg)';
    pick(grid.nextElementSibling, option.getAttribute('data-icon'));
  };

  object.gcodeinput = function (textarea) {
    var ctx = RAMU3D.get(textarea);
    var file = ctx ? RAMU3D.tabfile.getTab(ctx) : null;
    var target = file ? RAMU3D.doc.getObject(file, textarea.getAttribute('data-vid')) : null;
    if (!target) return;
    var keys = String(textarea.getAttribute('data-key')).split('.');
    if (keys.some(RAMU3D.utils.isUnsafeKey)) return;
    var container = target;
    keys.slice(0, -1).forEach(function (key) {
      if (!RAMU3D.utils.isRecord(container[key])) container[key] = {};
      container = container[key];
    });
    container[keys[keys.length - 1]] = textarea.value.split('\n');
    file.lastmodify = Date.now();
  };

  // Thousands separators are told from the decimal sign by which of comma and point comes last.
  object.normalizeDecimalText = function (value) {
    var s = String(value);
    if (s.indexOf(',') === -1) return s;
    if (s.lastIndexOf(',') > s.lastIndexOf('.')) return s.replace(/\./g, '').replace(/,/g, '.');
    return s.replace(/,/g, '');
  };

  function onBeforeInput(event) {
    var input = event.target;
    if (!input || input.tagName !== 'INPUT' || input.type !== 'number' || !event.data || event.data.indexOf(',') === -1) return;
    var result;
    if (event.inputType === 'insertText') result = event.data.replace(/,/g, '.');
    else if (event.inputType === 'insertFromPaste' || event.inputType === 'insertReplacementText') result = object.normalizeDecimalText(event.data);
    else return;
    if (result === event.data) return;
    event.preventDefault();
    // A number input has no selection range to write into; the editing command inserts at its caret and
    // raises the input event itself.
    document.execCommand('insertText', false, result);
  }

  object.initNumberCommaNormalization = function () {
    if (object.commaNormalizationInstalled) return;
    object.commaNormalizationInstalled = true;
    document.addEventListener('beforeinput', onBeforeInput);
  };
})();
