// A text the desktop program keeps in a file of its data folder, carried by one host command per piece: the
// host gathers written pieces in a side file that takes the file's place only once the last piece is there,
// and answers reads piece by piece. No call carries more than a piece, so a large text never stalls the page.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  // Characters per written piece; a call carries its piece as JSON text.
  var PIECE_CHARS = 4 << 20;

  // A piece's end that does not split a surrogate pair.
  function pieceEnd(text, start) {
    var end = Math.min(text.length, start + PIECE_CHARS);
    var code = text.charCodeAt(end - 1);
    return end < text.length && code >= 0xd800 && code <= 0xdbff ? end - 1 : end;
  }

  // Resolves once the host holds the whole text, with the host's answer to the last piece; args are the
  // command's arguments besides the piece's.
  function write(invoke, command, args, text) {
    function piece(start) {
      var end = pieceEnd(text, start);
      var call = Object.assign({}, args, { text: text.slice(start, end), first: start === 0, last: end >= text.length });
      return invoke(command, call).then(function (answer) {
        return end < text.length ? piece(end) : answer;
      });
    }
    return piece(0);
  }

  // Resolves to the whole text, or null when the host has no such file.
  function read(invoke, command, args) {
    var pieces = [];
    function piece(offset) {
      return invoke(command, Object.assign({}, args, { offset: offset })).then(function (answer) {
        if (!answer) return null;
        if (answer.text === '') return pieces.join('');
        pieces.push(answer.text);
        return piece(answer.next);
      });
    }
    return piece(0);
  }

  RAMU3D.hostTextFile = { PIECE_CHARS: PIECE_CHARS, write: write, read: read };
})(typeof window !== 'undefined' ? window : self);
