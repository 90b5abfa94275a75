'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { playOnce, startApp, waitForWindow } = require('../support/desktop');
const { runClientSession } = require('../support/mcp-client-session');
const { SLOW_MACHINE_MS, until } = require('../support/poll');

const FIXTURES = path.join(__dirname, '..', 'fixtures', 'mcp');
const englishTexts = JSON.parse(fs.readFileSync(path.join(__dirname, '..', '..', 'app', 'ui', 'locales', 'en-en.json'), 'utf8'));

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

// Opens an empty document, as "New" does, before the endpoint is switched on.
const EMPTY_DOCUMENT = `(function emptyDocument() {
  if (!window.RAMU3D || !RAMU3D.documentLoad || !RAMU3D.tabs || !RAMU3D.tabs.tab1 || !RAMU3D.threem.getScene || !RAMU3D.threem.getScene()) {
    return setTimeout(emptyDocument, 100);
  }
  RAMU3D.documentLoad.show(JSON.parse(JSON.stringify(window.RAMU3DnewfileJson)));
  window.__report('empty', true);
})();`;

// The share of a picture's pixels that are clearly red, read by ImageMagick from a quarter-size copy.
function redShare(png) {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-render-')), 'view.png');
  fs.writeFileSync(file, png);
  const share = execFileSync('convert', [file, '-scale', '25%', '-fx', '(r>g+0.25&&r>b+0.25)?1:0', '-format', '%[fx:mean]', 'info:'], { encoding: 'utf8' });
  fs.rmSync(path.dirname(file), { recursive: true, force: true });
  return Number(share);
}

async function picture(url, id) {
  const { body } = await post(url, toolCall(id, 'nudo_render', '{}'));
  assert.strictEqual(body.result.isError, undefined, JSON.stringify(body).slice(0, 300));
  return { png: Buffer.from(body.result.content[0].data, 'base64'), note: JSON.parse(body.result.content[1].text) };
}

// The render after a change showed an empty view (the change had emptied it for the rebuild); 3 s later the part.
test('nudo_render right after an agent adds a part shows the part', async (t) => {
  const app = await startApp([], { pageScript: EMPTY_DOCUMENT + SWITCH_ON });
  t.after(() => app.stop());
  await waitForWindow('NUDO3D maker');
  await app.waitForReport('empty');
  const started = await app.waitForReport('mcp');
  const url = `http://127.0.0.1:${started.port}/mcp/${started.token}`;
  const empty = await picture(url, 1);
  assert.strictEqual(redShare(empty.png), 0, 'nothing red in the empty view');

  const cube = { type: 'cube', size: { x: 30, y: 30, z: 30 }, color: { color: '#ff0000' } };
  const added = await post(url, toolCall(2, 'nudo_add_object', JSON.stringify({ object: cube })));
  assert.strictEqual(added.body.result.isError, undefined);
  const shown = await picture(url, 3);
  assert.deepStrictEqual(shown.note, { ok: true, hinweis: 'Screenshot der 3D-Ansicht' });
  const share = redShare(shown.png);
  t.diagnostic(`red share of the view right after the add: ${share}`);
  assert.ok(share > 0.005, `the cube is in the picture (red share ${share})`);
});

// Reports the open document whenever another is opened.
const REPORT_DOCUMENT = `(function () {
  var last = null;
  setInterval(function () {
    var file = window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1 && RAMU3D.tabs.tab1.file;
    if (!file || file === last) return;
    last = file;
    window.__report('document', file);
  }, 100);
})();`;

// Saves the open document as the main menu does once the agent has added an object named "speichern".
const SAVE_WHEN_ASKED = `(function () {
  var timer = setInterval(function () {
    var file = window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1 && RAMU3D.tabs.tab1.file;
    if (!file || !file.objects.some(function (object) { return object.name === 'speichern'; })) return;
    clearInterval(timer);
    RAMU3D.menu.saveAs();
  }, 100);
})();`;

const fixtureBody = (name) => fs.readFileSync(path.join(FIXTURES, name), 'utf8');

