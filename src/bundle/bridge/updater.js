// Host bridge, self-update: added only where the core bridge exists.
(function () {
  'use strict';
  var host = window.__RAMU_HOST__;
  if (!host) return;
  var call = function (command, args) { return host.core.invoke('plugin:updater|' + command, args || {}); };
  host.updater = {
    check: function () { return call('check'); },
    download: function (rid) { return call('download', { rid: rid }); },
    install: function (rid) { return call('install', { rid: rid }); }
  };
})();
