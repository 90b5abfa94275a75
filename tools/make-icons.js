'use strict';
// Draws the application icon (a light cube on a blue tile) and writes the icon set into icons/ (64 px: the page icon).
// Run by hand when the design changes; the files are kept in the repository.
const fs = require('fs');
const path = require('path');
const { encodePng } = require('./lib/png');

const TILE = [33, 94, 168];
const FACES = [
  { color: [236, 242, 250], points: [[0.5, 0.2], [0.78, 0.34], [0.5, 0.48], [0.22, 0.34]] },
  { color: [178, 205, 238], points: [[0.22, 0.34], [0.5, 0.48], [0.5, 0.8], [0.22, 0.66]] },
  { color: [120, 162, 220], points: [[0.5, 0.48], [0.78, 0.34], [0.78, 0.66], [0.5, 0.8]] },
];

function inside(points, x, y) {
  let hit = false;
  for (let i = 0, j = points.length - 1; i < points.length; j = i++) {
    const [xi, yi] = points[i];
    const [xj, yj] = points[j];
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) hit = !hit;
  }
  return hit;
}

function insideTile(x, y) {
  const r = 0.18;
  const cx = Math.min(Math.max(x, r), 1 - r);
  const cy = Math.min(Math.max(y, r), 1 - r);
  return (x - cx) ** 2 + (y - cy) ** 2 <= r * r;
}

// 4x4 samples per pixel smooth the edges.
function render(size) {
  const rgba = Buffer.alloc(size * size * 4);
  const samples = 4;
  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      const sum = [0, 0, 0, 0];
      for (let sy = 0; sy < samples; sy++) {
        for (let sx = 0; sx < samples; sx++) {
          const x = (px + (sx + 0.5) / samples) / size;
          const y = (py + (sy + 0.5) / samples) / size;
          if (!insideTile(x, y)) continue;
          const face = FACES.find((f) => inside(f.points, x, y));
          const color = face ? face.color : TILE;
          for (let c = 0; c < 3; c++) sum[c] += color[c];
          sum[3] += 1;
        }
      }
      const o = (py * size + px) * 4;
      const covered = sum[3];
      for (let c = 0; c < 3; c++) rgba[o + c] = covered ? Math.round(sum[c] / covered) : 0;
      rgba[o + 3] = Math.round((covered / (samples * samples)) * 255);
    }
  }
  return encodePng(size, size, rgba);
}

// ICO with PNG images inside.
function ico(images) {
  const header = Buffer.alloc(6 + 16 * images.length);
  header.writeUInt16LE(1, 2);
  header.writeUInt16LE(images.length, 4);
  let offset = header.length;
  images.forEach(({ size, png }, i) => {
    const e = 6 + 16 * i;
    header[e] = size >= 256 ? 0 : size;
    header[e + 1] = size >= 256 ? 0 : size;
    header.writeUInt16LE(1, e + 4);
    header.writeUInt16LE(32, e + 6);
    header.writeUInt32LE(png.length, e + 8);
    header.writeUInt32LE(offset, e + 12);
    offset += png.length;
  });
  return Buffer.concat([header, ...images.map((i) => i.png)]);
}

// ICNS with PNG images: ic07 = 128 px, ic08 = 256 px.
function icns(entries) {
  const parts = entries.map(({ type, png }) => {
    const head = Buffer.alloc(8);
    head.write(type, 0, 'latin1');
    head.writeUInt32BE(png.length + 8, 4);
    return Buffer.concat([head, png]);
  });
  const head = Buffer.alloc(8);
  head.write('icns', 0, 'latin1');
  head.writeUInt32BE(8 + parts.reduce((n, p) => n + p.length, 0), 4);
  return Buffer.concat([head, ...parts]);
}

function main() {
  const dir = path.join(__dirname, '..', 'icons');
  const png = Object.fromEntries([32, 64, 128, 256].map((size) => [size, render(size)]));
  fs.writeFileSync(path.join(dir, '32x32.png'), png[32]);
  fs.writeFileSync(path.join(dir, '64x64.png'), png[64]);
  fs.writeFileSync(path.join(dir, '128x128.png'), png[128]);
  fs.writeFileSync(path.join(dir, '128x128@2x.png'), png[256]);
  fs.writeFileSync(path.join(dir, 'icon.ico'), ico([32, 128, 256].map((size) => ({ size, png: png[size] }))));
  fs.writeFileSync(path.join(dir, 'icon.icns'), icns([{ type: 'ic07', png: png[128] }, { type: 'ic08', png: png[256] }]));
}

main();
