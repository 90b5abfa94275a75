// The text of a file the user chose or dropped. The desktop shell's open dialog reads a file's bytes itself and
// keeps them here beside the File it makes of them, as the pieces it read them in, so that their text is decoded
// from those bytes instead of being read back out of the browser's copy of the file.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var kept = new WeakMap();

  // A byte order mark names the encoding, as a file reader's text does; without one the text is UTF-8.
  function encodingOf(pieces) {
    var first = [];
    for (var i = 0; i < pieces.length && first.length < 2; i++) first.push.apply(first, pieces[i].subarray(0, 2 - first.length));
    if (first[0] === 0xfe && first[1] === 0xff) return 'utf-16be';
    if (first[0] === 0xff && first[1] === 0xfe) return 'utf-16le';
    return 'utf-8';
  }

  // The bytes decoded in one turn of the event loop: the 200 MB of a large document decoded at once held the page
  // for 0.4 s.
  var TURN_BYTES = 32 << 20;

  // A character split between two pieces is decoded whole: the decoder holds its first bytes for the next piece.
  // The pieces are decoded a few megabytes a turn, each after a turn of the event loop.
  function decode(pieces) {
    var decoder = new TextDecoder(encodingOf(pieces));
    var last = pieces.length - 1;
    var text = '';
    function decodeFrom(i) {
      return RAMU3D.nextTurn().then(function () {
        for (var bytes = 0; i <= last && (bytes === 0 || bytes + pieces[i].length <= TURN_BYTES); i++) {
          bytes += pieces[i].length;
          text += decoder.decode(pieces[i], { stream: i < last });
        }
        return i <= last ? decodeFrom(i) : text;
      });
    }
    return pieces.length ? decodeFrom(0) : Promise.resolve(decoder.decode());
  }

  RAMU3D.chosenFile = {
    // pieces: the file's bytes as a list of Uint8Arrays in their order.
    keep: function (file, pieces) {
      kept.set(file, pieces);
    },
    // The kept bytes serve one read: the file input holds its File until the next choice, and the bytes would
    // stay with it. A later read of the same file reads it from the File.
    text: function (file) {
      var pieces = kept.get(file);
      kept.delete(file);
      // The decode starts on the event loop's next turn, as a read of the file would, so that the page answers
      // input between the dialog's File and the text's decoding and parse.
      if (pieces) return decode(pieces);
      return file.arrayBuffer().then(function (buffer) { return decode([new Uint8Array(buffer)]); });
    },
  };
})(typeof window !== 'undefined' ? window : self);
