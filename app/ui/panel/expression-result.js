// The result bubble of an expression field (its solved value for 3 s) and the expression clipboard behind it.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var object = ((RAMU3D.panel = RAMU3D.panel || {}).object = RAMU3D.panel.object || {});
  var utils = RAMU3D.utils;

  var SHOWN_MS = 3000;
  var GAP = 6;
  var EDGE = 8;
  var BUBBLE_STYLE = 'position:fixed;z-index:10001;background:var(--ui-bg-right,#1b2028);color:var(--text-color,#1d1d1f);' +
    'border:1px solid var(--ui-border,#2a313d);border-radius:6px;padding:6px 10px;font-size:12px;' +
    'box-shadow:0 4px 14px rgba(0,0,0,.4);white-space:nowrap;pointer-events:none';
  var VALUE_STYLE = 'text-decoration:underline;text-underline-offset:2px;cursor:pointer;pointer-events:auto';

  object.expressionClipboard = null;
  object._exprResultMenu = null;

  function valueInputOf(label) {
    var row = label.closest('.param') || label.parentNode;
    return row ? row.querySelector('.obj-input[data-value]') : null;
  }

  // A number to four decimals without trailing zeros, a text as it is, else "-".
  object.formatExpressionResult = function (value) {
    if (typeof value === 'number' && isFinite(value)) return String(Number(value.toFixed(4)));
    if (typeof value === 'string' && value !== '') return value;
    return '-';
  };

  object.solveExpression = function (file, expression) {
    try {
      var copy = utils.resolveDropdowns(JSON.parse(JSON.stringify(file)));
      return RAMU3D.parameter(copy, expression);
    } catch (error) {
      return undefined;
    }
  };

  object.hideExpressionResult = function () {
    var bubble = object._exprResultMenu;
    if (!bubble) return;
    clearTimeout(bubble._timer);
    bubble.remove();
    object._exprResultMenu = null;
  };

  function place(bubble, label) {
    var anchor = label.getBoundingClientRect();
    var box = bubble.getBoundingClientRect();
    var left = anchor.left;
    var top = anchor.bottom + GAP;
    if (left + box.width > window.innerWidth - EDGE) left = Math.max(EDGE, window.innerWidth - box.width - EDGE);
    if (top + box.height > window.innerHeight - EDGE) top = Math.max(EDGE, anchor.top - GAP - box.height);
    bubble.style.left = left + 'px';
    bubble.style.top = top + 'px';
  }

  object.showExpressionResult = function (label) {
    var input = valueInputOf(label);
    var expression = input ? String(input.getAttribute('data-value') || '').trim() : '';
    if (expression.charAt(0) !== '=') return;
    var ctx = RAMU3D.get(label);
    var tab = ctx ? utils.getTabFromCtx(ctx) : null;
    var shown = object.formatExpressionResult(tab && tab.file ? object.solveExpression(tab.file, expression) : undefined);
    object.hideExpressionResult();
    var bubble = document.createElement('div');
    bubble.className = 'expression-result-menu';
    bubble.style.cssText = BUBBLE_STYLE;
    bubble.appendChild(document.createTextNode(label.textContent.replace(/\s+/g, ' ').trim() + ' = '));
    var value = document.createElement('span');
    value.className = 'expression-result-value';
    value.style.cssText = VALUE_STYLE;
    value.textContent = shown;
    value.addEventListener('click', function () { object.handleExpressionResultClick(input, label); });
    bubble.appendChild(value);
    document.body.appendChild(bubble);
    place(bubble, label);
    object._exprResultMenu = bubble;
    bubble._timer = setTimeout(function () {
      if (object._exprResultMenu === bubble) object.hideExpressionResult();
    }, SHOWN_MS);
  };

  // Clicking the result of a fresh "= 0" field pastes the clipboard; clicking any other result copies it.
  object.handleExpressionResultClick = function (input, label) {
    var expression = String(input.getAttribute('data-value') || '');
    if (expression.replace(/\s/g, '') === '=0') {
      var row = input.closest('.param') || input.parentNode;
      var display = row ? row.querySelector('.expression-edit-div') : null;
      if (!object.expressionClipboard || !display || !document.contains(display)) return;
      display.innerHTML = RAMU3D.replace.forExpressionInput(object.expressionClipboard);
      display.setAttribute('data-value', object.expressionClipboard);
      display.dispatchEvent(new Event('input', { bubbles: true }));
      object.showExpressionResult(label);
      return;
    }
    if (!document.contains(input)) return;
    object.expressionClipboard = expression.trim();
    var value = object._exprResultMenu ? object._exprResultMenu.querySelector('.expression-result-value') : null;
    if (value) utils.callIfFunction(object.flashColorFeedback, value);
  };
})();
