'use strict';
// Builds one heavy document per object family with the built-in engine in node, the way the geometry worker
// loads it, and prints build time and triangle count at resolutions 32 and 64.
// Usage: node bench/families-bench.js
const { RESOLUTIONS, builtInEngine, triangles } = require('./built-in-engine');

const TEXT = 'NUDO3D maker engraves forty letters here';

function textInPlate() {
  return {
    objects: [
      { vid: 'outline', type: 'rectangle', visible: false, size: { x: 330, y: 20, corners: 2 } },
      { vid: 'text', type: 'text', visible: false, fontVid: '', text: { content: TEXT, fontSize: 10, align: 'left' }, move: { x: 5, y: 4, rotate: 0 } },
      { vid: 'plate', name: `plate engraved with ${TEXT.length} letters`, type: 'plate', outershell: 'outline', innercuts: [{ vid: 'text', depth: 1 }], size: { depth: 3 } },
    ],
  };
}

function threadRod() {
  return { objects: [{ vid: 'rod', name: 'M8 thread, 40 mm', type: 'thread', size: { standard: 'M8', height: 40 } }] };
}

function relief() {
  const side = 200;
  const pixels = Buffer.alloc(side * side);
  for (let y = 0; y < side; y++) {
    for (let x = 0; x < side; x++) pixels[y * side + x] = Math.round(127.5 + 127.5 * Math.sin(x / 9) * Math.cos(y / 13));
  }
  return {
    objects: [{ vid: 'relief', name: 'relief of a 200 x 200 picture', type: 'bumpmesh', imageVid: 'png', size: { x: 100, y: 100, z: 5, base: 1, grid: 200 } }],
    attachments: [{ vid: 'png', filetype: 'image/png', grayWidth: side, grayHeight: side, grayBase64: pixels.toString('base64') }],
  };
}

function run() {
  const build = builtInEngine();
  for (const file of [textInPlate(), threadRod(), relief()]) {
    const object = file.objects[file.objects.length - 1];
    for (const resolution of RESOLUTIONS) {
      const start = process.hrtime.bigint();
      const count = triangles(build(file, object.vid, resolution));
      const ms = Number(process.hrtime.bigint() - start) / 1e6;
      console.log(`res ${resolution}  ${object.name.padEnd(40)} ${ms.toFixed(1).padStart(9)} ms  ${count} triangles`);
    }
  }
}

run();
