// Solids to view meshes: one indexed, flat-shaded geometry with vertex colours and one material per alpha.
(function (root) {
  'use strict';

  var LIBRARY_ADDRESS = 'https://www.npmjs.com/package/@jscad/csg';
  var DEFAULT_COLOR = [0, 1, 0, 1];

  // Ear clipping of one planar polygon projected on its dominant plane; convex polygons keep their winding.
  function triangulatePolygonIndices(points) {
    var n = points.length;
    if (n < 3) return [];
    if (n === 3) return [[0, 1, 2]];
    var nx = 0, ny = 0, nz = 0;
    for (var i = 0; i < n; i++) {
      var p = points[i];
      var q = points[(i + 1) % n];
      nx += (p[1] - q[1]) * (p[2] + q[2]);
      ny += (p[2] - q[2]) * (p[0] + q[0]);
      nz += (p[0] - q[0]) * (p[1] + q[1]);
    }
    var ax = Math.abs(nx), ay = Math.abs(ny), az = Math.abs(nz);
    var axes;
    var dropped;
    if (ax >= ay && ax >= az) {
      axes = [1, 2];
      dropped = nx;
    } else if (ay >= az) {
      axes = [2, 0];
      dropped = ny;
    } else {
      axes = [0, 1];
      dropped = nz;
    }
    var uv = points.map(function (point) { return [point[axes[0]], point[axes[1]]]; });
    var area = 0;
    for (var k = 0; k < n; k++) area += uv[k][0] * uv[(k + 1) % n][1] - uv[(k + 1) % n][0] * uv[k][1];
    var list = [];
    for (var w = 0; w < n; w++) list.push(w);
    if (area * dropped < 0) list.reverse();

    var minU = Infinity, maxU = -Infinity, minV = Infinity, maxV = -Infinity;
    uv.forEach(function (c) {
      minU = Math.min(minU, c[0]);
      maxU = Math.max(maxU, c[0]);
      minV = Math.min(minV, c[1]);
      maxV = Math.max(maxV, c[1]);
    });
    var scale = Math.max(maxU - minU, maxV - minV, 1e-12);
    var collinear = scale * scale * 1e-12;
    var containment = 1e-9 * scale * scale;
    function turn(a, b, c) {
      var P = uv[a], Q = uv[b], R = uv[c];
      return (Q[0] - P[0]) * (R[1] - P[1]) - (Q[1] - P[1]) * (R[0] - P[0]);
    }
    function blocked(prev, entry, next, t) {
      for (var j = 0; j < list.length; j++) {
        var q = list[j];
        if (q === prev || q === entry || q === next) continue;
        var values = [turn(prev, entry, q), turn(entry, next, q), turn(next, prev, q), 0];
        var lo = Math.min.apply(null, values);
        var hi = Math.max.apply(null, values);
        if (lo >= -containment && hi - lo <= Math.abs(t)) return true;
      }
      return false;
    }

    var triangles = [];
    while (list.length > 3) {
      var changed = false;
      for (var pos = 0; pos < list.length; pos++) {
        var m = list.length;
        var prev = list[(pos - 1 + m) % m];
        var entry = list[pos];
        var next = list[(pos + 1) % m];
        var t = turn(prev, entry, next);
        if (Math.abs(t) <= collinear) {
          list.splice(pos, 1);
          changed = true;
          break;
        }
        if (t < 0 || blocked(prev, entry, next, t)) continue;
        triangles.push([prev, entry, next]);
        list.splice(pos, 1);
        changed = true;
        break;
      }
      if (!changed) {
        for (var f = 2; f < list.length; f++) triangles.push([list[0], list[f - 1], list[f]]);
        return triangles;
      }
    }
    triangles.push([list[0], list[1], list[2]]);
    return triangles;
  }

  function samePosition(a, b) {
    return a.x === b.x && a.y === b.y && a.z === b.z;
  }

  function fromCSG(solid, defaultColor) {
    if (typeof CSG === 'undefined') throw new Error('CSG library not loaded. Please get a copy from ' + LIBRARY_ADDRESS);
    defaultColor = defaultColor || DEFAULT_COLOR;
    var positions = [], normals = [], colors = [], indices = [], triangleGroups = [], alphas = [];
    solid.toPolygons().forEach(function (polygon) {
      var rgba = (polygon.shared && polygon.shared.color ? polygon.shared.color : defaultColor).slice();
      var group = alphas.indexOf(rgba[3]);
      if (group === -1) {
        group = alphas.length;
        alphas.push(rgba[3]);
      }
      var vertices = polygon.vertices;
      var count = vertices.length;
      if (count > 0 && samePosition(vertices[0].pos, vertices[count - 1].pos)) count--;
      var base = positions.length / 3;
      var normal = polygon.plane.normal;
      var corners = [];
      for (var i = 0; i < count; i++) {
        var pos = vertices[i].pos;
        positions.push(pos.x, pos.y, pos.z);
        normals.push(normal.x, normal.y, normal.z);
        colors.push(rgba[0], rgba[1], rgba[2]);
        corners.push([pos.x, pos.y, pos.z]);
      }
      triangulatePolygonIndices(corners).forEach(function (tri) {
        indices.push(base + tri[0], base + tri[1], base + tri[2]);
        triangleGroups.push(group);
      });
    });

    var geometry = new THREE.BufferGeometry();
    geometry.setAttribute('position', new THREE.Float32BufferAttribute(positions, 3));
    geometry.setAttribute('normal', new THREE.Float32BufferAttribute(normals, 3));
    geometry.setAttribute('color', new THREE.Float32BufferAttribute(colors, 3));
    geometry.setIndex(indices);
    var runStart = 0;
    for (var t = 1; t <= triangleGroups.length; t++) {
      if (t === triangleGroups.length || triangleGroups[t] !== triangleGroups[runStart]) {
        geometry.addGroup(3 * runStart, 3 * (t - runStart), triangleGroups[runStart]);
        runStart = t;
      }
    }
    geometry.computeBoundingSphere();
    var materials = alphas.map(function (alpha) {
      var opacity = alpha === 0 ? 1 : alpha;
      return new THREE.MeshPhongMaterial({ vertexColors: true, opacity: opacity, transparent: opacity < 1 });
    });
    return { colorMesh: new THREE.Mesh(geometry, materials) };
  }

  THREE.CSG = { fromCSG: fromCSG, triangulatePolygonIndices: triangulatePolygonIndices };
  root.triangulatePolygonIndices = triangulatePolygonIndices;
})(typeof window !== 'undefined' ? window : self);
