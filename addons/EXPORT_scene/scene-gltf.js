// glTF 2.0 of the scene meshes: one buffer of positions, normals, colours and indices per mesh, written
// as a .gltf with the buffer in a data URI or packed as GLB with the buffer in its BIN chunk.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var VERSION = '1.0.0';
  var FLOAT = 5126;
  var UNSIGNED_SHORT = 5123;
  var UNSIGNED_INT = 5125;
  var ARRAY_BUFFER = 34962;
  var ELEMENT_ARRAY_BUFFER = 34963;
  var GLB_MAGIC = 0x46546c67;
  var CHUNK_JSON = 0x4e4f534a;
  var CHUNK_BIN = 0x004e4942;

  // The typed arrays of one welded mesh (Y-up) with its colour repeated per vertex.
  function sceneArrays(mesh, color) {
    var count = mesh.positions.length / 3;
    var colors = new Float32Array(count * 4);
    for (var i = 0; i < count; i++) colors.set([color.r, color.g, color.b, color.a], i * 4);
    var indices = mesh.faces.length < 65536 ? new Uint16Array(mesh.faces) : new Uint32Array(mesh.faces);
    return { positions: new Float32Array(mesh.positions), normals: new Float32Array(mesh.normals), colors: colors, indices: indices };
  }

  function minMax(positions) {
    var min = [Infinity, Infinity, Infinity];
    var max = [-Infinity, -Infinity, -Infinity];
    for (var i = 0; i < positions.length; i++) {
      var axis = i % 3;
      if (positions[i] < min[axis]) min[axis] = positions[i];
      if (positions[i] > max[axis]) max[axis] = positions[i];
    }
    return { min: min, max: max };
  }

  function bytesToBase64(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  // meshes: { name, color {r, g, b, a}, arrays } in document order -> { asset, bin }.
  function buildGltf(meshes) {
    var total = meshes.reduce(function (n, mesh) {
      var a = mesh.arrays;
      return n + 4 * (a.positions.length + a.normals.length + a.colors.length + a.indices.length);
    }, 0);
    var bin = new Uint8Array(total);
    var offset = 0;
    var bufferViews = [];
    var accessors = [];
    // Each block starts at a multiple of 4: 16-bit indices keep 4 bytes per index.
    function block(array, viewLength, target, accessor, reserved) {
      bin.set(new Uint8Array(array.buffer, array.byteOffset, array.byteLength), offset);
      accessors.push(Object.assign({ bufferView: bufferViews.length, byteOffset: 0 }, accessor));
      bufferViews.push({ buffer: 0, byteOffset: offset, byteLength: viewLength, target: target });
      offset += reserved;
    }
    meshes.forEach(function (mesh) {
      var a = mesh.arrays;
      var vertices = a.positions.length / 3;
      var box = minMax(a.positions);
      block(a.positions, a.positions.byteLength, ARRAY_BUFFER, { componentType: FLOAT, count: vertices, type: 'VEC3', min: box.min, max: box.max }, a.positions.byteLength);
      block(a.normals, a.normals.byteLength, ARRAY_BUFFER, { componentType: FLOAT, count: vertices, type: 'VEC3' }, a.normals.byteLength);
      block(a.colors, a.colors.byteLength, ARRAY_BUFFER, { componentType: FLOAT, count: vertices, type: 'VEC4' }, a.colors.byteLength);
      var wide = a.indices instanceof Uint32Array;
      block(a.indices, a.indices.byteLength, ELEMENT_ARRAY_BUFFER, { componentType: wide ? UNSIGNED_INT : UNSIGNED_SHORT, count: a.indices.length, type: 'SCALAR' }, 4 * a.indices.length);
    });
    var asset = {
      asset: { version: '2.0', generator: 'NUDO3D EXPORT_scene v' + VERSION },
      scene: 0,
      scenes: [{ nodes: meshes.map(function (mesh, k) { return k; }) }],
      nodes: meshes.map(function (mesh, k) { return { name: mesh.name, mesh: k }; }),
      meshes: meshes.map(function (mesh, k) {
        return { name: mesh.name, primitives: [{ attributes: { POSITION: 4 * k, NORMAL: 4 * k + 1, COLOR_0: 4 * k + 2 }, indices: 4 * k + 3, material: k, mode: 4 }] };
      }),
      materials: meshes.map(function (mesh) {
        var c = mesh.color;
        var material = { name: mesh.name + '_mat', pbrMetallicRoughness: { baseColorFactor: [c.r, c.g, c.b, c.a], metallicFactor: 0, roughnessFactor: 0.6 } };
        if (c.a < 1) material.alphaMode = 'BLEND';
        return material;
      }),
      buffers: [{ uri: 'data:application/octet-stream;base64,' + bytesToBase64(bin), byteLength: bin.length }],
      bufferViews: bufferViews,
      accessors: accessors,
    };
    return { asset: asset, bin: bin };
  }

  // GLB: the buffer travels in the BIN chunk, so the JSON's buffer has no URI.
  function packGlb(gltf) {
    var json = Object.assign({}, gltf.asset, { buffers: [{ byteLength: gltf.bin.length }] });
    var text = new TextEncoder().encode(JSON.stringify(json));
    var jsonLength = Math.ceil(text.length / 4) * 4;
    var binLength = Math.ceil(gltf.bin.length / 4) * 4;
    var bytes = new Uint8Array(28 + jsonLength + binLength);
    var view = new DataView(bytes.buffer);
    view.setUint32(0, GLB_MAGIC, true);
    view.setUint32(4, 2, true);
    view.setUint32(8, bytes.length, true);
    view.setUint32(12, jsonLength, true);
    view.setUint32(16, CHUNK_JSON, true);
    bytes.fill(0x20, 20, 20 + jsonLength);
    bytes.set(text, 20);
    view.setUint32(20 + jsonLength, binLength, true);
    view.setUint32(24 + jsonLength, CHUNK_BIN, true);
    bytes.set(gltf.bin, 28 + jsonLength);
    return new Blob([bytes], { type: 'model/gltf-binary' });
  }

  RAMU3D.sceneGltf = { version: VERSION, sceneArrays: sceneArrays, buildGltf: buildGltf, packGlb: packGlb };
})(typeof window !== 'undefined' ? window : self);
