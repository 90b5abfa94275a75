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

  // Replaces the geometry by its smoothed, non-indexed form and hangs the crease lines under the mesh.
  function attach(mesh, theme, visible) {
    var geometry = mesh.geometry;
    var position = window.RAMUEdge && geometry && geometry.getAttribute('position');
    if (!position) return;
    var positions = position.array;
    var index = geometry.index ? geometry.index.array : null;
    var color = geometry.getAttribute('color');
    var analysed = window.RAMUEdge.analyse(positions, index);
    var smooth = window.RAMUEdge.expandAndSmooth(positions, color ? color.array : null, index, SMOOTH_CREASE_DEG, analysed);
    geometry.setAttribute('position', new THREE.BufferAttribute(new Float32Array(smooth.positions), 3));
    geometry.setAttribute('normal', new THREE.BufferAttribute(smooth.normals, 3));
    if (smooth.colors) geometry.setAttribute('color', new THREE.BufferAttribute(new Float32Array(smooth.colors), 3));
    geometry.setIndex(null);
    geometry.computeBoundingSphere();

    if (mesh.getObjectByName(NAME)) return;
    var crease = (window.RAMU3DEdgeConfig && window.RAMU3DEdgeConfig.lineCreaseDeg) || 40;
    var lines = window.RAMUEdge.featureEdgeLines(positions, index, crease, analysed);
    if (!lines.pairs.length) return;
    var lineGeometry = new THREE.BufferGeometry();
    lineGeometry.setAttribute('position', new THREE.BufferAttribute(lines.points, 3));
    lineGeometry.setIndex(new THREE.BufferAttribute(lines.pairs, 1));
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
