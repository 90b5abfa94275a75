// The small XML reader of the SVG outlines: elements with their attributes (the five standard entities and
// character references expanded), and the text of style sheets; comments, declarations and other text are
// skipped. Elements nest at most as deep as a document's values may. Also the readers of numbers in
// attribute values.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var engrave = (RAMU3D.engrave = RAMU3D.engrave || {});

  var ATTRIBUTE = /([^\s=]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/g;
  var ENTITY = /&(?:#x([0-9a-fA-F]+)|#(\d+)|(amp|lt|gt|quot|apos));/g;
  var NAMED = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };

  function skipPast(text, from, marker) {
    var end = text.indexOf(marker, from);
    return end === -1 ? -1 : end + marker.length;
  }

  function character(code) {
    return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : '';
  }

  function expanded(value) {
    if (value.indexOf('&') === -1) return value;
    return value.replace(ENTITY, function (all, hex, decimal, name) {
      if (name) return NAMED[name];
      return character(hex ? parseInt(hex, 16) : parseInt(decimal, 10));
    });
  }

  function attributes(text) {
    // Attribute names come from the file: a record without prototype keeps "__proto__" an ordinary key.
    var attrs = Object.create(null);
    var match;
    ATTRIBUTE.lastIndex = 0;
    while ((match = ATTRIBUTE.exec(text)) !== null) attrs[match[1]] = expanded(match[2] !== undefined ? match[2] : match[3]);
    return attrs;
  }

  // The end of a tag that starts at from: the first ">" outside quoted attribute values, or -1.
  function tagEnd(text, from) {
    var quote = null;
    for (var i = from; i < text.length; i++) {
      var c = text.charCodeAt(i);
      if (quote !== null) {
        if (c === quote) quote = null;
      } else if (c === 34 || c === 39) {
        quote = c;
      } else if (c === 62) {
        return i;
      }
    }
    return -1;
  }

  var STYLE_END = /<\/style\s*>/gi;

  // The text of a style sheet up to its closing tag, CDATA sections taken as they stand.
  function styleText(text, from) {
    STYLE_END.lastIndex = from;
    var close = STYLE_END.exec(text);
    var end = close ? close.index : text.length;
    return { css: text.slice(from, end).replace(/<!\[CDATA\[|\]\]>/g, ''), end: end };
  }

  function tooDeep() {
    var levels = RAMU3D.nesting.LEVELS;
    var error = new Error('svgVid: die Zeichnung verschachtelt ihre Elemente tiefer als ' + levels + ' Ebenen');
    error.bound = true;
    return error;
  }

  var LEADING_NUMBER = /^\s*[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/;

  // The number an attribute value starts with (a unit behind it is left out), 0 when it starts with none.
  engrave._leadingNumber = function (value) {
    var match = typeof value === 'string' ? LEADING_NUMBER.exec(value) : null;
    return match ? Number(match[0]) : 0;
  };

  // The numbers of a list separated by blanks and commas.
  engrave._numberList = function (value) {
    return String(value).split(/[\s,]+/).filter(function (text) { return text !== ''; }).map(Number);
  };

  engrave._parseXml = function (text) {
    var top = { tag: '#root', attrs: Object.create(null), children: [], text: '' };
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
      var gt = tagEnd(text, lt + 1);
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
      var node = { tag: name.toLowerCase(), attrs: attributes(body.slice(name.length)), children: [], text: '' };
      open[open.length - 1].children.push(node);
      if (empty) continue;
      if (open.length > RAMU3D.nesting.LEVELS) throw tooDeep();
      open.push(node);
      if (node.tag === 'style') {
        var sheet = styleText(text, at);
        node.text = sheet.css;
        at = sheet.end;
      }
    }
    return top;
  };
})(typeof window !== 'undefined' ? window : self);
