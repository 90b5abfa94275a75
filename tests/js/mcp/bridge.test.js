'use strict';
const test = require('node:test');
const assert = require('node:assert');
const vm = require('vm');
const { createMcpPage, standInHost, memoryStorage, fixtureDocument } = require('../../support/mcp-page');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

const settle = () => new Promise((resolve) => setImmediate(resolve));

// A page inside the shell; `answer` stands in for the host's commands.
function shellPage(answer, options = {}) {
  const host = standInHost(answer);
  const page = createMcpPage({ host, ...options });
  return { ...page, host, mcp: page.context.__nudoMcp };
}

// The payload the bridge sends back for one request body.
async function payloadOf(page, body, id = 1) {
  page.host.calls.length = 0;
  page.mcp._onMsg(id, body);
  await settle();
  const replies = page.host.calls.filter((call) => call.cmd === 'mcp_rpc_reply');
  assert.strictEqual(replies.length, 1, body);
  assert.strictEqual(replies[0].args.id, id);
  return replies[0].args.payload;
}

const RPC_ROWS = [
  { body: '{"jsonrpc":"2.0","id":0,"method":"ping"}', payload: '{"jsonrpc":"2.0","id":0,"result":{}}' },
  { body: '{"jsonrpc":"2.0","id":null,"method":"ping"}', payload: '' },
  { body: '{"id":"a-1","method":"ping"}', payload: '{"jsonrpc":"2.0","id":"a-1","result":{}}' },
  { body: '42', payload: '' },
  { body: 'null', payload: '' },
  { body: 'true', payload: '' },
  { body: '"text"', payload: '' },
  { body: '[]', payload: '' },
  { body: '[{"jsonrpc":"2.0","id":1,"method":"ping"}]', payload: '' },
  { body: '{"jsonrpc":"2.0","id":3,"method":"notifications/initialized"}', payload: '' },
  { body: '{"jsonrpc":"2.0","method":"notifications/cancelled","params":{}}', payload: '' },
  { body: '{"jsonrpc":"2.0","id":7,"method":"foo/bar"}', payload: '{"jsonrpc":"2.0","id":7,"error":{"code":-32601,"message":"unbekannte Methode \'foo/bar\'"}}' },
  { body: '{"jsonrpc":"2.0","method":"foo/bar"}', payload: '' },
  { body: '{"jsonrpc":"2.0","id":8}', payload: '{"jsonrpc":"2.0","id":8,"error":{"code":-32601,"message":"unbekannte Methode \'undefined\'"}}' },
  {
    body: '{"jsonrpc":"2.0","id":2,"method":"initialize","params":{"protocolVersion":"2024-11-05"}}',
    payload: /^\{"jsonrpc":"2\.0","id":2,"result":\{"protocolVersion":"2024-11-05","capabilities":\{"tools":\{\}\},"serverInfo":\{"name":"nudo3d","version":"1\.0\.0"\},"instructions":"nudo3d-Konstruktions-Regeln /,
  },
  { body: '{"jsonrpc":"2.0","id":2,"method":"initialize","params":{"protocolVersion":""}}', payload: /"protocolVersion":"2025-06-18"/ },
  { body: '{"jsonrpc":"2.0","id":2,"method":"initialize"}', payload: /"protocolVersion":"2025-06-18"/ },
  { body: '', payload: /^\{"jsonrpc":"2\.0","id":null,"error":\{"code":-32700,"message":"Parse error: [^"]+"\}\}$/ },
  // An id that is no text, number or null, and a method that is no text, make an invalid request, answered with id null.
  { body: `{"jsonrpc":"2.0","id":${'['.repeat(100000)}${']'.repeat(100000)},"method":"ping"}`,
    payload: '{"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Ungueltige Anfrage: id muss Text, Zahl oder null sein"}}' },
  { body: '{"jsonrpc":"2.0","id":true,"method":"ping"}', payload: /^\{"jsonrpc":"2\.0","id":null,"error":\{"code":-32600,/ },
  { body: `{"jsonrpc":"2.0","id":4,"method":${'['.repeat(100000)}${']'.repeat(100000)}}`,
    payload: '{"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Ungueltige Anfrage: method muss Text sein"}}' },
  { body: '{"jsonrpc":"2.0","id":5,"method":{"a":1}}', payload: /^\{"jsonrpc":"2\.0","id":null,"error":\{"code":-32600,/ },
  // tools/call needs params holding the tool's name, and arguments that are a record when given.
  ...['null', '[]', '"x"', '{}', '{"name":5}', '{"name":"nudo_get_file","arguments":[1]}', '{"name":"nudo_get_file","arguments":"x"}'].map((params) => ({
    body: `{"jsonrpc":"2.0","id":6,"method":"tools/call","params":${params}}`, payload: /^\{"jsonrpc":"2\.0","id":6,"error":\{"code":-32602,"message":"Ungueltige Parameter: /,
  })),
  { body: '{"jsonrpc":"2.0","id":6,"method":"tools/call"}', payload: /^\{"jsonrpc":"2\.0","id":6,"error":\{"code":-32602,/ },
  { body: '{"jsonrpc":"2.0","method":"tools/call","params":null}', payload: '' },
  { body: '{"id":1,', payload: /^\{"jsonrpc":"2\.0","id":null,"error":\{"code":-32700,"message":"Parse error: / },
];

test('each request body is answered once with its JSON-RPC payload, notifications with an empty one', async () => {
  const page = shellPage(() => null);
  for (const row of RPC_ROWS) {
    const payload = await payloadOf(page, row.body);
    if (row.payload instanceof RegExp) assert.match(payload, row.payload, row.body);
    else assert.strictEqual(payload, row.payload, row.body);
  }
});

test('initialize sends the 18 lines of construction rules', async () => {
  const page = shellPage(() => null);
  const { result } = JSON.parse(await payloadOf(page, '{"id":1,"method":"initialize"}'));
  const lines = result.instructions.split('\n');
  assert.strictEqual(lines.length, 18);
  assert.strictEqual(lines[5], '   (faseTop*). 3D-Booleans nur, wenn es nicht als Platte geht.');
  assert.strictEqual(lines[17], '   nie Wortnamen. Beim Anlegen weglassen - der Server vergibt.');
});

test('tools/list names the seven tools with their input schemas', async () => {
  const page = shellPage(() => null);
  const { result } = JSON.parse(await payloadOf(page, '{"id":1,"method":"tools/list","params":{"cursor":"x"}}'));
  assert.deepStrictEqual(result.tools.map((tool) => tool.name), ['nudo_list_types', 'nudo_type_schema', 'nudo_get_file',
    'nudo_add_object', 'nudo_update_object', 'nudo_remove_object', 'nudo_render']);
  for (const tool of result.tools) assert.deepStrictEqual(Object.keys(tool), ['name', 'description', 'inputSchema']);
  assert.strictEqual(JSON.stringify(result.tools[1].inputSchema),
    '{"type":"object","properties":{"type":{"type":"string","description":"Objekttyp, z. B. \\"plate\\""}},"required":["type"]}');
  assert.strictEqual(JSON.stringify(result.tools[6].inputSchema), '{"type":"object","properties":{}}');
});

test('tools/call runs the tool; a throwing tool gives a failed tool result', async () => {
  const page = shellPage(() => null);
  const listed = JSON.parse(await payloadOf(page, '{"id":1,"method":"tools/call","params":{"name":"nudo_list_types","arguments":null}}'));
  assert.strictEqual(JSON.parse(listed.result.content[0].text).types.length, 37);

  page.RAMU3D.tabs.tab1.file = { name: 'without a list' };
  const thrown = JSON.parse(await payloadOf(page, '{"id":3,"method":"tools/call","params":{"name":"nudo_add_object","arguments":{"object":{"type":"cube"}}}}'));
  assert.deepStrictEqual(Object.keys(thrown.result), ['content', 'isError']);
  assert.match(thrown.result.content[0].text, /^\{"error":"[^"]+"\}$/);
});

test('a tool that answers a promise is answered once it settles, and learns how long the host waits', async () => {
  const page = shellPage(() => null);
  const seen = [];
  const endings = [];
  page.RAMU3D.mcpTools.callTool = (name, args, timeLimitMs) => {
    seen.push([name, timeLimitMs]);
    return new Promise((resolve, reject) => endings.push({ resolve, reject }));
  };
  page.host.calls.length = 0;
  const body = (id) => `{"jsonrpc":"2.0","id":${id},"method":"tools/call","params":{"name":"nudo_render"}}`;
  page.mcp._onMsg(4, body(9), 5000);
  page.mcp._onMsg(5, body(10), 5000);
  await settle();
  assert.deepStrictEqual(seen, [['nudo_render', 5000], ['nudo_render', 5000]]);
  assert.strictEqual(page.host.calls.length, 0);
  endings[0].resolve({ content: [] });
  endings[1].reject(new Error('verloren'));
  await settle();
  assert.deepStrictEqual(page.host.calls, [
    { cmd: 'mcp_rpc_reply', args: { id: 4, payload: '{"jsonrpc":"2.0","id":9,"result":{"content":[]}}' } },
    { cmd: 'mcp_rpc_reply', args: { id: 5, payload: '{"jsonrpc":"2.0","id":10,"result":{"content":[{"type":"text","text":"{\\"error\\":\\"verloren\\"}"}],"isError":true}}' } },
  ]);
});

test('a tools/call notification still changes the document but is not answered', async () => {
  const page = shellPage(() => null);
  const payload = await payloadOf(page, '{"method":"tools/call","params":{"name":"nudo_add_object","arguments":{"object":{"type":"cube"}}}}');
  assert.strictEqual(payload, '');
  assert.strictEqual(page.file.objects.length, fixtureDocument().objects.length + 1);
});

test('start stores port, token and the flag after the host confirms; stop clears only the flag', async () => {
  const page = shellPage((cmd, args) => (cmd === 'mcp_start' ? { port: 41234, token: args.token } : null));
  const started = await page.mcp.start(undefined, 'abc');
  assert.strictEqual(started.port, 41234);
  assert.deepStrictEqual(page.host.calls, [{ cmd: 'mcp_start', args: { port: 0, token: 'abc' } }]);
  assert.deepStrictEqual([...page.storage.items], [['nudo3d.mcp.port', '41234'], ['nudo3d.mcp.token', 'abc'], ['nudo3d.mcp.enabled', '1']]);
  assert.strictEqual(await page.mcp.stop(), null);
  assert.deepStrictEqual(page.host.calls[1], { cmd: 'mcp_stop', args: {} });
  assert.strictEqual(page.storage.getItem('nudo3d.mcp.enabled'), '0');
  assert.strictEqual(page.mcp.savedPort(), 41234);
  assert.strictEqual(page.mcp.savedToken(), 'abc');
});

test('a refused start stores nothing and rejects with the host text', async () => {
  const page = shellPage(() => { throw 'mcp_start: token fehlt'; });
  await assert.rejects(page.mcp.start(0, ''), (error) => error === 'mcp_start: token fehlt');
  assert.strictEqual(page.storage.items.size, 0);
});

const SETTING_ROWS = [
  { stored: {}, enabled: false, port: 0, token: '' },
  { stored: { 'nudo3d.mcp.enabled': '1', 'nudo3d.mcp.port': '8080abc', 'nudo3d.mcp.token': 't' }, enabled: true, port: 8080, token: 't' },
  { stored: { 'nudo3d.mcp.enabled': 'true', 'nudo3d.mcp.port': 'a80' }, enabled: false, port: 0, token: '' },
];

test('stored settings read back as flag, port and token', () => {
  const host = (cmd, args) => (cmd === 'mcp_start' ? { port: args.port, token: args.token } : null);
  for (const row of SETTING_ROWS) {
    const { mcp } = shellPage(host, { storage: memoryStorage(row.stored) });
    assert.deepStrictEqual([mcp.isEnabled(), mcp.savedPort(), mcp.savedToken()], [row.enabled, row.port, row.token]);
  }
  const broken = { getItem() { throw new Error('denied'); }, setItem() { throw new Error('denied'); } };
  const { mcp } = shellPage(() => null, { storage: broken });
  assert.deepStrictEqual([mcp.isEnabled(), mcp.savedPort(), mcp.savedToken()], [false, 0, '']);
});

test('a new token is 36 lower-case hexadecimal digits', () => {
  const { mcp } = shellPage(() => null);
  const tokens = new Set(Array.from({ length: 20 }, () => mcp.makeToken()));
  for (const token of tokens) assert.match(token, /^[0-9a-f]{36}$/);
  assert.strictEqual(tokens.size, 20);
});

const AUTOSTART_ROWS = [
  { what: 'switched off', stored: {}, refuse: [], starts: [] },
  { what: 'saved port free', stored: { 'nudo3d.mcp.enabled': '1', 'nudo3d.mcp.port': '4000', 'nudo3d.mcp.token': 'tok' }, refuse: [], starts: [4000], port: '4000' },
  { what: 'saved port taken', stored: { 'nudo3d.mcp.enabled': '1', 'nudo3d.mcp.port': '4000', 'nudo3d.mcp.token': 'tok' }, refuse: [4000], starts: [4000, 0], port: '50123' },
  { what: 'no saved port and a failure', stored: { 'nudo3d.mcp.enabled': '1', 'nudo3d.mcp.token': 'tok' }, refuse: [0], starts: [0], port: undefined },
];

test('at load the bridge restarts an endpoint left on, falling back to a free port', async () => {
  for (const row of AUTOSTART_ROWS) {
    const lines = [];
    const log = (kind) => (...parts) => lines.push([kind, parts.map(String).join(' ')]);
    const page = shellPage((cmd, args) => {
      if (row.refuse.includes(args.port)) throw `mcp_start: Port ${args.port} nicht bindbar: belegt`;
      return { port: args.port || 50123, token: args.token };
    }, { storage: memoryStorage(row.stored), globals: { console: { log: log('log'), warn: log('warn'), error: log('error') } } });
    await settle();
    await settle();
    assert.deepStrictEqual(page.host.calls.map((call) => call.args.port), row.starts, row.what);
    for (const call of page.host.calls) assert.strictEqual(call.args.token, 'tok');
    assert.strictEqual(page.storage.items.get('nudo3d.mcp.port'), row.port, row.what);
    assert.ok(lines.every(([, text]) => !text.includes('tok')), row.what);
    if (row.what === 'saved port taken') assert.deepStrictEqual(lines, [['warn', '[MCP_app] gespeicherter Port belegt - Auto-Port: 50123']]);
    if (row.what === 'saved port free') assert.deepStrictEqual(lines, [['log', '[MCP_app] aktiv: http://127.0.0.1:4000/mcp/']]);
    if (row.what === 'no saved port and a failure') assert.strictEqual(lines[0][1].startsWith('[MCP_app] Autostart fehlgeschlagen:'), true);
  }
});

test('in a plain browser neither the bridge nor the switch installs', () => {
  const context = loadScripts(createPageContext({ document: { readyState: 'complete' } }),
    ['app/core/namespace.js', 'app/mcp/catalogue.js', 'app/mcp/tools.js', 'app/mcp/bridge.js', 'app/mcp/switch.js']);
  assert.strictEqual(vm.runInContext('typeof window.__nudoMcp', context), 'undefined');
  assert.strictEqual(context.RAMU3D.mcpSwitch, undefined);
});
