'use strict';
const test = require('node:test');
const assert = require('node:assert');
const http = require('http');
const { createMcpPage, standInHost } = require('../../support/mcp-page');
const { runClientSession } = require('../../support/mcp-client-session');

const TOKEN = 'feedfacefeedfacefeedfacefeedfacefeed';
const ONE_PIXEL_PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

// Stands in for the host's endpoint: hands each body to the page's bridge and answers with its reply.
function serveBridge(page, pending) {
  let nextId = 1;
  const server = http.createServer((request, response) => {
    if (request.url.split('?')[0] !== `/mcp/${TOKEN}`) {
      response.writeHead(404).end();
      return;
    }
    if (request.method !== 'POST') {
      response.writeHead(405, { Allow: 'POST' }).end();
      return;
    }
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => {
      const id = nextId++;
      pending.set(id, response);
      page.context.__nudoMcp._onMsg(id, Buffer.concat(chunks).toString('utf8'));
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

test('the official MCP client completes a session with the page bridge', async (t) => {
  const pending = new Map();
  const host = standInHost((cmd, args) => {
    if (cmd !== 'mcp_rpc_reply') return null;
    const response = pending.get(args.id);
    pending.delete(args.id);
    if (args.payload === '') response.writeHead(202).end();
    else response.writeHead(200, { 'Content-Type': 'application/json' }).end(args.payload);
    return null;
  });
  const page = createMcpPage({ host });
  page.RAMU3D.threem = {
    getRenderer: () => ({ render() {}, domElement: { toDataURL: () => `data:image/png;base64,${ONE_PIXEL_PNG}` } }),
    getScene: () => ({}),
    getCamera: () => ({}),
  };
  const server = await serveBridge(page, pending);
  t.after(() => new Promise((resolve) => server.close(resolve)));

  await runClientSession(`http://127.0.0.1:${server.address().port}/mcp/${TOKEN}`);
  assert.strictEqual(pending.size, 0);
  assert.strictEqual(page.generated.length, 3);
});
