// What the mesh, scene and vector export add-ons share: the open document and its solved copy, the file
// stem, the per-object meshes of the active engine and their welding in a chosen frame, the Export-menu rows and
// the wait for the core.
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

  var SKIPPED_TYPES = ['parameter', 'slice', 'slicer'];

  // One object's export mesh welded at five decimals for the text formats: positions (three per vertex) are
  // those of the first corner met, normals average the triangles around each vertex by their area; triangles
  // whose corners weld together are dropped.
  function weldedMesh(mesh) {
    var keys = new RAMU3D.exportMesh.PointIndex();
    var positions = new RAMU3D.exportMesh.Growing(Float64Array);
    var p = mesh.positions;
    var t = mesh.triangles;
    var vertexOf = new Int32Array(p.length / 3);
    for (var i = 0; i < vertexOf.length; i++) {
      var x = p[3 * i], y = p[3 * i + 1], z = p[3 * i + 2];
      var index = keys.indexOf(round5(x), round5(y), round5(z));
      if (index === positions.length / 3) [x, y, z].forEach(function (v) { positions.push(v); });
      vertexOf[i] = index;
    }
    var points = positions.done();
    var sums = new Float64Array(points.length);
    var faces = new RAMU3D.exportMesh.Growing(Uint32Array);
    for (var f = 0; f < t.length; f += 3) {
      var a = vertexOf[t[f]], b = vertexOf[t[f + 1]], c = vertexOf[t[f + 2]];
      if (a === b || b === c || a === c) continue;
      var n = normalOf(points, a, b, c);
      [a, b, c].forEach(function (v) {
        faces.push(v);
        for (var k = 0; k < 3; k++) sums[3 * v + k] += n[k];
      });
    }
    for (var v = 0; v < sums.length; v += 3) {
      var length = Math.hypot(sums[v], sums[v + 1], sums[v + 2]);
      if (length < TINY_NORMAL) sums.set([0, 0, 1], v);
      else for (var k = 0; k < 3; k++) sums[v + k] /= length;
    }
    return { positions: points, normals: sums, faces: faces.done() };
  }

  // (b - a) x (c - a) of three vertices.
  function normalOf(points, a, b, c) {
    var u = [0, 1, 2].map(function (k) { return points[3 * b + k] - points[3 * a + k]; });
    var w = [0, 1, 2].map(function (k) { return points[3 * c + k] - points[3 * a + k]; });
    return [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]];
  }

  // The 3D view's Y-up frame of OBJ and the scene formats: (x, y, z) -> (y, z, x), a rotation, so windings
  // stay outward; PLY, AMF and the drawings keep the model's Z-up frame.
  function toYUp(mesh) {
    function turn(list) {
      var out = new Float64Array(list.length);
      for (var i = 0; i < list.length; i += 3) out.set([list[i + 1], list[i + 2], list[i]], i);
      return out;
    }
    return Object.assign({}, mesh, { positions: turn(mesh.positions), normals: turn(mesh.normals) });
  }

  // The meshes of a document's visible solids for a file of them all, one object after the other, each built by
  // the active engine as its STL is, at the resolution asked for or, where their estimated triangles together
  // would pass the bound, at the largest under it. An object whose solid is empty is left out. Resolves with
  // { parts: [{ name, vid, object, mesh }], asked, built } (the segments of a circle asked for and the fewest
  // built), rejects with the first failure, or with the bound's when the built triangles pass it after all
  // and no lower resolution helps.
  function collectMeshes(file, resolution) {
    return Promise.resolve().then(function () {
      return new MeshCollection(workingCopy(file), file, resolution).collect();
    });
  }

  function MeshCollection(copy, file, resolution) {
    this.copy = copy;
    this.file = file;
    this.objects = candidates(copy, SKIPPED_TYPES);
    this.vids = this.objects.map(function (object) { return object.vid; });
    this.asked = RAMU3D.async.segmentsOf(resolution);
    this.resolution = resolution;
  }

  MeshCollection.prototype.collect = function () {
    if (!this.vids.length) return { parts: [], asked: this.asked, built: this.asked };
    return this.collectAt(RAMU3D.csgOps.estimate.fittingResolution(this.copy, this.vids, this.resolution, RAMU3D.async.segmentsOf));
  };

  // The estimate fell short where the built triangles pass the bound: the parts again, as much lower as the
  // triangles then expected in all ask for, while lowering lessens them (refused: the count before).
  MeshCollection.prototype.collectAt = function (level, refused) {
    var collection = this;
    var bound = RAMU3D.csgOps.fields.LIMITS.triangles;
    return this.partsAt(level).then(function (result) {
      if (!result.over) return { parts: result.parts, asked: collection.asked, built: result.built };
      var lower = Math.min(level - 1, Math.floor(level * Math.sqrt(bound / result.over)));
      if (RAMU3D.async.segmentsOf(lower) < 3 || (refused && result.over >= refused)) {
        RAMU3D.csgOps.fields.boundedTriangles(result.over, 'das Dokument (' + collection.vids.length + ' Objekte)');
      }
      return collection.collectAt(lower, result.over);
    });
  };

  // { parts, built } at one resolution, or { over } (the triangles then expected in all: those built, and the
  // estimate of the rest as much larger as the built ones came out) as soon as the meshes built pass the bound,
  // so no more than the bound and one object's mesh are held.
  MeshCollection.prototype.partsAt = function (level) {
    var collection = this;
    var segments = RAMU3D.async.segmentsOf(level);
    var bound = RAMU3D.csgOps.fields.LIMITS.triangles;
    var parts = [];
    var total = 0;
    var estimated = 0;
    var built = segments;
    var next = function (i) {
      if (i === collection.objects.length) return { parts: parts, built: built };
      var object = collection.objects[i];
      return RAMU3D.async.generateExportMesh(collection.file, object.vid, level).then(function (made) {
        built = Math.min(built, made.built);
        estimated += collection.estimateOf([object.vid], segments);
        if (!made.mesh) return next(i + 1);
        total += made.mesh.triangles.length / 3;
        if (total > bound) {
          var rest = collection.estimateOf(collection.vids.slice(i + 1), segments);
          return { over: total + rest * Math.max(1, estimated ? total / estimated : 1) };
        }
        parts.push({ name: displayName(object), vid: object.vid, object: RAMU3D.doc.getObject(collection.copy, object.vid) || object, mesh: made.mesh });
        return next(i + 1);
      });
    };
    return Promise.resolve(next(0));
  };

  MeshCollection.prototype.estimateOf = function (vids, segments) {
    var copy = this.copy;
    return vids.reduce(function (sum, vid) { return sum + RAMU3D.csgOps.estimate.triangles(copy, vid, segments); }, 0);
  };

  function weldedPart(part) {
    return Object.assign({ name: part.name, vid: part.vid, object: part.object }, weldedMesh(part.mesh));
  }

  // collectMeshes for an export of the format, with its notice while the engine builds; a file built with fewer
  // segments than asked for says so.
  function exportMeshes(format, file, resolution) {
    var key = format.toLowerCase() + ':_all_';
    RAMU3D.exportStarted(format, key);
    return collectMeshes(file, resolution).then(function (collected) {
      RAMU3D.exportDone(key);
      if (collected.parts.length && collected.built !== collected.asked) RAMU3D.exportLowered(format, collected.asked, collected.built);
      return collected;
    }, function (error) {
      RAMU3D.exportDone(key);
      throw error;
    });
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
    weldedPart: weldedPart,
    collectMeshes: collectMeshes,
    exportMeshes: exportMeshes,
    toYUp: toYUp,
    escapeXml: escapeXml,
    addExportRows: addExportRows,
    whenCoreReady: whenCoreReady,
  };
})(typeof window !== 'undefined' ? window : self);
