'use strict';
// Documents of the kinds users export for printing: a plate with holes and a pocket, an M8 rod beside a plate
// with an M8 threaded hole, a lathe part, a loft and a twisted extrusion, a Menger cube, a box with 0.4 mm walls,
// a plate with an engraved text, the start document; and a union of many overlapping spheres.
const fs = require('fs');
const path = require('path');

const START_DOCUMENT = path.join(__dirname, '..', '..', 'app', 'core', 'start-document.nudo');

const hidden = (object) => ({ ...object, visible: false });
const rect = (vid, x, y, move = {}) => hidden({ vid, type: 'rectangle', size: { x, y, corners: 0 }, move });
const circle = (vid, diameter, x, y) => hidden({ vid, type: 'circle', size: { diameter }, move: { x, y } });
const cube = (vid, x, y, z, move = {}) => ({ vid, type: 'cube', size: { x, y, z }, move });

function document(name, objects) {
  return { vid: `doc-${name}`, name, fileformat: 'nudo3d', objects, attachments: [] };
}

function startDocument() {
  return JSON.parse(fs.readFileSync(START_DOCUMENT, 'utf8'));
}

// The start document's objects of these names, shown, and what they are built from, hidden.
function startParts(name, names) {
  const start = startDocument();
  const shown = start.objects.filter((o) => names.includes(o.name));
  const named = new Set(shown.flatMap((o) => Object.values(o).flat().map((item) => (item && item.vid) || item)));
  const sources = start.objects.filter((o) => named.has(o.vid) && !names.includes(o.name));
  return document(name, [...sources.map(hidden), ...shown.map((o) => ({ ...o, visible: true }))]);
}

function plateWithHoles() {
  const holes = [[8, 8], [52, 8], [8, 32], [52, 32]].map(([x, y], i) => circle(`hole${i}`, 5, x, y));
  return document('Lochplatte', [rect('outline', 60, 40), ...holes, rect('pocket', 20, 10, { x: 20, y: 15 }),
    { vid: 'plate', type: 'plate', name: 'Platte', outershell: 'outline', color: { color: '#ff9955' },
      innercuts: [...holes.map((h) => ({ vid: h.vid, depth: 0 })), { vid: 'pocket', depth: 2 }], size: { depth: 4, faseTopOuter: 1 } }]);
}

function rodAndThreadedPlate() {
  return document('Gewinde', [
    { vid: 'rod', type: 'thread', name: 'M8-Stange', size: { standard: 'M8', height: 20 }, move: { x: -20, y: 10, z: 0 } },
    rect('outline', 30, 20),
    hidden({ vid: 'hole', type: 'thread', size: { standard: 'M8', height: 10 }, move: { x: 15, y: 10 } }),
    { vid: 'plate', type: 'plate', name: 'Gewindeplatte', outershell: 'outline', innercuts: [{ vid: 'hole', depth: 0 }], size: { depth: 5 } },
  ]);
}

// A 27 mm Menger cube of level 3: the cube less 219 bars through it, those of each hole of the cross-section
// carpet and then, one cell after the other, of the eight cells around it (the bars inside a larger hole are
// not listed again).
function mengerCube() {
  const size = 27;
  const bars = [];
  const carve = (x0, y0, cell) => {
    const step = cell / 3, a = x0 + step, b = y0 + step;
    bars.push([[size + 2, step, step], [-1, a, b]], [[step, size + 2, step], [a, -1, b]], [[step, step, size + 2], [a, b, -1]]);
    if (step < 3) return;
    for (let u = 0; u < 3; u++) for (let v = 0; v < 3; v++) if (u !== 1 || v !== 1) carve(x0 + u * step, y0 + v * step, step);
  };
  carve(0, 0, size);
  const objects = [hidden(cube('body', size, size, size))];
  bars.forEach(([[x, y, z], [mx, my, mz]], n) => objects.push(hidden(cube(`bar${n}`, x, y, z, { x: mx, y: my, z: mz }))));
  objects.push({ vid: 'menger', type: 'subtract', name: 'Menger', baseObjects: ['body'], subtractObjects: bars.map((_, n) => `bar${n}`) });
  return document('Menger', objects);
}

// Walls and floor 0.4 mm thick, open at the top.
function thinBox() {
  return document('Duennwand', [hidden(cube('outer', 30, 20, 15)), hidden(cube('inner', 29.2, 19.2, 15, { x: 0.4, y: 0.4, z: 0.4 })),
    { vid: 'box', type: 'subtract', name: 'Kasten', baseObjects: ['outer'], subtractObjects: ['inner'] }]);
}

function engraving() {
  return document('Gravur', [rect('outline', 60, 20),
    hidden({ vid: 'label', type: 'text', fontVid: '', text: { content: 'NUDO', fontSize: 10 }, size: { z: 1 }, move: { x: 8, y: 5, z: 0 } }),
    { vid: 'plate', type: 'plate', name: 'Schild', outershell: 'outline', innercuts: [{ vid: 'label', depth: 1 }], size: { depth: 3 } }]);
}

// n spheres of 10 mm, 6 mm apart in rows of ten, united; the spheres hidden.
function sphereUnion(n) {
  const spheres = Array.from({ length: n }, (_, i) => hidden({ vid: `s${i}`, type: 'sphere', size: { diameter: 10 }, move: { x: (i % 10) * 6, y: Math.floor(i / 10) * 6, z: 0 } }));
  return document('Kugeln', [...spheres, { vid: 'union', type: 'union', name: 'Kugelhaufen', baseObjects: spheres.map((s) => s.vid) }]);
}

// Volumes known exactly: where a document's meshes must have them.
const EXPORT_DOCUMENTS = [
  { name: 'plate with holes', document: plateWithHoles },
  { name: 'M8 rod and threaded plate', document: rodAndThreadedPlate },
  { name: 'lathe part', document: () => startParts('Drehteil', ['Drehteil 22']) },
  { name: 'loft and twist', document: () => startParts('Loft', ['Loft 23', 'Verdrehung 24']) },
  { name: 'Menger cube', document: mengerCube, volume: 8000 },
  { name: 'thin box', document: thinBox, volume: 30 * 20 * 15 - 29.2 * 19.2 * 14.6 },
  { name: 'text engraving', document: engraving },
  { name: 'start document', document: startDocument },
];

module.exports = { EXPORT_DOCUMENTS, sphereUnion, startDocument };
