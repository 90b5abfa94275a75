// 3MF writer: one solid, or several export meshes each as an object of its own, as a 3MF package (content
// types, relationships and one model with colour groups).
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
  var NEWLINE = 10;
  // On model text level 4 packs as tightly as 6 and within 4% of 9, in a quarter of 9's time.
  var DEFLATE_LEVEL = 4;
  var Growing = RAMU3D.exportMesh.Growing;
  var PointIndex = RAMU3D.exportMesh.PointIndex;

  function byteHex(component) {
    return ('0' + Math.round(255 * component).toString(16)).slice(-2);
  }

  function lines(list) {
    return list.join('\n') + '\n';
  }

  // Colour groups of one colour each, numbered from 1 in order of first use.
  function ColourGroups() {
    this.ids = new Map();
    this.list = [];
  }

  // The group of a colour ([r, g, b] or [r, g, b, a], 0..1); 0 for none.
  ColourGroups.prototype.idOf = function (color) {
    if (!color) return 0;
    var key = writer._colorToKey(color);
    if (!this.ids.has(key)) {
      this.ids.set(key, this.list.length + 1);
      this.list.push({ id: this.list.length + 1, hex: writer._colorToHex(color) });
    }
    return this.ids.get(key);
  };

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

    // Vertices shared by exact position (0 and -0 alike); per triangle its three vertex indices and its colour
    // group (0: none).
    _csGToMeshData: function (solid) {
      var points = new PointIndex();
      var corners = new Growing(Uint32Array);
      var colorGroupIds = new Growing(Uint32Array);
      var groups = new ColourGroups();
      var indexOf = function (vertex) { return points.indexOf(vertex.pos.x, vertex.pos.y, vertex.pos.z); };
      solid.polygons.forEach(function (polygon) {
        var groupId = groups.idOf(polygon.shared && polygon.shared.color);
        var vertices = polygon.vertices;
        if (vertices.length < 3) return;
        var first = indexOf(vertices[0]);
        var previous = indexOf(vertices[1]);
        for (var k = 2; k < vertices.length; k++) {
          var next = indexOf(vertices[k]);
          corners.push(first);
          corners.push(previous);
          corners.push(next);
          colorGroupIds.push(groupId);
          previous = next;
        }
      });
      return { coordinates: points.points(), corners: corners.done(), colorGroupIds: colorGroupIds.done(), colors: groups.list };
    },

    // Several export meshes ({ name, mesh, color }) as objects of one model sharing its colour groups: a
    // triangle takes its own colour, else its object's (0..1 lists, or null).
    _meshesToModelData: function (parts) {
      var groups = new ColourGroups();
      var objects = parts.map(function (part) {
        var mesh = part.mesh;
        var count = mesh.triangles.length / 3;
        var objectGroup = groups.idOf(part.color);
        var colorGroupIds = new Uint32Array(count);
        for (var t = 0; t < count; t++) {
          var own = mesh.colors && mesh.colors[3 * t] !== RAMU3D.exportMesh.NO_COLOUR ? mesh.colors.subarray(3 * t, 3 * t + 3) : null;
          colorGroupIds[t] = own ? groups.idOf(Array.from(own)) : objectGroup;
        }
        return { name: part.name, coordinates: mesh.positions, corners: mesh.triangles, colorGroupIds: colorGroupIds };
      });
      return { objects: objects, colors: groups.list };
    },

    // The model of one object (mesh data with its name) or of several ({ objects, colors }), as UTF-8 bytes
    // written straight into a byte array: no text of the whole model is built. Objects are numbered after the
    // colour groups, so that every resource id is unique, and each stands once in the build.
    _createModelXml: function (model, unit, name) {
      var objects = model.objects || [Object.assign({ name: name }, model)];
      var firstId = model.colors.length + 1;
      var out = new Growing(Uint8Array);
      var put = function (text) {
        out.reserve(text.length);
        for (var i = 0, data = out.data, at = out.length; i < text.length; i++) data[at + i] = text.charCodeAt(i);
        out.length += text.length;
      };
      var encoder = new TextEncoder();
      var line = function (text) {
        encoder.encode(text).forEach(function (byte) { out.push(byte); });
        out.push(NEWLINE);
      };
      line(XML_DECLARATION);
      line('<model unit="' + writer._escapeXml(unit) + '" xmlns="' + MODEL_NAMESPACE + '" xmlns:m="' + MATERIAL_NAMESPACE + '">');
      line('  <resources>');
      model.colors.forEach(function (group) {
        ['    <m:colorgroup id="' + group.id + '">', '      <m:color color="' + group.hex + '"/>', '    </m:colorgroup>'].forEach(line);
      });
      objects.forEach(function (object, k) {
        // An object whose triangles name colours must name one itself (3MF core): the first coloured triangle's.
        var coloured = object.colorGroupIds.find(function (id) { return id; });
        var property = coloured ? ' pid="' + coloured + '" pindex="0"' : '';
        ['    <object id="' + (firstId + k) + '" name="' + writer._escapeXml(object.name) + '" type="model"' + property + '>', '      <mesh>', '        <vertices>'].forEach(line);
        var c = object.coordinates;
        for (var v = 0; v < c.length; v += 3) {
          put('          <vertex x="' + c[v].toFixed(6) + '" y="' + c[v + 1].toFixed(6) + '" z="' + c[v + 2].toFixed(6) + '"/>\n');
        }
        line('        </vertices>');
        line('        <triangles>');
        var t = object.corners;
        for (var i = 0; i < object.colorGroupIds.length; i++) {
          var groupId = object.colorGroupIds[i];
          put('          <triangle v1="' + t[3 * i] + '" v2="' + t[3 * i + 1] + '" v3="' + t[3 * i + 2] + '"' + (groupId ? ' p1="0" pid="' + groupId + '"' : '') + '/>\n');
        }
        ['        </triangles>', '      </mesh>', '    </object>'].forEach(line);
      });
      line('  </resources>');
      line('  <build>');
      objects.forEach(function (object, k) { line('    <item objectid="' + (firstId + k) + '"/>'); });
      ['  </build>', '</model>'].forEach(line);
      return out.done();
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
      return zip.generateAsync({ type: 'blob', compression: 'DEFLATE', compressionOptions: { level: DEFLATE_LEVEL } });
    },

    exportCSG: function (solid, options) {
      options = options || {};
      var unit = options.unit || 'millimeter';
      var name = options.name || 'model';
      return Promise.resolve().then(function () {
        var mesh = writer._csGToMeshData(solid);
        if (!mesh.colorGroupIds.length) throw new Error('No triangles to export');
        return writer._package(writer._createModelXml(mesh, unit, name));
      });
    },

    // The package of several export meshes ({ name, mesh, color }), each its own object, in millimetres.
    exportMeshes: function (parts) {
      return Promise.resolve().then(function () {
        if (!parts.length) throw new Error('No triangles to export');
        return writer._package(writer._createModelXml(writer._meshesToModelData(parts), 'millimeter'));
      });
    },

    _package: function (model) {
      return writer._createZip([
        { name: '[Content_Types].xml', data: writer._createContentTypesXml() },
        { name: '_rels/.rels', data: writer._createRelsXml() },
        { name: '3D/3dmodel.model', data: model },
      ]);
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
