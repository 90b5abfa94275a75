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

  function setButton(text) {
    var node = button();
    if (node) node.textContent = text;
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
    var on = element('b');
    on.textContent = 'an';
    status.appendChild(document.createTextNode('Status: '));
    status.appendChild(on);
    status.appendChild(document.createTextNode(' \u00b7 Endpunkt:'));
    var line = element('div');
    line.style.cssText = 'display:flex;gap:4px;align-items:center';
    var field = element('input', 'opt-menu-pill-input', 'opt-mcp-url');
    field.type = 'text';
    field.readOnly = true;
    field.value = url;
    // As wide as the address, so that it shows whole where the window has room.
    field.size = url.length;
    field.style.cssText = 'flex:1 0 auto;min-width:160px';
    var copy = element('button');
    copy.textContent = 'kopieren';
    copy.setAttribute('onclick', 'RAMU3D.mcpSwitch.copyUrl(this)');
    line.appendChild(field);
    line.appendChild(copy);
    box.appendChild(status);
    box.appendChild(line);
    info.textContent = '';
    info.appendChild(box);
    info.dataset.url = url;
  }

  // Set as text, so an error that holds markup characters shows them instead of being parsed.
  function showFailure(error) {
    var info = infoRow();
    if (!info) return;
    var box = element('div');
    box.style.cssText = 'width:100%;color:#b00;font-size:11px';
    box.textContent = 'MCP-Start fehlgeschlagen: ' + (error && error.message !== undefined ? error.message : String(error));
    info.textContent = '';
    info.appendChild(box);
    delete info.dataset.url;
  }

  function toggle() {
    whenBridge(function (mcp) {
      mcp.status().then(function (status) {
        if (status.running) {
          return mcp.stop().then(function () {
            setButton('Aus');
            clearInfo();
          });
        }
        var token = mcp.savedToken() || mcp.makeToken();
        return mcp.start(mcp.savedPort(), token).then(function (started) {
          setButton('An');
          showEndpoint('http://127.0.0.1:' + started.port + '/mcp/' + started.token);
        }, function (error) {
          setButton('Aus');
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
      copyButton.textContent = copied ? 'kopiert' : 'Fehler';
      setTimeout(function () { copyButton.textContent = before; }, FEEDBACK_MS);
    });
  }

  function tryInsert() {
    var menu = document.getElementById('opt-dropdown');
    if (!menu || document.getElementById('opt-mcp-row')) return false;
    var row = element('div', 'opt-menu-row', 'opt-mcp-row');
    var label = element('span', 'opt-menu-label');
    label.textContent = 'MCP (KI-Anbindung):';
    var input = element('div', 'opt-menu-input');
    var toggleButton = element('button', null, 'opt-mcp-btn');
    toggleButton.textContent = 'Aus';
    toggleButton.setAttribute('onclick', 'RAMU3D.mcpSwitch.toggle();');
    input.appendChild(toggleButton);
    row.appendChild(label);
    row.appendChild(input);
    var localeRow = document.getElementById('opt-locale-url-row');
    if (localeRow && localeRow.parentNode === menu) menu.insertBefore(row, localeRow);
    else menu.appendChild(row);
    menu.insertBefore(element('div', 'opt-menu-row', 'opt-mcp-info'), row.nextSibling);
    whenBridge(function (mcp) {
      mcp.status().then(function (status) {
        setButton(status.running || mcp.isEnabled() ? 'An' : 'Aus');
      }, function () {
        // The row keeps "Aus".
      });
    });
    return true;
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

  RAMU3D.mcpSwitch = { toggle: toggle, copyUrl: copyUrl };

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', insertRow);
  else insertRow();
})(window);
