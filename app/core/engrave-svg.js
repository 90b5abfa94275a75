// SVG outlines: the drawing of an attachment, its painted area clipped to the viewBox, and the viewBox mapped
// onto the object's size in millimetres with the y axis turned upward.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var engrave = (RAMU3D.engrave = RAMU3D.engrave || {});

  var SVG_TYPE = 'image/svg+xml';
  var DEFAULT_SIZE = 100;
  // Curves are flattened to within this share of the larger side of the size the drawing is mapped onto.
  var CURVE_TOLERANCE_SHARE = 1e-4;

  var leadingNumber = engrave._leadingNumber;
  var numberList = engrave._numberList;

  function findSvg(node) {
    for (var i = 0; i < node.children.length; i++) {
      var child = node.children[i];
      if (child.tag === 'svg') return child;
      var inner = findSvg(child);
      if (inner) return inner;
    }
    return null;
  }

  function viewBox(svg) {
    var numbers = svg.attrs.viewBox === undefined ? [] : numberList(svg.attrs.viewBox);
    if (numbers.length === 4 && numbers.every(isFinite) && numbers[2] > 0 && numbers[3] > 0) {
      return { x: numbers[0], y: numbers[1], w: numbers[2], h: numbers[3] };
    }
    return { x: 0, y: 0, w: leadingNumber(svg.attrs.width) || DEFAULT_SIZE, h: leadingNumber(svg.attrs.height) || DEFAULT_SIZE };
  }

  // UTF-8 when the bytes are valid UTF-8, else one character per byte (ISO 8859-1).
  function decodeText(bytes) {
    try {
      return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    } catch (notUtf8) {
      var text = '';
      for (var i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      return text;
    }
  }

  // The drawing from the Base64 text of the file: {top, svg}, the reader's root and the first svg element in
  // it, or null.
  function drawingOf(content) {
    if (!content) return null;
    var bytes;
    try {
      bytes = engrave._base64ToUint8Array(content);
    } catch (notBase64) {
      return null;
    }
    var top = engrave._parseXml(decodeText(bytes));
    var svg = findSvg(top);
    return svg ? { top: top, svg: svg } : null;
  }

  // Millimetres per unit of an absolute length; a number without unit counts in CSS pixels (96 per inch).
  var MM_PER_UNIT = { mm: 1, cm: 10, q: 0.25, in: 25.4, pt: 25.4 / 72, pc: 25.4 / 6, px: 25.4 / 96, '': 25.4 / 96 };

  function absoluteLength(value) {
    var match = /^\s*(\+?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?)\s*(mm|cm|q|in|pt|pc|px)?\s*$/i.exec(value === undefined ? '' : String(value));
    var length = match ? parseFloat(match[1]) * MM_PER_UNIT[(match[2] || '').toLowerCase()] : NaN;
    return length > 0 && isFinite(length) ? length : null;
  }

  function roundMm(value) {
    return Math.round(value * 10000) / 10000;
  }

  // The drawing's size in millimetres from the width and height of its svg element: {x, y}, or null when it
  // gives none (no width and height, percentages). A side that is missing follows from the other by the
  // viewBox's proportions.
  engrave.svgDrawingSize = function (content) {
    var drawing = drawingOf(content);
    if (!drawing) return null;
    var svg = drawing.svg;
    var width = absoluteLength(svg.attrs.width);
    var height = absoluteLength(svg.attrs.height);
    if (width === null && height === null) return null;
    if (width === null || height === null) {
      var numbers = svg.attrs.viewBox === undefined ? [] : numberList(svg.attrs.viewBox);
      if (!(numbers.length === 4 && numbers[2] > 0 && numbers[3] > 0)) return null;
      if (width === null) width = (height * numbers[2]) / numbers[3];
      else height = (width * numbers[3]) / numbers[2];
    }
    return { x: roundMm(width), y: roundMm(height) };
  };

  // The painted area of the drawing, clipped to its viewBox, with the viewBox mapped onto the object's size
  // (y upward, the bottom left corner at the origin).
  engrave.svgToCAG = function (object, file, numberRule) {
    var attachments = file && Array.isArray(file.attachments) ? file.attachments : [];
    var attachment = attachments.find(function (a) { return a && a.vid === object.svgVid && a.filetype === SVG_TYPE; });
    var drawing = attachment ? drawingOf(attachment.content) : null;
    if (!drawing) return new CAG();
    var box = viewBox(drawing.svg);
    var size = object.size || {};
    var read = function (key) {
      var value = numberRule(size[key], file);
      return value && isFinite(value) ? value : DEFAULT_SIZE;
    };
    var width = read('x');
    var height = read('y');
    var sx = width / box.w;
    var sy = height / box.h;
    if (size.keepRatio !== false) sx = sy = Math.min(sx, sy);
    var toMillimetres = [sx, 0, 0, -sy, -box.x * sx, (box.h + box.y) * sy];
    var tolerance = Math.max(Math.abs(width), Math.abs(height)) * CURVE_TOLERANCE_SHARE;
    var budget = RAMU3D.region.budget();
    var rings = engrave._collectSvgShapes(drawing.top, drawing.svg, toMillimetres, tolerance, budget);
    var low = [Math.min(0, box.w * sx), Math.min(0, box.h * sy)];
    var high = [Math.max(0, box.w * sx), Math.max(0, box.h * sy)];
    if (!within(rings, low, high)) rings = RAMU3D.region.intersection(rings, [[low, [high[0], low[1]], high, [low[0], high[1]]]], budget);
    return engrave._regionToCAG(engrave._boundedOutline(rings));
  };

  function within(rings, low, high) {
    return rings.every(function (ring) {
      return ring.every(function (p) { return p[0] >= low[0] && p[1] >= low[1] && p[0] <= high[0] && p[1] <= high[1]; });
    });
  }
})(typeof window !== 'undefined' ? window : self);
