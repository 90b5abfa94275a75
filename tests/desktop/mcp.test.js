'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startApp, waitForWindow } = require('../support/desktop');
const { runClientSession } = require('../support/mcp-client-session');
const { SLOW_MACHINE_MS, until } = require('../support/poll');

// Switches the endpoint on from inside the page, as the options-menu switch does, and reports its address.
const SWITCH_ON = `(function switchOn() {
  if (!window.__nudoMcp) return setTimeout(switchOn, 100);
  window.__nudoMcp.start(0, window.__nudoMcp.makeToken()).then(
    function (started) { window.__report('mcp', started); },
    function (error) { window.__report('mcp-error', String(error)); });
})();`;

test('an MCP client edits the open document of the running program and gets a picture of its view', async (t) => {
  const app = await startApp([], { pageScript: SWITCH_ON });
  t.after(() => app.stop());
  await waitForWindow('NUDO3D maker');
  const started = await app.waitForReport('mcp');
  const url = `http://127.0.0.1:${started.port}/mcp/${started.token}`;

  const wrongToken = await fetch(url.replace(/[0-9a-f]$/, (digit) => (digit === '0' ? '1' : '0')), { method: 'POST', body: '{}' });
  assert.strictEqual(wrongToken.status, 404);
  await runClientSession(url, { documentTimeoutMs: SLOW_MACHINE_MS });
});

// Posts one JSON-RPC body (text) and answers the HTTP status and the parsed body, if any.
async function post(url, body) {
  const response = await fetch(url, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body, signal: AbortSignal.timeout(SLOW_MACHINE_MS),
  });
  const text = await response.text();
  return { status: response.status, retryAfter: response.headers.get('Retry-After'), body: text ? JSON.parse(text) : null };
}

function toolCall(id, name, argumentsText) {
  return `{"jsonrpc":"2.0","id":${id},"method":"tools/call","params":{"name":"${name}","arguments":${argumentsText}}}`;
}

const PING = '{"jsonrpc":"2.0","id":1,"method":"ping"}';

// Connections that send a request one byte every 1.5 s, as long as the test lets them; `rounds` counts the bytes.
function byteByByteClients(port, path, count) {
  const net = require('net');
  const request = `POST ${path} HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}`;
  const sockets = Array.from({ length: count }, () => net.connect(port, '127.0.0.1').on('error', () => {}));
  const state = { rounds: 0 };
  let at = 0;
  const timer = setInterval(() => {
    for (const socket of sockets) if (!socket.destroyed && at < request.length) socket.write(request[at]);
    at += 1;
    state.rounds += 1;
  }, 1500);
  state.stop = () => {
    clearInterval(timer);
    for (const socket of sockets) socket.destroy();
  };
  return state;
}

test('the endpoint answers every request or refuses it at once: slow clients, a flood of pings, hostile tool calls', async (t) => {
  const app = await startApp([], { pageScript: SWITCH_ON });
  t.after(() => app.stop());
  await waitForWindow('NUDO3D maker');
  const started = await app.waitForReport('mcp');
  const path = `/mcp/${started.token}`;
  const url = `http://127.0.0.1:${started.port}${path}`;
  const getFile = async () => {
    const { body } = await post(url, toolCall(1, 'nudo_get_file', '{}'));
    return body.result.isError ? undefined : JSON.parse(body.result.content[0].text).file;
  };
  // A page that is still starting answers without a document.
  const deadline = Date.now() + SLOW_MACHINE_MS;
  let before;
  while (!(before = await getFile())) {
    assert.ok(Date.now() < deadline, 'no open document');
    await new Promise((resolve) => setTimeout(resolve, 250));
  }

  // Refused calls leave the document as it was and the bridge serving the next call.
  const deep = '{"a":'.repeat(100000) + '1' + '}'.repeat(100000);
  const refused = [
    { args: `{"object":{"type":"cube","size":${deep}}}`, name: 'nudo_add_object', error: /^object ist tiefer als 254 Ebenen verschachtelt/ },
    { args: '{"object":{"type":"__proto__"}}', name: 'nudo_add_object', error: /^unbekannter Typ '__proto__'$/ },
    { args: '{"vid":"<img src=x onerror=alert(1)>","patch":{"name":"x"}}', name: 'nudo_update_object', error: /nicht gefunden/ },
    { args: '{"vid":"\\"}]);alert(1)//"}', name: 'nudo_remove_object', error: /nicht gefunden/ },
  ];
  for (const [index, call] of refused.entries()) {
    const answer = await post(url, toolCall(index + 10, call.name, call.args));
    assert.strictEqual(answer.status, 200, call.name);
    assert.strictEqual(answer.body.id, index + 10);
    assert.strictEqual(answer.body.result.isError, true, JSON.stringify(answer.body).slice(0, 300));
    assert.match(JSON.parse(answer.body.result.content[0].text).error, call.error);
  }
  assert.deepStrictEqual(await getFile(), before);
  const hostileName = '</script><img src=x onerror="window.__report(\'error\',1)">';
  const added = await post(url, toolCall(20, 'nudo_add_object', JSON.stringify({ object: { type: 'cube', name: hostileName } })));
  const { file, vid } = JSON.parse(added.body.result.content[0].text);
  assert.deepStrictEqual(file.objects.slice(0, -1), before.objects);
  assert.strictEqual(file.objects.find((object) => object.vid === vid).name, hostileName);

  // 70 clients that send their requests a byte at a time hold no connection for long.
  const slow = byteByByteClients(started.port, path, 70);
  try {
    await until('two bytes of every slow client', () => (slow.rounds >= 2 ? true : undefined));
    const pingedAt = Date.now();
    const ping = await post(url, PING);
    t.diagnostic(`ping behind 70 byte-by-byte clients answered after ${Date.now() - pingedAt} ms`);
    assert.strictEqual(ping.status, 200);
    assert.deepStrictEqual(ping.body, { jsonrpc: '2.0', id: 1, result: {} });
  } finally {
    slow.stop();
  }

  // 100 pings at once: each answered, or refused with 503 and a time to retry.
  const floodAt = Date.now();
  const pings = await Promise.all(Array.from({ length: 100 }, () => post(url, PING)));
  t.diagnostic(`100 concurrent pings: ${pings.filter((p) => p.status === 200).length} answered, all done after ${Date.now() - floodAt} ms`);
  for (const answer of pings) {
    if (answer.status === 200) assert.deepStrictEqual(answer.body, { jsonrpc: '2.0', id: 1, result: {} });
    else assert.deepStrictEqual([answer.status, answer.retryAfter], [503, '1']);
  }
});
