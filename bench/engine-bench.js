'use strict';
// Builds documents with the built-in engine in node, the way the geometry worker loads it, and prints the
// build time and triangle count of every object at resolutions 32 and 64: SVG outlines of many points, the
// start document and a document of many booleans.
// Usage: node bench/engine-bench.js
const fs = require('fs');
const path = require('path');
const { RESOLUTIONS, builtInEngine, triangles } = require('./built-in-engine');
const { REPO } = require('../tests/support/page-scripts');


function heavyDocument() {
  const objects = [{ vid: 'plate', type: 'cube', size: { x: 200, y: 100, z: 5 }, visible: false }];
  for (let i = 0; i < 50; i++) {
    objects.push({ vid: `hole${i}`, type: 'cylinder', size: { diameter: 6, height: 9 }, move: { x: 10 + (i % 10) * 20, y: 10 + Math.floor(i / 10) * 20, z: -2 }, visible: false });
  }
  objects.push({ vid: 'perforated', name: 'plate minus 50 cylinders', type: 'subtract', baseObjects: ['plate'], subtractObjects: objects.slice(1).map((o) => o.vid) });
  const spheres = [];
  for (let i = 0; i < 100; i++) {
    spheres.push({ vid: `ball${i}`, type: 'sphere', size: { diameter: 8 }, move: { x: (i % 10) * 6, y: Math.floor(i / 10) * 6, z: 0 }, visible: false });
  }
  objects.push(...spheres, { vid: 'balls', name: 'union of 100 spheres', type: 'union', baseObjects: spheres.map((s) => s.vid) });
  return { name: 'heavy', objects };
}

// An SVG of one round ring of n points engraved 2 mm high.
function svgRing(points) {
  const corners = Array.from({ length: points }, (_, i) => {
    const turn = (2 * Math.PI * i) / points;
    return `${(50 + 40 * Math.cos(turn)).toFixed(6)},${(50 + 40 * Math.sin(turn)).toFixed(6)}`;
  });
  const markup = `<svg viewBox="0 0 100 100"><polygon points="${corners.join(' ')}"/></svg>`;
  return {
    name: `svg ring of ${points} points`,
    attachments: [{ vid: 'a', filetype: 'image/svg+xml', filename: 'ring.svg', content: Buffer.from(markup).toString('base64') }],
    objects: [{ vid: 'ring', name: `svg ring, ${points} points`, type: 'svg', svgVid: 'a', size: { x: 100, y: 100, z: 2 } }],
  };
}

// An SVG of a square sheet with a grid of round holes of 32 corners, 4 mm apart, engraved 2 mm high: one path,
// filled by the evenodd rule.
function svgSheet(holes) {
  const side = Math.ceil(Math.sqrt(holes));
  const hole = (cx, cy) => 'M' + Array.from({ length: 32 }, (_, k) => `${(cx + Math.cos((Math.PI * k) / 16)).toFixed(6)} ${(cy + Math.sin((Math.PI * k) / 16)).toFixed(6)}`).join('L') + 'Z';
  const circles = Array.from({ length: holes }, (_, i) => hole(2 + 4 * (i % side), 2 + 4 * Math.floor(i / side)));
  const markup = `<svg viewBox="0 0 ${4 * side} ${4 * side}"><path fill-rule="evenodd" d="M0 0H${4 * side}V${4 * side}H0Z${circles.join('')}"/></svg>`;
  return {
    name: `svg sheet of ${holes} holes`,
    attachments: [{ vid: 'a', filetype: 'image/svg+xml', filename: 'sheet.svg', content: Buffer.from(markup).toString('base64') }],
    objects: [{ vid: 'sheet', name: `svg sheet, ${holes} holes`, type: 'svg', svgVid: 'a', size: { x: 4 * side, y: 4 * side, z: 2 } }],
  };
}

function run() {
  const build = builtInEngine();
  const documents = [
    ['svg ring of 10,000 points', svgRing(10000)],
    ['svg ring of 100,000 points', svgRing(100000)],
    ['svg sheet of 3,000 holes (about 100,000 points)', svgSheet(3000)],
    ['start document', JSON.parse(fs.readFileSync(path.join(REPO, 'app/core/start-document.nudo'), 'utf8'))],
    ['heavy document', heavyDocument()],
  ];
  for (const [label, file] of documents) {
    const shown = file.objects.filter((o) => o.visible !== false && o.type !== 'parameter');
    console.log(`\n${label}: ${shown.length} visible objects`);
    for (const resolution of RESOLUTIONS) {
      let total = 0;
      for (const object of shown) {
        const start = process.hrtime.bigint();
        let result;
        try {
          result = `${triangles(build(file, object.vid, resolution))} triangles`;
        } catch (error) {
          result = `error: ${error.message}`;
        }
        const ms = Number(process.hrtime.bigint() - start) / 1e6;
        total += ms;
        console.log(`  res ${resolution}  ${(object.name || object.vid).padEnd(28)} ${object.type.padEnd(14)} ${ms.toFixed(1).padStart(9)} ms  ${result}`);
      }
      console.log(`  res ${resolution}  total ${total.toFixed(1)} ms`);
    }
  }
}

run();
