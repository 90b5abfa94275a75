// Frames of scenes of millions of triangles, drawn in pieces over several tasks: the software renderer takes the
// better part of a second for one, which would hold the page for as long. Each piece draws some of the opaque
// meshes' triangles into a kept target (its depth buffer kept between the pieces, as many samples as the screen
// has), the last one everything else (the floor, crease lines, transparent meshes: the parts whose order counts),
// and the finished picture goes to the screen with one copy.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});

  // Read at every frame, so that a test can split the frames of a small scene. A whole frame of up to a million
  // triangles takes the software renderer a tenth of a second or two.
  var limits = { sceneTriangles: 1000000, pieceTriangles: 400000 };

  var materialList = RAMU3D.viewMaterials.listOf;

  function triangles(mesh) {
    var geometry = mesh.geometry;
    var corners = geometry.index || geometry.getAttribute('position');
    var range = geometry.drawRange;
    var count = corners ? Math.min(corners.count, range.start + range.count) - range.start : 0;
    return Math.max(0, Math.floor(count / 3));
  }

  function opaque(mesh) {
    var list = materialList(mesh.material);
    return list.length > 0 && list.every(function (m) { return m.visible && !m.transparent; });
  }

  // The opaque shown meshes, in the order the renderer draws them (its render order first).
  function bodiesOf(objects) {
    var bodies = [];
    objects.forEach(function (mesh) {
      if (mesh.isMesh && mesh.visible && mesh.parent && opaque(mesh) && triangles(mesh) > 0) bodies.push(mesh);
    });
    return bodies
      .map(function (mesh, i) { return { mesh: mesh, i: i }; })
      .sort(function (a, b) { return a.mesh.renderOrder - b.mesh.renderOrder || a.i - b.i; })
      .map(function (entry) { return entry.mesh; });
  }

  // Pieces of at most pieceTriangles each: a piece holds whole meshes or one stretch of a large one.
  function piecesOf(bodies, budget) {
    var pieces = [];
    var current = [];
    var held = 0;
    function close() {
      if (current.length) pieces.push(current);
      current = [];
      held = 0;
    }
    bodies.forEach(function (mesh) {
      var count = triangles(mesh);
      if (held + count <= budget) {
        current.push({ mesh: mesh, start: null, count: null });
        held += count;
        return;
      }
      close();
      var first = mesh.geometry.drawRange.start;
      for (var done = 0; done < count; done += budget) {
        var part = Math.min(budget, count - done);
        if (part === count) current.push({ mesh: mesh, start: null, count: null });
        else current.push({ mesh: mesh, start: first + done * 3, count: part * 3 });
        held = part;
        if (held >= budget) close();
      }
    });
    close();
    return pieces;
  }

  var COPY_VERTEX = 'void main() { gl_Position = vec4(position.xy, 0.0, 1.0); }';
  var COPY_FRAGMENT = 'uniform sampler2D map; uniform vec2 size; void main() { gl_FragColor = texture2D(map, gl_FragCoord.xy / size); }';

  function create(view) {
    var target = null;
    var copy = null;
    var frame = null;
    var size = new THREE.Vector2();

    function large() {
      if (!view.renderer.capabilities.isWebGL2) return false;
      var total = 0;
      bodiesOf(view.objects).forEach(function (mesh) { total += triangles(mesh); });
      return total > limits.sceneTriangles;
    }

    function release() {
      if (!target) return;
      target.dispose();
      target = null;
    }

    function keptTarget() {
      view.renderer.getDrawingBufferSize(size);
      if (target && (target.width !== size.x || target.height !== size.y)) release();
      if (!target) {
        var gl = view.renderer.getContext();
        view.renderer.setRenderTarget(null);
        // Depth and stencil as the screen's (24 and 8 bits): a depth of 16 bits would decide ties otherwise.
        target = new THREE.WebGLMultisampleRenderTarget(size.x, size.y, {
          minFilter: THREE.NearestFilter, magFilter: THREE.NearestFilter, format: THREE.RGBAFormat, generateMipmaps: false,
          stencilBuffer: true,
        });
        target.samples = gl.getParameter(gl.SAMPLES);
      }
      return target;
    }

    function copyStage() {
      if (copy) return copy;
      var material = new THREE.ShaderMaterial({
        uniforms: { map: { value: null }, size: { value: new THREE.Vector2() } },
        vertexShader: COPY_VERTEX,
        fragmentShader: COPY_FRAGMENT,
        depthTest: false,
        depthWrite: false,
        blending: THREE.NoBlending,
      });
      var quad = new THREE.Mesh(new THREE.PlaneGeometry(2, 2), material);
      quad.frustumCulled = false;
      var scene = new THREE.Scene();
      scene.add(quad);
      copy = { scene: scene, camera: new THREE.Camera(), material: material };
      return copy;
    }

    // Draws one piece with the frame's camera; every material outside it is hidden for the call and shown again.
    function drawPiece(parts, first, last) {
      var inPiece = new Map();
      parts.forEach(function (part) { inPiece.set(part.mesh, part); });
      var bodies = new Set(frame.bodies);
      var hidden = [];
      var ranges = [];
      function hide(material) {
        materialList(material).forEach(function (m) {
          if (!m.visible) return;
          m.visible = false;
          hidden.push(m);
        });
      }
      view.scene.traverse(function (object) {
        if (!object.material) return;
        if (inPiece.has(object)) return;
        if (last ? bodies.has(object) : true) hide(object.material);
      });
      inPiece.forEach(function (part, mesh) {
        if (part.start === null) return;
        var range = mesh.geometry.drawRange;
        ranges.push({ range: range, start: range.start, count: range.count });
        mesh.geometry.setDrawRange(part.start, part.count);
      });
      var renderer = view.renderer;
      var background = view.scene.background;
      var autoClear = renderer.autoClear;
      var previous = renderer.getRenderTarget();
      if (!first) {
        view.scene.background = null;
        renderer.autoClear = false;
      }
      renderer.setRenderTarget(frame.target);
      try {
        renderer.render(view.scene, frame.camera);
      } finally {
        renderer.setRenderTarget(previous);
        renderer.autoClear = autoClear;
        view.scene.background = background;
        ranges.forEach(function (kept) { kept.range.start = kept.start; kept.range.count = kept.count; });
        hidden.forEach(function (m) { m.visible = true; });
      }
      // The software renderer rasterises on its own threads once the commands are flushed.
      renderer.getContext().flush();
    }

    function show() {
      var stage = copyStage();
      stage.material.uniforms.map.value = frame.target.texture;
      stage.material.uniforms.size.value.set(frame.target.width, frame.target.height);
      var renderer = view.renderer;
      var previous = renderer.getRenderTarget();
      renderer.setRenderTarget(null);
      try {
        renderer.render(stage.scene, stage.camera);
      } finally {
        renderer.setRenderTarget(previous);
      }
    }

    // Draws the next piece; after the last the picture is shown, unless the view's size changed meanwhile. A frame
    // overtaken by a mesh that arrived since its start ends unshown: its last piece would draw the mesh whole.
    function step() {
      if (!frame.first && frame.overtaken()) {
        var overtaken = frame.done;
        frame = null;
        overtaken(false);
        return;
      }
      var next = frame.pieces.shift();
      var parts = (next || []).filter(function (part) { return part.mesh.parent && part.mesh.visible; });
      var last = !next;
      try {
        drawPiece(parts, frame.first, last);
      } catch (error) {
        var failed = frame.done;
        frame = null;
        failed(false);
        throw error;
      }
      frame.first = false;
      if (!last) {
        setTimeout(step, 0);
        return;
      }
      view.renderer.getDrawingBufferSize(size);
      var done = frame.done;
      var whole = frame.target.width === size.x && frame.target.height === size.y;
      if (whole) show();
      frame = null;
      done(whole);
    }

    // Starts a frame in pieces with a copy of the camera as it is now; done(shown) runs after its last piece, or
    // before the next one once overtaken() is true.
    function start(camera, done, overtaken) {
      var bodies = bodiesOf(view.objects);
      frame = {
        camera: camera.clone(),
        bodies: bodies,
        pieces: piecesOf(bodies, limits.pieceTriangles),
        target: keptTarget(),
        first: true,
        done: done,
        overtaken: overtaken || function () { return false; },
      };
      step();
    }

    return {
      // True when the scene is large enough to be drawn in pieces; the kept target goes once it is not.
      wanted: function () {
        var wanted = large();
        if (!wanted && !frame) release();
        return wanted;
      },
      drawing: function () { return frame !== null; },
      start: start,
    };
  }

  RAMU3D.viewSplitFrame = { create: create, limits: limits, piecesOf: piecesOf };
})();
