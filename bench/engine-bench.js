'use strict';
// Builds documents with the built-in engine in node, the way the geometry worker loads it, and prints the
// build time and triangle count of every object at resolutions 32 and 64.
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

function run() {
  const build = builtInEngine();
  const documents = [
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