// A name that was a record was stored, and the saved file was one the program refused to open; a duplicate
// "method" let 60 renders disguised as a listing past the page's queue bound.
test('bodies of a hostile agent are refused naming the field, and the document saves as a file that opens again', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-mcp-save-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const answer = path.join(folder, 'gespeichert');
  const app = await startApp([], { pageScript: SWITCH_ON + SAVE_WHEN_ASKED, env: { RAMU_TEST_DIALOG_ANSWER: answer } });
  t.after(() => app.stop());
  await waitForWindow('NUDO3D maker');
  const started = await app.waitForReport('mcp');
  const url = `http://127.0.0.1:${started.port}/mcp/${started.token}`;
  while ((await post(url, toolCall(1, 'nudo_get_file', '{}'))).body.result.isError) await new Promise((resolve) => setTimeout(resolve, 250));
  // The update's body names the start document's first cube.
  const cube = JSON.parse(fixtureBody('update-type-record.body.json')).params.arguments.vid;
  const before = (await post(url, toolCall(2, 'nudo_get_file', '{}'))).body;
  const cubeBefore = JSON.parse(before.result.content[0].text).file.objects.find((object) => object.vid === cube);
  assert.strictEqual(cubeBefore.type, 'cube');

  const refused = [
    { body: 'mcp-add-name-record.body.json', error: 'object.name muss string, number oder null sein, ist aber object', field: 'object.name' },
    { body: 'update-type-record.body.json', error: 'patch.type muss string sein, ist aber object', field: 'patch.type' },
  ];
  for (const row of refused) {
    const { status, body } = await post(url, fixtureBody(row.body));
    assert.strictEqual(status, 200, row.body);
    assert.strictEqual(body.result.isError, true, row.body);
    assert.deepStrictEqual(JSON.parse(body.result.content[0].text), { error: row.error, feld: row.field }, row.body);
  }

  const disguised = fixtureBody('dup-method-bypass.body.txt');
  const answers = await Promise.all(Array.from({ length: 60 }, () => post(url, disguised)));
  for (const { status, body } of answers) {
    assert.strictEqual(status, 400);
    assert.deepStrictEqual([body.id, body.error.code], [1, -32600]);
  }

  await post(url, toolCall(3, 'nudo_add_object', '{"object":{"type":"sphere","name":"speichern"}}'));
  const written = `${answer}.nudo`;
  const text = await until(`${written} written`, () => (fs.existsSync(written) && fs.statSync(written).size > 0 ? fs.readFileSync(written, 'utf8') : undefined));
  const saved = JSON.parse(text);
  assert.deepStrictEqual(saved.objects.find((object) => object.vid === cube), cubeBefore);
  assert.ok(saved.objects.every((object) => typeof object.name === 'string'));

  const again = await startApp([written], { pageScript: REPORT_DOCUMENT });
  t.after(() => again.stop());
  const [opened] = await again.waitForReports('document', (documents) => documents.length > 0);
  assert.deepStrictEqual(opened.objects, saved.objects, 'the saved file is the document the program opens');
});

// Each run: the first switches the endpoint on with the options menu's button; every run reports the MCP rows once
// the switch has shown what the start at load came to.
const MCP_ROWS = playOnce(`
  var button = await until(function () { return window.__nudoMcp && document.getElementById('opt-mcp-btn'); });
  // The text the button is made with, before the switch learns what runs.
  var off = RAMU3D.locale.text('optMenu.mcpOff', 'Aus');
  if (localStorage.getItem('nudo3d.mcp.enabled') !== '1') button.click();
  await until(function () { return button.textContent !== off; });
  var url = document.getElementById('opt-mcp-url');
  window.__report('rows', {
    label: document.querySelector('#opt-mcp-row .opt-menu-label').textContent,
    button: button.textContent,
    info: document.getElementById('opt-mcp-info').textContent,
    url: url ? url.value : null,
  });
`);

// After a restart the button read "An" with no address until switched off and on; the menu spoke German in an
// English session.
test('with MCP left on, a restart starts the endpoint on its saved port and the options menu shows it in the session language', async (t) => {
  const first = await startApp([], { pageScript: MCP_ROWS });
  let running = first;
  t.after(() => running.stop());
  const expected = (url) => ({
    label: englishTexts['optMenu.mcpLabel'],
    button: englishTexts['optMenu.mcpOn'],
    info: `${englishTexts['optMenu.mcpStatus']} ${englishTexts['optMenu.mcpRunning']} \u00b7 ${englishTexts['optMenu.mcpEndpoint']}${englishTexts['optMenu.mcpCopy']}`,
    url,
  });
  const switchedOn = await first.waitForReport('rows');
  assert.match(switchedOn.url, /^http:\/\/127\.0\.0\.1:\d+\/mcp\/[0-9a-f]{36}$/);
  assert.deepStrictEqual(switchedOn, expected(switchedOn.url));
  assert.strictEqual((await fetch(switchedOn.url, { method: 'GET' })).status, 405);
  await first.stop({ keepHome: true });

  running = await startApp([], { pageScript: MCP_ROWS, home: first.home });
  assert.deepStrictEqual(await running.waitForReport('rows'), expected(switchedOn.url));
  const ping = await post(switchedOn.url, PING);
  assert.deepStrictEqual([ping.status, ping.body], [200, { jsonrpc: '2.0', id: 1, result: {} }]);
});
