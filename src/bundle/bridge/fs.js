// Host bridge, file access: added only where the core bridge exists.
(function () {
  'use strict';
  var host = window.__RAMU_HOST__;
  if (!host) return;
  var call = function (command, args) { return host.core.invoke('plugin:fs|' + command, args || {}); };
  // Bytes cross as they are: a read answers them, a write carries them.
  var callBytes = function (command, args, data) { return host.core.invokeBytes('plugin:fs|' + command, args, data); };
  function bytesOf(data) {
    return data instanceof Uint8Array ? data : new Uint8Array(data);
  }
  // The scheme's answer reaches the page in small pieces, each handled by the page's main thread before its
  // timers and input. Pieces of 8 MiB read one after the other leave the page free between them and come as
  // fast as many pieces at once, which hold the page for as long as they arrive together.
  var PIECE_BYTES = 8 << 20;
  var SHORTENED = 'read failed for {path}: Datei wurde beim Lesen kürzer';

  // Resolves with the file's bytes as the list of pieces read, in their order.
  function readPieces(rid, size, path) {
    var count = Math.ceil(size / PIECE_BYTES);
    var length = Math.ceil(size / count);
    var pieces = [];
    var got = 0;
    function readFrom(offset) {
      if (offset >= size) {
        if (got !== size) throw SHORTENED.replace('{path}', path);
        return pieces;
      }
      return callBytes('read', { rid: rid, offset: offset, length: Math.min(length, size - offset) }).then(function (piece) {
        pieces.push(piece);
        got += piece.length;
        return readFrom(offset + length);
      });
    }
    return Promise.resolve(0).then(readFrom);
  }

  function joined(pieces) {
    if (pieces.length === 1) return pieces[0];
    var whole = new Uint8Array(pieces.reduce(function (sum, piece) { return sum + piece.length; }, 0));
    var at = 0;
    pieces.forEach(function (piece) { whole.set(piece, at); at += piece.length; });
    return whole;
  }

  function readFileParts(path, options) {
    return call('open_read', { path: path, options: options || {} }).then(function (opened) {
      // The bytes read are the answer whatever the close says.
      var close = function () { return host.core.invoke('plugin:resources|close', { rid: opened.rid }).catch(function () {}); };
      return readPieces(opened.rid, opened.size, path).then(
        function (pieces) { return close().then(function () { return pieces; }); },
        function (error) { return close().then(function () { throw error; }); }
      );
    });
  }
  host.fs = {
    BaseDirectory: { AppCache: 16, Download: 8 },
    readFile: function (path, options) {
      return readFileParts(path, options).then(joined);
    },
    // The same bytes as readFile, as the pieces they were read in, for a caller that need not join them.
    readFileParts: readFileParts,
    writeFile: function (path, data, options) {
      return callBytes('write_file', { path: path, options: options || {} }, bytesOf(data));
    },
    remove: function (path, options) { return call('remove', { path: path, options: options || {} }); },
    open: function (path, options) { return call('open', { path: path, options: options || {} }); },
    write: function (rid, data) { return callBytes('write', { rid: rid }, bytesOf(data)); },
    seek: function (rid, offset, whence) { return call('seek', { rid: rid, offset: offset, whence: whence }); },
    exists: function (path, options) { return call('exists', { path: path, options: options || {} }); },
    // A handle from open is a resource of the shell; closing it ends the shell's hold on the file.
    close: function (rid) { return host.core.invoke('plugin:resources|close', { rid: rid }); }
  };
})();
