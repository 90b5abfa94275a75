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
  // The first length of the growing arrays and of the corners' hash table.
  var FIRST_LENGTH = 1 << 12;
  var NEWLINE = 10;
  // Read once: the hash runs for every corner of millions of triangles.
  var imul = Math.imul;
  // On model text level 4 packs as tightly as 6 and within 4% of 9, in a quarter of 9's time.
  var DEFLATE_LEVEL = 4;

  function byteHex(component) {
    return ('0' + Math.round(255 * component).toString(16)).slice(-2);
  }

  function lines(list) {
    return list.join('\n') + '\n';
  }

  // A list of numbers in a typed array that doubles as it fills.
  function Growing(Type) {
    this.data = new Type(FIRST_LENGTH);
    this.length = 0;
  }

  // Room for count more numbers.
  Growing.prototype.reserve = function (count) {
    if (this.length + count <= this.data.length) return;
    var larger = new this.data.constructor(Math.max(2 * this.data.length, this.length + count));
    larger.set(this.data);
    this.data = larger;
  };

  Growing.prototype.push = function (value) {
    if (this.length === this.data.length) this.reserve(1);
    this.data[this.length++] = value;
  };

  Growing.prototype.done = function () {
    return this.data.slice(0, this.length);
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

    // Vertices shared by exact position (0 and -0 alike), found in a hash table of their bits; per triangle its
    // three vertex indices and its colour group (0: none). Typed arrays keep millions of them out of the heap.
    _csGToMeshData: function (solid) {
      var coordinates = new Growing(Float64Array);
      var corners = new Growing(Uint32Array);
      var colorGroupIds = new Growing(Uint32Array);
      var colors = [];
      var groups = new Map();
      var slots = new Int32Array(FIRST_LENGTH).fill(-1);
      var count = 0;
      var bits = new Float64Array(3);
      var words = new Int32Array(bits.buffer);
      var slotOf = function (x, y, z) {
        bits[0] = x;
        bits[1] = y;
        bits[2] = z;
        var hash = 0;
        for (var w = 0; w < 6; w++) hash = imul(hash ^ words[w], 0x9e3779b1) ^ (hash >>> 15);
        // The table is probed by the low bits, which the products above draw only from the words' low bits.
        hash = imul(hash ^ (hash >>> 16), 0x85ebca6b);
        hash = imul(hash ^ (hash >>> 13), 0xc2b2ae35);
        hash ^= hash >>> 16;
        var mask = slots.length - 1;
        var c = coordinates.data;
        for (var slot = hash & mask; ; slot = (slot + 1) & mask) {
          var i = slots[slot];
          if (i === -1 || (c[3 * i] === x && c[3 * i + 1] === y && c[3 * i + 2] === z)) return slot;
        }
      };
      var indexOf = function (pos) {
        var x = pos.x + 0, y = pos.y + 0, z = pos.z + 0;
        var slot = slotOf(x, y, z);
        if (slots[slot] !== -1) return slots[slot];
        slots[slot] = count;
        coordinates.push(x);
        coordinates.push(y);
        coordinates.push(z);
        if (2 * ++count > slots.length) {
          slots = new Int32Array(2 * slots.length).fill(-1);
          var c = coordinates.data;
          for (var i = 0; i < count; i++) slots[slotOf(c[3 * i], c[3 * i + 1], c[3 * i + 2])] = i;
        }
        return count - 1;
      };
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
        var vertices = polygon.vertices;
        if (vertices.length < 3) return;
        var first = indexOf(vertices[0].pos);
        var previous = indexOf(vertices[1].pos);
        for (var k = 2; k < vertices.length; k++) {
          var next = indexOf(vertices[k].pos);
          corners.push(first);
          corners.push(previous);
          corners.push(next);
          colorGroupIds.push(groupId);
          previous = next;
        }
      });
      return { coordinates: coordinates.done(), corners: corners.done(), colorGroupIds: colorGroupIds.done(), colors: colors };
    },

    // The model as UTF-8 bytes, written straight into a byte array: no text of the whole model is built.
    _createModelXml: function (mesh, unit, name) {
      var objectId = mesh.colors.length + 1;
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
      mesh.colors.forEach(function (group) {
        ['    <m:colorgroup id="' + group.id + '">', '      <m:color color="' + group.hex + '"/>', '    </m:colorgroup>'].forEach(line);
      });
      // An object whose triangles name colours must name one itself (3MF core): the first coloured triangle's.
      var coloured = mesh.colorGroupIds.find(function (id) { return id; });
      var property = coloured ? ' pid="' + coloured + '" pindex="0"' : '';
      ['    <object id="' + objectId + '" name="' + writer._escapeXml(name) + '" type="model"' + property + '>', '      <mesh>', '        <vertices>'].forEach(line);
      var c = mesh.coordinates;
      for (var v = 0; v < c.length; v += 3) {
        put('          <vertex x="' + c[v].toFixed(6) + '" y="' + c[v + 1].toFixed(6) + '" z="' + c[v + 2].toFixed(6) + '"/>\n');
      }
      line('        </vertices>');
      line('        <triangles>');
      var t = mesh.corners;
      for (var k = 0; k < mesh.colorGroupIds.length; k++) {
        var groupId = mesh.colorGroupIds[k];
        put('          <triangle v1="' + t[3 * k] + '" v2="' + t[3 * k + 1] + '" v3="' + t[3 * k + 2] + '"' + (groupId ? ' p1="0" pid="' + groupId + '"' : '') + '/>\n');
      }
      ['        </triangles>', '      </mesh>', '    </object>', '  </resources>', '  <build>', '    <item objectid="' + objectId + '"/>', '  </build>', '</model>'].forEach(line);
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
