'use strict';
// The STL reduction's mesh worker (worker.js beside the built module, env MESHFIX_WASM_DIR) run in a node:vm
// context that stands in for a worker's global scope: importScripts and fetch read the files beside it.
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const { fileURLToPath, pathToFileURL } = require('node:url');

function startMeshfixWorker(dir = process.env.MESHFIX_WASM_DIR) {
  const waiting = new Map();
  const progress = [];
  let nextId = 1;
  const context = { console, URL, WebAssembly, Response, TextDecoder, TextEncoder, setTimeout, clearTimeout, performance };
  context.self = context;
  context.location = { href: pathToFileURL(path.join(dir, 'worker.js')).href };
  context.importScripts = (...urls) => {
    for (const url of urls) vm.runInContext(fs.readFileSync(fileURLToPath(url), 'utf8'), context, { filename: url });
  };
  context.fetch = async (url) => new Response(fs.readFileSync(fileURLToPath(url)), { headers: { 'Content-Type': 'application/wasm' } });
  context.postMessage = (message) => {
    if (message.id === undefined) progress.push(message);
    else waiting.get(message.id)(message);
  };
  vm.createContext(context);
  context.importScripts(context.location.href);
  return {
    progress,
    // The whole reply: {id, result} or {id, error}.
    send(method, params, buffer) {
      const id = nextId++;
      return new Promise((resolve) => {
        waiting.set(id, resolve);
        context.onmessage({ data: { id, method, params, buffer } });
      });
    },
    // The result, or a rejection with the error's message.
    async request(method, params, buffer) {
      const reply = await this.send(method, params, buffer);
      if (reply.error) throw new Error(reply.error.message);
      return reply.result;
    },
  };
}

module.exports = { startMeshfixWorker };
