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

// Sends one request as it stands and answers what comes back until the endpoint closes the connection.
function rawRequest(port, text) {
  const net = require('net');
  return new Promise((resolve, reject) => {
    let answer = '';
    const socket = net.connect(port, '127.0.0.1', () => socket.write(text));
    socket.on('data', (chunk) => (answer += chunk));
    socket.on('end', () => resolve(answer));
    socket.on('error', reject);
  });
}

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

  // Refused calls leave the document as it was and the bridge serving the next call. A list of 10^6 numbers (two
  // megabytes) grew the web process past 16 GB, one of 10^5 took 6 s and 3 GB.
  const deep = '{"a":'.repeat(100000) + '1' + '}'.repeat(100000);
  const numbers = (count) => `[${'1,'.repeat(count - 1)}1]`;
  const refused = [
    { args: `{"object":{"type":"cube","size":${deep}}}`, name: 'nudo_add_object', error: /^object ist tiefer als 254 Ebenen verschachtelt/ },
    { args: `{"object":{"type":"cube","name":"h","tags":${numbers(1000000)}}}`, name: 'nudo_add_object',
      error: /^zu viele Eintraege in object\.tags: 1000000 \(hoechstens 10000\)$/ },
    { args: `{"object":{"type":"cube","name":"h","tags":${numbers(100000)}}}`, name: 'nudo_add_object',
      error: /^zu viele Eintraege in object\.tags: 100000 \(hoechstens 10000\)$/ },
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

  // A megabyte of "{{" that never close held the page for minutes, and the calls after it failed; an id nested
  // 100,000 deep was answered with the text of a stack overflow, params null with a raw TypeError.
  const unclosed = `= ${'{{'.repeat(500000)}`;
  const stalled = await post(url, toolCall(31, 'nudo_add_object', JSON.stringify({ object: { type: 'cube', name: 'stall', size: { x: unclosed, y: 1, z: 1 } } })));
  assert.strictEqual(stalled.status, 200);
  assert.strictEqual(stalled.body.result.isError, undefined);
  assert.strictEqual((await getFile()).objects.find((object) => object.name === 'stall').size.x, unclosed);
  const deepId = await post(url, `{"jsonrpc":"2.0","id":${'['.repeat(100000)}${']'.repeat(100000)},"method":"ping"}`);
  assert.deepStrictEqual([deepId.body.id, deepId.body.error.code], [null, -32600]);
  const nullParams = await post(url, '{"jsonrpc":"2.0","id":32,"method":"tools/call","params":null}');
  assert.deepStrictEqual([nullParams.body.id, nullParams.body.error.code], [32, -32602]);

  // What a page of another site sends after DNS rebinding, and a request of two lengths.
  const headerRows = [
    { headers: `Host: 127.0.0.1:${started.port}`, status: 200 },
    { headers: `Host: localhost:${started.port}\r\nOrigin: http://localhost:${started.port}`, status: 200 },
    { headers: 'Host: rebind.evil.example', status: 403 },
    { headers: `Host: 127.0.0.1:${started.port}\r\nOrigin: http://evil.example`, status: 403 },
    { headers: `Host: 127.0.0.1:${started.port}\r\nOrigin: null`, status: 403 },
    { headers: '', status: 400 },
    { headers: `Host: 127.0.0.1:${started.port}\r\nContent-Length: ${PING.length}`, status: 400 },
  ];
  for (const row of headerRows) {
    const answer = await rawRequest(started.port, `POST ${path} HTTP/1.1\r\n${row.headers ? `${row.headers}\r\n` : ''}` +
      `Content-Type: application/json\r\nContent-Length: ${PING.length}\r\n\r\n${PING}`);
    assert.match(answer, new RegExp(`^HTTP/1\\.1 ${row.status} `), row.headers);
  }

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

// The page works on one call for three times the endpoint's wait (here 3 s). It used to be handed the calls after
// it at once, each to time out behind it; now the next waits for the page, refused with a time to retry meanwhile,
// and is served once the page is free, seeing what the slow call did. Pings are answered all the while.
const SLOW_CALL = `(function slowCalls() {
  if (!window.RAMU3D || !RAMU3D.mcpTools) return setTimeout(slowCalls, 50);
  var call = RAMU3D.mcpTools.callTool;
  RAMU3D.mcpTools.callTool = function (name, args) {
    if (args && args.object && args.object.name === 'langsam') {
      var until = performance.now() + 9000;
      while (performance.now() < until);
    }
    return call.apply(this, arguments);
  };
})();`;

test('a call the page answers late keeps the page to itself and the next call is served once the page is free', async (t) => {
  const app = await startApp([], { pageScript: SWITCH_ON + SLOW_CALL, env: { RAMU_TEST_MCP_REPLY_TIMEOUT_MS: '3000' } });
  t.after(() => app.stop());
  await waitForWindow('NUDO3D maker');
  const started = await app.waitForReport('mcp');
  const url = `http://127.0.0.1:${started.port}/mcp/${started.token}`;
  const getFile = () => post(url, toolCall(2, 'nudo_get_file', '{}'));
  // A page that is still starting answers without a document.
  while ((await getFile()).body.result.isError) await new Promise((resolve) => setTimeout(resolve, 250));

  const slow = await post(url, toolCall(1, 'nudo_add_object', '{"object":{"type":"cube","name":"langsam"}}'));
  assert.strictEqual(slow.status, 504);
  assert.strictEqual(slow.body.id, 1);
  const ping = await post(url, PING);
  assert.deepStrictEqual([ping.status, ping.body], [200, { jsonrpc: '2.0', id: 1, result: {} }]);
  const answers = [];
  for (;;) {
    const answer = await getFile();
    answers.push(answer.status);
    if (answer.status !== 503) {
      assert.strictEqual(answer.status, 200, answers.join(' '));
      assert.ok(JSON.parse(answer.body.result.content[0].text).file.objects.some((object) => object.name === 'langsam'));
      break;
    }
    assert.strictEqual(answer.retryAfter, '1');
    await new Promise((resolve) => setTimeout(resolve, 1000));
  }
  t.diagnostic(`answers to the call after the slow one: ${answers.join(' ')}`);
});
