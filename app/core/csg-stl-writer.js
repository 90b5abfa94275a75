// Binary STL writer for solids: 80 zero header bytes, the triangle count, then per triangle the plane
// normal, three corners and a zero attribute, all little-endian. Convex polygons are fanned from corner 0.
(function () {
  'use strict';

  CSG.prototype.toStlBinary = function () {
    var polygons = this.toPolygons();
    var count = 0;
    polygons.forEach(function (polygon) { count += Math.max(0, polygon.vertices.length - 2); });
    var bytes = new Uint8Array(84 + 50 * count);
    var view = new DataView(bytes.buffer);
    view.setUint32(80, count, true);
    var offset = 84;
    function writeVector(v) {
      view.setFloat32(offset, v.x, true);
      view.setFloat32(offset + 4, v.y, true);
      view.setFloat32(offset + 8, v.z, true);
      offset += 12;
    }
    polygons.forEach(function (polygon) {
      var vertices = polygon.vertices;
      for (var i = 2; i < vertices.length; i++) {
        writeVector(polygon.plane.normal);
        writeVector(vertices[0].pos);
        writeVector(vertices[i - 1].pos);
        writeVector(vertices[i].pos);
        offset += 2;
      }
    });
    return bytes;
  };
})();
