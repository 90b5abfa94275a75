// Host bridge, file access: added only where the core bridge exists.
(function () {
  'use strict';
  var host = window.__RAMU_HOST__;
  if (!host) return;
  var call = function (command, args) { return host.core.invoke('plugin:fs|' + command, args || {}); };
  // Bytes cross the channel as Base64 text.
  function toBase64(bytes) {
    var view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    var text = '';
    for (var i = 0; i < view.length; i += 8192) text += String.fromCharCode.apply(null, view.subarray(i, i + 8192));
    return btoa(text);
  }
  function fromBase64(text) {
    var binary = atob(text || '');
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }
  host.fs = {
    BaseDirectory: { AppCache: 16, Download: 8 },
    readFile: function (path, options) {
      return call('read_file', { path: path, options: options || {} }).then(fromBase64);
    },
    writeFile: function (path, data, options) {
      return call('write_file', { path: path, data: toBase64(data), options: options || {} });
    },
    remove: function (path, options) { return call('remove', { path: path, options: options || {} }); },
    open: function (path, options) { return call('open', { path: path, options: options || {} }); },
    write: function (rid, data) { return call('write', { rid: rid, data: toBase64(data) }); },
    seek: function (rid, offset, whence) { return call('seek', { rid: rid, offset: offset, whence: whence }); },
    exists: function (path, options) { return call('exists', { path: path, options: options || {} }); },
    // A handle from open is a resource of the shell; closing it ends the shell's hold on the file.
    close: function (rid) { return host.core.invoke('plugin:resources|close', { rid: rid }); }
  };
})();
