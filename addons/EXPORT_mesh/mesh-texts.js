// The texts of the mesh exports: OBJ with its MTL library, ASCII PLY with normals and vertex colours, AMF.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var kit = RAMU3D.exportKit;

  var VERSION = '1.0.0';
  var DEFAULT_HEX = 'cccccc';

  function num(value) {
    return String(kit.round5(value));
  }

  // Six lower-case hex digits of the object's colour; its alpha is never used.
  function colorHex(object) {
    var text = kit.colorText(object);
    var hex = text === null ? '' : text.slice(0, 6);
    return /^[0-9a-fA-F]{6}$/.test(hex) ? hex.toLowerCase() : DEFAULT_HEX;
  }

  function fractions(hex) {
    return [0, 2, 4].map(function (at) { return parseInt(hex.slice(at, at + 2), 16) / 255; });
  }

  function lines(list) {
    return list.join('\n') + '\n';
  }

  // The numbers of vertex i of a list of three per vertex, each written as a rounded number.
  function triple(list, i) {
    return num(list[3 * i]) + ' ' + num(list[3 * i + 1]) + ' ' + num(list[3 * i + 2]);
  }

  function vertexCount(mesh) {
    return mesh.positions.length / 3;
  }

  function faceCount(mesh) {
    return mesh.faces.length / 3;
  }

  function groupName(mesh) {
    return mesh.name.replace(/[^A-Za-z0-9_]/g, '_') || 'obj_' + mesh.vid;
  }

  function buildObjText(meshes, stem) {
    var out = ['# RAMU3D OBJ export'];
    out.push('# Vertices: ' + meshes.reduce(function (n, mesh) { return n + vertexCount(mesh); }, 0));
    out.push('# Faces: ' + meshes.reduce(function (n, mesh) { return n + faceCount(mesh); }, 0));
    out.push('mtllib ' + stem + '.mtl');
    var base = 1;
    meshes.forEach(function (mesh) {
      var i;
      out.push('g ' + groupName(mesh));
      for (i = 0; i < vertexCount(mesh); i++) out.push('v ' + triple(mesh.positions, i));
      for (i = 0; i < vertexCount(mesh); i++) out.push('vn ' + triple(mesh.normals, i));
      out.push('usemtl col_' + colorHex(mesh.object));
      var corner = function (k) { return (mesh.faces[k] + base) + '//' + (mesh.faces[k] + base); };
      for (var f = 0; f < mesh.faces.length; f += 3) out.push('f ' + corner(f) + ' ' + corner(f + 1) + ' ' + corner(f + 2));
      base += vertexCount(mesh);
    });
    return lines(out);
  }

  function buildMtlText(meshes) {
    var out = ['# RAMU3D MTL export'];
    var seen = new Set();
    meshes.forEach(function (mesh) {
      var hex = colorHex(mesh.object);
      if (seen.has(hex)) return;
      seen.add(hex);
      out.push('newmtl col_' + hex, 'Ka 0.1 0.1 0.1', 'Kd ' + fractions(hex).map(function (f) { return f.toFixed(4); }).join(' '),
        'Ks 0.5 0.5 0.5', 'Ns 32', 'd 1.0', 'illum 2');
    });
    return lines(out);
  }

  // One vertex list for all meshes: vertices of equal position and colour are shared.
  function buildPlyText(meshes) {
    var byKey = new Map();
    var vertices = [];
    var faces = [];
    meshes.forEach(function (mesh) {
      var hex = colorHex(mesh.object);
      var rgb = fractions(hex).map(function (f) { return Math.round(255 * f); });
      var local = new Int32Array(vertexCount(mesh));
      for (var i = 0; i < local.length; i++) {
        var xyz = triple(mesh.positions, i);
        var key = xyz + ' ' + rgb.join(' ');
        if (!byKey.has(key)) {
          byKey.set(key, vertices.length);
          vertices.push(xyz + ' ' + triple(mesh.normals, i) + ' ' + rgb.join(' '));
        }
        local[i] = byKey.get(key);
      }
      for (var f = 0; f < mesh.faces.length; f += 3) {
        var a = local[mesh.faces[f]], b = local[mesh.faces[f + 1]], c = local[mesh.faces[f + 2]];
        if (a !== b && b !== c && a !== c) faces.push('3 ' + a + ' ' + b + ' ' + c);
      }
    });
    var header = ['ply', 'format ascii 1.0', 'comment RAMU3D PLY export', 'element vertex ' + vertices.length,
      'property float x', 'property float y', 'property float z', 'property float nx', 'property float ny', 'property float nz',
      'property uchar red', 'property uchar green', 'property uchar blue', 'element face ' + faces.length,
      'property list uchar int vertex_indices', 'end_header'];
    return lines(header.concat(vertices, faces));
  }

  function buildAmfText(meshes) {
    var out = ['<?xml version="1.0" encoding="UTF-8"?>', '<amf unit="millimeter" version="1.1">'];
    function add(level, text) {
      out.push(new Array(level + 1).join('  ') + text);
    }
    add(1, '<metadata type="producer">RAMU3D EXPORT_mesh v' + VERSION + '</metadata>');
    meshes.forEach(function (mesh, k) {
      var rgb = fractions(colorHex(mesh.object));
      add(1, '<object id="' + (k + 1) + '">');
      add(2, '<metadata type="name">' + kit.escapeXml(mesh.name) + '</metadata>');
      add(2, '<color>');
      ['r', 'g', 'b'].forEach(function (tag, i) { add(3, '<' + tag + '>' + rgb[i].toFixed(4) + '</' + tag + '>'); });
      add(3, '<a>1.0</a>');
      add(2, '</color>');
      add(2, '<mesh>');
      add(3, '<vertices>');
      var p = mesh.positions;
      for (var v = 0; v < p.length; v += 3) {
        add(4, '<vertex>');
        add(5, '<coordinates>');
        ['x', 'y', 'z'].forEach(function (tag, i) { add(6, '<' + tag + '>' + num(p[v + i]) + '</' + tag + '>'); });
        add(5, '</coordinates>');
        add(4, '</vertex>');
      }
      add(3, '</vertices>');
      add(3, '<volume>');
      for (var f = 0; f < mesh.faces.length; f += 3) {
        add(4, '<triangle>');
        ['v1', 'v2', 'v3'].forEach(function (tag, i) { add(5, '<' + tag + '>' + mesh.faces[f + i] + '</' + tag + '>'); });
        add(4, '</triangle>');
      }
      add(3, '</volume>');
      add(2, '</mesh>');
      add(1, '</object>');
    });
    out.push('</amf>');
    return lines(out);
  }

  RAMU3D.meshTexts = {
    version: VERSION,
    colorHex: colorHex,
    buildObjText: buildObjText,
    buildMtlText: buildMtlText,
    buildPlyText: buildPlyText,
    buildAmfText: buildAmfText,
  };
})(typeof window !== 'undefined' ? window : self);
