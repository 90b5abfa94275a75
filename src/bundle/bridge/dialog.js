// Host bridge, native dialogs: added only where the core bridge exists.
(function () {
  'use strict';
  var host = window.__RAMU_HOST__;
  if (!host) return;
  var call = function (command, args) { return host.core.invoke('plugin:dialog|' + command, args || {}); };
  host.dialog = {
    open: function (options) { return call('open', { options: options || {} }); },
    save: function (options) { return call('save', { options: options || {} }); },
    message: function (text, options) { return call('message', { message: String(text), options: options || {} }); },
    ask: function (text, options) { return call('ask', { message: String(text), options: options || {} }); },
    confirm: function (text, options) { return call('confirm', { message: String(text), options: options || {} }); }
  };
})();
