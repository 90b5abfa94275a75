// Engine results as the page reads them: Base64 decoding, the stride rule, binary STL, contour rings and
// 3MF packages. Shared by the router and the helper module "ramumanifold.js".
(function () {
  'use strict';
  var addon = RAMU3Daddons.VER_aviradazuruv;
  var JSZIP_MISSING = 'JSZip nicht verfuegbar (im Browser via RAMU3D.html geladen).';

  // Base64 (RFC 4648, standard alphabet) to bytes; anything else fails. Where the engine has its own decoder,
  // a large mesh reply's arrays are made without the binary string between (a tenth of the time).
  function base64ToBytes(text) {
    if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text);
    var binary = atob(text);
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  var LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

  function wordsOf(text, ArrayType) {
    var bytes = base64ToBytes(text);
    if (bytes.length % 4 !== 0) throw new Error('Base64-Daten sind keine 32-Bit-Werte (' + bytes.length + ' Bytes)');
    // The tool writes little-endian words: on such a machine the bytes are the words already.
    if (LITTLE_ENDIAN) return new ArrayType(bytes.buffer);
    var view = new DataView(bytes.buffer);
    var words = new ArrayType(bytes.length / 4);
    var read = ArrayType === Float32Array ? view.getFloat32.bind(view) : view.getUint32.bind(view);
    for (var i = 0; i < words.length; i++) words[i] = read(4 * i, true);
    return words;
  }

  // A build reply with its Base64 arrays turned into vertProperties and triVerts; empty replies pass as they are.
  function decodeMeshReply(reply) {
    if (!reply || reply.empty === true || !reply.numTri) return reply;
    if (reply.vp !== undefined) {
      reply.vertProperties = wordsOf(reply.vp, Float32Array);
      delete reply.vp;
    }
    if (reply.tv !== undefined) {
      reply.triVerts = wordsOf(reply.tv, Uint32Array);
      delete reply.tv;
    }
    return reply;
  }

  // Floats per vertex: numProp when it is at least 3, else 3; a float count that does not fit is read as 3.
  function meshStride(mesh) {
    var stride = typeof mesh.numProp === 'number' && mesh.numProp >= 3 ? mesh.numProp : 3;
    return mesh.vertProperties.length % stride === 0 ? stride : 3;
  }

  // Each triangle's corners (second and third swapped when flipping) and its unit normal, (0, 0, 0) when
  // the triangle has no area.
  function forEachFacet(mesh, triangleCount, stride, flip, visit) {
    var p = mesh.vertProperties;
    var t = mesh.triVerts;
    function corner(i) { return [p[i * stride], p[i * stride + 1], p[i * stride + 2]]; }
    for (var n = 0; n < triangleCount; n++) {
      var a = corner(t[3 * n]);
      var b = corner(t[3 * n + (flip ? 2 : 1)]);
      var c = corner(t[3 * n + (flip ? 1 : 2)]);
      var u = [b[0] - a[0], b[1] - a[1], b[2] - a[2]];
      var w = [c[0] - a[0], c[1] - a[1], c[2] - a[2]];
      var normal = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]];
      var length = Math.hypot(normal[0], normal[1], normal[2]);
      visit(length > 0 ? normal.map(function (x) { return x / length; }) : [0, 0, 0], [a, b, c]);
    }
  }

  // Binary STL in one buffer of its final size: 80-byte header, triangle count, 50 bytes per triangle.
  function writeBinaryStl(mesh, triangleCount, stride, flip, header) {
    var bytes = new Uint8Array(84 + 50 * triangleCount);
    var view = new DataView(bytes.buffer);
    for (var i = 0; i < (header || '').length; i++) bytes[i] = header.charCodeAt(i);
    view.setUint32(80, triangleCount, true);
    var at = 84;
    forEachFacet(mesh, triangleCount, stride, flip, function (normal, corners) {
      [normal, corners[0], corners[1], corners[2]].forEach(function (vector) {
        vector.forEach(function (value) {
          view.setFloat32(at, value, true);
          at += 4;
        });
      });
      at += 2;
    });
    return bytes;
  }

  // Flat rings x0, y0, x1, y1, ... as lists of [x, y]; rings under 6 numbers or 3 points are left out.
  function ringPoints(flatRings) {
    var rings = [];
    (flatRings || []).forEach(function (flat) {
      if (!flat || flat.length < 6) return;
      var points = [];
      for (var i = 0; i + 1 < flat.length; i += 2) points.push([flat[i], flat[i + 1]]);
      if (points.length >= 3) rings.push(points);
    });
    return rings;
  }

  // The module's rings of a contour as [x, y] points; each list of the module is released once read.
  function crossSectionRings(module, contour) {
    if (!contour || contour.isEmpty()) return [];
    if (typeof module._crossSectionToPolygons !== 'function') throw new Error('Modul enthaelt _crossSectionToPolygons nicht.');
    var list = module._crossSectionToPolygons(contour);
    var flatRings = [];
    for (var i = 0; i < list.size(); i++) {
      var ring = list.get(i);
      var values = [];
      for (var k = 0; k < ring.size(); k++) values.push(ring.get(k));
      ring.delete();
      flatRings.push(values);
    }
    list.delete();
    return ringPoints(flatRings);
  }

  // A 3MF package around a model text, with the content types and relationships of the page's 3MF writer.
  function modelXmlTo3MFBlob(modelText, emptyMessage) {
    return Promise.resolve().then(function () {
      if (typeof JSZip !== 'function') throw new Error(JSZIP_MISSING);
      if (!modelText) throw new Error(emptyMessage || 'No triangles to export');
      var writer = RAMU3D['3mf'];
      return writer._createZip([
        { name: '[Content_Types].xml', data: writer._createContentTypesXml() },
        { name: '_rels/.rels', data: writer._createRelsXml() },
        { name: '3D/3dmodel.model', data: modelText },
      ]);
    });
  }

  addon.mesh = {
    RESOLUTION_MULTIPLIER: 3,
    base64ToBytes: base64ToBytes,
    decodeMeshReply: decodeMeshReply,
    meshStride: meshStride,
    forEachFacet: forEachFacet,
    writeBinaryStl: writeBinaryStl,
    ringPoints: ringPoints,
    crossSectionRings: crossSectionRings,
    JSZIP_MISSING: JSZIP_MISSING,
    modelXmlTo3MFBlob: modelXmlTo3MFBlob,
  };
})();
