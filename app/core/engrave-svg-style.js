// What paints an SVG shape: fill, stroke and their settings, read from presentation attributes, style sheets
// with simple selectors (a tag, classes, an id) and style attributes, in that order of weight, and inherited
// from the groups around it as SVG inherits them.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var engrave = (RAMU3D.engrave = RAMU3D.engrave || {});

  var PROPERTIES = ['fill', 'fill-rule', 'fill-opacity', 'stroke', 'stroke-width', 'stroke-linejoin', 'stroke-linecap',
    'stroke-miterlimit', 'stroke-opacity', 'clip-rule', 'visibility', 'display', 'opacity', 'clip-path'];
  var NOT_INHERITED = { display: true, opacity: true, 'clip-path': true };
  var INITIAL = {
    fill: true, 'fill-rule': 'nonzero', 'fill-opacity': 1, stroke: false, 'stroke-width': 1, 'stroke-linejoin': 'miter',
    'stroke-linecap': 'butt', 'stroke-miterlimit': 4, 'stroke-opacity': 1, 'clip-rule': 'nonzero', visibility: true,
    display: true, opacity: 1, 'clip-path': null,
  };
  var PX_PER_UNIT = { px: 1, '': 1, mm: 96 / 25.4, cm: 96 / 2.54, in: 96, pt: 96 / 72, pc: 16 };
  var LENGTH = /^([+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?)(px|mm|cm|in|pt|pc)?$/i;
  var NUMBER = /^([+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?)(%)?$/i;
  var SELECTOR = /^([a-z][\w-]*|\*)?((?:[.#][\w-]+)*)$/i;

  function isZeroAlpha(value) {
    var hex = /^#([0-9a-f]{4}|[0-9a-f]{8})$/.exec(value);
    if (hex) return /^0+$/.test(hex[1].length === 4 ? hex[1].slice(3) : hex[1].slice(6));
    var functional = /^(?:rgba?|hsla?)\((.*)\)$/.exec(value);
    if (!functional) return false;
    var parts = functional[1].split(/[\s,/]+/).filter(Boolean);
    return parts.length === 4 && parseFloat(parts[3]) === 0;
  }

  // Whether a paint paints: none, transparent and colours without alpha do not; colours, currentColor and
  // paint servers (gradients, patterns) do.
  function paint(value) {
    if (value === 'none' || value === 'transparent') return false;
    return !isZeroAlpha(value.replace(/\s+/g, ' ').replace(/\( /g, '(').replace(/ \)/g, ')'));
  }

  function number(value, allowPercent) {
    var match = NUMBER.exec(value);
    if (!match || (match[2] && !allowPercent)) return undefined;
    var n = parseFloat(match[1]);
    return match[2] ? n / 100 : n;
  }

  function clipReference(value) {
    if (value === 'none') return null;
    var match = /^url\(\s*['"]?#([^'")\s]+)['"]?\s*\)$/.exec(value);
    return match ? match[1] : undefined;
  }

  function oneOf(words) {
    return function (value) { return words.indexOf(value) !== -1 ? value : undefined; };
  }

  // Each property's reading of a declared value (trimmed, in lower case but for references); undefined where
  // the value is not one the property takes, so that the declaration is left out.
  var READERS = {
    fill: paint,
    stroke: paint,
    'fill-rule': oneOf(['nonzero', 'evenodd']),
    'clip-rule': oneOf(['nonzero', 'evenodd']),
    'stroke-linejoin': function (value) {
      if (value === 'round' || value === 'bevel') return value;
      return value === 'miter' || value === 'miter-clip' || value === 'arcs' ? 'miter' : undefined;
    },
    'stroke-linecap': oneOf(['butt', 'round', 'square']),
    'stroke-width': function (value) {
      var match = LENGTH.exec(value);
      var width = match ? parseFloat(match[1]) * PX_PER_UNIT[(match[2] || '').toLowerCase()] : undefined;
      return width >= 0 ? width : undefined;
    },
    'stroke-miterlimit': function (value) {
      var limit = number(value, false);
      return limit >= 1 ? limit : undefined;
    },
    'fill-opacity': function (value) { return number(value, true); },
    'stroke-opacity': function (value) { return number(value, true); },
    opacity: function (value) { return number(value, true); },
    visibility: function (value) {
      if (value === 'visible') return true;
      return value === 'hidden' || value === 'collapse' ? false : undefined;
    },
    display: function (value) { return value !== 'none'; },
    'clip-path': clipReference,
  };

  function declarations(text) {
    var found = [];
    String(text).split(';').forEach(function (part) {
      var colon = part.indexOf(':');
      if (colon === -1) return;
      var name = part.slice(0, colon).trim().toLowerCase();
      var value = part.slice(colon + 1).replace(/!\s*important\s*$/i, '').trim();
      if (name && value) found.push([name, value]);
    });
    return found;
  }

  function selectorOf(text) {
    var match = SELECTOR.exec(text.trim());
    if (!match || (!match[1] && !match[2])) return null;
    var selector = { tag: match[1] && match[1] !== '*' ? match[1].toLowerCase() : null, id: null, classes: [] };
    (match[2].match(/[.#][\w-]+/g) || []).forEach(function (part) {
      if (part.charAt(0) === '#') selector.id = part.slice(1);
      else selector.classes.push(part.slice(1));
    });
    if (selector.id !== null && (match[2].match(/#/g) || []).length > 1) return null;
    selector.weight = (selector.id !== null ? 10000 : 0) + 100 * selector.classes.length + (selector.tag ? 1 : 0);
    return selector;
  }

  // The end of the block that opens at text[open] (braces nest).
  function blockEnd(text, open) {
    var depth = 0;
    for (var i = open; i < text.length; i++) {
      if (text.charAt(i) === '{') depth++;
      else if (text.charAt(i) === '}' && --depth === 0) return i;
    }
    return text.length;
  }

  function rulesOf(css, rules) {
    var text = css.replace(/\/\*[\s\S]*?\*\//g, '');
    var at = 0;
    while (at < text.length) {
      var open = text.indexOf('{', at);
      if (open === -1) break;
      var close = blockEnd(text, open);
      var head = text.slice(at, open).trim();
      // At-rules (media queries, font faces) are left out with their blocks.
      if (head.charAt(0) !== '@') {
        var body = declarations(text.slice(open + 1, close));
        head.split(',').forEach(function (part) {
          var selector = selectorOf(part);
          // Selectors with combinators, attributes or pseudo-classes match nothing here.
          if (selector) rules.push({ selector: selector, declarations: body, order: rules.length });
        });
      }
      at = close + 1;
    }
    return rules;
  }

  // The rules of every style element of the drawing, lightest first.
  engrave._svgStyleSheet = function (top) {
    var rules = [];
    var open = [top];
    while (open.length) {
      var node = open.pop();
      if (node.tag === 'style' && !/^\s*$/.test(node.text)) rulesOf(node.text, rules);
      for (var i = node.children.length - 1; i >= 0; i--) open.push(node.children[i]);
    }
    return rules.sort(function (a, b) { return a.selector.weight - b.selector.weight || a.order - b.order; });
  };

  function matches(selector, node) {
    if (selector.tag && selector.tag !== node.tag) return false;
    if (selector.id !== null && node.attrs.id !== selector.id) return false;
    if (!selector.classes.length) return true;
    var classes = typeof node.attrs.class === 'string' ? node.attrs.class.split(/\s+/) : [];
    return selector.classes.every(function (name) { return classes.indexOf(name) !== -1; });
  }

  // The element's declarations, lightest first: presentation attributes, style sheet rules, its style attribute.
  function declared(node, sheet) {
    var found = [];
    PROPERTIES.forEach(function (name) {
      if (typeof node.attrs[name] === 'string') found.push([name, node.attrs[name]]);
    });
    sheet.forEach(function (rule) {
      if (matches(rule.selector, node)) found.push.apply(found, rule.declarations);
    });
    if (typeof node.attrs.style === 'string') found.push.apply(found, declarations(node.attrs.style));
    return found;
  }

  // The element's computed values: each property from its declarations, else inherited from parent (or its
  // initial value where it is not inherited). A parent of null stands for the drawing's surroundings.
  engrave._svgStyle = function (node, parent, sheet) {
    var style = {};
    PROPERTIES.forEach(function (name) {
      style[name] = parent && !NOT_INHERITED[name] ? parent[name] : INITIAL[name];
    });
    declared(node, sheet).forEach(function (declaration) {
      var name = declaration[0];
      if (!READERS[name]) return;
      var raw = declaration[1];
      var word = raw.toLowerCase();
      if (word === 'inherit') style[name] = parent ? parent[name] : INITIAL[name];
      else if (word === 'initial') style[name] = INITIAL[name];
      else if (word === 'unset') style[name] = parent && !NOT_INHERITED[name] ? parent[name] : INITIAL[name];
      else {
        var value = READERS[name](name === 'clip-path' ? raw.trim() : word);
        if (value !== undefined) style[name] = value;
      }
    });
    // Opacity is not inherited, but a group of none shows none of its content.
    style.shown = (!parent || parent.shown) && !(style.opacity <= 0);
    return style;
  };
})(typeof window !== 'undefined' ? window : self);
