'use strict';
// Independent readers of exported files (assimp, lib3mf, xmllint, ezdxf, qpdf, poppler, the Khronos glTF
// validator, python3's zipfile with ImageMagick): each takes bytes, writes them to a temporary file and returns what the reader reports.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync, spawnSync } = require('child_process');

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nudo-export-'));
process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));

function toFile(name, bytes) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, Buffer.from(bytes));
  return file;
}

const numbers = (text) => text.trim().split(/\s+/).map(Number);

// `assimp info`: meshes, vertices, faces and the bounding box of the whole scene.
function assimpInfo(name, bytes) {
  const text = execFileSync('assimp', ['info', toFile(name, bytes)], { encoding: 'utf8' });
  const field = (label) => Number(new RegExp(`^${label}:\\s+(\\d+)`, 'm').exec(text)[1]);
  const point = (label) => numbers(new RegExp(`^${label} point\\s+\\(([^)]*)\\)`, 'm').exec(text)[1]);
  return { meshes: field('Meshes'), vertices: field('Vertices'), faces: field('Faces'), min: point('Minimum'), max: point('Maximum') };
}

// The triangles assimp reads from a mesh or scene file, all its meshes together, as [x, y, z] corners (six
// decimals): from assimp's XML dump of what it read (its own export stops on an X3D scene), faces of more
// corners fanned from their first.
function assimpTriangles(name, bytes) {
  const dump = path.join(fs.mkdtempSync(path.join(dir, 'assimp-')), 'read.assxml');
  execFileSync('assimp', ['dump', toFile(name, bytes), dump, '-x'], { encoding: 'utf8' });
  const text = fs.readFileSync(dump, 'utf8');
  const triangles = [];
  for (const [, mesh] of text.matchAll(/<Mesh [^>]*>([^]*?)<\/Mesh>/g)) {
    const values = numbers(/<Positions[^>]*>([^<]*)<\/Positions>/.exec(mesh)[1]);
    const corner = (i) => [values[3 * i], values[3 * i + 1], values[3 * i + 2]];
    for (const [, face] of mesh.matchAll(/<Face num="\d+">([^<]*)<\/Face>/g)) {
      const ids = numbers(face);
      for (let k = 2; k < ids.length; k++) triangles.push([corner(ids[0]), corner(ids[k - 1]), corner(ids[k])]);
    }
  }
  return triangles;
}

// lib3mf (the program READ_3MF, built beside ours) in strict mode: the model's objects with their triangles as
// [x, y, z] corners, its build items, warnings and whether its unit is millimetres.
function read3mfMeshes(reader, bytes) {
  const report = JSON.parse(execFileSync(reader, ['--meshes', toFile('model.3mf', bytes)], { encoding: 'utf8', maxBuffer: 1 << 30 }));
  for (const object of report.objects) {
    const p = object.positions;
    const corner = (i) => [p[3 * i], p[3 * i + 1], p[3 * i + 2]];
    object.mesh = Array.from({ length: object.corners.length / 3 }, (_, t) => [0, 1, 2].map((k) => corner(object.corners[3 * t + k])));
    delete object.positions;
    delete object.corners;
  }
  return report;
}

// xmllint's complaints, empty when the file is well-formed XML.
function xmlErrors(name, bytes) {
  return spawnSync('xmllint', ['--noout', toFile(name, bytes)], { encoding: 'utf8' }).stderr;
}

// ezdxf (Debian's python3): audit errors, layer names and the entities as [type, layer, extra].
function readDxf(bytes) {
  const script = `
import json, sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
def extra(e):
    if e.dxftype() == 'CIRCLE': return round(e.dxf.radius, 4)
    if e.dxftype() == 'POLYLINE': return len(list(e.vertices))
    return None
print(json.dumps({'version': doc.dxfversion, 'errors': len(auditor.errors), 'layers': [l.dxf.name for l in doc.layers],
  'entities': [[e.dxftype(), e.dxf.layer, extra(e)] for e in doc.modelspace()]}))`;
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, toFile('drawing.dxf', bytes)], { encoding: 'utf8' }));
}

// qpdf's check (status and output), the text of every page, and page 1 rendered as a PPM at 72 dpi.
function readPdf(bytes) {
  const file = toFile('drawing.pdf', bytes);
  const check = spawnSync('qpdf', ['--check', file], { encoding: 'utf8' });
  const text = execFileSync('pdftotext', ['-enc', 'UTF-8', file, '-'], { encoding: 'utf8' });
  const ppm = execFileSync('pdftoppm', ['-r', '72', '-f', '1', '-l', '1', '-gray', file]);
  return { checkStatus: check.status, checkOutput: check.stdout + check.stderr, text, page: parsePgm(ppm) };
}

// A binary PGM (P5) as { width, height, pixels }.
function parsePgm(buffer) {
  const header = /^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(buffer.toString('latin1', 0, 40));
  const start = header[0].length;
  return { width: Number(header[1]), height: Number(header[2]), pixels: buffer.subarray(start) };
}

// The Khronos validator's issue counts and messages.
async function validateGltf(bytes) {
  const validator = require('gltf-validator');
  const report = await validator.validateBytes(new Uint8Array(bytes));
  return report.issues;
}

// python3's zipfile (entry names, the first entry with a bad checksum or null) and ImageMagick's identify for
// every entry: { names, badEntry, pictures: { name: { format, width, height } }, share(name, condition) }.
function readPictureZip(bytes) {
  const folder = fs.mkdtempSync(path.join(dir, 'zip-'));
  const script = `
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    bad = archive.testzip()
    archive.extractall(sys.argv[2])
    print(json.dumps({'names': archive.namelist(), 'bad': bad}))`;
  const listing = JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, toFile('pictures.zip', bytes), folder], { encoding: 'utf8' }));
  const files = listing.names.map((name) => path.join(folder, name));
  const lines = execFileSync('identify', ['-ping', '-format', '%f %m %w %h\n', ...files], { encoding: 'utf8', maxBuffer: 1 << 24 });
  const pictures = {};
  for (const line of lines.trim().split('\n')) {
    const [name, format, width, height] = line.split(' ');
    pictures[name] = { format, width: Number(width), height: Number(height) };
  }
  // The share of a picture's pixels (scaled down to 128 x 128) for which an ImageMagick fx condition holds.
  const share = (name, condition) => Number(execFileSync('convert', [path.join(folder, name), '-scale', '128x128!', '-fx', condition, '-format', '%[fx:mean]', 'info:'], { encoding: 'utf8' }));
  return { names: listing.names, badEntry: listing.bad, pictures, share };
}

// Pixel conditions for share(): anything but the white background; a clear red (neither beige nor grey).
const DRAWN = 'r + g + b < 2.8';
const RED = 'r > g + 0.3 && r > b + 0.3';

module.exports = { assimpInfo, assimpTriangles, read3mfMeshes, xmlErrors, readDxf, readPdf, validateGltf, readPictureZip, DRAWN, RED };
