// What the mesh, scene and vector export add-ons share: the open document and its solved copy, the file
// stem, welded per-object meshes in a chosen frame, the Export-menu rows and the wait for the core.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var POLL_MS = 50;
  var POLL_CHECKS = 201;
  var TINY_NORMAL = 1e-12;

  function rootDocument() {
    var docnav = RAMU3D.docnav;
    if (docnav && typeof docnav.getRootFile === 'function') return docnav.getRootFile();
    var tab = RAMU3D.tabs && RAMU3D.tabs.tab1;
    return (tab && tab.file) || null;
  }

  function workingCopy(file) {
    var copy = RAMU3D.parameter.solveAllObjects(JSON.parse(JSON.stringify(file)));
    return typeof RAMU3D.utils.resolveDropdowns === 'function' ? RAMU3D.utils.resolveDropdowns(copy) : copy;
  }

  // Visible objects with an id, in document order, leaving out the given types.
  function candidates(copy, skipTypes) {
    return (copy.objects || []).filter(function (object) {
      return object && object.vid && object.visible !== false && skipTypes.indexOf(object.type) === -1;
    });
  }

  function displayName(object) {
    return object.name ? String(object.name) : 'obj_' + object.vid;
  }

  // The name without its last extension, whatever it is ("Halter 2.5" gives "Halter_2"), in characters safe
  // for a file name.
  function fileStem(name) {
    var text = String(name || 'nudo3d');
    var dot = text.lastIndexOf('.');
    var stem = (dot === -1 ? text : text.slice(0, dot)).replace(/[^A-Za-z0-9_.-]/g, '_');
    return stem || 'nudo3d';
  }

  function round5(value) {
    var rounded = Math.round(value * 100000) / 100000;
    return rounded === 0 ? 0 : rounded;
  }

  // Hex digits of the object's colour text without "#", or null when there is none.
  function colorText(object) {
    var color = object && object.color && object.color.color;
    return typeof color === 'string' ? color.replace('#', '') : null;
  }

  // One object's solid, in model coordinates, as triangles welded at five decimals: positions are those of the first corner
  // met, normals average the polygons around each vertex; triangles whose corners weld together are dropped.
  function weldedMesh(copy, vid, resolution) {
    var solid = RAMU3D.csgOps(copy, vid, resolution);
    if (typeof RAMU3D.csgFromCAG === 'function') solid = RAMU3D.csgFromCAG(solid);
    if (!solid || !solid.polygons || !solid.polygons.length) return null;
    var byKey = new Map();
    var positions = [];
    var sums = [];
    var faces = [];
    function vertexOf(p, normal) {
      var key = round5(p[0]) + ',' + round5(p[1]) + ',' + round5(p[2]);
      var index = byKey.get(key);
      if (index === undefined) {
        index = positions.length;
        byKey.set(key, index);
        positions.push(p);
        sums.push([0, 0, 0]);
      }
      var sum = sums[index];
      sum[0] += normal[0];
      sum[1] += normal[1];
      sum[2] += normal[2];
      return index;
    }
    solid.polygons.forEach(function (polygon) {
      if (polygon.vertices.length < 3) return;
      var points = polygon.vertices.map(function (vertex) { var p = vertex.pos; return [p.x, p.y, p.z]; });
      var a = sub(points[1], points[0]);
      var b = sub(points[2], points[0]);
      var normal = [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
      for (var g = 1; g < points.length - 1; g++) {
        var face = [vertexOf(points[0], normal), vertexOf(points[g], normal), vertexOf(points[g + 1], normal)];
        if (face[0] !== face[1] && face[1] !== face[2] && face[0] !== face[2]) faces.push(face);
      }
    });
    var normals = sums.map(function (sum) {
      var length = Math.sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
      return length < TINY_NORMAL ? [0, 0, 1] : [sum[0] / length, sum[1] / length, sum[2] / length];
    });
    return { positions: positions, normals: normals, faces: faces };
  }

  // The 3D view's Y-up frame of OBJ and the scene formats: (x, y, z) -> (y, z, x), a rotation, so windings
  // stay outward; PLY, AMF and the drawings keep the model's Z-up frame.
  function toYUp(mesh) {
    function turn(p) { return [p[1], p[2], p[0]]; }
    return Object.assign({}, mesh, { positions: mesh.positions.map(turn), normals: mesh.normals.map(turn) });
  }

  function sub(p, q) {
    return [p[0] - q[0], p[1] - q[1], p[2] - q[2]];
  }

  // The meshes of the visible solids of a document; an object whose solid is empty is left out.
  function collectMeshes(file, resolution) {
    var copy = workingCopy(file);
    var list = [];
    candidates(copy, ['parameter', 'slice', 'slicer']).forEach(function (object) {
      var mesh = weldedMesh(copy, object.vid, resolution);
      if (!mesh || !mesh.positions.length) return;
      mesh.name = displayName(object);
      mesh.vid = object.vid;
      mesh.object = RAMU3D.doc.getObject(copy, object.vid) || object;
      list.push(mesh);
    });
    return list;
  }

  function escapeXml(text) {
    return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
  }

  // Appends rows to the Export menu's first group each time it opens; the flag keeps one wrap per function.
  function addExportRows(flag, rows) {
    var menu = RAMU3D.menu;
    if (typeof menu.exportMenu !== 'function' || typeof RAMU3D.ui.appendToNextDropdown !== 'function' || menu.exportMenu[flag]) return;
    var previous = menu.exportMenu;
    var wrapper = function (element) {
      RAMU3D.ui.appendToNextDropdown(function () {
        return rows.map(function (row) { return { text: row[0], action: row[1] }; });
      });
      return previous.apply(this, arguments);
    };
    wrapper[flag] = true;
    menu.exportMenu = wrapper;
  }

  function coreReady() {
    return !!(RAMU3D.doc && RAMU3D.menu && RAMU3D.ui && RAMU3D.parameter && typeof RAMU3D.csgOps === 'function');
  }

  // Installs now when the core is there, else polls for it and gives up with a console warning.
  function whenCoreReady(name, install) {
    RAMU3D.utils.installWhenReady(coreReady, {
      intervalMs: POLL_MS,
      checks: POLL_CHECKS,
      onInstalled: install,
      onGiveUp: function () {
        console.warn('[' + name + '] RAMU3D nicht rechtzeitig verfuegbar (Timeout).');
      },
    });
  }

  RAMU3D.exportKit = {
    rootDocument: rootDocument,
    workingCopy: workingCopy,
    candidates: candidates,
    displayName: displayName,
    fileStem: fileStem,
    round5: round5,
    colorText: colorText,
    weldedMesh: weldedMesh,
    collectMeshes: collectMeshes,
    toYUp: toYUp,
    escapeXml: escapeXml,
    addExportRows: addExportRows,
    whenCoreReady: whenCoreReady,
  };
})(typeof window !== 'undefined' ? window : self);
