// Welded triangle meshes from STL bytes and binary STL out of them: the common ground of the STL import add-ons.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var HEADER_BYTES = 80;
  var RECORD_BYTES = 50;
  var BASE64_SLICE = 32768;
  var WELD_SCALE = 100000;
  var POLL_MS = 50;
  var POLL_CHECKS = 202;
  var NUMBER = '([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)';
  var VERTEX = new RegExp('vertex\\s+' + NUMBER + '\\s+' + NUMBER + '\\s+' + NUMBER, 'g');

  // A zero byte in the header marks a binary file even when its text begins with "solid".
  function isBinary(bytes) {
    var text = '';
    for (var i = 0; i < Math.min(HEADER_BYTES, bytes.length); i++) {
      if (bytes[i] === 0) return true;
      text += String.fromCharCode(bytes[i]);
    }
    return !/^solid/.test(text.trim().toLowerCase());
  }

  function binaryCorners(bytes) {
    if (bytes.length < 84) return [];
    var view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    var count = Math.min(view.getUint32(HEADER_BYTES, true), Math.floor((bytes.length - 84) / RECORD_BYTES));
    var corners = new Float32Array(9 * count);
    for (var i = 0; i < count; i++) {
      for (var f = 0; f < 9; f++) corners[9 * i + f] = view.getFloat32(84 + RECORD_BYTES * i + 12 + 4 * f, true);
    }
    return corners;
  }

  function decodeText(bytes) {
    if (typeof TextDecoder === 'function') return new TextDecoder('utf-8').decode(bytes);
    var text = '';
    for (var i = 0; i < bytes.length; i += BASE64_SLICE) text += String.fromCharCode.apply(null, bytes.subarray(i, i + BASE64_SLICE));
    return text;
  }

  function asciiCorners(bytes) {
    var text = decodeText(bytes);
    var corners = [];
    var match;
    VERTEX.lastIndex = 0;
    while ((match = VERTEX.exec(text))) corners.push(parseFloat(match[1]), parseFloat(match[2]), parseFloat(match[3]));
    return corners;
  }

  // Rounded coordinates that are alike: equal numbers, or both no number.
  function sameRounded(keys, a, b) {
    for (var axis = 0; axis < 3; axis++) {
      var x = keys[3 * a + axis], y = keys[3 * b + axis];
      if (x !== y && (x === x || y === y)) return false;
    }
    return true;
  }

  // Slots of an open-addressed table of points: a power of two, at least twice the points.
  function tableSize(points) {
    var size = 16;
    while (size < 2 * points) size *= 2;
    return size;
  }

  // The table's slot for a point's rounded coordinates: both halves of each number mixed into the low bits.
  function slotOf(keys, p, mask) {
    var h = 0;
    for (var axis = 0; axis < 3; axis++) {
      var v = keys[3 * p + axis];
      h = Math.imul(h ^ (v | 0), 0x9e3779b1) ^ Math.imul((v / 4294967296) | 0, 0x85ebca6b);
      h ^= h >>> 15;
    }
    return Math.imul(h ^ (h >>> 13), 0xc2b2ae35) & mask;
  }

  // Corners read from a binary STL repeat bit for bit (about six triangles meet at a vertex): the copies are
  // found by their bits, and only the first of each is rounded and looked up.
  function firstAlikeOfFloats(positions, scale) {
    var points = Math.floor(positions.length / 3);
    var bits = new Uint32Array(positions.buffer, positions.byteOffset, 3 * points);
    var mask = tableSize(points) - 1;
    var slots = new Int32Array(mask + 1).fill(-1);
    var copyOf = new Int32Array(points);
    var distinct = [];
    for (var p = 0; p < points; p++) {
      var x = bits[3 * p], y = bits[3 * p + 1], z = bits[3 * p + 2];
      var h = Math.imul(x ^ Math.imul(y, 0x85ebca6b) ^ Math.imul(z, 0xc2b2ae35), 0x9e3779b1);
      var slot = (h ^ (h >>> 15)) & mask;
      var q;
      while ((q = slots[slot]) >= 0 && (bits[3 * q] !== x || bits[3 * q + 1] !== y || bits[3 * q + 2] !== z)) slot = (slot + 1) & mask;
      if (q < 0) {
        slots[slot] = p;
        copyOf[p] = distinct.length;
        distinct.push(p);
      } else {
        copyOf[p] = copyOf[q];
      }
    }
    var chosen = new Float64Array(3 * distinct.length);
    for (var d = 0; d < distinct.length; d++) {
      for (var axis = 0; axis < 3; axis++) chosen[3 * d + axis] = positions[3 * distinct[d] + axis];
    }
    var firstOfDistinct = firstAlikeOf(chosen, scale);
    var first = new Int32Array(points);
    for (var i = 0; i < points; i++) first[i] = distinct[firstOfDistinct[copyOf[i]]];
    return first;
  }

  // For each point, the first point whose coordinates round to the same multiples of 1 / scale.
  function firstAlike(positions, scale) {
    return positions instanceof Float32Array ? firstAlikeOfFloats(positions, scale) : firstAlikeOf(positions, scale);
  }

  // firstAlike through an open-addressed table of the points' rounded coordinates.
  function firstAlikeOf(positions, scale) {
    var points = Math.floor(positions.length / 3);
    var keys = new Float64Array(3 * points);
    for (var i = 0; i < 3 * points; i++) keys[i] = Math.round(positions[i] * scale);
    var size = tableSize(points);
    var slots = new Int32Array(size).fill(-1);
    var first = new Int32Array(points);
    for (var p = 0; p < points; p++) {
      var slot = slotOf(keys, p, size - 1);
      while (slots[slot] >= 0 && !sameRounded(keys, slots[slot], p)) slot = (slot + 1) & (size - 1);
      if (slots[slot] < 0) slots[slot] = p;
      first[p] = slots[slot];
    }
    return first;
  }

  // The triangles' edges grouped by their two corners, in either direction. Edge k of triangle t is the
  // occurrence 3 * t + k, from corner k to corner (k + 1) % 3; corners are pointOf[index] (or the index itself).
  // first[o] is the earliest occurrence of o's edge, next[o] the following occurrence of it or -1: walking the
  // occurrences in order and each group from its first one meets the groups in the order of their first sight.
  function edgeGroups(indices, pointOf) {
    var occurrences = 3 * Math.floor(indices.length / 3);
    var size = 16;
    while (size < 1.5 * occurrences) size *= 2;
    var mask = size - 1;
    // Per slot: the edge's lower and higher corner, its first and its latest occurrence plus one (0: free).
    var table = new Int32Array(4 * size);
    var first = new Int32Array(occurrences), next = new Int32Array(occurrences).fill(-1);
    for (var o = 0; o < occurrences; o++) {
      var base = o - (o % 3);
      var a = indices[o], b = indices[base + ((o + 1) % 3)];
      if (pointOf) { a = pointOf[a]; b = pointOf[b]; }
      var low = a < b ? a : b, high = a < b ? b : a;
      var h = Math.imul(low, 0x9e3779b1) ^ Math.imul(high ^ (high >>> 15), 0x85ebca6b);
      var slot = 4 * (Math.imul(h ^ (h >>> 13), 0xc2b2ae35) & mask);
      while (table[slot + 2] && (table[slot] !== low || table[slot + 1] !== high)) slot = (slot + 4) & (4 * mask + 3);
      if (!table[slot + 2]) {
        table[slot] = low;
        table[slot + 1] = high;
        table[slot + 2] = o + 1;
      } else {
        next[table[slot + 3] - 1] = o;
      }
      table[slot + 3] = o + 1;
      first[o] = table[slot + 2] - 1;
    }
    return { first: first, next: next };
  }

  // Vertices whose coordinates round to the same multiples of 1 / scale become one, at the first one's place.
  function indexMesh(positions, indices, scale) {
    var first = firstAlike(positions, scale || WELD_SCALE);
    var map = new Int32Array(first.length);
    var points = 0;
    for (var i = 0; i < first.length; i++) map[i] = first[i] === i ? points++ : map[first[i]];
    // Filled by push: WebKit keeps an array made as new Array(n) of this length in a slower form.
    var welded = [];
    for (var p = 0; p < first.length; p++) {
      if (first[p] === p) welded.push(positions[3 * p], positions[3 * p + 1], positions[3 * p + 2]);
    }
    var from = indices && indices.length ? indices : null;
    var count = from ? from.length : map.length;
    var out = [];
    for (var k = 0; k < count; k++) out.push(map[from ? from[k] : k]);
    return { positions: welded, indices: out };
  }

  function parseSTLToMesh(bytes, scale) {
    return indexMesh(isBinary(bytes) ? binaryCorners(bytes) : asciiCorners(bytes), null, scale);
  }

  // The bytes of a Base64 content, decoded once for the import steps that look at one file after another (the
  // check for a readable mesh, the mesh read, the reduction's size test); the caller only reads them. One slot,
  // as for the mesh below.
  var lastBytes = null;
  function bytesOfContent(content) {
    if (!lastBytes || lastBytes.content !== content) lastBytes = { content: content, bytes: base64ToBytes(content) };
    return lastBytes.bytes;
  }

  // An attachment's welded mesh and its file's size in bytes, read once for the import steps that follow one
  // another on it (split test, support wedges) while its content stays the same. One slot: no import's mesh
  // and text are kept past the next read, however many attachments the document gathers.
  var lastRead = null;
  function meshOfAttachment(attachment, scale) {
    scale = scale || WELD_SCALE;
    var known = lastRead;
    if (known && known.attachment === attachment && known.content === attachment.content && known.scale === scale) return known.read;
    var bytes = bytesOfContent(attachment.content);
    var read = { meshRecord: parseSTLToMesh(bytes, scale), size: bytes.length };
    lastRead = { attachment: attachment, content: attachment.content, scale: scale, read: read };
    return read;
  }

  // A mesh's edges grouped by its own vertex numbers (edgeGroups without pointOf), worked out once per mesh for
  // the analyses that read them one after another; kept only as long as the mesh itself.
  var groupsOfMesh = new WeakMap();
  function edgeGroupsOf(meshRecord) {
    if (!groupsOfMesh.has(meshRecord)) groupsOfMesh.set(meshRecord, edgeGroups(meshRecord.indices));
    return groupsOfMesh.get(meshRecord);
  }

  // An attachment's welded mesh and its edges read ahead, while the import chooser waits for the user, so that
  // the steps after the confirmation find them read. A file that cannot be read is left to those steps, which
  // say what is wrong with it.
  function readAhead(attachment) {
    try {
      edgeGroupsOf(meshOfAttachment(attachment).meshRecord);
    } catch (error) {
      return;
    }
  }

  // The unit normal of the triangle of points i, j, k into out at offset at; the unscaled cross product where
  // the triangle has no area.
  function normalInto(positions, i, j, k, out, at) {
    var ux = positions[3 * j] - positions[3 * i], uy = positions[3 * j + 1] - positions[3 * i + 1], uz = positions[3 * j + 2] - positions[3 * i + 2];
    var vx = positions[3 * k] - positions[3 * i], vy = positions[3 * k + 1] - positions[3 * i + 1], vz = positions[3 * k + 2] - positions[3 * i + 2];
    var nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    var length = Math.hypot(nx, ny, nz);
    if (!(length < 1e-20)) {
      nx /= length;
      ny /= length;
      nz /= length;
    }
    out[at] = nx;
    out[at + 1] = ny;
    out[at + 2] = nz;
  }

  function normalOf(positions, i, j, k) {
    var n = [0, 0, 0];
    normalInto(positions, i, j, k, n, 0);
    return n;
  }

  function writeSTLBinary(positions, indices) {
    var count = Math.floor(indices.length / 3);
    var bytes = new Uint8Array(84 + RECORD_BYTES * count);
    var view = new DataView(bytes.buffer);
    view.setUint32(HEADER_BYTES, count, true);
    var normal = [0, 0, 0];
    for (var t = 0; t < count; t++) {
      var offset = 84 + RECORD_BYTES * t;
      normalInto(positions, indices[3 * t], indices[3 * t + 1], indices[3 * t + 2], normal, 0);
      for (var axis = 0; axis < 3; axis++) view.setFloat32(offset + 4 * axis, normal[axis], true);
      for (var c = 0; c < 3; c++) {
        var v = indices[3 * t + c];
        for (var k = 0; k < 3; k++) view.setFloat32(offset + 12 + 12 * c + 4 * k, positions[3 * v + k], true);
      }
    }
    return bytes;
  }

  function bytesToBase64(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += BASE64_SLICE) text += String.fromCharCode.apply(null, bytes.subarray(i, i + BASE64_SLICE));
    return btoa(text);
  }

  function base64ToBytes(base64) {
    var text = atob(base64);
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  // The page's steps of an import, from the chooser's confirmation until its parts are handed on to be built.
  // Work that can wait (the view's warm-up) runs after them, so that the tool is asked for the mesh sooner.
  var importSteps = 0;
  var afterImport = [];
  function beginImportSteps() {
    var ended = false;
    importSteps++;
    return function endImportSteps() {
      if (ended) return;
      ended = true;
      importSteps--;
      if (importSteps) return;
      var due = afterImport;
      afterImport = [];
      due.forEach(function (run) { setTimeout(run, 0); });
    };
  }

  function afterImportSteps(run) {
    if (importSteps) afterImport.push(run);
    else run();
  }

  // An add-on's hook goes in at once when the hook it needs exists, else at a later check every 50 ms; after
  // 202 failed checks (about 10 s) the add-on stays standalone.
  function installWhenReady(install, ready, standalone) {
    RAMU3D.utils.installWhenReady(install, { intervalMs: POLL_MS, checks: POLL_CHECKS, onInstalled: ready, onGiveUp: standalone });
  }

  RAMU3D.stlMesh = {
    isBinary: isBinary,
    indexMesh: indexMesh,
    firstAlike: firstAlike,
    edgeGroups: edgeGroups,
    edgeGroupsOf: edgeGroupsOf,
    parseSTLToMesh: parseSTLToMesh,
    meshOfAttachment: meshOfAttachment,
    readAhead: readAhead,
    bytesOfContent: bytesOfContent,
    normalOf: normalOf,
    normalInto: normalInto,
    writeSTLBinary: writeSTLBinary,
    bytesToBase64: bytesToBase64,
    base64ToBytes: base64ToBytes,
    installWhenReady: installWhenReady,
    beginImportSteps: beginImportSteps,
    afterImportSteps: afterImportSteps,
  };
})(typeof window !== 'undefined' ? window : self);
