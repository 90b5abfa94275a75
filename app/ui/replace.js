// Expression chips: stored expressions name parameters by {{vid}}; the panel shows their names instead.
// Every piece of document text that enters markup here is escaped; chips are read back from their attributes.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var utils = RAMU3D.utils;

  // A chip's placeholder: the id, optionally "|" and digits.
  var CHIP_KEY = /^([^|]+)(?:\|(\d+))?$/;
  var NBSP = '\u00a0';
  var OPERATIONS = [[' + ', 'add+'], [' - ', 'add-'], [' * ', 'add*'], [' / ', 'add/']];

  function esc(value) {
    return utils.escHtml(value);
  }

  function isExpression(value) {
    return typeof value === 'string' && value.charAt(0) === '=';
  }

  function parameterOf(file, vid) {
    if (!file || !Array.isArray(file.objects)) return null;
    return file.objects.find(function (o) { return o && o.type === 'parameter' && o.vid === vid; }) || null;
  }

  function openFile() {
    var node = document.querySelector('[data-ramu3d-tab]');
    var ctx = node ? RAMU3D.get(node) : null;
    var tab = ctx ? utils.getTabFromCtx(ctx) : null;
    return tab && tab.file && Array.isArray(tab.file.objects) ? tab.file : null;
  }

  // One display name span; its text and attributes are escaped.
  function nameSpan(vid, name) {
    return '<span class="expression-param-span" data-vid="' + esc(vid) + '" data-name="' + esc(name) + '">' + esc(name) + '</span>';
  }

  // Splits a stored expression into text pieces and placeholders of parameters of the document.
  function scan(text, file, onText, onParameter) {
    var last = 0;
    RAMU3D.parameter.placeholders(text).forEach(function (placeholder) {
      var chip = CHIP_KEY.exec(placeholder.key);
      var parameter = chip && parameterOf(file, chip[1]);
      if (!parameter) return;
      onText(text.slice(last, placeholder.start));
      onParameter(parameter, chip[2] || '', text.slice(placeholder.start, placeholder.end));
      last = placeholder.end;
    });
    onText(text.slice(last));
  }

  // The display markup of an expression for a given document; a placeholder with a digits suffix stays as written.
  function expressionMarkup(text, file) {
    var out = '';
    scan(text, file, function (piece) { out += esc(piece); }, function (parameter, digits, whole) {
      out += digits ? esc(whole) : nameSpan(parameter.vid, parameter.name);
    });
    return out;
  }

  function solved(file, vid) {
    try {
      var value = RAMU3D.parameter(file, '={{' + vid + '}}');
      return value === '' || value === null || value === undefined ? 0 : value;
    } catch (error) {
      return 0;
    }
  }

  function paramdiv(record) {
    return '<span class="inputparameter" contenteditable="false" data-vid="' + esc(record.vid) + '" data-value="' + esc(record.value) +
      '" data-paras="' + esc(record.paras) + '" data-name="' + esc(record.name) + '" onclick="RAMU3D.replace.chooser(this);">' +
      esc(record.name) + '</span>' + NBSP;
  }

  function forinput(file, value) {
    if (!file || !isExpression(value)) return value;
    var out = '<span contenteditable="false" onclick="RAMU3D.replace.addchooser(this);">=' + NBSP + '</span>';
    scan(value.slice(1).trim(), file, function (piece) { out += esc(piece); }, function (parameter, digits) {
      out += paramdiv({ vid: parameter.vid, value: solved(file, parameter.vid), name: parameter.name, paras: digits });
    });
    return out;
  }

  // Collapses white space (also non-breaking) to single blanks.
  function collapse(text) {
    return String(text).replace(new RegExp(NBSP, 'g'), ' ').replace(/\s+/g, ' ').trim();
  }

  function chipPlaceholder(chip) {
    var paras = chip.getAttribute('data-paras');
    return '{{' + chip.getAttribute('data-vid') + (paras ? '|' + paras : '') + '}}';
  }

  function frominput(element) {
    var chips = Array.prototype.slice.call(element.querySelectorAll('[data-vid]'));
    var names = chips.map(function (chip) { return chip.textContent; });
    chips.forEach(function (chip) { chip.textContent = chipPlaceholder(chip); });
    var text = element.textContent;
    chips.forEach(function (chip, i) { chip.textContent = names[i]; });
    return collapse(text);
  }

  // Text nodes are taken as text and chips by their vid, so typed markup comes back as the characters typed.
  function frominputHtml(element) {
    var text = '';
    (function walk(node) {
      Array.prototype.forEach.call(node.childNodes, function (child) {
        if (child.nodeType === 3) text += child.nodeValue;
        else if (child.nodeType === 1 && child.hasAttribute('data-vid')) text += '{{' + child.getAttribute('data-vid') + '}}';
        else if (child.nodeType === 1) walk(child);
      });
    })(element);
    return collapse(text);
  }

  function ownerVid(element) {
    var item = element.closest ? element.closest('.item') : null;
    return item ? item.getAttribute('data-vid') : null;
  }

  function fileOfElement(element) {
    var ctx = RAMU3D.get(element);
    var tab = ctx ? utils.getTabFromCtx(ctx) : null;
    return tab ? tab.file : null;
  }

  // The other parameters of the document as dropdown items; names are markup there, so they go in escaped.
  function parameterItems(element) {
    var file = fileOfElement(element);
    var owner = ownerVid(element);
    var objects = file && Array.isArray(file.objects) ? file.objects : [];
    return objects.filter(function (o) { return o && o.type === 'parameter' && o.vid !== owner; }).map(function (o) {
      var colour = utils.isRecord(o.color) ? o.color.color || '' : '';
      return { text: '<span style="color:' + esc(colour) + '">' + esc(o.name) + '</span>', action: '' };
    });
  }

  function addchooser(element) {
    var stamp = String(Date.now());
    var parent = element.parentNode;
    parent.setAttribute('data-activid', stamp);
    var text = String(parent.textContent || '').trim();
    if (/[+\-*/]$/.test(text)) {
      RAMU3D.ui.dropdown(element, [parameterItems(element)]);
      return;
    }
    var items = OPERATIONS.map(function (op) {
      return { text: NBSP + NBSP + op[0].trim() + NBSP + NBSP, action: "RAMU3D.replace.addsetter(this, '" + op[1] + "', '" + stamp + "');" };
    });
    RAMU3D.ui.dropdown(element, [items.slice(0, 2), items.slice(2)]);
  }

  function chooser(element) {
    RAMU3D.ui.dropdown(element, [parameterItems(element)]);
  }

  function addsetter(element, operation, stamp) {
    var target = Array.prototype.find.call(document.querySelectorAll('.right-pane .input[data-activid]'), function (node) {
      return node.getAttribute('data-activid') === String(stamp);
    });
    var op = /^add([+\-*/])$/.exec(operation || '');
    if (!target || !op) return;
    target.appendChild(document.createTextNode(' ' + op[1]));
    target.click();
    RAMU3D.panel.object.caretToEnd(target);
  }

  function process(ctx, text, direction) {
    var app = utils.getAppFromCtx(ctx);
    var flags = app && app.prozessconnect ? app.prozessconnect.replaceparameters : null;
    var way = direction || 'paneltoeditor';
    if (flags && flags[way] === false) return text;
    var tab = utils.getTabFromCtx(ctx);
    return tab && tab.file ? RAMU3D.parameter(tab.file, text) : text;
  }

  function applyToObject(value, file) {
    var copy = JSON.parse(JSON.stringify(value));
    var objects = file && Array.isArray(file.objects) ? file.objects : [];
    function replaceIn(text) {
      return RAMU3D.parameter.replacePlaceholders(text, function (vid) {
        var found = objects.find(function (o) { return o && o.vid === vid; });
        return found && utils.isRecord(found.value) && 'value' in found.value ? String(found.value.value) : undefined;
      });
    }
    return (function walk(node) {
      if (typeof node === 'string') return replaceIn(node);
      if (Array.isArray(node)) return node.map(walk);
      if (utils.isRecord(node)) {
        Object.keys(node).forEach(function (key) { node[key] = walk(node[key]); });
      }
      return node;
    })(copy);
  }

  RAMU3D.replace = {
    // Display markup, so also a text without chips comes back escaped.
    forExpressionInput: function (text) {
      return isExpression(text) ? expressionMarkup(text, openFile()) : esc(text);
    },
    expressionMarkup: expressionMarkup,
    frominputHtml: frominputHtml,
    forinput: forinput,
    paramdiv: paramdiv,
    frominput: frominput,
    addchooser: addchooser,
    chooser: chooser,
    addsetter: addsetter,
    process: process,
    inString: process,
    applyToObject: applyToObject,
  };
})();
