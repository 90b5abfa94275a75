// Host bridge, core modules: runs first in every page the shell loads.
(function () {
  'use strict';
  if (window.__RAMU_HOST__) return;

  // The shell names this page's window and the key of this run, which every call must carry; the key is kept out
  // of the page's reach from here on.
  var init = window.__RAMU_HOST_INIT__ || {};
  delete window.__RAMU_HOST_INIT__;
  var invokeKey = init.invokeKey;
  var windowLabel = init.label || 'main';

  function callText(cmd, args) {
    return JSON.stringify({ cmd: cmd, args: args || {}, key: invokeKey });
  }

  // The shell's message channel answers each posted call with the command's JSON text or rejects with its error text.
  function invoke(cmd, args) {
    var handlers = window.webkit && window.webkit.messageHandlers;
    var channel = handlers && handlers.ramuHost;
    if (!channel) return Promise.reject('host channel missing');
    return channel.postMessage(callText(cmd, args)).then(
      function (reply) { return reply === undefined || reply === null || reply === '' ? null : JSON.parse(reply); },
      function (error) { throw error && error.message !== undefined ? error.message : String(error); }
    );
  }

  // A call that carries bytes (data: a typed array or ArrayBuffer), or is answered with them, goes as a request
  // of the program's own scheme, which takes bytes as they are: the message channel takes text only. Resolves
  // with the answer's JSON value or its bytes (a Uint8Array), rejects with the error text.
  var BYTE_CALLS = '/__host/call';

  function invokeBytes(cmd, args, data) {
    var request = { method: 'POST', headers: { 'X-Ramu-Call': encodeURIComponent(callText(cmd, args)) } };
    if (data !== undefined) request.body = data;
    return fetch(BYTE_CALLS, request).then(function (response) {
      if (!response.ok) return response.text().then(function (text) { throw text; });
      if ((response.headers.get('Content-Type') || '').indexOf('application/octet-stream') === 0) {
        return response.arrayBuffer().then(function (bytes) { return new Uint8Array(bytes); });
      }
      return response.text().then(function (text) { return text === '' ? null : JSON.parse(text); });
    });
  }

  function plugin(area, command, args) {
    return invoke('plugin:' + area + '|' + command, args);
  }

  var listeners = {};
  var nextListenerId = 1;

  var event = {
    listen: function (name, handler) {
      var id = nextListenerId++;
      (listeners[name] = listeners[name] || {})[id] = handler;
      return plugin('event', 'listen', { event: name }).then(function () {
        return function unlisten() { delete listeners[name][id]; };
      });
    },
    emit: function (name, payload) { return plugin('event', 'emit', { event: name, payload: payload }); },
    emitTo: function (target, name, payload) {
      return plugin('event', 'emit_to', { target: target, event: name, payload: payload });
    },
    // Called by the host when it sends an event to this window.
    _deliver: function (name, payload) {
      var handlers = listeners[name] || {};
      Object.keys(handlers).forEach(function (id) {
        try { handlers[id]({ event: name, payload: payload }); } catch (e) { console.error(e); }
      });
    }
  };

  function currentWindow() {
    var call = function (command) {
      return function (args) { return plugin('window', command, args || {}); };
    };
    return {
      label: windowLabel,
      close: call('close'),
      minimize: call('minimize'),
      toggleMaximize: call('toggle_maximize'),
      startDragging: call('start_dragging'),
      isFullscreen: call('is_fullscreen'),
      setFullscreen: function (fullscreen) { return plugin('window', 'set_fullscreen', { value: !!fullscreen }); }
    };
  }

  window.__RAMU_HOST__ = {
    app: {
      getName: function () { return plugin('app', 'name'); },
      getVersion: function () { return plugin('app', 'version'); },
      getIdentifier: function () { return plugin('app', 'identifier'); }
    },
    core: { invoke: invoke, invokeBytes: invokeBytes },
    dpi: {},
    event: event,
    image: {},
    menu: {},
    mocks: {},
    path: {
      downloadDir: function () { return plugin('path', 'resolve_directory', { directory: 'Download' }); },
      appCacheDir: function () { return plugin('path', 'resolve_directory', { directory: 'AppCache' }); }
    },
    tray: {},
    webview: {},
    webviewWindow: { getCurrentWebviewWindow: currentWindow },
    window: { getCurrentWindow: currentWindow }
  };
})();
