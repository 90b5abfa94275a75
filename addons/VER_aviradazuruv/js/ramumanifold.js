// Helpers around the geometry module's results: STL writers, the closure check, 3MF packages and the
// reading of contours. A script module loaded beside torvane.js by the engine add-on, whose page script
// holds the readers and writers this module shares with the native road.
const shared = () => globalThis.RAMU3Daddons.VER_aviradazuruv.mesh;

const STL_NAME = 'RAMU Manifold';

export function vectorUint8ToBuffer(vector) {
  const bytes = new Uint8Array(vector.size());
  for (let i = 0; i < bytes.length; i++) bytes[i] = vector.get(i);
  vector.delete();
  return bytes;
}

export async function manifoldTo3MFBlob(module, solid, name = 'model') {
  if (typeof module._ramuModelXML !== 'function') throw new Error('_ramuModelXML nicht im Modul verfuegbar.');
  if (typeof globalThis.JSZip !== 'function') throw new Error(shared().JSZIP_MISSING);
  return shared().modelXmlTo3MFBlob(module._ramuModelXML(solid, name));
}

export async function multiObject3MFBlob(module, documentText, parts) {
  if (typeof globalThis.JSZip !== 'function') throw new Error(shared().JSZIP_MISSING);
  return shared().modelXmlTo3MFBlob(module._ramuMultiObjectXML(documentText, parts), 'Build3MFMultiObjectXML lieferte leeren String');
}

// Welds corners by their 32-bit float position (what an STL keeps), then counts directed edges: one
// without its reverse is open, one whose pair occurs more than once is shared by too many triangles.
export function analyzeMeshClosure(mesh) {
  const stride = shared().meshStride(mesh);
  const p = mesh.vertProperties;
  const ids = new Map();
  const welded = new Uint32Array(Math.floor(p.length / stride));
  for (let v = 0; v < welded.length; v++) {
    const key = `${Math.fround(p[v * stride])},${Math.fround(p[v * stride + 1])},${Math.fround(p[v * stride + 2])}`;
    if (!ids.has(key)) ids.set(key, ids.size);
    welded[v] = ids.get(key);
  }
  const tris = Math.floor(mesh.triVerts.length / 3);
  const edges = new Map();
  let degenerateTris = 0;
  for (let t = 0; t < tris; t++) {
    const [a, b, c] = [0, 1, 2].map((k) => welded[mesh.triVerts[3 * t + k]]);
    if (a === b || b === c || c === a) {
      degenerateTris++;
      continue;
    }
    for (const edge of [`${a},${b}`, `${b},${c}`, `${c},${a}`]) edges.set(edge, (edges.get(edge) || 0) + 1);
  }
  let boundaryEdges = 0;
  let nonManifoldEdges = 0;
  for (const [edge, count] of edges) {
    const [from, to] = edge.split(',');
    const reverse = edges.get(`${to},${from}`);
    if (reverse === undefined) boundaryEdges++;
    else if (count > 1 || reverse > 1) nonManifoldEdges++;
  }
  return { tris, degenerateTris, boundaryEdges, nonManifoldEdges };
}

export function meshGLToSTL(mesh, flip) {
  const triangles = Math.floor(mesh.triVerts.length / 3);
  return shared().writeBinaryStl(mesh, triangles, shared().meshStride(mesh), flip, STL_NAME);
}

export function meshGLToSTLASCII(mesh, flip) {
  const fixed = (vector) => vector.map((x) => x.toFixed(6)).join(' ');
  const lines = [`solid ${STL_NAME}`];
  const triangles = Math.floor(mesh.triVerts.length / 3);
  shared().forEachFacet(mesh, triangles, shared().meshStride(mesh), flip, (normal, corners) => {
    lines.push(`  facet normal ${fixed(normal)}`, '    outer loop');
    for (const corner of corners) lines.push(`      vertex ${fixed(corner)}`);
    lines.push('    endloop', '  endfacet');
  });
  lines.push(`endsolid ${STL_NAME}`);
  return lines.join('\n');
}

export function crossSectionToPolygons(module, contour) {
  return shared().crossSectionRings(module, contour);
}

export function polygonsBoundingBox(rings) {
  const points = (rings || []).flat();
  if (!points.length) return { min: [0, 0], max: [0, 0] };
  const xs = points.map((point) => point[0]);
  const ys = points.map((point) => point[1]);
  return { min: [Math.min(...xs), Math.min(...ys)], max: [Math.max(...xs), Math.max(...ys)] };
}
