// The text of a file the user chose or dropped. The desktop shell's open dialog reads a file's bytes itself and
// keeps them here beside the File it makes of them, so that their text is decoded from those bytes instead of
// being read back out of the browser's copy of the file.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var kept = new WeakMap();

  // A byte order mark names the encoding, as a file reader's text does; without one the text is UTF-8.
  function encodingOf(bytes) {
    if (bytes.length >= 2 && bytes[0] === 0xfe && bytes[1] === 0xff) return 'utf-16be';
    if (bytes.length >= 2 && bytes[0] === 0xff && bytes[1] === 0xfe) return 'utf-16le';
    return 'utf-8';
  }

  function decode(bytes) {
    return new TextDecoder(encodingOf(bytes)).decode(bytes);
  }

  RAMU3D.chosenFile = {
    keep: function (file, bytes) {
      kept.set(file, bytes);
    },
    text: function (file) {
      var bytes = kept.get(file);
      // The decode waits for the event loop's next turn, as a read of the file would, so that the page answers
      // input between the dialog's File and the text's decoding and parse.
      if (bytes) return new Promise(function (resolve) { setTimeout(resolve, 0); }).then(function () { return decode(bytes); });
      return file.arrayBuffer().then(function (buffer) { return decode(new Uint8Array(buffer)); });
    },
  };
})(typeof window !== 'undefined' ? window : self);
