'use strict';
// The export add-ons in a node:vm context with the geometry builder, and the fixture document they are
// checked with: a coloured cube, a cylinder, a 2D rectangle, a text and a slice through the cube.
const vm = require('vm');
const { createEngineContext, textOf } = require('./engine-context');

const DOCUMENT = {
  vid: 'doc',
  name: 'Halter 2.5',
  objects: [
    { vid: 'cube', type: 'cube', name: 'Würfel', size: { x: 20, y: 30, z: 10 }, color: { color: '#ff000080' } },
    { vid: 'cyl', type: 'cylinder', name: 'Rolle', size: { diameter: 10, height: 15 }, move: { x: 40, y: 0, z: 0 }, color: { color: '#3498db' } },
    { vid: 'rect', type: 'rectangle', name: 'Platte', size: { x: 12, y: 8, corners: 0 }, move: { x: -30, y: 0, rotate: 0 } },
    { vid: 'txt', type: 'text', name: 'Schrift', fontVid: '', text: { content: 'AB', fontSize: 10 }, size: { z: 2 }, move: { x: 0, y: -30, z: 0 } },
    { vid: 'cut', type: 'slice', name: 'Schnitt', outershell: 'cube', size: { z: '5 mm' } },
  ],
};

// The core's Export menu as the add-ons find it; the dropdown records the rows it is given in `shown`.
function coreMenu() {
  const ui = { shown: [], dropdown: (anchor, groups) => ui.shown.push(groups.map((group) => group.map((row) => row.text))) };
  const menu = { exportMenu: (element) => ui.dropdown(element, [[{ text: 'STL' }, { text: '3MF' }, { text: 'HTML' }]]) };
  return { menu, ui };
}

// blocks: the add-on blocks to load after the export kit. Downloads land in context.downloads as
// { name, blob }, alerts in context.alerts; context.RAMU3D.tabs.tab1.file is the open document.
function createExportContext(blocks) {
  const { menu, ui } = coreMenu();
  const context = createEngineContext({ blocks: ['ramu-namespace', 'three', 'jszip', 'document', 'export-mesh', 'geometry-engine'], globals: { Blob } });
  vm.runInContext(
    `var downloads = [];
    var alerts = [];
    var alert = function (text) { alerts.push(text); };
    RAMU3D.offerDownload = function (blob, name) { downloads.push({ name: name, blob: blob }); };
    var notices = [];
    RAMU3D.exportStarted = function (format) { notices.push(format); };
    RAMU3D.exportDone = function () {};
    RAMU3D.tabs = { tab1: { file: null } };`,
    context,
  );
  context.RAMU3D.menu = menu;
  context.RAMU3D.ui = ui;
  for (const id of ['dropdown-once', 'export-kit', ...blocks]) vm.runInContext(textOf(id), context, { filename: `block:${id}` });
  return context;
}

// Runs an export call in the context and waits for its download or alert: { name, type, bytes } or { alert }.
async function runExport(context, script) {
  context.downloads.length = 0;
  context.alerts.length = 0;
  vm.runInContext(script, context);
  while (!context.downloads.length && !context.alerts.length) await new Promise((resolve) => setImmediate(resolve));
  if (context.alerts.length) return { alert: context.alerts[0] };
  const { name, blob } = context.downloads[0];
  return { name, type: blob.type, bytes: new Uint8Array(await blob.arrayBuffer()) };
}

// Faces and distinct corners of each visible solid as the builder makes it, in document order.
function builderCounts(context, file, vids) {
  context.countArgs = [file, vids];
  return vm.runInContext(
    `countArgs[1].map(function (vid) {
      var solid = RAMU3D.csgFromCAG(RAMU3D.csgOps(countArgs[0], vid, 64));
      var corners = new Set();
      var faces = 0;
      solid.polygons.forEach(function (polygon) {
        faces += polygon.vertices.length - 2;
        polygon.vertices.forEach(function (v) { corners.add([v.pos.x, v.pos.y, v.pos.z].map(function (n) { return Math.round(n * 1e5); }).join()); });
      });
      return { faces: faces, vertices: corners.size };
    })`,
    context,
  );
}

const fixtureDocument = () => JSON.parse(JSON.stringify(DOCUMENT));

module.exports = { DOCUMENT, createExportContext, runExport, builderCounts, fixtureDocument };
