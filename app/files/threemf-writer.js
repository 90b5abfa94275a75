// 3MF writer: one solid as a 3MF package (content types, relationships and one model with colour groups).
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var MODEL_RELATIONSHIP = 'http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel';
  // The core namespace under which strict readers take the colour groups, as the shipped tool writes it.
  var MODEL_NAMESPACE = 'http://schemas.microsoft.com/3dmanufacturing/core/2015/02';
  var MATERIAL_NAMESPACE = 'http://schemas.microsoft.com/3dmanufacturing/material/2015/02';
  var CONTENT_TYPES_NAMESPACE = 'http://schemas.openxmlformats.org/package/2006/content-types';
  var RELATIONSHIPS_NAMESPACE = 'http://schemas.openxmlformats.org/package/2006/relationships';
  var XML_DECLARATION = '<?xml version="1.0" encoding="UTF-8"?>';

  function byteHex(component) {
    return ('0' + Math.round(255 * component).toString(16)).slice(-2);
  }

  function lines(list) {
    return list.join('\n') + '\n';
  }

  var writer = {
    _colorToKey: function (color) {
      return color.map(byteHex).join('');
    },

    _colorToHex: function (color) {
      return '#' + color.slice(0, 3).map(byteHex).join('') + (color.length > 3 ? byteHex(color[3]) : 'ff');
    },

    _escapeXml: function (text) {
      return String(text)
        .replace(/&/g, '&amp;')
        .replace(/</g, '&lt;')
        .replace(/>/g, '&gt;')
        .replace(/"/g, '&quot;')
        .replace(/'/g, '&apos;');
    },

    _csGToMeshData: function (solid) {
      var vertices = [];
      var triangles = [];
      var colors = [];
      var groups = new Map();
      var indexOf = new Map();
      solid.polygons.forEach(function (polygon) {
        var color = polygon.shared && polygon.shared.color;
        var groupId = 0;
        if (color) {
          var key = writer._colorToKey(color);
          if (!groups.has(key)) {
            groups.set(key, colors.length + 1);
            colors.push({ id: colors.length + 1, hex: writer._colorToHex(color) });
          }
          groupId = groups.get(key);
        }
        var indices = polygon.vertices.map(function (vertex) {
          var pos = vertex.pos;
          // String() gives the shortest text that reads back as the same double, and "0" for -0.
          var text = String(pos.x) + ',' + String(pos.y) + ',' + String(pos.z);
          if (!indexOf.has(text)) {
            indexOf.set(text, vertices.length);
            vertices.push({ x: pos.x, y: pos.y, z: pos.z });
          }
          return indexOf.get(text);
        });
        for (var k = 2; k < indices.length; k++) {
          triangles.push({ v1: indices[0], v2: indices[k - 1], v3: indices[k], colorGroupId: groupId });
        }
      });
      return { vertices: vertices, triangles: triangles, colors: colors };
    },

    _createModelXml: function (mesh, unit, name) {
      var objectId = mesh.colors.length + 1;
      var out = [
        XML_DECLARATION,
        '<model unit="' + writer._escapeXml(unit) + '" xmlns="' + MODEL_NAMESPACE + '" xmlns:m="' + MATERIAL_NAMESPACE + '">',
        '  <resources>',
      ];
      mesh.colors.forEach(function (group) {
        out.push('    <m:colorgroup id="' + group.id + '">', '      <m:color color="' + group.hex + '"/>', '    </m:colorgroup>');
      });
      // An object whose triangles name colours must name one itself (3MF core): the first coloured triangle's.
      var coloured = mesh.triangles.find(function (t) { return t.colorGroupId; });
      var property = coloured ? ' pid="' + coloured.colorGroupId + '" pindex="0"' : '';
      out.push('    <object id="' + objectId + '" name="' + writer._escapeXml(name) + '" type="model"' + property + '>', '      <mesh>', '        <vertices>');
      mesh.vertices.forEach(function (v) {
        out.push('          <vertex x="' + v.x.toFixed(6) + '" y="' + v.y.toFixed(6) + '" z="' + v.z.toFixed(6) + '"/>');
      });
      out.push('        </vertices>', '        <triangles>');
      mesh.triangles.forEach(function (t) {
        var colour = t.colorGroupId ? ' p1="0" pid="' + t.colorGroupId + '"' : '';
        out.push('          <triangle v1="' + t.v1 + '" v2="' + t.v2 + '" v3="' + t.v3 + '"' + colour + '/>');
      });
      out.push('        </triangles>', '      </mesh>', '    </object>', '  </resources>', '  <build>');
      out.push('    <item objectid="' + objectId + '"/>', '  </build>', '</model>');
      return lines(out);
    },

    _createContentTypesXml: function () {
      return lines([
        XML_DECLARATION,
        '<Types xmlns="' + CONTENT_TYPES_NAMESPACE + '">',
        '  <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>',
        '  <Default Extension="model" ContentType="application/vnd.ms-package.3dmanufacturing-3dmodel+xml"/>',
        '</Types>',
      ]);
    },

    _createRelsXml: function () {
      return lines([
        XML_DECLARATION,
        '<Relationships xmlns="' + RELATIONSHIPS_NAMESPACE + '">',
        '  <Relationship Target="/3D/3dmodel.model" Id="rel-1" Type="' + MODEL_RELATIONSHIP + '"/>',
        '</Relationships>',
      ]);
    },

    _createZip: function (entries) {
      var zip = new JSZip();
      entries.forEach(function (entry) { zip.file(entry.name, entry.data); });
      return zip.generateAsync({ type: 'blob', compression: 'DEFLATE', compressionOptions: { level: 9 } });
    },

    exportCSG: function (solid, options) {
      options = options || {};
      var unit = options.unit || 'millimeter';
      var name = options.name || 'model';
      return Promise.resolve().then(function () {
        var mesh = writer._csGToMeshData(solid);
        if (!mesh.triangles.length) throw new Error('No triangles to export');
        return writer._createZip([
          { name: '[Content_Types].xml', data: writer._createContentTypesXml() },
          { name: '_rels/.rels', data: writer._createRelsXml() },
          { name: '3D/3dmodel.model', data: writer._createModelXml(mesh, unit, name) },
        ]);
      });
    },

    exportFromFile: function (file, vid, resolution) {
      return Promise.resolve().then(function () {
        var copy = RAMU3D.utils.resolveDropdowns(JSON.parse(JSON.stringify(file)));
        var solid = RAMU3D.csgFromCAG(RAMU3D.csgOps(copy, vid || '_all_', resolution || 64));
        return writer.exportCSG(solid, { unit: 'millimeter', name: file.name || 'model' });
      });
    },

    download: function (solid, fileName, options) {
      return writer.exportCSG(solid, options).then(function (blob) {
        RAMU3D.offerDownload(blob, fileName || 'model.3mf');
        return blob;
      });
    },

    exportAndDownload: function (file, vid, fileName, resolution) {
      return writer.exportFromFile(file, vid, resolution).then(function (blob) {
        RAMU3D.offerDownload(blob, fileName || 'model.3mf');
        return blob;
      });
    },
  };

  RAMU3D['3mf'] = writer;
})(typeof window !== 'undefined' ? window : self);
