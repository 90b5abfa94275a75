// Corner positions of a binary STL for the pictures, turned so that the model stands upright.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var HEADER_BYTES = 80;
  var RECORD_BYTES = 50;
  var CORNERS_AT = 12;

  // Nine floats per triangle, or null when the bytes are no binary STL with at least one triangle. Model
  // (x, y, z) becomes (y, z, x): the rotation Rx(-90°) · Rz(-90°) puts x towards the viewer and z up.
  function readBinaryStl(buffer) {
    if (!buffer) return null;
    var bytes = ArrayBuffer.isView(buffer) ? buffer : new Uint8Array(buffer);
    if (bytes.byteLength < HEADER_BYTES + 4) return null;
    var view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    var count = view.getUint32(HEADER_BYTES, true);
    if (count < 1 || HEADER_BYTES + 4 + RECORD_BYTES * count > bytes.byteLength) return null;
    var positions = new Float32Array(9 * count);
    for (var i = 0; i < count; i++) {
      var start = HEADER_BYTES + 4 + RECORD_BYTES * i + CORNERS_AT;
      for (var corner = 0; corner < 3; corner++) {
        var at = start + 12 * corner;
        var out = 9 * i + 3 * corner;
        positions[out] = view.getFloat32(at + 4, true);
        positions[out + 1] = view.getFloat32(at + 8, true);
        positions[out + 2] = view.getFloat32(at, true);
      }
    }
    return positions;
  }

  RAMU3D.pngStl = { readBinaryStl: readBinaryStl };
})(typeof window !== 'undefined' ? window : self);
