// The painted shapes of an SVG drawing as regions: each shape's fill under its own fill rule and its stroke's
// outline, drawn where it stands and through <use>, clipped by its clip paths and those of its groups.
// Shapes that paint nothing add nothing, nor do definitions, clip paths, masks and symbols themselves.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var engrave = (RAMU3D.engrave = RAMU3D.engrave || {});

  var NOT_DRAWN = ['defs', 'clippath', 'mask', 'symbol', 'pattern', 'marker', 'lineargradient', 'radialgradient',
    'filter', 'style', 'title', 'desc', 'metadata', 'script', 'foreignobject', 'text', 'image'];
  var SHAPES = ['path', 'rect', 'circle', 'ellipse', 'polygon', 'polyline', 'line'];
  var BASIC = ['rect', 'circle', 'ellipse'];

  var leadingNumber = engrave._leadingNumber;
  var numberList = engrave._numberList;

  function pointList(value) {
    var numbers = numberList(value);
    var points = [];
    for (var i = 0; i + 1 < numbers.length; i += 2) points.push([numbers[i], numbers[i + 1]]);
    return points;
  }

  // How much the matrix stretches lengths at most: its larger singular value.
  function largestScale(m) {
    var t = m[0] * m[0] + m[1] * m[1] + m[2] * m[2] + m[3] * m[3];
    var det = m[0] * m[3] - m[1] * m[2];
    return Math.sqrt((t + Math.sqrt(Math.max(0, t * t - 4 * det * det))) / 2);
  }

  // The shape's subpaths {points, closed} in its own units, curves within tolerance.
  function geometry(node, tolerance) {
    var a = node.attrs;
    var num = function (key) { return leadingNumber(a[key]); };
    var closed = function (ring) { return [{ points: ring, closed: true }]; };
    switch (node.tag) {
      case 'path':
        return a.d ? engrave._parsePathD(a.d, tolerance) : [];
      case 'rect':
        return num('width') > 0 && num('height') > 0 ? closed(engrave._rectRing(num('x'), num('y'), num('width'), num('height'), num('rx'), num('ry'), tolerance)) : [];
      case 'circle':
        return num('r') > 0 ? closed(engrave._ellipseRing(num('cx'), num('cy'), num('r'), num('r'), tolerance)) : [];
      case 'ellipse':
        return num('rx') > 0 && num('ry') > 0 ? closed(engrave._ellipseRing(num('cx'), num('cy'), num('rx'), num('ry'), tolerance)) : [];
      case 'polygon':
      case 'polyline': {
        var points = a.points ? pointList(a.points) : [];
        return points.length ? [{ points: points, closed: node.tag === 'polygon' }] : [];
      }
      case 'line':
        return [{ points: [[num('x1'), num('y1')], [num('x2'), num('y2')]], closed: false }];
      default:
        return [];
    }
  }

  function mapped(matrix, ring) {
    return ring.map(function (p) { return engrave._applyMat(matrix, p[0], p[1]); });
  }

  function counterClockwise(ring) {
    return RAMU3D._ringArea2(ring) < 0 ? ring.reverse() : ring;
  }

  // What one drawing is read with: its elements by id, its style sheet, the tolerance in millimetres, the
  // crossings its regions may still make, and the work done so far.
  function drawing(top, tolerance, budget) {
    var ids = new Map();
    var open = [top];
    while (open.length) {
      var node = open.pop();
      if (typeof node.attrs.id === 'string' && !ids.has(node.attrs.id)) ids.set(node.attrs.id, node);
      for (var i = node.children.length - 1; i >= 0; i--) open.push(node.children[i]);
    }
    return { ids: ids, sheet: engrave._svgStyleSheet(top), tolerance: tolerance, budget: budget, points: 0, elements: 0, using: [] };
  }

  function counted(context, subpaths) {
    var fields = RAMU3D.csgOps.fields;
    subpaths.forEach(function (sub) { context.points += sub.points.length; });
    fields.bounded(context.points, fields.LIMITS.polygonPoints, '_polygons');
    return subpaths;
  }

  function visited(context, depth) {
    var limits = RAMU3D.csgOps.fields.LIMITS;
    if (++context.elements > limits.polygonPoints) throw bound('svgVid: die Zeichnung zeichnet mehr als ' + limits.polygonPoints + ' Elemente');
    if (depth > RAMU3D.nesting.LEVELS) throw bound('svgVid: die Zeichnung verschachtelt ihre Elemente tiefer als ' + RAMU3D.nesting.LEVELS + ' Ebenen');
  }

  function bound(message) {
    var error = new Error(message);
    error.bound = true;
    return error;
  }

  // The element <use> refers to, unless it is one the use is already drawn from.
  function referenced(node, context) {
    var href = node.attrs.href !== undefined ? node.attrs.href : node.attrs['xlink:href'];
    var target = typeof href === 'string' && href.charAt(0) === '#' ? context.ids.get(href.slice(1)) : null;
    return target && context.using.indexOf(target) === -1 ? target : null;
  }

  // A symbol's (or nested drawing's) viewBox fitted into the use's width and height, centred, keeping its
  // proportions (the default of preserveAspectRatio).
  function viewportMatrix(target, use) {
    var box = target.attrs.viewBox === undefined ? [] : numberList(target.attrs.viewBox);
    if (box.length !== 4 || !(box[2] > 0) || !(box[3] > 0)) return [1, 0, 0, 1, 0, 0];
    var width = leadingNumber(use.attrs.width) || leadingNumber(target.attrs.width) || box[2];
    var height = leadingNumber(use.attrs.height) || leadingNumber(target.attrs.height) || box[3];
    var scale = Math.min(width / box[2], height / box[3]);
    return [scale, 0, 0, scale, (width - box[2] * scale) / 2 - box[0] * scale, (height - box[3] * scale) / 2 - box[1] * scale];
  }

  function useMatrix(node, matrix) {
    return engrave._matMul(matrix, [1, 0, 0, 1, leadingNumber(node.attrs.x), leadingNumber(node.attrs.y)]);
  }

  // The regions of one shape: its fill resolved under its rule, and its stroke's pieces.
  function shapeRegions(node, matrix, style, context) {
    var painted = style.visibility && style.shown;
    var fill = painted && style.fill && style['fill-opacity'] > 0;
    var stroke = painted && style.stroke && style['stroke-opacity'] > 0 && style['stroke-width'] > 0;
    if (!fill && !stroke) return [];
    var tolerance = context.tolerance / largestScale(matrix);
    var subpaths = counted(context, geometry(node, tolerance));
    var regions = [];
    if (fill) {
      var rings = subpaths.filter(function (sub) { return sub.points.length >= 3; }).map(function (sub) { return mapped(matrix, sub.points); });
      if (rings.length === 1 && BASIC.indexOf(node.tag) !== -1) regions.push([counterClockwise(rings[0])]);
      else if (rings.length) regions.push(RAMU3D.region.fill(rings, style['fill-rule'], context.budget));
    }
    if (stroke) {
      var settings = { width: style['stroke-width'], join: style['stroke-linejoin'], cap: style['stroke-linecap'], miterLimit: style['stroke-miterlimit'] };
      var pieces = engrave._strokeRings(subpaths, settings, tolerance);
      if (pieces.length) regions.push(pieces.map(function (ring) { return counterClockwise(mapped(matrix, ring)); }));
    }
    return regions;
  }

  // The area a clip path lets through, in the units of the element it clips (matrix); undefined where it
  // clips nothing (no such clip path, or one measured on the element's box, which is not read).
  function clipRegion(id, matrix, context, depth) {
    var clip = context.ids.get(id);
    if (!clip || clip.tag !== 'clippath' || clip.attrs.clipPathUnits === 'objectBoundingBox') return undefined;
    var clipMatrix = engrave._matMul(matrix, engrave._parseTransform(clip.attrs.transform));
    var clipStyle = engrave._svgStyle(clip, null, context.sheet);
    var regions = [];
    clip.children.forEach(function (child) {
      visited(context, depth + 1);
      var style = engrave._svgStyle(child, clipStyle, context.sheet);
      var m = engrave._matMul(clipMatrix, engrave._parseTransform(child.attrs.transform));
      var shape = child;
      if (child.tag === 'use') {
        shape = referenced(child, context);
        if (!shape) return;
        m = engrave._matMul(useMatrix(child, m), engrave._parseTransform(shape.attrs.transform));
        style = engrave._svgStyle(shape, style, context.sheet);
      }
      if (SHAPES.indexOf(shape.tag) === -1 || !style.display || !style.visibility) return;
      var rings = counted(context, geometry(shape, context.tolerance / largestScale(m)))
        .filter(function (sub) { return sub.points.length >= 3; })
        .map(function (sub) { return mapped(m, sub.points); });
      if (rings.length) regions.push(RAMU3D.region.fill(rings, style['clip-rule'], context.budget));
    });
    return RAMU3D.region.union(regions, context.budget);
  }

  function drawnChildren(node) {
    if (node.tag !== 'switch') return node.children;
    // A switch draws its first child whose conditions hold; no extension is supported.
    var first = node.children.find(function (child) { return child.attrs.requiredExtensions === undefined && child.tag !== 'foreignobject'; });
    return first ? [first] : [];
  }

  function collect(node, matrix, parentStyle, context, depth) {
    visited(context, depth);
    if (NOT_DRAWN.indexOf(node.tag) !== -1) return [];
    var style = engrave._svgStyle(node, parentStyle, context.sheet);
    if (!style.display) return [];
    var m = engrave._matMul(matrix, engrave._parseTransform(node.attrs.transform));
    var regions = [];
    if (node.tag === 'use') {
      var target = referenced(node, context);
      if (target) {
        context.using.push(target);
        var at = useMatrix(node, m);
        if (target.tag === 'symbol' || target.tag === 'svg') {
          var symbolStyle = engrave._svgStyle(target, style, context.sheet);
          var inner = engrave._matMul(engrave._matMul(at, engrave._parseTransform(target.attrs.transform)), viewportMatrix(target, node));
          if (symbolStyle.display) {
            target.children.forEach(function (child) { regions.push.apply(regions, collect(child, inner, symbolStyle, context, depth + 2)); });
          }
        } else {
          regions = collect(target, at, style, context, depth + 1);
        }
        context.using.pop();
      }
    } else if (SHAPES.indexOf(node.tag) !== -1) {
      regions = shapeRegions(node, m, style, context);
    } else {
      drawnChildren(node).forEach(function (child) { regions.push.apply(regions, collect(child, m, style, context, depth + 1)); });
    }
    if (style['clip-path'] && regions.length) {
      var clip = clipRegion(style['clip-path'], m, context, depth);
      if (clip !== undefined) regions = [RAMU3D.region.intersection(RAMU3D.region.union(regions, context.budget), clip, context.budget)];
    }
    return regions;
  }

  // The drawing's painted area as resolved rings, the svg element mapped by matrix (onto millimetres), curves
  // within tolerance (millimetres); top is the XML reader's root.
  engrave._collectSvgShapes = function (top, svg, matrix, tolerance, budget) {
    var context = drawing(top, tolerance, budget);
    return RAMU3D.region.union(collect(svg, matrix, null, context, 1), budget);
  };
})(typeof window !== 'undefined' ? window : self);
