// The edge pass of the 3D view: smoothed normals on every new mesh and its crease lines as a child overlay.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});

  var NAME = 'ramuEdgeLines';
  var SMOOTH_CREASE_DEG = 30;

  function edgeColor(theme) {
    var c = RAMU3D.viewTheme.edgeColor(theme);
    return new THREE.Color(c.r, c.g, c.b);
  }

  // Pulls the lines a little toward the camera after projection so they win over the faces they lie on.
  function lineMaterial(theme) {
    var material = new THREE.LineBasicMaterial({ color: edgeColor(theme), transparent: true, opacity: 0.5 });
    material.onBeforeCompile = function (shader) {
      shader.vertexShader = shader.vertexShader.replace(
        '#include <project_vertex>',
        '#include <project_vertex>\n\tgl_Position.z -= 1e-4 * gl_Position.w;'
      );
    };
    return material;
  }

  function settings() {
    return { smoothDeg: SMOOTH_CREASE_DEG, lineDeg: (window.RAMU3DEdgeConfig && window.RAMU3DEdgeConfig.lineCreaseDeg) || 40 };
  }

  // The arrays the edge pass makes of the geometry, as RAMUEdge.viewArrays answers them.
  function viewArraysOf(geometry) {
    var position = geometry.getAttribute('position');
    var color = geometry.getAttribute('color');
    var options = settings();
    return window.RAMUEdge.viewArrays(position.array, color ? color.array : null, geometry.index ? geometry.index.array : null,
      options.smoothDeg, options.lineDeg);
  }

  // Nothing on the page reads the normals once the renderer has them (picking reads the positions), so
  // their list is let go after the upload: 12 bytes a vertex.
  function normalsLetGoAfterUpload(normals) {
    return new THREE.BufferAttribute(normals, 3).onUpload(function () { this.array = null; });
  }

  // Replaces the geometry by its smoothed form, one vertex for the corners alike in position, normal and colour,
  // and hangs the crease lines under the mesh. The arrays come with the geometry where the view's mesh worker
  // made them (`userData.viewArrays`); where they come without lines, the lines follow later (attachLines).
  function attach(mesh, theme, visible) {
    var geometry = mesh.geometry;
    if (!window.RAMUEdge || !geometry || !geometry.getAttribute('position')) return;
    var arrays = geometry.userData.viewArrays || viewArraysOf(geometry);
    delete geometry.userData.viewArrays;
    geometry.setAttribute('position', new THREE.BufferAttribute(arrays.positions, 3));
    geometry.setAttribute('normal', normalsLetGoAfterUpload(arrays.normals));
    if (arrays.colors) geometry.setAttribute('color', new THREE.BufferAttribute(arrays.colors, 3));
    geometry.setIndex(new THREE.BufferAttribute(arrays.index, 1));
    geometry.computeBoundingSphere();
    if (arrays.linePairs) attachLines(mesh, arrays, theme, visible);
  }

  // Hangs the crease lines (`linePoints`, `linePairs`) under a mesh that has none yet.
  function attachLines(mesh, lines, theme, visible) {
    if (mesh.getObjectByName(NAME) || !lines.linePairs.length) return;
    var lineGeometry = new THREE.BufferGeometry();
    lineGeometry.setAttribute('position', new THREE.BufferAttribute(lines.linePoints, 3));
    lineGeometry.setIndex(new THREE.BufferAttribute(lines.linePairs, 1));
    lineGeometry.computeBoundingSphere();
    var overlay = new THREE.LineSegments(lineGeometry, lineMaterial(theme));
    overlay.name = NAME;
    overlay.raycast = function () {};
    overlay.visible = visible;
    mesh.add(overlay);
  }

  function each(objects, fn) {
    objects.forEach(function (mesh) {
      var overlay = mesh.getObjectByName(NAME);
      if (overlay) fn(overlay);
    });
  }

  RAMU3D.viewEdgeLines = {
    name: NAME,
    attach: attach,
    attachLines: attachLines,
    settings: settings,
    setVisible: function (objects, visible) {
      each(objects, function (overlay) { overlay.visible = visible; });
    },
    resetColors: function (objects, theme) {
      var color = edgeColor(theme);
      each(objects, function (overlay) { overlay.material.color.copy(color); });
    },
    dispose: function (mesh) {
      var overlay = mesh.getObjectByName(NAME);
      if (!overlay) return;
      overlay.geometry.dispose();
      overlay.material.dispose();
    },
  };
})();
