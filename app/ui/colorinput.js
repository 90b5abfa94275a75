// The colour control: a hexadecimal code field and four sliders (lightness, hue, opacity, greyness).
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});

  var HUE_TRACK = 'linear-gradient(90deg,transparent,red,yellow,lime,cyan,blue,magenta,red,transparent)';
  var BLACK = { h: 0, l: 0, a: 1, s: 0 };

  function pair(value) {
    var text = Math.round(value).toString(16);
    return text.length < 2 ? '0' + text : text;
  }

  // The digits of a code, each digit doubled in the short forms; null when the text is no code.
  function codeDigits(text) {
    var digits = String(text === null || text === undefined ? '' : text).replace('#', '').toLowerCase();
    if (!/^[0-9a-f]*$/.test(digits) || [3, 4, 6, 8].indexOf(digits.length) === -1) return null;
    if (digits.length <= 4) digits = digits.split('').map(function (d) { return d + d; }).join('');
    return digits;
  }

  function hexToColor(text) {
    var digits = codeDigits(text);
    if (!digits) return Object.assign({}, BLACK);
    var r = parseInt(digits.slice(0, 2), 16) / 255;
    var g = parseInt(digits.slice(2, 4), 16) / 255;
    var b = parseInt(digits.slice(4, 6), 16) / 255;
    var a = digits.length === 8 ? parseInt(digits.slice(6, 8), 16) / 255 : 1;
    var max = Math.max(r, g, b);
    var min = Math.min(r, g, b);
    var l = (max + min) / 2;
    var h = 0;
    var s = 0;
    if (max !== min) {
      var d = max - min;
      if (max === r) h = (g - b) / d + (g < b ? 6 : 0);
      else if (max === g) h = (b - r) / d + 2;
      else h = (r - g) / d + 4;
      h /= 6;
      s = l > 0 && l < 1 ? d / (1 - Math.abs(2 * l - 1)) : 0;
    }
    return { h: Math.round(360 * h), l: Math.round(100 * l), s: Math.round(100 * s), a: a };
  }

  function colorToHex(h, l, a, s) {
    h /= 360;
    l /= 100;
    s = (s === undefined ? 100 : s) / 100;
    var c = (1 - Math.abs(2 * l - 1)) * s;
    var x = c * (1 - Math.abs(((6 * h) % 2) - 1));
    var m = l - c / 2;
    var rgb = [[c, x, 0], [x, c, 0], [0, c, x], [0, x, c], [x, 0, c], [c, 0, x]][((Math.floor(6 * h) % 6) + 6) % 6];
    var code = '#' + rgb.map(function (channel) { return pair(255 * (channel + m)); }).join('');
    return a < 1 ? code + pair(255 * a) : code;
  }

  function hsl(h, s, l) {
    return 'hsl(' + h + 'deg, ' + s + '%, ' + l + '%)';
  }

  function tracks(color) {
    var h = color.h, s = color.s, l = color.l;
    return {
      light: 'linear-gradient(-90deg, transparent 0%, #fff 5%, ' + hsl(h, s, 50) + ' 50%, #000 95%, transparent 100%)',
      hue: HUE_TRACK,
      alpha: 'linear-gradient(90deg, transparent 0%, ' + hsl(h, s, l) + ' 95%, ' + hsl(h, 100, l) + ' 100%)',
      grey: 'linear-gradient(90deg, ' + hsl(h, 100, l) + ' 0%, grey 88%, transparent 100%)',
    };
  }

  function paintTracks(box, color) {
    var painted = tracks(color);
    Object.keys(painted).forEach(function (id) { box.querySelector('#' + id).style.background = painted[id]; });
  }

  function setSliders(box, color) {
    box.querySelector('#light').value = color.l;
    box.querySelector('#hue').value = color.h;
    box.querySelector('#alpha').value = Math.round(100 * color.a);
    box.querySelector('#grey').value = 100 - color.s;
  }

  function sliderColor(box) {
    var read = function (id) { return Number(box.querySelector('#' + id).value); };
    return { h: read('hue'), l: read('light'), a: read('alpha') / 100, s: 100 - read('grey') };
  }

  function showOnSwatch(hex, code) {
    var item = hex.closest('.item');
    var swatch = item ? item.querySelector('.head .color-icon') : null;
    if (swatch && hex.getAttribute('data-key') === 'color.' + swatch.getAttribute('data-color')) swatch.style.background = code;
  }

  // Writes the code into the field and routes it once through the field's click handler (the handler text).
  function commit(box, hex, code, color) {
    hex.value = code;
    hex.setAttribute('data-value', code);
    paintTracks(box, color);
    hex.click();
    showOnSwatch(hex, code);
  }

  // Sliders commit at once. The code field commits a full 6- or 8-digit code while it is typed; on leaving
  // it (leaving true) a short code is expanded and anything that is no code gives back the stored colour.
  function colorinput(element, leaving) {
    var box = element && element.closest ? element.closest('.colorinput') : null;
    if (!box) return;
    var hex = box.querySelector('#hex');
    if (element !== hex) {
      var picked = sliderColor(box);
      commit(box, hex, colorToHex(picked.h, picked.l, picked.a, picked.s), picked);
      return;
    }
    var digits = codeDigits(hex.value);
    if (!digits || (!leaving && digits.length !== hex.value.replace('#', '').length)) {
      if (leaving) hex.value = hex.getAttribute('data-value') || '';
      return;
    }
    var typed = hexToColor(digits);
    setSliders(box, typed);
    var code = '#' + digits;
    if (code !== hex.getAttribute('data-value')) commit(box, hex, code, typed);
  }

  function generate(key, value, label, vid, handler) {
    var esc = RAMU3D.utils.escHtml;
    var color = hexToColor(value);
    var painted = tracks(color);
    var slider = function (id, max, current) {
      return '<input type="range" id="' + id + '" class="' + id + '" min="0" max="' + max + '" value="' + current +
        '" style="background:' + painted[id] + '" oninput="RAMU3D.colorinput(this);">';
    };
    return '<div class="colorinput">' +
      '<label data-label="' + esc(key) + '">' + esc(label) + '</label>' +
      '<input type="text" id="hex" class="input" spellcheck="false" value="' + esc(value) + '" data-value="' + esc(value) + '" data-key="' + esc(key) +
        '" data-vid="' + esc(vid) + '" oninput="RAMU3D.colorinput(this);" onchange="RAMU3D.colorinput(this, true);" onclick="' +
        esc(handler || 'RAMU3D.panel.oninput(this);') + '">' +
      slider('light', 100, color.l) + slider('hue', 360, color.h) + slider('alpha', 100, Math.round(100 * color.a)) + slider('grey', 100, 100 - color.s) +
      '</div>';
  }

  colorinput.generate = generate;
  colorinput.hexToColor = hexToColor;
  colorinput.colorToHex = colorToHex;
  RAMU3D.colorinput = colorinput;
})();
