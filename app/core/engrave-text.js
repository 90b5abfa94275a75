// Text outlines: the font (an attached one, else the built-in one), lines laid out with advance widths,
// kerning and letter spacing, and every glyph outline flattened into rings. The result lies in a frame whose
// y axis grows downward from the first line's ascender line.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var engrave = (RAMU3D.engrave = RAMU3D.engrave || {});

  var DEFAULTS = { content: 'Text', fontSize: 10, lineHeight: 1.2, letterSpacing: 0, align: 'left' };
  var ASCENDER_SHARE = 0.8;
  // Curves are flattened to within this share of the font size: 10 micrometres at 10 mm.
  var CURVE_TOLERANCE_SHARE = 1e-3;

  // The page runs the font reader's block when a text is first laid out (until then `opentype` names the block's
  // element); a worker has the reader from its start.
  function fontReader() {
    if (RAMU3D.lateBlocks) RAMU3D.lateBlocks.run('opentype');
    return root.opentype;
  }

  engrave._parseFont = function (base64) {
    try {
      return fontReader().parse(engrave._base64ToArrayBuffer(base64));
    } catch (error) {
      return null;
    }
  };

  engrave._fontPathToRings = function (commands, tolerance) {
    var rings = [];
    var ring = null;
    var current = null;
    function keep() {
      if (ring && ring.length >= 3) rings.push(ring);
    }
    commands.forEach(function (command) {
      var end = [command.x, command.y];
      if (command.type === 'M') {
        keep();
        ring = [end];
        current = end;
        return;
      }
      if (command.type === 'Z') {
        keep();
        ring = null;
        return;
      }
      if (!ring) return;
      if (command.type === 'L') ring.push(end);
      else if (command.type === 'Q') ring.push.apply(ring, engrave._flattenQuad(current, [command.x1, command.y1], end, tolerance));
      else if (command.type === 'C') ring.push.apply(ring, engrave._flattenCubic(current, [command.x1, command.y1], [command.x2, command.y2], end, tolerance));
      else return;
      current = end;
    });
    keep();
    return rings;
  };

  function chooseFont(object, file) {
    var attachments = file && Array.isArray(file.attachments) ? file.attachments : [];
    var attachment = attachments.find(function (a) {
      return a && a.vid === object.fontVid && typeof a.filetype === 'string' && a.filetype.indexOf('font/') === 0;
    });
    var font = null;
    if (attachment && attachment.content) {
      font = engrave._parseFont(attachment.content);
      if (!font) console.error('engrave: Font-Parse-Fehler, nutze Standard-Font');
    }
    return font || engrave._parseFont(engrave.defaultFontBase64);
  }

  function settings(object, file, numberRule) {
    var text = object.text || {};
    var read = function (key) {
      var value = numberRule(text[key], file);
      return value && isFinite(value) ? value : DEFAULTS[key];
    };
    return {
      content: text.content === undefined || text.content === null ? DEFAULTS.content : String(text.content),
      fontSize: read('fontSize'),
      lineHeight: read('lineHeight'),
      letterSpacing: read('letterSpacing'),
      align: text.align,
    };
  }

  function layoutLine(font, line, scale, spacing) {
    var glyphs = font.stringToGlyphs(line);
    var items = [];
    var pen = 0;
    glyphs.forEach(function (glyph, i) {
      items.push({ glyph: glyph, x: pen });
      pen += (glyph.advanceWidth || 0) * scale;
      if (i + 1 < glyphs.length) pen += font.getKerningValue(glyph, glyphs[i + 1]) * scale;
      pen += spacing;
    });
    if (glyphs.length) pen -= spacing;
    return { items: items, width: Math.max(pen, 0) };
  }

  function lineShift(align, blockWidth, lineWidth) {
    if (align === 'center') return (blockWidth - lineWidth) / 2;
    if (align === 'right') return blockWidth - lineWidth;
    return 0;
  }

  // Characters, not UTF-16 units: the shipped tool counts them alike in its UTF-8 text.
  function characterCount(text) {
    var count = 0;
    for (var i = 0; i < text.length; i++) {
      var code = text.charCodeAt(i);
      var low = code >= 0xdc00 && code <= 0xdfff;
      var afterHigh = i > 0 && text.charCodeAt(i - 1) >= 0xd800 && text.charCodeAt(i - 1) <= 0xdbff;
      if (!(low && afterHigh)) count++;
    }
    return count;
  }

  // A text past the bound fails before it is laid out, on every road that lays text out.
  engrave.textToCAG = function (object, file, numberRule) {
    var fields = RAMU3D.csgOps.fields;
    var s = settings(object, file, numberRule);
    fields.bounded(characterCount(s.content), fields.LIMITS.textCharacters, 'text.content');
    if (!fontReader()) {
      console.error('engrave: opentype.js nicht geladen');
      return new CAG();
    }
    var font = chooseFont(object, file);
    if (!font) {
      console.error('[engrave] text: NO font available for vid=' + object.vid);
      return new CAG();
    }
    var scale = s.fontSize / font.unitsPerEm;
    var top = (font.ascender || ASCENDER_SHARE * font.unitsPerEm) * scale;
    var lines = s.content.split('\n').map(function (line) { return layoutLine(font, line, scale, s.letterSpacing); });
    var blockWidth = lines.reduce(function (widest, line) { return Math.max(widest, line.width); }, 0);
    var tolerance = Math.abs(s.fontSize) * CURVE_TOLERANCE_SHARE;
    var rings = [];
    lines.forEach(function (line, n) {
      var dx = lineShift(s.align, blockWidth, line.width);
      var baseline = top + n * s.fontSize * s.lineHeight;
      line.items.forEach(function (item) {
        rings.push.apply(rings, engrave._fontPathToRings(item.glyph.getPath(item.x + dx, baseline, s.fontSize).commands, tolerance));
      });
    });
    // Font outlines are filled by the nonzero rule, as font rasterizers fill them: overlapping parts of a
    // composite glyph stay solid.
    return engrave._ringsToCAG(engrave._boundedOutline(rings), 'nonzero');
  };
})(typeof window !== 'undefined' ? window : self);
