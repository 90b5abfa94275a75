// Welded triangle meshes from STL bytes and binary STL out of them: the common ground of the STL import add-ons.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var HEADER_BYTES = 80;
  var RECORD_BYTES = 50;
  var BASE64_SLICE = 32768;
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
    var corners = [];
    for (var i = 0; i < count; i++) {
      for (var f = 3; f < 12; f++) corners.push(view.getFloat32(84 + RECORD_BYTES * i + 4 * f, true));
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

  function weldKey(positions, i, scale) {
    return Math.round(positions[3 * i] * scale) + '_' + Math.round(positions[3 * i + 1] * scale) + '_' + Math.round(positions[3 * i + 2] * scale);
  }

  // Vertices whose coordinates round to the same multiples of 1 / scale become one, at the first one's place.
  function indexMesh(positions, indices, scale) {
    scale = scale || 100000;
    var welded = [];
    var numberOf = new Map();
    var map = [];
    for (var i = 0; i < positions.length / 3; i++) {
      var key = weldKey(positions, i, scale);
      if (!numberOf.has(key)) {
        numberOf.set(key, welded.length / 3);
        welded.push(positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]);
      }
      map.push(numberOf.get(key));
    }
    var out = indices && indices.length ? Array.prototype.map.call(indices, function (index) { return map[index]; }) : map;
    return { positions: welded, indices: out };
  }

  function parseSTLToMesh(bytes, scale) {
    return indexMesh(isBinary(bytes) ? binaryCorners(bytes) : asciiCorners(bytes), null, scale);
  }

  function normalOf(positions, i, j, k) {
    var ux = positions[3 * j] - positions[3 * i], uy = positions[3 * j + 1] - positions[3 * i + 1], uz = positions[3 * j + 2] - positions[3 * i + 2];
    var vx = positions[3 * k] - positions[3 * i], vy = positions[3 * k + 1] - positions[3 * i + 1], vz = positions[3 * k + 2] - positions[3 * i + 2];
    var n = [uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx];
    var length = Math.hypot(n[0], n[1], n[2]);
    return length < 1e-20 ? n : n.map(function (c) { return c / length; });
  }

  function writeSTLBinary(positions, indices) {
    var count = Math.floor(indices.length / 3);
    var bytes = new Uint8Array(84 + RECORD_BYTES * count);
    var view = new DataView(bytes.buffer);
    view.setUint32(HEADER_BYTES, count, true);
    for (var t = 0; t < count; t++) {
      var offset = 84 + RECORD_BYTES * t;
      var corners = [indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]];
      var values = normalOf(positions, corners[0], corners[1], corners[2]);
      corners.forEach(function (v) { values.push(positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]); });
      values.forEach(function (value, f) { view.setFloat32(offset + 4 * f, value, true); });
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

  // An add-on's hook goes in at once when the hook it needs exists, else at a later check every 50 ms; after
  // 202 failed checks (about 10 s) the add-on stays standalone.
  function installWhenReady(install, ready, standalone) {
    RAMU3D.utils.installWhenReady(install, { intervalMs: POLL_MS, checks: POLL_CHECKS, onInstalled: ready, onGiveUp: standalone });
  }

  RAMU3D.stlMesh = {
    isBinary: isBinary,
    indexMesh: indexMesh,
    parseSTLToMesh: parseSTLToMesh,
    normalOf: normalOf,
    writeSTLBinary: writeSTLBinary,
    bytesToBase64: bytesToBase64,
    base64ToBytes: base64ToBytes,
    installWhenReady: installWhenReady,
  };
})(typeof window !== 'undefined' ? window : self);
