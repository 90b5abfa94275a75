'use strict';
// Large ".nudo" documents as users make them: the start document's objects plus imported meshes kept whole
// (binary STL in Base64 attachments, each shown by a mesh object).
const fs = require('fs');
const path = require('path');

const START_DOCUMENT = path.join(__dirname, '..', 'app', 'core', 'start-document.nudo');

// A closed torus of 2 x around x along around triangles as binary STL.
function torusStl(around, along, major, minor) {
  const count = 2 * around * along;
  const bytes = Buffer.alloc(84 + 50 * count);
  bytes.writeUInt32LE(count, 80);
  const point = (i, j) => {
    const u = (2 * Math.PI * (i % around)) / around;
    const v = (2 * Math.PI * (j % along)) / along;
    const r = major + minor * Math.cos(v);
    return [r * Math.cos(u), r * Math.sin(u), minor * Math.sin(v)];
  };
  let at = 84;
  const triangle = (a, b, c) => {
    at += 12;
    for (const corner of [a, b, c]) {
      for (const value of corner) {
        bytes.writeFloatLE(value, at);
        at += 4;
      }
    }
    at += 2;
  };
  for (let i = 0; i < around; i++) {
    for (let j = 0; j < along; j++) {
      const a = point(i, j);
      const b = point(i + 1, j);
      const c = point(i + 1, j + 1);
      const d = point(i, j + 1);
      triangle(a, b, c);
      triangle(a, c, d);
    }
  }
  return bytes;
}

// Meshes of about `base64Bytes` each: a torus whose triangle count makes that much Base64.
function meshAttachments(count, base64Bytes, prefix) {
  const triangles = Math.max(2, Math.round((base64Bytes * 3) / 4 / 50));
  const around = Math.max(3, Math.round(Math.sqrt(triangles)));
  const along = Math.max(3, Math.round(triangles / 2 / around));
  const content = torusStl(around, along, 40, 12).toString('base64');
  return Array.from({ length: count }, (_, i) => ({
    vid: `vid${prefix}${i}_mesh`,
    filetype: 'model/stl',
    filename: `netz-${i + 1}.stl`,
    content,
  }));
}

function meshObject(attachment, i) {
  return {
    vid: `${attachment.vid}_object`,
    type: 'polygons',
    name: attachment.filename,
    visible: true,
    color: { color: '#8899aaff' },
    move: { x: 150 + (i % 10) * 120, y: Math.floor(i / 10) * 120, z: 0 },
    rotate: { x: 0, y: 0, z: 0 },
    attachmentVids: [attachment.vid],
    lastmodify: 1786990000000,
  };
}

// kind "meshes": a few large meshes; kind "objects": many objects, each with a mesh of its own.
function largeDocument(kind, totalBytes) {
  const doc = JSON.parse(fs.readFileSync(START_DOCUMENT, 'utf8'));
  const count = kind === 'meshes' ? 3 : 100;
  const attachments = meshAttachments(count, totalBytes / count, kind === 'meshes' ? 1 : 2);
  doc.vid = `vid1786990000000_${kind}`;
  doc.name = `Gross ${kind}`;
  doc.attachments = doc.attachments.concat(attachments);
  doc.objects = doc.objects.concat(attachments.map(meshObject));
  return doc;
}

// Writes the document and answers its path, its size and its counts.
function writeLargeDocument(folder, kind, totalBytes) {
  const doc = largeDocument(kind, totalBytes);
  const file = path.join(folder, `gross-${kind}.nudo`);
  fs.writeFileSync(file, JSON.stringify(doc));
  // The objects the view shows (an intersection of the start document's has no mesh).
  const shown = doc.objects.filter((o) => o.visible !== false && o.type !== 'parameter' && o.type !== 'intersect').map((o) => o.vid);
  return { file, bytes: fs.statSync(file).size, objects: doc.objects.length, attachments: doc.attachments.length, shown };
}

module.exports = { torusStl, largeDocument, writeLargeDocument };
