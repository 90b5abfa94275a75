// Editing an expression display: its content is a list of pieces, text or parameter chips {vid, name}.
// The rules work on that list; the display is read from its text nodes and chips and written back as nodes,
// so typed characters never become markup.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var object = ((RAMU3D.panel = RAMU3D.panel || {}).object = RAMU3D.panel.object || {});

  var CHIP_CLASS = 'expression-param-span';
  var NUMBER = /^\d+(\.\d*)?$/;
  var OPERATOR_END = /[+\-*/]$/;
  var FRESH = ['= 0'];

  function isChip(piece) {
    return typeof piece !== 'string';
  }

  function last(pieces) {
    return pieces[pieces.length - 1];
  }

  function lastText(pieces) {
    var piece = last(pieces);
    return typeof piece === 'string' ? piece : '';
  }

  function textOf(pieces) {
    return pieces.map(function (p) { return isChip(p) ? p.name : p; }).join('');
  }

  // Adjacent texts become one, empty texts go: the shape a display has after the browser normalises it.
  function tidy(pieces) {
    var out = [];
    pieces.forEach(function (piece) {
      if (piece === '') return;
      if (typeof piece === 'string' && typeof last(out) === 'string') out[out.length - 1] += piece;
      else out.push(piece);
    });
    return out;
  }

  function withLastText(pieces, text) {
    return tidy(pieces.slice(0, -1).concat([text]));
  }

  function insertAtEnd(pieces, text) {
    var tail = lastText(pieces);
    if (NUMBER.test(text) && /[ \u00a0]0$/.test(tail)) return withLastText(pieces, tail.slice(0, -1) + text);
    if (NUMBER.test(text) && OPERATOR_END.test(tail)) text = ' ' + text;
    return tidy(pieces.concat([text]));
  }

  function insertChipAtEnd(pieces, chip) {
    return tidy(pieces.concat([' ', chip]));
  }

  function insertOperatorAtEnd(pieces, operator) {
    var tail = lastText(pieces);
    if (OPERATOR_END.test(tail)) return withLastText(pieces, tail.slice(0, -1) + operator);
    if (/[ \u00a0]$/.test(tail)) return insertAtEnd(pieces, operator);
    return insertAtEnd(pieces, ' ' + operator);
  }

  function isWhite(piece) {
    return typeof piece === 'string' && /^\s*$/.test(piece);
  }

  // The text as the markup reads it: chips stand as markup, so nothing after a chip counts as text.
  function markupEnd(pieces) {
    return pieces.map(function (p) { return isChip(p) ? '<span>' : p; }).join('');
  }

  function dropTrailingBlank(pieces) {
    var tail = lastText(pieces);
    return / $/.test(tail) ? withLastText(pieces, tail.slice(0, -1)) : pieces;
  }

  function handleBackspace(pieces) {
    if (!pieces.length) return pieces;
    if (isChip(last(pieces))) {
      var rest = pieces.slice(0, -1);
      if (rest.length && isWhite(last(rest))) rest = rest.slice(0, -1);
      return textOf(rest).replace(/\s/g, '') === '=' ? FRESH.slice() : rest;
    }
    var tail = lastText(pieces);
    if (/[ \u00a0]$/.test(tail)) return handleBackspace(withLastText(pieces, tail.slice(0, -1)));
    var cut = withLastText(pieces, tail.slice(0, -1));
    if (cut.length > 1 && isWhite(last(cut))) cut = cut.slice(0, -1);
    var markup = markupEnd(cut);
    if (markup === '=' || / =$/.test(markup) || /\u00a0$/.test(markup) || markup.trim() === '=') return FRESH.slice();
    return dropTrailingBlank(cut);
  }

  // What the keypad offers for a display: numbers unless it ends with a chip, parameters unless it ends in a number.
  function keypadMode(pieces) {
    var text = textOf(pieces);
    var endsWithChip = pieces.length > 0 && isChip(last(pieces));
    var fresh = text === FRESH[0];
    var endsInNumber = text === '' || /\d$/.test(text);
    return { hideNumbers: endsWithChip, showParams: !endsInNumber || fresh || endsWithChip };
  }

  object.expressionPieces = {
    textOf: textOf,
    insertAtEnd: insertAtEnd,
    insertChipAtEnd: insertChipAtEnd,
    insertOperatorAtEnd: insertOperatorAtEnd,
    handleBackspace: handleBackspace,
    keypadMode: keypadMode,
  };

  function chipOf(node) {
    return node.nodeType === 1 && node.classList.contains(CHIP_CLASS);
  }

  function readPieces(display) {
    return tidy(Array.prototype.map.call(display.childNodes, function (node) {
      if (node.nodeType === 3) return node.nodeValue;
      if (chipOf(node)) return { vid: node.getAttribute('data-vid'), name: node.getAttribute('data-name') || node.textContent };
      return node.textContent || '';
    }));
  }

  object.createChip = function (vid, name) {
    var chip = document.createElement('span');
    chip.className = CHIP_CLASS;
    chip.setAttribute('data-vid', vid);
    chip.setAttribute('data-name', name);
    chip.textContent = name;
    return chip;
  };

  function writePieces(display, pieces) {
    display.textContent = '';
    pieces.forEach(function (piece) {
      display.appendChild(isChip(piece) ? object.createChip(piece.vid, piece.name) : document.createTextNode(piece));
    });
  }

  object.caretToEnd = function (display) {
    var selection = window.getSelection ? window.getSelection() : null;
    if (!selection) return;
    var range = document.createRange();
    range.selectNodeContents(display);
    range.collapse(false);
    selection.removeAllRanges();
    selection.addRange(range);
  };

  function edit(display, change) {
    writePieces(display, change(readPieces(display)));
    display.dispatchEvent(new Event('input', { bubbles: true }));
  }

  object.insertAtEnd = function (display, text) {
    edit(display, function (pieces) { return insertAtEnd(pieces, text); });
  };

  // A chip element, or chip markup from the chip builder, appended after a blank.
  object.insertHtmlAtEnd = function (display, chip) {
    var node = typeof chip === 'string' ? null : chip;
    if (!node) {
      var holder = document.createElement('template');
      holder.innerHTML = chip;
      node = holder.content.firstElementChild;
    }
    if (!node) return;
    edit(display, function (pieces) {
      return insertChipAtEnd(pieces, { vid: node.getAttribute('data-vid'), name: node.getAttribute('data-name') || node.textContent });
    });
    object.caretToEnd(display);
  };

  object.insertOperatorAtEnd = function (display, operator) {
    edit(display, function (pieces) { return insertOperatorAtEnd(pieces, operator); });
  };

  object.handleBackspace = function (display) {
    edit(display, handleBackspace);
  };

  object.isLastCharParam = function (display) {
    var pieces = readPieces(display);
    return pieces.length > 0 && isChip(last(pieces));
  };

  object.updateKeypadMode = function (keypad, display) {
    if (!keypad || !display) return;
    var mode = keypadMode(readPieces(display));
    var numbers = keypad.querySelector('.keypad-numbers');
    var params = keypad.querySelector('.keypad-params');
    if (numbers) numbers.classList.toggle('hide-numbers', mode.hideNumbers);
    if (params) params.style.display = mode.showParams ? '' : 'none';
  };

  object.readExpressionPieces = readPieces;
})();
