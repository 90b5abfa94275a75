// The MCP row of the options menu: switches the endpoint on and off and shows its address with a copy
// button. Present only inside the desktop shell.
(function (root) {
  'use strict';
  var host = root.__RAMU_HOST__;
  if (!host || !host.core || typeof host.core.invoke !== 'function') return;
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var document = root.document;

  var POLL_MS = 100;
  var BRIDGE_LOOKS = 41;
  var INSERT_RETRIES = 101;
  var FEEDBACK_MS = 1200;

  // The row's texts: their keys in the options menu's part of the locale, and the German ones.
  var TEXTS = {
    label: ['mcpLabel', 'MCP (KI-Anbindung):'],
    on: ['mcpOn', 'An'],
    off: ['mcpOff', 'Aus'],
    status: ['mcpStatus', 'Status:'],
    running: ['mcpRunning', 'an'],
    endpoint: ['mcpEndpoint', 'Endpunkt:'],
    copy: ['mcpCopy', 'kopieren'],
    copied: ['mcpCopied', 'kopiert'],
    copyFailed: ['mcpCopyFailed', 'Fehler'],
    startFailed: ['mcpStartFailed', 'MCP-Start fehlgeschlagen:'],
  };
  // The elements that show a text, by id.
  var LABELS = { 'opt-mcp-status': 'status', 'opt-mcp-running': 'running', 'opt-mcp-endpoint': 'endpoint', 'opt-mcp-copy': 'copy' };

  function text(name) {
    var locale = RAMU3D.locale;
    var entry = TEXTS[name];
    return locale && typeof locale.text === 'function' ? locale.text('optMenu.' + entry[0], entry[1]) : entry[1];
  }

  // Calls fn with the bridge once it exists; gives up quietly when it never appears.
  function whenBridge(fn) {
    if (root.__nudoMcp) return fn(root.__nudoMcp);
    var looks = 0;
    var timer = setInterval(function () {
      looks++;
      if (root.__nudoMcp) {
        clearInterval(timer);
        fn(root.__nudoMcp);
      } else if (looks >= BRIDGE_LOOKS) {
        clearInterval(timer);
      }
    }, POLL_MS);
  }

  function element(tag, className, id) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (id) node.id = id;
    return node;
  }

  function button() {
    return document.getElementById('opt-mcp-btn');
  }

  function infoRow() {
    return document.getElementById('opt-mcp-info');
  }

  // "on" or "off"; the button keeps its state, so that a change of language writes its text again.
  function setButton(state) {
    var node = button();
    if (!node) return;
    node.setAttribute('data-state', state);
    node.textContent = text(state);
  }

  function labelled(tag, id, name) {
    var node = element(tag, null, id);
    node.textContent = text(name);
    return node;
  }

  function clearInfo() {
    var info = infoRow();
    if (!info) return;
    info.textContent = '';
    delete info.dataset.url;
  }

  function showEndpoint(url) {
    var info = infoRow();
    if (!info) return;
    var box = element('div');
    box.style.cssText = 'width:100%;margin-top:4px;font-size:11px;line-height:1.5';
    var status = element('div');
    status.appendChild(labelled('span', 'opt-mcp-status', 'status'));
    status.appendChild(document.createTextNode(' '));
    status.appendChild(labelled('b', 'opt-mcp-running', 'running'));
    status.appendChild(document.createTextNode(' \u00b7 '));
    status.appendChild(labelled('span', 'opt-mcp-endpoint', 'endpoint'));
    var line = element('div');
    line.style.cssText = 'display:flex;gap:4px;align-items:center';
    var field = element('input', 'opt-menu-pill-input', 'opt-mcp-url');
    field.type = 'text';
    field.readOnly = true;
    field.value = url;
    // As wide as the address, so that it shows whole where the window has room.
    field.size = url.length;
    field.style.cssText = 'flex:1 0 auto;min-width:160px';
    var copy = labelled('button', 'opt-mcp-copy', 'copy');
    copy.setAttribute('onclick', 'RAMU3D.mcpSwitch.copyUrl(this)');
    line.appendChild(field);
    line.appendChild(copy);
    box.appendChild(status);
    box.appendChild(line);
    info.textContent = '';
    info.appendChild(box);
    info.dataset.url = url;
  }

  function messageOf(error) {
    return error && error.message !== undefined ? error.message : String(error);
  }

  function failureText(message) {
    return text('startFailed') + ' ' + message;
  }

  // Set as text, so an error that holds markup characters shows them instead of being parsed.
  function showFailure(error) {
    var info = infoRow();
    if (!info) return;
    var box = element('div', null, 'opt-mcp-failure');
    box.style.cssText = 'width:100%;color:#b00;font-size:11px';
    box.dataset.message = messageOf(error);
    box.textContent = failureText(box.dataset.message);
    info.textContent = '';
    info.appendChild(box);
    delete info.dataset.url;
  }

  function endpointUrl(port, token) {
    return 'http://127.0.0.1:' + port + '/mcp/' + token;
  }

  function toggle() {
    whenBridge(function (mcp) {
      mcp.status().then(function (status) {
        if (status.running) {
          return mcp.stop().then(function () {
            setButton('off');
            clearInfo();
          });
        }
        var token = mcp.savedToken() || mcp.makeToken();
        return mcp.start(mcp.savedPort(), token).then(function (started) {
          setButton('on');
          showEndpoint(endpointUrl(started.port, started.token));
        }, function (error) {
          setButton('off');
          showFailure(error);
        });
      }, function () {
        // Without a status the button keeps what it shows.
      });
    });
  }

  function copyWithCommand(text) {
    try {
      var area = document.createElement('textarea');
      area.value = text;
      document.body.appendChild(area);
      area.select();
      var copied = document.execCommand('copy');
      area.remove();
      return Promise.resolve(copied);
    } catch (e) {
      return Promise.resolve(false);
    }
  }

  function copyUrl(copyButton) {
    var info = infoRow();
    var url = info && info.dataset.url;
    if (!url) return;
    var clipboard = root.navigator && root.navigator.clipboard;
    var copying = clipboard && typeof clipboard.writeText === 'function'
      ? clipboard.writeText(url).then(function () { return true; }, function () { return false; })
      : copyWithCommand(url);
    copying.then(function (copied) {
      if (!copyButton) return;
      var before = copyButton.textContent;
      copyButton.textContent = text(copied ? 'copied' : 'copyFailed');
      setTimeout(function () { copyButton.textContent = before; }, FEEDBACK_MS);
    });
  }

  function tryInsert() {
    var menu = document.getElementById('opt-dropdown');
    if (!menu || document.getElementById('opt-mcp-row')) return false;
    var row = element('div', 'opt-menu-row', 'opt-mcp-row');
    var label = element('span', 'opt-menu-label');
    label.textContent = text('label');
    var input = element('div', 'opt-menu-input');
    var toggleButton = element('button', null, 'opt-mcp-btn');
    toggleButton.setAttribute('data-state', 'off');
    toggleButton.textContent = text('off');
    toggleButton.setAttribute('onclick', 'RAMU3D.mcpSwitch.toggle();');
    input.appendChild(toggleButton);
    row.appendChild(label);
    row.appendChild(input);
    var localeRow = document.getElementById('opt-locale-url-row');
    if (localeRow && localeRow.parentNode === menu) menu.insertBefore(row, localeRow);
    else menu.appendChild(row);
    menu.insertBefore(element('div', 'opt-menu-row', 'opt-mcp-info'), row.nextSibling);
    // The row shows what the start at load came to: the endpoint with its address, or why it did not start.
    whenBridge(function (mcp) {
      mcp.afterAutostart().then(function (failed) {
        return mcp.status().then(function (status) {
          if (status.running) {
            setButton('on');
            showEndpoint(endpointUrl(status.port, status.token));
          } else if (failed) {
            showFailure(failed);
          }
        });
      }).catch(function () {
        // Without a status the row keeps "off".
      });
    });
    return true;
  }

  // After a change of language.
  function relabel() {
    var label = document.querySelector('#opt-mcp-row .opt-menu-label');
    if (label) label.textContent = text('label');
    var node = button();
    if (node) setButton(node.getAttribute('data-state') === 'on' ? 'on' : 'off');
    Object.keys(LABELS).forEach(function (id) {
      var shown = document.getElementById(id);
      if (shown) shown.textContent = text(LABELS[id]);
    });
    var failure = document.getElementById('opt-mcp-failure');
    if (failure) failure.textContent = failureText(failure.dataset.message);
  }

  // The options menu appears once the locale and the start document are loaded.
  function insertRow() {
    if (tryInsert()) return;
    var retries = 0;
    var timer = setInterval(function () {
      retries++;
      if (tryInsert() || retries >= INSERT_RETRIES) clearInterval(timer);
    }, POLL_MS);
  }

  RAMU3D.mcpSwitch = { toggle: toggle, copyUrl: copyUrl, relabel: relabel };

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', insertRow);
  else insertRow();
})(window);
