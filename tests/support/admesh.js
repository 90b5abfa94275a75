'use strict';
// admesh's report of an STL file as read (before its repairs): parts, open and reversed edges, volume.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');

function admeshCheck(bytes) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'admesh-'));
  const file = path.join(dir, 'part.stl');
  fs.writeFileSync(file, bytes);
  try {
    const text = execFileSync('admesh', [file], { encoding: 'utf8' });
    const number = (pattern) => Number(pattern.exec(text)[1]);
    return {
      facets: number(/Number of facets\s*:\s*(\d+)/),
      parts: number(/Number of parts\s*:\s*(\d+)/),
      disconnected: number(/Total disconnected facets\s*:\s*(\d+)/),
      backwards: number(/Backwards edges\s*:\s*(\d+)/),
      normalsFixed: number(/Normals fixed\s*:\s*(\d+)/),
      added: number(/Facets added\s*:\s*(\d+)/),
      volume: number(/Volume\s*:\s*(-?[\d.eE+-]+)/),
      size: Object.fromEntries(['X', 'Y', 'Z'].map((axis) => [
        axis.toLowerCase(),
        number(new RegExp(`Max ${axis} =\\s*(-?[\\d.]+)`)) - number(new RegExp(`Min ${axis} =\\s*(-?[\\d.]+)`)),
      ])),
    };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

module.exports = { admeshCheck };
