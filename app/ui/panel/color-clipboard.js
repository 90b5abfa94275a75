// The colour clipboard: a right click (or a touch long press) on an item's colour chip copies its colour, the
// same on a colour slider pastes it into that colour control.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var panel = (RAMU3D.panel = RAMU3D.panel || {});
  var object = (panel.object = panel.object || {});

  var FLASH_CLASS = 'ramu3d-color-flash';
  var FLASH_MS = 350;
  var LONG_PRESS_MS = 500;
  var MOVE_TOLERANCE_PX = 10;
  var CHIP = '.head .color-icon';
  var SLIDER = '.colorinput input[type="range"]';

  object.colorClipboard = null;

  object.flashColorFeedback = function (element) {
    element.classList.remove(FLASH_CLASS);
    void element.offsetWidth;
    element.classList.add(FLASH_CLASS);
    setTimeout(function () { element.classList.remove(FLASH_CLASS); }, FLASH_MS);
  };

  object.copyColorFromChip = function (chip) {
    var item = chip.closest('.item');
    var key = 'color.' + (chip.getAttribute('data-color') || '');
    var hex = item ? Array.prototype.find.call(item.querySelectorAll('.colorinput #hex'), function (field) {
      return field.getAttribute('data-key') === key;
    }) : null;
    if (!hex || String(hex.value).charAt(0) !== '#') return;
    object.colorClipboard = hex.value;
    object.flashColorFeedback(chip);
  };

  // The sliders take the copied colour; the colour control then writes its code, which stores it.
  object.pasteColorToSlider = function (rangeInput) {
    var box = object.colorClipboard ? rangeInput.closest('.colorinput') : null;
    if (!box) return;
    var field = function (id) { return box.querySelector('#' + id); };
    var hue = field('hue');
    if (!hue || !field('light') || !field('alpha') || !field('grey') || !field('hex')) return;
    var color = RAMU3D.colorinput.hexToColor(object.colorClipboard);
    hue.value = color.h;
    field('light').value = color.l;
    field('alpha').value = Math.round(100 * color.a);
    field('grey').value = 100 - color.s;
    RAMU3D.colorinput(hue);
    object.flashColorFeedback(rangeInput);
  };

  function targetOf(event) {
    var target = event.target && event.target.closest ? event.target : null;
    if (!target) return null;
    var chip = target.closest(CHIP);
    if (chip) return { element: chip, chip: true };
    var slider = target.closest(SLIDER);
    return slider ? { element: slider, chip: false } : null;
  }

  // A touch held still on a chip or slider; the click that follows a completed press is swallowed so the chip
  // does not also open its panel.
  function longPress(list, down, found) {
    var doc = list.ownerDocument;
    var timer = null;
    var swallowing = false;
    function swallow(event) {
      event.preventDefault();
      event.stopPropagation();
    }
    function end() {
      clearTimeout(timer);
      if (!found.chip) found.element.disabled = false;
      ['pointermove', 'pointerup', 'pointercancel'].forEach(function (type) { doc.removeEventListener(type, listeners[type], true); });
      if (swallowing) setTimeout(function () { list.removeEventListener('click', swallow, true); }, 0);
    }
    var listeners = {
      pointermove: function (event) {
        if (Math.abs(event.clientX - down.clientX) > MOVE_TOLERANCE_PX || Math.abs(event.clientY - down.clientY) > MOVE_TOLERANCE_PX) end();
      },
      pointerup: end,
      pointercancel: end,
    };
    Object.keys(listeners).forEach(function (type) { doc.addEventListener(type, listeners[type], true); });
    timer = setTimeout(function () {
      if (found.chip) {
        object.copyColorFromChip(found.element);
      } else {
        found.element.disabled = true;
        object.pasteColorToSlider(found.element);
      }
      // Only now: the paste stores its code through a click of the code field.
      swallowing = true;
      list.addEventListener('click', swallow, true);
    }, LONG_PRESS_MS);
  }

  object.initColorClipboard = function (list) {
    if (list.getAttribute('data-color-clipboard-init') === '1') return;
    list.setAttribute('data-color-clipboard-init', '1');
    list.addEventListener('contextmenu', function (event) {
      var found = targetOf(event);
      if (!found) return;
      event.preventDefault();
      if (found.chip) object.copyColorFromChip(found.element);
      else object.pasteColorToSlider(found.element);
    });
    list.addEventListener('pointerdown', function (event) {
      if (event.pointerType !== 'touch') return;
      var found = targetOf(event);
      if (found) longPress(list, event, found);
    });
  };
})();
