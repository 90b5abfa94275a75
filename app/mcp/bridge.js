// The page's half of the MCP endpoint: answers the JSON-RPC requests the host hands over, starts and stops
// the endpoint, and keeps the user's on/off choice, port and token. Present only inside the desktop shell.
(function (root) {
  'use strict';
  var host = root.__RAMU_HOST__;
  if (!host || !host.core || typeof host.core.invoke !== 'function') return;
  var invoke = host.core.invoke;

  var KEY_ENABLED = 'nudo3d.mcp.enabled';
  var KEY_PORT = 'nudo3d.mcp.port';
  var KEY_TOKEN = 'nudo3d.mcp.token';
  var DEFAULT_PROTOCOL = '2025-06-18';
  var INSTRUCTIONS = [
    'nudo3d-Konstruktions-Regeln (Kurzfassung, Details siehe Dokumentation):',
    '1. Bevorzugt 2D + Platte: Bauteile aus 2D-Profileren (rectangle, circle, triangle2d,',
    '   text, svg, merge2d) und dem plate-Objekt (outershell + innercuts) konstruieren.',
    '   Die Platte ist das direkte Abbild einer CNC-Bearbeitung von Alu-Platten: Kontur',
    '   (outershell), Durchgaenge/Senkloecher (innercuts, depth 0 = durchgehend), 45°-Fasen',
    '   (faseTop*). 3D-Booleans nur, wenn es nicht als Platte geht.',
    '2. 2D-Hilfsobjekte (Grundrisse, Schnitte) immer visible:false.',
    '3. Booleans (subtract/union/intersect): nach dem Anlegen ALLE Eingabe-Objekte',
    '   (Basis UND Werkzeuge) auf visible:false setzen - die App rendert sonst die',
    '   sichtbaren Eingaben als Roh-Geometrie UEBER das Ergebnis. Unsichtbare Objekte',
    '   nehmen trotzdem am Boolean teil; visible ist rein darstellerisch.',
    '4. includepart: bindet eine .nudo-Attachment als Teil ein (attachmentVid); partvalues',
    '   ueberschreibt deren Parameter, sodass dieselbe Sub-nudo mehrfach mit unterschiedlichen',
    '   Werten nutzbar ist. Sinn: Gruppen/Trennung, Uebersichtlichkeit, Wiederverwendung.',
    '   Grenze: Objekte INNERHALB von Attachments sind per MCP nicht adressierbar (base64) -',
    '   die Sub-nudo als eigenes Dokument bearbeiten und dann einbinden.',
    '5. vid-Konvention: vid + Zeitstempel in ms (vid + Date.now(), optional _<zufall),',
    '   nie Wortnamen. Beim Anlegen weglassen - der Server vergibt.',
  ].join('\n');

  function readSetting(key) {
    try {
      return root.localStorage.getItem(key);
    } catch (e) {
      return null;
    }
  }

  function messageOf(error) {
    return error && error.message !== undefined ? error.message : String(error);
  }

  function isRecord(value) {
    return value !== null && typeof value === 'object' && !Array.isArray(value);
  }

  function rpcError(code, message) {
    return { error: { code: code, message: message } };
  }

  // What is wrong with a request's id or method, else null. An id that is no text, number or null could not be
  // echoed (one nested deep would overflow the answer's writer), so such a request is answered with the id null.
  function invalidRequest(message) {
    var id = message.id;
    if (id !== undefined && id !== null && typeof id !== 'string' && typeof id !== 'number') {
      return 'Ungueltige Anfrage: id muss Text, Zahl oder null sein';
    }
    if (message.method !== undefined && typeof message.method !== 'string') return 'Ungueltige Anfrage: method muss Text sein';
    return null;
  }

  function invalidToolParams(params) {
    if (!isRecord(params) || typeof params.name !== 'string') return 'Ungueltige Parameter: params muss ein Objekt mit dem Text name sein';
    if (params.arguments !== undefined && params.arguments !== null && !isRecord(params.arguments)) {
      return 'Ungueltige Parameter: arguments muss ein Objekt sein';
    }
    return null;
  }

  function thrownResult(error) {
    return { content: [{ type: 'text', text: JSON.stringify({ error: messageOf(error) }) }], isError: true };
  }

  function isPromise(value) {
    return Boolean(value) && typeof value.then === 'function';
  }

  // A thrown tool is answered as a failed tool result, not as a JSON-RPC error; so is a rejected promise of one.
  function runTool(params, timeLimitMs) {
    try {
      var args = params.arguments === undefined || params.arguments === null ? {} : params.arguments;
      var result = root.RAMU3D.mcpTools.callTool(params.name, args, timeLimitMs);
      return isPromise(result) ? result.then(null, thrownResult) : result;
    } catch (e) {
      return thrownResult(e);
    }
  }

  function toolCall(params, timeLimitMs) {
    var invalid = invalidToolParams(params);
    return invalid ? rpcError(-32602, invalid) : { result: runTool(params, timeLimitMs) };
  }

  function initializeResult(params) {
    var asked = params && params.protocolVersion;
    return {
      protocolVersion: asked || DEFAULT_PROTOCOL,
      capabilities: { tools: {} },
      serverInfo: { name: 'nudo3d', version: '1.0.0' },
      instructions: INSTRUCTIONS,
    };
  }

  function responseText(id, answer) {
    var response = { jsonrpc: '2.0', id: id };
    if (answer.error) response.error = answer.error;
    else response.result = answer.result;
    return JSON.stringify(response);
  }

  // The response text for one request body, or a promise of it; empty when nothing is to be answered.
  function payloadFor(text, timeLimitMs) {
    var message;
    try {
      message = JSON.parse(text);
    } catch (e) {
      return JSON.stringify({ jsonrpc: '2.0', id: null, error: { code: -32700, message: 'Parse error: ' + e.message } });
    }
    // Plain values and batches carry no method and no id.
    if (!isRecord(message)) return '';
    var invalid = invalidRequest(message);
    if (invalid) return JSON.stringify({ jsonrpc: '2.0', id: null, error: rpcError(-32600, invalid).error });
    var answer;
    switch (message.method) {
      case 'initialize':
        answer = { result: initializeResult(message.params) };
        break;
      case 'notifications/initialized':
      case 'notifications/cancelled':
        return '';
      case 'ping':
        answer = { result: {} };
        break;
      case 'tools/list':
        answer = { result: { tools: root.RAMU3D.mcpTools.definitions } };
        break;
      case 'tools/call':
        answer = toolCall(message.params, timeLimitMs);
        break;
      default:
        answer = rpcError(-32601, "unbekannte Methode '" + message.method + "'");
    }
    if (message.id === undefined || message.id === null) return '';
    if (!isPromise(answer.result)) return responseText(message.id, answer);
    return answer.result.then(function (result) { return responseText(message.id, { result: result }); });
  }

  function internalError(error) {
    return JSON.stringify({ jsonrpc: '2.0', id: null, error: { code: -32603, message: messageOf(error) } });
  }

  function reply(id, payload) {
    try {
      invoke('mcp_rpc_reply', { id: id, payload: payload }).catch(function () {
        // Refused replies (a request that timed out) need no report: the client already has its answer.
      });
    } catch (e) {
      console.error('[MCP_app] rpc_reply:', e);
    }
  }

  var mcp = {
    // timeLimitMs: how long the host waits for this answer.
    _onMsg: function (id, text, timeLimitMs) {
      var payload;
      try {
        payload = payloadFor(text, timeLimitMs);
      } catch (e) {
        payload = internalError(e);
      }
      if (!isPromise(payload)) return reply(id, payload);
      payload.then(function (answered) { reply(id, answered); }, function (e) { reply(id, internalError(e)); });
    },
    start: function (port, token) {
      return invoke('mcp_start', { port: port || 0, token: token }).then(function (started) {
        try {
          root.localStorage.setItem(KEY_PORT, String(started.port));
          root.localStorage.setItem(KEY_TOKEN, started.token);
          root.localStorage.setItem(KEY_ENABLED, '1');
        } catch (e) {
          // Without storage the endpoint runs all the same; only the next load forgets it.
        }
        return started;
      });
    },
    stop: function () {
      try {
        root.localStorage.setItem(KEY_ENABLED, '0');
      } catch (e) {
        // Stopping matters more than remembering it.
      }
      return invoke('mcp_stop', {});
    },
    status: function () {
      return invoke('mcp_status', {});
    },
    isEnabled: function () {
      return readSetting(KEY_ENABLED) === '1';
    },
    savedPort: function () {
      var digits = /^[0-9]+/.exec(readSetting(KEY_PORT) || '');
      return digits ? parseInt(digits[0], 10) : 0;
    },
    savedToken: function () {
      return readSetting(KEY_TOKEN) || '';
    },
    makeToken: function () {
      var bytes = new Uint8Array(18);
      root.crypto.getRandomValues(bytes);
      return Array.prototype.map.call(bytes, function (byte) { return (byte < 16 ? '0' : '') + byte.toString(16); }).join('');
    },
    // Settles once the start at load has ended: with null (started, or nothing to start) or the start's error.
    afterAutostart: function () {
      return autostartEnded;
    },
  };
  root.__nudoMcp = mcp;

  var endAutostart;
  var autostartEnded = new Promise(function (resolve) { endAutostart = resolve; });

  // Restarts the endpoint the user left switched on; a taken saved port falls back to a free one.
  function autostart() {
    if (!mcp.isEnabled()) return endAutostart(null);
    var token = mcp.savedToken() || mcp.makeToken();
    var port = mcp.savedPort();
    var failed = function (error) {
      console.error('[MCP_app] Autostart fehlgeschlagen:', error);
      return error;
    };
    mcp.start(port, token).then(function (started) {
      console.log('[MCP_app] aktiv: http://127.0.0.1:' + started.port + '/mcp/');
      return null;
    }, function (error) {
      if (port === 0) return failed(error);
      return mcp.start(0, token).then(function (started) {
        console.warn('[MCP_app] gespeicherter Port belegt - Auto-Port:', started.port);
        return null;
      }, failed);
    }).then(endAutostart);
  }

  if (root.document.readyState === 'loading') root.document.addEventListener('DOMContentLoaded', autostart);
  else autostart();
})(window);
