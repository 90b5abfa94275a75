// SVG outlines: a small XML reader, the filled shapes of the drawing with their transforms, and the viewBox
// mapped onto the object's size in millimetres with the y axis turned upward.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var engrave = (RAMU3D.engrave = RAMU3D.engrave || {});

  var SVG_TYPE = 'image/svg+xml';
  var DEFAULT_SIZE = 100;
  var LEADING_NUMBER = /^\s*[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/;
  var ATTRIBUTE = /([^\s=]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/g;
  var IDENTITY = [1, 0, 0, 1, 0, 0];

  function skipPast(text, from, marker) {
    var end = text.indexOf(marker, from);
    return end === -1 ? -1 : end + marker.length;
  }

  function attributes(text) {
    // Attribute names come from the file: a record without prototype keeps "__proto__" an ordinary key.
    var attrs = Object.create(null);
    var match;
    ATTRIBUTE.lastIndex = 0;
    while ((match = ATTRIBUTE.exec(text)) !== null) attrs[match[1]] = match[2] !== undefined ? match[2] : match[3];
    return attrs;
  }

  engrave._parseXml = function (text) {
    var top = { tag: '#root', attrs: Object.create(null), children: [] };
    var open = [top];
    var at = 0;
    for (;;) {
      var lt = text.indexOf('<', at);
      if (lt === -1) break;
      if (text.startsWith('<!--', lt) || text.startsWith('<![CDATA[', lt)) {
        at = skipPast(text, lt + 4, text.startsWith('<!--', lt) ? '-->' : ']]>');
        if (at === -1) break;
        continue;
      }
      var gt = text.indexOf('>', lt + 1);
      if (gt === -1) break;
      var body = text.slice(lt + 1, gt);
      at = gt + 1;
      if (body === '' || body.charAt(0) === '?' || body.charAt(0) === '!') continue;
      if (body.charAt(0) === '/') {
        if (open.length > 1) open.pop();
        continue;
      }
      var empty = /\/\s*$/.test(body);
      if (empty) body = body.replace(/\/\s*$/, '');
      var name = /^\S*/.exec(body)[0];
      if (!/^[A-Za-z]/.test(name)) continue;
      var node = { tag: name.toLowerCase(), attrs: attributes(body.slice(name.length)), children: [] };
      open[open.length - 1].children.push(node);
      if (!empty) open.push(node);
    }
    return top;
  };

  function leadingNumber(value) {
    var match = typeof value === 'string' ? LEADING_NUMBER.exec(value) : null;
    return match ? Number(match[0]) : 0;
  }

  function numberList(value) {
    return String(value).split(/[\s,]+/).filter(function (text) { return text !== ''; }).map(Number);
  }

  function mapped(matrix, points) {
    return points.map(function (p) { return engrave._applyMat(matrix, p[0], p[1]); });
  }

  function shapeRings(node) {
    var a = node.attrs;
    var num = function (key) { return leadingNumber(a[key]); };
    switch (node.tag) {
      case 'path':
        if (!a.d) return [];
        return engrave._parsePathD(a.d)
          .filter(function (sub) { return sub.closed && sub.points.length >= 3; })
          .map(function (sub) { return sub.points; });
      case 'rect':
        return num('width') > 0 && num('height') > 0 ? [engrave._rectRing(num('x'), num('y'), num('width'), num('height'), num('rx'), num('ry'))] : [];
      case 'circle':
        return num('r') > 0 ? [engrave._ellipseRing(num('cx'), num('cy'), num('r'), num('r'))] : [];
      case 'ellipse':
        return num('rx') > 0 && num('ry') > 0 ? [engrave._ellipseRing(num('cx'), num('cy'), num('rx'), num('ry'))] : [];
      case 'polygon': {
        if (!a.points) return [];
        var numbers = numberList(a.points);
        var points = [];
        for (var i = 0; i + 1 < numbers.length; i += 2) points.push([numbers[i], numbers[i + 1]]);
        return points.length >= 3 ? [points] : [];
      }
      default:
        return [];
    }
  }

  // Every shape counts as filled; presentation attributes are not read and holes follow from nesting alone.
  engrave._collectSvgShapes = function (node, parentMatrix, rings) {
    var matrix = engrave._matMul(parentMatrix, engrave._parseTransform(node.attrs.transform));
    shapeRings(node).forEach(function (ring) { rings.push(mapped(matrix, ring)); });
    node.children.forEach(function (child) { engrave._collectSvgShapes(child, matrix, rings); });
  };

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

  // The drawing's svg element from the Base64 text of the file, or null.
  function svgElementOf(content) {
    if (!content) return null;
    var bytes;
    try {
      bytes = engrave._base64ToUint8Array(content);
    } catch (notBase64) {
      return null;
    }
    return findSvg(engrave._parseXml(decodeText(bytes)));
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
    var svg = svgElementOf(content);
    if (!svg) return null;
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

  engrave.svgToCAG = function (object, file, numberRule) {
    var attachments = file && Array.isArray(file.attachments) ? file.attachments : [];
    var attachment = attachments.find(function (a) { return a && a.vid === object.svgVid && a.filetype === SVG_TYPE; });
    var svg = attachment ? svgElementOf(attachment.content) : null;
    if (!svg) return new CAG();
    var box = viewBox(svg);
    var rings = [];
    engrave._collectSvgShapes(svg, IDENTITY, rings);
    if (!rings.length) return new CAG();
    var size = object.size || {};
    var read = function (key) {
      var value = numberRule(size[key], file);
      return value && isFinite(value) ? value : DEFAULT_SIZE;
    };
    var sx = read('x') / box.w;
    var sy = read('y') / box.h;
    if (size.keepRatio !== false) sx = sy = Math.min(sx, sy);
    return engrave._ringsToCAG(engrave._boundedOutline(rings).map(function (ring) {
      return ring.map(function (p) { return [(p[0] - box.x) * sx, (box.h - (p[1] - box.y)) * sy]; });
    }));
  };
})(typeof window !== 'undefined' ? window : self);
