// Object meshes of the 3D view: accepting, refusing, replacing, recolouring and removing them, and their depth order.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});

  var PREVIEW = '_preview_';
  var DEG = Math.PI / 180;

  var materialList = RAMU3D.viewMaterials.listOf;

  function hexToColor(text) {
    var hex = String(text).replace('#', '').slice(0, 6);
    return /^[0-9a-fA-F]{6}$/.test(hex) ? parseInt(hex, 16) : RAMU3D.viewMaterials.defaultColor;
  }

  function create(view, materials, motion) {
    var dead = new Set();
    var depthList = [];
    var priority = null;
    var groups = new Map();
    var groupsDirty = true;

    function openDocument() {
      var tabs = RAMU3D.tabs;
      var tabid = (RAMU3D.currentCtx && RAMU3D.currentCtx.tabid) || 'tab1';
      return tabs && tabs[tabid] && tabs[tabid].file;
    }

    function inOpenDocument(vid) {
      var doc = openDocument();
      return !!(doc && Array.isArray(doc.objects) && doc.objects.some(function (o) { return o && o.vid === vid; }));
    }

    function dispose(mesh) {
      view.scene.remove(mesh);
      RAMU3D.viewEdgeLines.dispose(mesh);
      if (mesh.geometry) mesh.geometry.dispose();
      materials.disposeMaterials(mesh.material);
    }

    function recomputeGroups() {
      var ordered = depthList.filter(function (vid) { return view.objects.has(vid); });
      var listed = new Set(ordered);
      view.objects.forEach(function (_, vid) {
        if (!listed.has(vid)) ordered.push(vid);
      });
      ordered = ordered.filter(function (vid) { return vid !== PREVIEW; });
      var boxes = new Map();
      ordered.forEach(function (vid) {
        var mesh = view.objects.get(vid);
        mesh.updateMatrixWorld(true);
        boxes.set(vid, new THREE.Box3().setFromObject(mesh));
      });
      groups = RAMU3D.viewDepth.groups(ordered, boxes);
      groupsDirty = false;
    }

    function applyDepth(vid) {
      if (vid === PREVIEW || !view.objects.has(vid)) return;
      if (groupsDirty) recomputeGroups();
      var mesh = view.objects.get(vid);
      var group = groups.get(vid) || [vid];
      var isPriority = vid === priority;
      var units = RAMU3D.viewDepth.units(group.length, group.indexOf(vid), isPriority);
      mesh.renderOrder = isPriority ? 1 : 0;
      materialList(mesh.material).forEach(function (m) {
        if (m.polygonOffsetUnits !== units) m.needsUpdate = true;
        m.polygonOffset = true;
        m.polygonOffsetFactor = 1;
        m.polygonOffsetUnits = units;
      });
    }

    function applyDepthAll() {
      view.objects.forEach(function (_, vid) { applyDepth(vid); });
    }

    function changed() {
      groupsDirty = true;
      applyDepthAll();
    }

    function edgesShown() {
      return view.edgesOn && view.renderMode !== 'wireframe';
    }

    function addCSGObject(vid, pair, opacity) {
      if (view.isDragging(vid) || dead.has(vid)) return;
      if (vid !== PREVIEW && !inOpenDocument(vid)) return;
      var old = view.objects.get(vid);
      if (old) dispose(old);
      var mesh = pair && pair.colorMesh;
      if (!mesh) return;
      mesh.userData.uid = vid;

      RAMU3D.viewEdgeLines.attach(mesh, view.theme, edgesShown());

      var alpha = opacity === undefined || opacity === null ? 1 : opacity;
      var colorAttr = mesh.geometry.getAttribute('color');
      var source = materialList(mesh.material);
      var baseColor = RAMU3D.viewMaterials.defaultColor;
      if (colorAttr) {
        if (colorAttr.count > 0) {
          baseColor = new THREE.Color(colorAttr.getX(0), colorAttr.getY(0), colorAttr.getZ(0)).getHex();
        }
      } else if (source[0]) {
        if (source[0].color) baseColor = source[0].color.getHex();
        if (source[0].opacity !== undefined) alpha = source[0].opacity;
      }
      mesh.userData.originalColor = baseColor;
      mesh.userData.originalOpacity = alpha;
      var next;
      if (colorAttr && source.length > 1) {
        mesh.userData.originalGroupOpacities = source.map(function (m) { return m.opacity; });
        next = source.map(function (m) { return materials.make(baseColor, m.opacity, true); });
      } else {
        next = materials.make(baseColor, alpha, !!colorAttr);
      }
      materials.disposeMaterials(mesh.material);
      mesh.material = next;

      view.scene.add(mesh);
      mesh.rotation.set(-90 * DEG, 0, -90 * DEG, 'XYZ');
      view.objects.set(vid, mesh);
      var preview = RAMU3D.panel && RAMU3D.panel.preview;
      if (preview && typeof preview.holdArrivingMesh === 'function') preview.holdArrivingMesh(vid, mesh);

      materials.mapVertexColors(mesh);
      RAMU3D.viewEdgeLines.setVisible([mesh], edgesShown());
      changed();
      motion.meshArrived(vid === PREVIEW ? null : mesh);
      var corners = mesh.geometry.index || mesh.geometry.getAttribute('position');
      if (RAMU3D.viewMeshWorker.isLarge(corners.count / 3)) toUpload.push({ vid: vid, mesh: mesh });
      view.drawSoon();

      if (mesh.userData.previewColor) {
        var mapped = RAMU3D.viewTheme.mapColor(hexToColor(mesh.userData.previewColor), view.theme);
        materialList(mesh.material).forEach(function (m) {
          m.color.setHex(mapped);
          m.vertexColors = false;
          m.needsUpdate = true;
        });
      }
    }

    // A large mesh's buffers and programs go to the graphics library in a frame of their own, drawn into one
    // pixel off the screen with the rest of the scene but its lights hidden (the same programs as on the screen)
    // and none of its triangles (the software renderer would shade a million of them for that pixel, a few
    // tenths of a second); a later frame shows the mesh and only draws it.
    var toUpload = [];

    // The canvas's samples, read while it is the target.
    var canvasSamples = null;

    // The pixel is drawn like the canvas (its samples, depth and stencil): the software renderer makes the code
    // of a program for the target it first draws into, and the canvas then finds it made. It lives only for its
    // frame: the view holds no texture while it shows nothing new.
    function canvasPixel() {
      if (canvasSamples === null) {
        var gl = view.renderer.getContext();
        canvasSamples = gl.getParameter(gl.SAMPLES);
      }
      var pixel = canvasSamples > 0 ? new THREE.WebGLMultisampleRenderTarget(1, 1, { stencilBuffer: true })
        : new THREE.WebGLRenderTarget(1, 1, { stencilBuffer: true });
      pixel.samples = canvasSamples;
      return pixel;
    }

    // drawn: the listed meshes' triangles are drawn as well (only the few of the program mesh). The renderer's
    // statistics keep those of the view's last frame on the screen.
    function upload(list, drawn) {
      var counted = Object.assign({}, view.renderer.info.render);
      var hidden = view.scene.children.filter(function (child) { return list.indexOf(child) < 0 && child.visible && !child.isLight; });
      hidden.forEach(function (child) { child.visible = false; });
      var culled = list.map(function (mesh) { return mesh.frustumCulled; });
      var counts = list.map(function (mesh) { return mesh.geometry.drawRange.count; });
      list.forEach(function (mesh) {
        mesh.frustumCulled = false;
        if (!drawn) mesh.geometry.drawRange.count = 0;
      });
      var target = view.renderer.getRenderTarget();
      var pixel = canvasPixel();
      view.renderer.setRenderTarget(pixel);
      try {
        view.renderer.render(view.scene, view.camera);
      } finally {
        view.renderer.setRenderTarget(target);
        pixel.dispose();
        Object.assign(view.renderer.info.render, counted);
        list.forEach(function (mesh, i) {
          mesh.frustumCulled = culled[i];
          mesh.geometry.drawRange.count = counts[i];
        });
        hidden.forEach(function (child) { child.visible = true; });
      }
    }

    // The large meshes that arrived since the last frame and are still shown.
    function arrivedLarge() {
      return toUpload.filter(function (entry) { return view.objects.get(entry.vid) === entry.mesh && entry.mesh.visible; });
    }

    // Uploads the large meshes that arrived since the last frame and are still shown; true when there were any,
    // and the frame is then left to the next one.
    function uploadArrived() {
      var due = arrivedLarge();
      toUpload = [];
      if (!due.length) return false;
      upload(due.map(function (entry) { return entry.mesh; }));
      return true;
    }

    // Crease lines made after their mesh was shown: hung under it unless the object shows another mesh by now.
    function addEdgeLines(vid, mesh, lines) {
      if (view.objects.get(vid) !== mesh) return;
      RAMU3D.viewEdgeLines.attachLines(mesh, lines, view.theme, edgesShown());
      view.drawSoon();
    }

    function removeObject(vid) {
      var mesh = view.objects.get(vid);
      if (!mesh) return;
      dispose(mesh);
      view.objects.delete(vid);
      if (priority === vid) priority = null;
      changed();
    }

    function clear() {
      view.objects.forEach(dispose);
      view.objects.clear();
      view.selectedVid = null;
      priority = null;
      depthList = [];
      groups = new Map();
      groupsDirty = true;
      dead.clear();
      if (RAMU3D.async && RAMU3D.async.viewQueue && typeof RAMU3D.async.viewQueue.clear === 'function') {
        RAMU3D.async.viewQueue.clear();
      }
      motion.cancelFit();
      view.updateMoveUi();
    }

    function updateObject(vid, change) {
      var mesh = view.objects.get(vid);
      if (!mesh || !change) return;
      groupsDirty = true;
      var transform = change.transform || {};
      ['x', 'y', 'z'].forEach(function (axis) {
        if (transform.translate && transform.translate[axis] !== undefined) mesh.position[axis] = transform.translate[axis];
        if (transform.rotate && transform.rotate[axis] !== undefined) mesh.rotation[axis] = transform.rotate[axis] * DEG;
      });
      var color = change.color;
      if (color) {
        if (color.r !== undefined && color.g !== undefined && color.b !== undefined) {
          mesh.userData.originalColor = color.r * 65536 + color.g * 256 + color.b;
        }
        if (color.a !== undefined) mesh.userData.originalOpacity = color.a;
        var attr = mesh.geometry.getAttribute('color');
        var list = materialList(mesh.material);
        if (attr) {
          var rgb = [color.r || 0, color.g || 0, color.b || 0];
          for (var i = 0; i < attr.array.length; i++) attr.array[i] = rgb[i % 3] / 255;
          delete mesh.userData.originalVertexColors;
          materials.mapVertexColors(mesh);
          list.forEach(function (m) { m.color.setHex(0xffffff); });
        } else {
          var t = RAMU3D.viewTheme.themes[RAMU3D.viewTheme.name(view.theme)];
          list.forEach(function (m) {
            ['r', 'g', 'b'].forEach(function (c, k) {
              if (color[c] !== undefined) m.color[c] = (color[c] * t.factor + t.offsets[k]) / 255;
            });
          });
        }
        if (color.a !== undefined) {
          list.forEach(function (m) {
            m.opacity = color.a;
            m.transparent = color.a < 1;
          });
        }
      }
      if (change.isVisible !== undefined) mesh.visible = !!change.isVisible;
    }

    // The programs of an uncoloured opaque mesh and of its crease lines in the current mode, made once while
    // the view is idle, a step a turn: their build, the upload of the matcap texture with its mipmaps, and a
    // draw of each into a pixel, for which the software renderer makes its own code of them. Together these take
    // it a few tenths of a second, which the first mesh shown (a new user's imported STL) would otherwise wait
    // for. A program lives while a material uses it, so the mesh is kept, out of the scene: two triangles
    // folded at a right angle, which gives one crease line.
    var programMesh = null;
    function buildPrograms() {
      if (programMesh || view.renderMode === 'wireframe') return;
      var geometry = new THREE.BufferGeometry();
      geometry.setAttribute('position', new THREE.BufferAttribute(new Float32Array([0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1]), 3));
      var mesh = (programMesh = new THREE.Mesh(geometry, materials.make(RAMU3D.viewMaterials.defaultColor, 1, false)));
      RAMU3D.viewEdgeLines.attach(mesh, view.theme, true);
      var lines = mesh.getObjectByName(RAMU3D.viewEdgeLines.name);
      var showLines = function (shown) {
        if (lines) lines.visible = shown;
      };
      var steps = [
        function () { view.renderer.compile(view.scene, view.camera); },
        function () { upload([mesh], false); },
        function () { upload([mesh], true); },
        function () {
          showLines(true);
          upload([mesh], false);
        },
      ];
      showLines(false);
      // An import's own steps on the page go first: the mesh they ask for is the one this work is for.
      var afterImport = RAMU3D.stlMesh ? RAMU3D.stlMesh.afterImportSteps : function (run) { run(); };
      (function next(at) {
        afterImport(function () {
          view.scene.add(mesh);
          try {
            steps[at]();
          } finally {
            view.scene.remove(mesh);
          }
          if (at + 1 < steps.length) setTimeout(function () { next(at + 1); }, 0);
        });
      })(0);
    }

    return {
      addCSGObject: addCSGObject,
      addEdgeLines: addEdgeLines,
      uploadArrived: uploadArrived,
      uploadDue: function () { return arrivedLarge().length > 0; },
      buildPrograms: buildPrograms,
      removeObject: removeObject,
      clear: clear,
      updateObject: updateObject,
      applyDepth: applyDepth,
      markDead: function (vid) {
        if (vid) dead.add(vid);
      },
      getObject: function (vid) {
        return view.objects.get(vid);
      },
      setObjectVisibility: function (vid, visible) {
        var mesh = view.objects.get(vid);
        if (mesh) mesh.visible = visible;
      },
      setDepthOrder: function (vids) {
        depthList = Array.isArray(vids) ? vids.slice() : [];
        changed();
      },
      setObjectPriority: function (vid) {
        priority = vid || null;
        applyDepthAll();
      },
      setErrorState: function (vid, error) {
        console.error('Error for object ' + vid + ':', error);
      },
      applyEdgeVisibility: function () {
        RAMU3D.viewEdgeLines.setVisible(view.objects, edgesShown());
      },
    };
  }

  RAMU3D.viewMeshes = { create: create };
})();
