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
  host.fs = {
    BaseDirectory: { AppCache: 16, Download: 8 },
    readFile: function (path, options) {
      return callBytes('read_file', { path: path, options: options || {} });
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
