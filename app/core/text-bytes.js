// The UTF-8 bytes of a text that goes to the host as bytes (a tool run's payload, an attachment's file). A text
// of tens of millions of characters is encoded a piece at a time, each piece in a turn of the event loop of its
// own: encoded at once it holds the page for half a second. One of up to 16 Mi characters (a 10 MB STL's build
// request, 13.3 Mi characters, 0.03 - 0.06 s) is encoded at once: at each turn the page's other work would go
// first, and the tool would be asked later by that much.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var AT_ONCE_CHARS = 16 << 20;
  // Under load a piece of 16 Mi characters took up to 0.1 s.
  var PIECE_CHARS = 8 << 20;
  var encoder = new TextEncoder();

  // A piece does not end between the two halves of a character outside the basic plane: encoded apart they
  // would become two replacement characters.
  function pieceEnd(text, start) {
    var end = Math.min(text.length, start + PIECE_CHARS);
    if (end === text.length) return end;
    var last = text.charCodeAt(end - 1);
    return last >= 0xd800 && last <= 0xdbff ? end - 1 : end;
  }

  // A buffer holding the first `used` bytes of `old` with room for `more` after them; grown by half at least,
  // so that a text of many wide characters is copied a bounded number of times.
  function grown(old, used, more) {
    var larger = new Uint8Array(Math.max(used + more, Math.ceil(old.length * 1.5)));
    larger.set(old.subarray(0, used));
    return larger;
  }

  // Resolves with a Uint8Array of the UTF-8 of `text`, as TextEncoder makes it. `text` may be a list of texts,
  // each ending between two characters, whose bytes follow one another: a long text made of a few parts (a
  // payload around a document's text) is then never joined into one more copy of itself.
  function utf8(text) {
    var texts = typeof text === 'string' ? [text] : text;
    var length = texts.reduce(function (sum, part) { return sum + part.length; }, 0);
    if (length <= AT_ONCE_CHARS) return Promise.resolve(encoder.encode(texts.join('')));
    // Written into one buffer of a byte a character, grown where characters take more.
    var bytes = new Uint8Array(length);
    var at = 0;
    var left = length;
    function encodeFrom(index, start) {
      if (index >= texts.length) return at === bytes.length ? bytes : bytes.subarray(0, at);
      var part = texts[index];
      var end = pieceEnd(part, start);
      var piece = start === 0 && end === part.length ? part : part.slice(start, end);
      left -= piece.length;
      for (var read = 0; read < piece.length;) {
        var done = encoder.encodeInto(read ? piece.slice(read) : piece, bytes.subarray(at));
        read += done.read;
        at += done.written;
        if (read < piece.length) bytes = grown(bytes, at, 3 * (piece.length - read) + left);
      }
      var next = end < part.length ? encodeFrom.bind(null, index, end) : encodeFrom.bind(null, index + 1, 0);
      // A short part (a payload's head) goes on in the same turn.
      return piece.length < PIECE_CHARS / 2 ? next() : RAMU3D.nextTurn().then(next);
    }
    return RAMU3D.nextTurn().then(function () { return encodeFrom(0, 0); });
  }

  RAMU3D.textBytes = { utf8: utf8 };
})(typeof window !== 'undefined' ? window : self);
