// The UTF-8 bytes of a text that goes to the host as bytes (a tool run's payload, an attachment's file). A text
// of tens of millions of characters is encoded a piece at a time, each piece in a turn of the event loop of its
// own: encoded at once it holds the page for half a second.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var PIECE_CHARS = 8 << 20;
  var encoder = new TextEncoder();

  function nextTurn() {
    return new Promise(function (resolve) { setTimeout(resolve, 0); });
  }

  // A piece does not end between the two halves of a character outside the basic plane: encoded apart they
  // would become two replacement characters.
  function pieceEnd(text, start) {
    var end = Math.min(text.length, start + PIECE_CHARS);
    if (end === text.length) return end;
    var last = text.charCodeAt(end - 1);
    return last >= 0xd800 && last <= 0xdbff ? end - 1 : end;
  }

  function joined(pieces, size) {
    var whole = new Uint8Array(size);
    var at = 0;
    pieces.forEach(function (piece) { whole.set(piece, at); at += piece.length; });
    return whole;
  }

  RAMU3D.textBytes = {
    // Resolves with a Uint8Array of the text's UTF-8, as TextEncoder makes it.
    utf8: function (text) {
      if (text.length <= PIECE_CHARS) return Promise.resolve(encoder.encode(text));
      var pieces = [];
      var size = 0;
      function encodeFrom(start) {
        if (start >= text.length) return joined(pieces, size);
        var end = pieceEnd(text, start);
        var piece = encoder.encode(text.slice(start, end));
        pieces.push(piece);
        size += piece.length;
        return nextTurn().then(function () { return encodeFrom(end); });
      }
      return nextTurn().then(function () { return encodeFrom(0); });
    },
  };
})(typeof window !== 'undefined' ? window : self);
