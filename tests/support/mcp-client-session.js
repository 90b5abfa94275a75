'use strict';
// One session of the official MCP client against an endpoint: initialize, the tool list, every tool once.
const assert = require('node:assert');
const { Client } = require('@modelcontextprotocol/sdk/client/index.js');
const { StreamableHTTPClientTransport } = require('@modelcontextprotocol/sdk/client/streamableHttp.js');
const { until } = require('./poll');

const TOOL_NAMES = ['nudo_list_types', 'nudo_type_schema', 'nudo_get_file', 'nudo_add_object', 'nudo_update_object',
  'nudo_remove_object', 'nudo_render'];
const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

function textOf(result) {
  return JSON.parse(result.content[result.content.length - 1].text);
}

// The open document, once the page has one (a page that is still starting answers without).
async function openDocument(call, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const result = await call('nudo_get_file');
    if (!result.isError) return textOf(result).file;
    if (Date.now() > deadline) throw new Error(`no open document within ${timeoutMs} ms: ${result.content[0].text}`);
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

// The statuses of the client's requests for an event stream (GET), and what the client reports as errors: it
// asks once the session is initialized and takes 405 for "no stream offered"; any other answer is an error.
function watchedClient() {
  const streamAnswers = [];
  const errors = [];
  const watchedFetch = async (input, init = {}) => {
    const response = await fetch(input, init);
    if (init.method === 'GET') streamAnswers.push(response.status);
    return response;
  };
  const client = new Client({ name: 'ramu3d-test', version: '1.0.0' });
  client.onerror = (error) => errors.push(String(error));
  return { client, watchedFetch, streamAnswers, errors };
}

async function runClientSession(url, { documentTimeoutMs = 0 } = {}) {
  const { client, watchedFetch, streamAnswers, errors } = watchedClient();
  await client.connect(new StreamableHTTPClientTransport(new URL(url), { fetch: watchedFetch }));
  try {
    assert.deepStrictEqual(client.getServerVersion(), { name: 'nudo3d', version: '1.0.0' });
    assert.match(client.getInstructions(), /^nudo3d-Konstruktions-Regeln/);
    assert.deepStrictEqual((await client.listTools()).tools.map((tool) => tool.name), TOOL_NAMES);
    const call = (name, args = {}) => client.callTool({ name, arguments: args });

    assert.strictEqual(textOf(await call('nudo_list_types')).types.length, 37);
    assert.strictEqual(textOf(await call('nudo_type_schema', { type: 'plate' })).fields.size.depth.min, 0.1);
    const count = (await openDocument(call, documentTimeoutMs)).objects.length;

    const added = textOf(await call('nudo_add_object', { object: { type: 'cube', size: { x: 20, y: 20, z: 10 } } }));
    assert.strictEqual(added.file.objects.length, count + 1);
    // Nothing is added to what the agent sent, also not by the panel that shows the object.
    assert.deepStrictEqual(added.file.objects.find((object) => object.vid === added.vid),
      { type: 'cube', size: { x: 20, y: 20, z: 10 }, vid: added.vid, name: 'Wuerfel', visible: true });
    const updated = textOf(await call('nudo_update_object', { vid: added.vid, patch: { size: { x: 30 } } }));
    assert.deepStrictEqual(updated.file.objects.find((object) => object.vid === added.vid).size, { x: 30, y: 20, z: 10 });
    const removed = textOf(await call('nudo_remove_object', { vid: added.vid }));
    assert.strictEqual(removed.file.objects.some((object) => object.vid === added.vid), false);

    const picture = await call('nudo_render');
    assert.strictEqual(picture.isError, undefined, JSON.stringify(picture.content));
    assert.strictEqual(picture.content[0].type, 'image');
    assert.strictEqual(picture.content[0].mimeType, 'image/png');
    assert.deepStrictEqual(Buffer.from(picture.content[0].data, 'base64').subarray(0, 8), PNG_SIGNATURE);
    assert.deepStrictEqual(textOf(picture), { ok: true, hinweis: 'Screenshot der 3D-Ansicht' });

    await until('the client asking for an event stream', () => (streamAnswers.length ? true : undefined));
    assert.deepStrictEqual(streamAnswers, [405]);
    assert.deepStrictEqual(errors, []);
  } finally {
    await client.close();
  }
}

module.exports = { runClientSession };
