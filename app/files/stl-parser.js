// STL reader (binary and ASCII) into a solid, and the two pass-through STL import hooks. Runs in the page and
// in the geometry worker alike, so it touches nothing but the solid library and its own namespace.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var HEADER_BYTES = 80;
  var RECORD_BYTES = 50;
  var MIN_CROSS_LENGTH = 1e-10;
  var STL_NUMBER = '([0-9eE+.-]+)';
  var TRIPLE = '\\s+' + STL_NUMBER + '\\s+' + STL_NUMBER + '\\s+' + STL_NUMBER;
  var DECIMAL_PREFIX = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?/;

  function headerText(bytes) {
    var text = '';
    for (var i = 0; i < Math.min(HEADER_BYTES, bytes.length) && bytes[i] !== 0; i++) text += String.fromCharCode(bytes[i]);
    return text;
  }

  function claimedSize(bytes) {
    return 84 + RECORD_BYTES * new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength).getUint32(HEADER_BYTES, true);
  }

  // Several exporters start a binary header with "solid"; a size that matches the triangle count exactly
  // still marks such a file as binary.
  RAMU3D.isBinaryStl = function (bytes) {
    if (!/^solid/.test(headerText(bytes).trim().toLowerCase())) return true;
    return bytes.length >= 84 && claimedSize(bytes) === bytes.length;
  };

  function triangle(a, b, c) {
    var ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    var vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    var cross = Math.hypot(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx);
    if (!(cross >= MIN_CROSS_LENGTH)) return null;
    return new CSG.Polygon([a, b, c].map(function (p) { return new CSG.Vertex(new CSG.Vector3D(p[0], p[1], p[2])); }));
  }

  function solidOf(polygons) {
    return polygons.length ? CSG.fromPolygons(polygons) : new CSG();
  }

  RAMU3D.parseStlBinary = function (bytes) {
    if (bytes.length < 84) throw new Error('STL Binary: Datei kuerzer als 84 Bytes');
    var view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    var count = view.getUint32(HEADER_BYTES, true);
    if (claimedSize(bytes) > bytes.length) {
      console.error('STL Binary: buffer too small for claimed triangle count');
      return new CSG();
    }
    var skipped = { nan: { count: 0, first: -1 }, collinear: { count: 0, first: -1 }, polygon: { count: 0, first: -1 } };
    function skip(kind, index) {
      if (skipped[kind].count++ === 0) skipped[kind].first = index;
    }
    var polygons = [];
    for (var i = 0; i < count; i++) {
      var offset = 84 + RECORD_BYTES * i;
      var values = [];
      for (var f = 0; f < 12; f++) values.push(view.getFloat32(offset + 4 * f, true));
      if (!values.every(Number.isFinite)) {
        skip('nan', i);
        continue;
      }
      var polygon;
      try {
        polygon = triangle(values.slice(3, 6), values.slice(6, 9), values.slice(9, 12));
      } catch (error) {
        skip('polygon', i);
        continue;
      }
      if (polygon) polygons.push(polygon);
      else skip('collinear', i);
    }
    var messages = {
      nan: ' Dreiecke mit NaN uebersprungen (erstes: #',
      collinear: ' kollineare Dreiecke uebersprungen (erstes: #',
      polygon: ' Dreiecke mit Polygon-Fehler uebersprungen (erstes: #',
    };
    Object.keys(messages).forEach(function (kind) {
      if (skipped[kind].count) console.warn('STL Binary: ' + skipped[kind].count + messages[kind] + skipped[kind].first + ')');
    });
    return solidOf(polygons);
  };

  function readNumber(run) {
    var match = DECIMAL_PREFIX.exec(run);
    return match ? parseFloat(match[0]) : NaN;
  }

  function collect(text, keyword) {
    var pattern = new RegExp(keyword + TRIPLE, 'gi');
    var found = [];
    var match;
    while ((match = pattern.exec(text))) found.push([readNumber(match[1]), readNumber(match[2]), readNumber(match[3])]);
    return found;
  }

  RAMU3D.parseStlAscii = function (text) {
    var normals = collect(text, 'facet normal');
    var corners = collect(text, 'vertex');
    if (!normals.length || !corners.length) {
      console.warn('STL Ascii: no valid data found');
      return new CSG();
    }
    if (corners.length / normals.length !== 3) console.warn('STL Ascii: expected 3 vertices per normal, got', corners.length / normals.length);
    var polygons = [];
    for (var k = 0; k < normals.length; k++) {
      var abc = corners.slice(3 * k, 3 * k + 3);
      if (abc.length < 3 || !abc.every(function (p) { return p.every(Number.isFinite); })) continue;
      var polygon = triangle(abc[0], abc[1], abc[2]);
      if (polygon) polygons.push(polygon);
    }
    return solidOf(polygons);
  };

  // Every "vertex" and the three words after it, read as numbers ("nan" too, which the reader's pattern passes
  // over), three to a triangle: how many there are and how many have a corner that is no finite number.
  function textTriangles(text) {
    var pattern = /vertex\s+(\S+)\s+(\S+)\s+(\S+)/gi;
    var corners = 0, odd = 0, oddHere = false, match;
    while ((match = pattern.exec(text))) {
      if (![match[1], match[2], match[3]].every(function (word) { return Number.isFinite(parseFloat(word)); })) oddHere = true;
      if (++corners % 3 === 0) {
        if (oddHere) odd++;
        oddHere = false;
      }
    }
    return { count: Math.floor(corners / 3), odd: odd };
  }

  // What keeps the bytes from being read as a mesh, or null: shorter than a header ({ kind: 'short', size }),
  // fewer triangles than the count claims ({ kind: 'incomplete', count, held }), none at all ({ kind: 'empty' }),
  // triangles with a corner that is no finite number ({ kind: 'notNumbers', count }).
  RAMU3D.stlFault = function (bytes) {
    if (bytes.length < 84) return { kind: 'short', size: bytes.length };
    if (!RAMU3D.isBinaryStl(bytes)) {
      var text = '';
      for (var i = 0; i < bytes.length; i += 32768) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
      var triangles = textTriangles(text);
      if (!triangles.count) return { kind: 'empty' };
      return triangles.odd ? { kind: 'notNumbers', count: triangles.odd } : null;
    }
    var view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    var count = view.getUint32(HEADER_BYTES, true);
    if (claimedSize(bytes) > bytes.length) {
      return { kind: 'incomplete', count: count, held: Math.floor((bytes.length - 84) / RECORD_BYTES) };
    }
    if (count === 0) return { kind: 'empty' };
    var bad = 0;
    for (var t = 0; t < count; t++) {
      for (var f = 3; f < 12; f++) {
        if (!Number.isFinite(view.getFloat32(84 + RECORD_BYTES * t + 4 * f, true))) {
          bad++;
          break;
        }
      }
    }
    return bad ? { kind: 'notNumbers', count: bad } : null;
  };

  RAMU3D.parseStlFromBase64 = function (base64) {
    var text = atob(base64);
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return RAMU3D.isBinaryStl(bytes) ? RAMU3D.parseStlBinary(bytes) : RAMU3D.parseStlAscii(text);
  };

  RAMU3D.splitStlAttachment = function (attachment) {
    return Promise.resolve([attachment]);
  };

  RAMU3D.prepareStlAttachment = function (attachment) {
    return Promise.resolve(attachment);
  };
})(typeof window !== 'undefined' ? window : self);
