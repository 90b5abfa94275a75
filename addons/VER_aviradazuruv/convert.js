// The router's converters: view meshes, STL files, contours of the built-in engine's type, downloads,
// file names and the engine notice.
(function () {
  'use strict';
  var addon = RAMU3Daddons.VER_aviradazuruv;
  var TAG = '[VER_aviradazuruv]';
  var DEFAULT_COLOR = 0x3498db;
  var STL_TYPE = 'application/sla';

  function meshGLToViewMesh(mesh, color, opacity) {
    if (typeof THREE === 'undefined') throw new Error('THREE.js nicht verfuegbar');
    color = color === undefined || color === null ? DEFAULT_COLOR : color;
    opacity = opacity === undefined || opacity === null ? 1 : opacity;
    var stride = addon.mesh.meshStride(mesh);
    var colored = stride >= 6;
    var p = mesh.vertProperties;
    var t = mesh.triVerts;
    // Indexed as the tool sends it; the view's edge pass welds the vertices and expands the corners.
    var vertices = Math.floor(p.length / stride);
    var positions = new Float32Array(3 * vertices);
    var colors = colored ? new Float32Array(3 * vertices) : null;
    for (var v = 0; v < vertices; v++) {
      for (var axis = 0; axis < 3; axis++) {
        positions[3 * v + axis] = p[v * stride + axis];
        if (colored) colors[3 * v + axis] = p[v * stride + 3 + axis];
      }
    }
    var index = new Uint32Array(3 * Math.floor(t.length / 3));
    for (var n = 0; n < index.length; n += 3) {
      index[n] = t[n];
      index[n + 1] = t[n + (mesh.flipWinding ? 2 : 1)];
      index[n + 2] = t[n + (mesh.flipWinding ? 1 : 2)];
    }
    var geometry = new THREE.BufferGeometry();
    geometry.setAttribute('position', new THREE.BufferAttribute(positions, 3));
    if (colored) geometry.setAttribute('color', new THREE.BufferAttribute(colors, 3));
    geometry.setIndex(new THREE.BufferAttribute(index, 1));
    if (colored && opacity === 0) opacity = 1;
    var material = new THREE.MeshPhongMaterial({
      color: colored ? 0xffffff : color,
      vertexColors: colored,
      opacity: opacity,
      transparent: opacity !== 1,
    });
    var colorMesh = new THREE.Mesh(geometry, material);
    colorMesh.rotation.set(-Math.PI / 2, 0, -Math.PI / 2);
    var wireframe = new THREE.Mesh(geometry, new THREE.MeshBasicMaterial({ color: 0x000000, wireframe: true }));
    wireframe.rotation.copy(colorMesh.rotation);
    return { colorMesh: colorMesh, wireframe: wireframe };
  }

  function objectColor(document, vid) {
    var object = ((document && document.objects) || []).find(function (o) {
      return o && o.vid === vid && o.color && o.color.color !== undefined;
    });
    if (!object) return { color: DEFAULT_COLOR, opacity: 1 };
    var hex = String(object.color.color).replace('#', '');
    if (hex.length === 6) hex += 'ff';
    return {
      color: parseInt(hex.slice(0, 6), 16),
      opacity: hex.length >= 8 ? parseInt(hex.slice(6, 8), 16) / 255 : 1,
    };
  }

  function warnIfOpen(mesh) {
    var helpers = addon.ramumanifold;
    if (!helpers || typeof helpers.analyzeMeshClosure !== 'function') return;
    try {
      var closure = helpers.analyzeMeshClosure(mesh);
      if (closure.boundaryEdges > 0 || closure.nonManifoldEdges > 0) {
        showEngineNotice('STL evtl. nicht manifold (' + closure.boundaryEdges + ' offene Kanten, ' +
          closure.nonManifoldEdges + ' T-Kanten) - Datei dennoch exportiert');
      } else if (closure.degenerateTris > 0) {
        console.warn(TAG + ' STL enthaelt ' + closure.degenerateTris + ' degenerierte Dreiecke (Nullflaeche).');
      }
    } catch (error) {
      // The check only advises; the file is written whatever it finds.
    }
  }

  function manifoldToStlBlob(solid) {
    var mesh = solid.getMesh();
    var flip = typeof solid.volume === 'function' && solid.volume() < 0;
    warnIfOpen(mesh);
    var bytes = addon.mesh.writeBinaryStl(mesh, mesh.numTri, addon.mesh.meshStride(mesh), flip, '');
    return new Blob([bytes], { type: STL_TYPE });
  }

  // The native road builds STL meshes without colours: positions only.
  function meshGLToStlBytes(reply) {
    return addon.mesh.writeBinaryStl(reply, reply.numTri || 0, 3, reply.flipWinding === true, '');
  }

  function meshGLToStlBlob(reply) {
    return new Blob([meshGLToStlBytes(reply)], { type: STL_TYPE });
  }

  function ringsToCAG(rings) {
    var sides = [];
    (rings || []).forEach(function (ring) {
      if (!ring) return;
      var points = ring.filter(Boolean);
      points.forEach(function (point, i) {
        var next = points[(i + 1) % points.length];
        if (points.length > 1) sides.push([point, next]);
      });
    });
    if (typeof CAG !== 'undefined' && typeof CAG.fromSides === 'function') {
      return CAG.fromSides(sides.map(function (side) {
        return new CAG.Side(new CAG.Vertex(new CSG.Vector2D(side[0][0], side[0][1])),
          new CAG.Vertex(new CSG.Vector2D(side[1][0], side[1][1])));
      }));
    }
    return {
      sides: sides.map(function (side) {
        return {
          vertex0: { pos: { x: side[0][0], y: side[0][1] } },
          vertex1: { pos: { x: side[1][0], y: side[1][1] } },
        };
      }),
    };
  }

  // What an export is called: one object's export after the object, the whole document's after the document.
  function exportName(document, vid) {
    var named = vid !== '_all_' && ((document && document.objects) || []).find(function (o) {
      return o && o.vid === vid && o.name;
    });
    return String(named ? named.name : (document && document.name) || 'model');
  }

  function downloadBaseName(document, vid) {
    return exportName(document, vid).replace(/\//g, '_');
  }

  // Tool and module messages are shown as text: they never become markup.
  function showEngineNotice(text) {
    var box = document.createElement('div');
    box.setAttribute('role', 'alert');
    box.title = 'Klicken zum Schliessen';
    box.textContent = 'CSG_torvane: ' + text;
    box.style.cssText = 'position:fixed;top:8px;right:8px;color:#fff;font:12px sans-serif;' +
      'background:rgba(180,40,40,0.92);padding:6px 12px;border-radius:4px;box-shadow:0 2px 8px rgba(0,0,0,0.3);' +
      'z-index:99999;cursor:pointer';
    box.addEventListener('click', function () { box.remove(); });
    document.body.appendChild(box);
    console.error(TAG, text);
  }

  addon.convert = {
    meshGLToViewMesh: meshGLToViewMesh,
    objectColor: objectColor,
    manifoldToStlBlob: manifoldToStlBlob,
    meshGLToStlBytes: meshGLToStlBytes,
    meshGLToStlBlob: meshGLToStlBlob,
    ringsToCAG: ringsToCAG,
    exportName: exportName,
    downloadBaseName: downloadBaseName,
    showEngineNotice: showEngineNotice,
  };
})();
