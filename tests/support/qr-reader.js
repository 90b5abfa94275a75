'use strict';
// Independent readers for QR symbols: qrencode's reference symbol for the same bytes, and zbarimg's reading of
// a picture (PBM through ImageMagick to PNG, then `zbarimg --raw -Sbinary`).
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

function qrencodeModules(bytes, version) {
  const args = ['-8', '-l', 'L', '-v', String(version), '-m', '0', '-t', 'ASCII', '-o', '-'];
  const text = execFileSync('qrencode', args, { input: Buffer.from(bytes) }).toString();
  return text.split('\n').filter(Boolean).map((line) => Array.from({ length: line.length / 2 }, (_, i) => line[2 * i] === '#'));
}

// A picture of the modules with a four-module quiet zone, `scale` pixels per module.
function writePbm(file, modules, scale = 3) {
  const size = modules.length + 8;
  const lines = [`P1\n${size * scale} ${size * scale}`];
  for (let y = 0; y < size * scale; y++) {
    const r = Math.floor(y / scale) - 4;
    let line = '';
    for (let x = 0; x < size * scale; x++) {
      const c = Math.floor(x / scale) - 4;
      line += modules[r] && modules[r][c] ? '1' : '0';
    }
    lines.push(line);
  }
  fs.writeFileSync(file, lines.join('\n') + '\n');
}

// The payload bytes zbarimg reads from a PNG file, or null when it finds no code.
function zbarRead(png) {
  try {
    return execFileSync('zbarimg', ['-q', '--raw', '-Sbinary', png], { stdio: ['ignore', 'pipe', 'ignore'] });
  } catch (error) {
    if (error.status === 4) return null;
    throw error;
  }
}

function zbarReadModules(modules) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qr-'));
  try {
    const pbm = path.join(dir, 'code.pbm');
    const png = path.join(dir, 'code.png');
    writePbm(pbm, modules);
    execFileSync('convert', [pbm, png]);
    return zbarRead(png);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

module.exports = { qrencodeModules, zbarRead, zbarReadModules };
