// Step buttons beside number fields, keeping the open list item in view, and the desktop test.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var ui = (RAMU3D.ui = RAMU3D.ui || {});

  var REPEAT_DELAY_MS = 500;
  var FAST_REPEAT_MS = 100;
  var SLOW_REPEAT_MS = 250;
  var EDGE_TOLERANCE_PX = 1.5;
  var NARROW_PX = 1024;
  var MOBILE_AGENTS = /Android|webOS|iPhone|iPad|iPod|BlackBerry|IEMobile|Opera Mini/i;

  function decimals(value) {
    var match = /\.(\d+)/.exec(String(value));
    return match ? match[1].length : 0;
  }

  // The sum rounded to the decimals its terms show, so 0.1 + 0.2 gives 0.3.
  function stepSum(text, step) {
    var value = parseFloat(text);
    if (!isFinite(value)) value = 0;
    var places = Math.min(15, Math.max(decimals(text), decimals(step)));
    return Number((value + step).toFixed(places));
  }

  function holdsExpression(text) {
    return String(text === null || text === undefined ? '' : text).trim().charAt(0) === '=';
  }

  ui.incrementInput = function (field, step) {
    if (!field) return;
    var stored = field.getAttribute('data-value');
    var text = stored !== null && stored !== '' ? stored : field.value;
    if (holdsExpression(text) || holdsExpression(field.value)) return;
    field.value = String(stepSum(text, step));
    if (typeof field.oninput === 'function') field.oninput();
  };

  function startRepeat(button, names, field, step, rate) {
    stopRepeat(button, names);
    button[names[0]] = setTimeout(function () {
      button[names[1]] = setInterval(function () { ui.incrementInput(field, step); }, rate);
    }, REPEAT_DELAY_MS);
  }

  function stopRepeat(button, names) {
    if (!button) return;
    clearTimeout(button[names[0]]);
    clearInterval(button[names[1]]);
    button[names[0]] = button[names[1]] = null;
  }

  var FAST = ['_incrementTimeout', '_incrementInterval'];
  var SLOW = ['_increment10Timeout', '_increment10Interval'];

  ui.startContinuousIncrement = function (button, field, step) { startRepeat(button, FAST, field, step, FAST_REPEAT_MS); };
  ui.stopContinuousIncrement = function (button) { stopRepeat(button, FAST); };
  ui.startContinuousIncrement10 = function (button, field, step) { startRepeat(button, SLOW, field, 10 * step, SLOW_REPEAT_MS); };
  ui.stopContinuousIncrement10 = function (button) { stopRepeat(button, SLOW); };

  ui.isdestop = function () {
    var agent = navigator.userAgent || navigator.vendor || '';
    if (MOBILE_AGENTS.test(agent)) return false;
    var narrow = window.innerWidth <= NARROW_PX;
    var touch = 'ontouchstart' in window || navigator.maxTouchPoints > 0;
    if (touch && narrow) return false;
    if (window.matchMedia && window.matchMedia('(any-pointer: coarse)').matches && narrow) return false;
    return true;
  };

  function scrollContainer(list) {
    for (var node = list.parentElement; node && node !== document.body; node = node.parentElement) {
      var overflow = getComputedStyle(node).overflowY;
      if ((overflow === 'auto' || overflow === 'scroll') && node.scrollHeight > node.clientHeight) return node;
    }
    return null;
  }

  // The container's box less the sticky or fixed children lying over its top or bottom edge.
  function visibleBand(container) {
    var box = container.getBoundingClientRect();
    var band = { top: box.top, bottom: box.bottom };
    Array.prototype.forEach.call(container.children, function (child) {
      var position = getComputedStyle(child).position;
      if (position !== 'sticky' && position !== 'fixed') return;
      var r = child.getBoundingClientRect();
      if (r.bottom <= box.top || r.top >= box.bottom) return;
      if (r.top <= box.top + EDGE_TOLERANCE_PX && r.bottom > band.top) band.top = r.bottom;
      if (r.bottom >= box.bottom - EDGE_TOLERANCE_PX && r.top < band.bottom) band.bottom = r.top;
    });
    return band;
  }

  ui.centerActiveInList = function (force) {
    if (ui.autoCenterActive === false && !force) return;
    var item = document.querySelector('#elementList .item.active') || (force ? document.querySelector('#elementList .item.lastactive') : null);
    if (!item) return;
    var container = scrollContainer(item.closest('#elementList'));
    if (!container || (!force && !container.closest('.right-pane'))) return;
    var band = visibleBand(container);
    var height = band.bottom - band.top;
    if (height <= 0) return;
    var r = item.getBoundingClientRect();
    var target = height >= 1.1 * r.height ? band.top + height / 2 : band.top + r.height / 2 + 4;
    var offset = r.top + r.height / 2 - target;
    if (Math.abs(offset) < 1) return;
    var max = container.scrollHeight - container.clientHeight;
    var step = Math.min(Math.max(container.scrollTop + offset, 0), max) - container.scrollTop;
    if (Math.abs(step) < 1) return;
    requestAnimationFrame(function () {
      requestAnimationFrame(function () { container.scrollBy({ top: step, behavior: 'smooth' }); });
    });
  };

  ui.stepSum = stepSum;
})();
