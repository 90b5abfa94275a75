// X3D 3.3 (XML encoding) of the scene meshes: one Shape per object with its colour as a Material.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var kit = RAMU3D.exportKit;

  function buildX3dText(meshes) {
    var out = ['<?xml version="1.0" encoding="UTF-8"?>', '<X3D profile="Interchange" version="3.3"',
      '     xmlns:xsd="http://www.w3.org/2001/XMLSchema"',
      '     xmlns:xsd1="http://www.w3.org/2001/XMLSchema-instance">'];
    function add(level, text) {
      out.push(new Array(level + 1).join('  ') + text);
    }
    add(1, '<Scene>');
    add(2, '<MetadataString name="generator" value="NUDO3D EXPORT_scene v' + RAMU3D.sceneGltf.version + '"/>');
    meshes.forEach(function (mesh) {
      var a = mesh.arrays;
      var c = mesh.color;
      var coordIndex = [];
      for (var i = 0; i < a.indices.length; i += 3) coordIndex.push(a.indices[i], a.indices[i + 1], a.indices[i + 2], -1);
      add(2, '<Shape>');
      add(3, '<MetadataString name="name" value="' + kit.escapeXml(mesh.name) + '"/>');
      add(3, '<IndexedFaceSet solid="true" creaseAngle="0" coordIndex="' + coordIndex.join(' ') + '">');
      add(4, '<Coordinate point="' + Array.prototype.map.call(a.positions, function (v) { return v.toFixed(5); }).join(' ') + '"/>');
      add(3, '</IndexedFaceSet>');
      add(3, '<Appearance>');
      add(4, '<Material diffuseColor="' + [c.r, c.g, c.b].map(function (v) { return v.toFixed(4); }).join(' ') +
        '" transparency="' + (1 - c.a).toFixed(4) + '"/>');
      add(3, '</Appearance>');
      add(2, '</Shape>');
    });
    add(1, '</Scene>');
    out.push('</X3D>');
    return out.join('\n') + '\n';
  }

  RAMU3D.sceneX3d = { buildX3dText: buildX3dText };
})(typeof window !== 'undefined' ? window : self);
