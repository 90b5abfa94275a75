'use strict';
// A node:vm page with the MCP scripts, a stand-in host bridge, local storage and the core calls the tools make.
const { webcrypto } = require('crypto');
const { createPageContext, loadScripts } = require('./page-scripts');

const MCP_SCRIPTS = ['app/core/namespace.js', 'app/core/nesting.js', 'app/core/docrefs.js', 'app/mcp/catalogue.js',
  'app/mcp/argument-bounds.js', 'app/mcp/argument-types.js', 'app/mcp/tools.js', 'app/mcp/bridge.js'];

// A small document: a parameter, two solids joined by a union, a plate on 2D outlines, an expression user and
// a milling job that names the plate only in fields the remove tool does not look at.
function fixtureDocument() {
  return {
    vid: 'vid1700000000000',
    lastmodify: 1,
    fileformat: 'nudo3d',
    name: 'Probe',
    visible: true,
    objects: [
      { vid: 'vidP', type: 'parameter', name: 'Breite', value: { value: 40, min: 10, max: 100 } },
      { vid: 'vidA', type: 'cube', name: 'A', size: { x: 20, y: 20, z: 10 } },
      { vid: 'vidB', type: 'cylinder', name: 'B', size: { diameter: '= {{vidP}}*2', height: 5 } },
      { vid: 'vidU', type: 'union', name: 'U', baseObjects: ['vidA', 'vidB'] },
      { vid: 'vidR', type: 'rectangle', name: 'R', visible: false, size: { x: 50, y: 40 } },
      { vid: 'vidC', type: 'circle', name: 'C', visible: false, size: { diameter: 5 } },
      { vid: 'vidPl', type: 'plate', name: 'Pl', outershell: 'vidR', innercuts: [{ vid: 'vidC', depth: 0 }, 'vidC', { vid: 'vidC', depth: 2 }] },
      { vid: 'vidX', type: 'cube', name: 'X', size: { x: '= {{vidA|2}}+1' } },
      { vid: 'vidF', type: 'fraese', name: 'F', plates: ['vidPl'], slicer: 'vidS' },
    ],
    attachments: [],
  };
}

function memoryStorage(initial = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (key) => (items.has(key) ? items.get(key) : null),
    setItem: (key, value) => items.set(key, String(value)),
    removeItem: (key) => items.delete(key),
  };
}

// Answers host commands through `answer(cmd, args)` (a value, or a thrown error text) and records them.
function standInHost(answer = () => null) {
  const calls = [];
  const invoke = (cmd, args) => {
    calls.push({ cmd, args: JSON.parse(JSON.stringify(args)) });
    try {
      return Promise.resolve(answer(cmd, args));
    } catch (error) {
      return Promise.reject(error);
    }
  };
  return { calls, bridge: { core: { invoke } } };
}

// Loads the MCP scripts; `file` becomes the tab's document, `host` the shell's bridge object (none: a browser).
function createMcpPage({ file = fixtureDocument(), host, storage = memoryStorage(), globals = {} } = {}) {
  const generated = [];
  const context = createPageContext({
    crypto: webcrypto,
    localStorage: storage,
    document: { readyState: 'complete', addEventListener() {}, querySelector: () => null },
    __RAMU_HOST__: host && host.bridge,
    ...globals,
  });
  context.RAMU3D = {
    tabs: { tab1: { file } },
    csg: { generateChanged: (doc) => generated.push(doc) },
    utils: { generateVid: () => 'vid1800000000000_abc' },
  };
  loadScripts(context, MCP_SCRIPTS);
  return { context, RAMU3D: context.RAMU3D, file, generated, storage };
}

function readResult(result) {
  const text = result.content[result.content.length - 1].text;
  return { result, text, data: JSON.parse(text) };
}

// Runs one tool and reads its text item back as data; for a tool that answers a promise (the render), a promise.
function callTool(page, name, args = {}, timeLimitMs = undefined) {
  const result = page.RAMU3D.mcpTools.callTool(name, args, timeLimitMs);
  return typeof result.then === 'function' ? result.then(readResult) : readResult(result);
}

module.exports = { fixtureDocument, memoryStorage, standInHost, createMcpPage, callTool };
