'use strict';
// The engine add-on's page scripts in a node:vm context, and its helper module "ramumanifold.js" imported
// with that context's add-on record as the global one.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');
const { REPO, loadScripts } = require('./page-scripts');
const { loadDocumentModel } = require('./document-model');

const ADDON = 'addons/VER_aviradazuruv';
const HELPER_SCRIPTS = ['record.js', 'mesh.js', 'prepare.js', 'convert.js'].map((f) => `${ADDON}/${f}`);
const ROUTER_SCRIPTS = ['app/core/next-turn.js', 'app/core/text-bytes.js', ...HELPER_SCRIPTS, ...['worker-program.js', 'wasm.js', 'roads.js', 'router.js'].map((f) => `${ADDON}/${f}`)];

// A console that keeps its lines: context.lines holds [level, text] pairs.
function recordingConsole() {
  const lines = [];
  const record = (level) => (...args) => lines.push([level, args.map(String).join(' ')]);
  return { lines, console: { log: record('log'), warn: record('warn'), error: record('error'), info: record('info') } };
}

// The document model and the add-on's helper scripts, in page order; globals are added to the context.
function loadHelpers(globals = {}) {
  const recorder = recordingConsole();
  const context = loadDocumentModel({ console: recorder.console, ...globals });
  context.lines = recorder.lines;
  return loadScripts(context, HELPER_SCRIPTS);
}

// A page with three.js, the document model, a stub of the core's engine interface that records its calls,
// a host bridge whose commands answer through host(cmd, args) (none when host is null), and the whole
// add-on; the router starts at once. context.calls lists [what, ...arguments] in call order; the export
// notices shown are the lines of the element "export-progress" (exportNotices).
// host(cmd, args, bytes) answers the host's calls; with byteRoad the host also takes calls that carry bytes.
function loadRouter({ host = null, byteRoad = false, globals = {} } = {}) {
  const recorder = recordingConsole();
  const calls = [];
  const body = { children: [], appendChild: (node) => { node.parent = body; body.children.push(node); } };
  const document = {
    body,
    querySelector: () => null,
    getElementById: (id) => body.children.find((node) => node.id === id) || null,
    createElement: (tag) => {
      const node = {
        tag, style: {}, attributes: {}, listeners: {}, children: [],
        setAttribute: (name, value) => { node.attributes[name] = value; },
        addEventListener: (name, handler) => { node.listeners[name] = handler; },
        appendChild: (child) => { child.parent = node; node.children.push(child); },
        click: () => calls.push(['download', node.download]),
        remove: () => node.parent.children.splice(node.parent.children.indexOf(node), 1),
      };
      return node;
    },
  };
  const context = loadDocumentModel({ console: recorder.console, document, Blob, location: { href: 'http://page.test/index.html' }, fetch: () => Promise.reject(new Error('offline')), ...globals });
  context.lines = recorder.lines;
  context.calls = calls;
  // The page's estimate of triangles, by which exports are lowered before the engine is asked, and the
  // meshes of exports of several objects.
  loadScripts(context, ['node_modules/three/build/three.min.js', 'app/files/download.js', 'app/core/csg-ops.js', 'app/core/csg-fields.js',
    'app/core/csg-copies.js', 'app/core/csg-estimate.js', 'app/core/export-mesh.js']);
  if (host) context.__RAMU_HOST__ = { core: { invoke: (cmd, args) => Promise.resolve().then(() => host(cmd, args)) } };
  if (host && byteRoad) context.__RAMU_HOST__.core.invokeBytes = (cmd, args, bytes) => Promise.resolve().then(() => host(cmd, args, bytes));
  context.RAMU3D.async = {
    generate: (...args) => calls.push(['builtIn', args[1], args[2], args[3], ...(args[4] === undefined ? [] : [args[4]])]),
    generateCAGs: (...args) => calls.push(['builtInCAGs', args[1]]),
    generateStlBuffers: (...args) => calls.push(['builtInStlBuffers', args[1]]),
    generateExportMesh: (...args) => {
      calls.push(['builtInExportMesh', args[1], args[2]]);
      return Promise.resolve({ mesh: null, asked: args[2], built: args[2] });
    },
    segmentsOf: (resolution) => resolution,
    viewQueue: { notifyDone: (vid) => calls.push(['done', vid]) },
  };
  const triangles = (geometry) => (geometry.index || geometry.attributes.position).count / 3;
  context.RAMU3D.threem = {
    addCSGObject: (vid, pair, opacity) => calls.push(['add', vid, triangles(pair.colorMesh.geometry), opacity]),
    setErrorState: (vid, message) => calls.push(['failed', vid, message]),
  };
  context.exportNotices = () => {
    const list = document.getElementById('export-progress');
    return list ? list.children.map((line) => line.textContent) : [];
  };
  return loadScripts(context, ROUTER_SCRIPTS);
}

// The helper module is a script module: node imports it from a copy named .mjs.
async function importRamumanifold(context) {
  globalThis.RAMU3Daddons = context.RAMU3Daddons;
  globalThis.RAMU3D = context.RAMU3D;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ramumanifold-'));
  const copy = path.join(dir, 'ramumanifold.mjs');
  fs.copyFileSync(path.join(REPO, ADDON, 'js/ramumanifold.js'), copy);
  return import(pathToFileURL(copy).href);
}

// Little-endian 32-bit words as Base64, the way the native tool sends them.
function base64Words(values, type) {
  const buffer = Buffer.alloc(4 * values.length);
  values.forEach((v, i) => (type === 'float' ? buffer.writeFloatLE(v, 4 * i) : buffer.writeUInt32LE(v, 4 * i)));
  return buffer.toString('base64');
}

// A binary STL's triangles: normal and three corners each.
function readStl(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const count = view.getUint32(80, true);
  const facets = [];
  for (let t = 0; t < count; t++) {
    const floats = [];
    for (let k = 0; k < 12; k++) floats.push(view.getFloat32(84 + 50 * t + 4 * k, true));
    facets.push({ normal: floats.slice(0, 3), corners: [floats.slice(3, 6), floats.slice(6, 9), floats.slice(9, 12)] });
  }
  return { count, length: bytes.length, facets };
}

module.exports = { loadRouter, recordingConsole, ADDON, HELPER_SCRIPTS, ROUTER_SCRIPTS, loadHelpers, importRamumanifold, base64Words, readStl };
