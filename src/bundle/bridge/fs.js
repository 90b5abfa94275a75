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
  // The scheme's answer reaches the page in small pieces one after the other, so a large file comes faster as
  // several answers at once, all read from the one file the host opened.
  var PIECE_BYTES = 4 << 20;
  var MOST_PIECES = 8;
  var SHORTENED = 'read failed for {path}: Datei wurde beim Lesen kürzer';

  function readPieces(rid, size, path) {
    var count = Math.max(1, Math.min(MOST_PIECES, Math.ceil(size / PIECE_BYTES)));
    var length = Math.ceil(size / count);
    var pieces = [];
    for (var offset = 0; offset < size; offset += length) {
      pieces.push(callBytes('read', { rid: rid, offset: offset, length: Math.min(length, size - offset) }));
    }
    return Promise.all(pieces).then(function (answers) {
      var got = answers.reduce(function (sum, answer) { return sum + answer.length; }, 0);
      if (got !== size) throw SHORTENED.replace('{path}', path);
      if (answers.length === 1) return answers[0];
      var whole = new Uint8Array(size);
      var at = 0;
      answers.forEach(function (answer) { whole.set(answer, at); at += answer.length; });
      return whole;
    });
  }
  host.fs = {
    BaseDirectory: { AppCache: 16, Download: 8 },
    readFile: function (path, options) {
      return call('open_read', { path: path, options: options || {} }).then(function (opened) {
        // The bytes read are the answer whatever the close says.
        var close = function () { return host.core.invoke('plugin:resources|close', { rid: opened.rid }).catch(function () {}); };
        var read = opened.size === 0 ? Promise.resolve(new Uint8Array(0)) : readPieces(opened.rid, opened.size, path);
        return read.then(
          function (bytes) { return close().then(function () { return bytes; }); },
          function (error) { return close().then(function () { throw error; }); }
        );
      });
    },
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
