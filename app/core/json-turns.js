// The JSON of a large document parsed over several turns of the event loop. Its long strings (a mesh's Base64 of
// 67 MB) are taken out of the text a few tens of megabytes a turn and put back into the parsed value, so that the
// one JSON.parse call reads only the rest: the whole text of 200 MB in one call held the page for 0.3 s.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  // Strings at least this long are taken out; the text a turn looks through.
  var LONG_CHARS = 1 << 20;
  var TURN_CHARS = 32 << 20;
  // A string holding one of these is left to JSON.parse: its value differs from its text (an escape), or
  // JSON.parse refuses it (a control character), and so must refuse the whole text.
  var NOT_PLAIN = /[\u0000-\u001f\\]/;
  var BACKSLASH = 92;
  // A taken string stands in the rest as a string of its number after a NUL; a text that holds a NUL's escape
  // anywhere else is parsed whole, so that no string of its own reads as a mark.
  var NUL_ESCAPE = '\\u0000';
  var NUL = '\u0000';

  // The index of the quote that ends the string opened at `open`, or -1.
  function stringEnd(text, open) {
    for (var at = text.indexOf('"', open + 1); at >= 0; at = text.indexOf('"', at + 1)) {
      var slashes = 0;
      while (text.charCodeAt(at - 1 - slashes) === BACKSLASH) slashes++;
      if (slashes % 2 === 0) return at;
    }
    return -1;
  }

  // Whether the string ending at `close` is a key: a colon follows it.
  function isKey(text, close) {
    var at = close + 1;
    while (/[ \t\n\r]/.test(text.charAt(at))) at++;
    return text.charAt(at) === ':';
  }

  // Puts the taken strings back in place of their marks; a loop, not a recursion, as the value's depth is
  // checked only after the parse.
  function putBack(value, taken) {
    var holder = { '': value };
    var open = [holder];
    var left = taken.length;
    while (open.length && left) {
      var node = open.pop();
      var keys = Object.keys(node);
      for (var i = 0; i < keys.length; i++) {
        var child = node[keys[i]];
        if (typeof child === 'string') {
          if (child.charAt(0) !== NUL) continue;
          var index = Number(child.slice(1));
          if (!(index >= 0 && index < taken.length && NUL + index === child)) continue;
          // Defined, not assigned: a key "__proto__" is a field of its own in a parsed value.
          Object.defineProperty(node, keys[i], { value: taken[index] });
          left--;
        } else if (child !== null && typeof child === 'object') {
          open.push(child);
        }
      }
    }
    return holder[''];
  }

  // The rest parsed and the taken strings put back; a text the rest of which is not JSON is parsed whole,
  // so that it fails with JSON.parse's own error.
  function parseRest(text, rest, taken) {
    var value;
    try {
      value = JSON.parse(rest);
    } catch (error) {
      return JSON.parse(text);
    }
    return putBack(value, taken);
  }

  // Resolves with what JSON.parse(text) returns, rejects with what it throws.
  function parse(text) {
    var parts = [];
    var taken = [];
    var from = 0;
    var at = 0;
    // A taken string is hashed in a turn of its own: the maps that look contents up (the autosave's files, the
    // undo history's numbers) would hash each at their first look, the three of a large document in one turn.
    function hashed(value) {
      new Set().add(value);
      return RAMU3D.nextTurn();
    }
    function lookFrom() {
      var stop = at + TURN_CHARS;
      while (at < stop) {
        var open = text.indexOf('"', at);
        var close = open < 0 ? -1 : stringEnd(text, open);
        if (close < 0) return finish();
        at = close + 1;
        if (close - open - 1 >= LONG_CHARS && !isKey(text, close)) {
          var value = text.slice(open + 1, close);
          if (!NOT_PLAIN.test(value)) {
            parts.push(text.slice(from, open), '"' + NUL_ESCAPE + taken.length + '"');
            taken.push(value);
            from = at;
            return RAMU3D.nextTurn(value).then(hashed).then(lookFrom);
          }
        }
      }
      return RAMU3D.nextTurn().then(lookFrom);
    }
    function finish() {
      if (!taken.length) return JSON.parse(text);
      parts.push(text.slice(from));
      for (var i = 0; i < parts.length; i += 2) {
        if (parts[i].indexOf(NUL_ESCAPE) >= 0) return JSON.parse(text);
      }
      return RAMU3D.nextTurn().then(function () { return parseRest(text, parts.join(''), taken); });
    }
    // The first look makes a text decoded in pieces one string, a copy of it all: a turn of its own.
    return RAMU3D.nextTurn().then(function () {
      text.indexOf('"');
      return RAMU3D.nextTurn();
    }).then(lookFrom);
  }

  RAMU3D.jsonTurns = { parse: parse };
})(typeof window !== 'undefined' ? window : self);
