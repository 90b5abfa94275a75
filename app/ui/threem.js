// The 3D view: scene, camera, renderer, orbit controls, floor, lights and the render loop, and the API the page uses.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});

  // Shared with the engine add-on, which changes it in place.
  if (!window.RAMU3DEdgeConfig) window.RAMU3DEdgeConfig = { lineCreaseDeg: 40, webDefaultLineCreaseDeg: 40 };

  var LIGHT_MODES = ['off', 'circular', 'spherical'];
  var RING_RADIUS = 50;
  var DEG = Math.PI / 180;
  var FRAMES_MISSED_MS = 50;
  var UNSEEN_PIXELS = 0.1;

  function hashGet(key) {
    return RAMU3D.hash ? RAMU3D.hash.get(key) : null;
  }

  function hashSet(key, value) {
    if (RAMU3D.hash) RAMU3D.hash.set(key, value);
  }

  function setSelectValue(id, value) {
    var select = document.getElementById(id);
    if (select) select.value = value;
  }

  var view = {
    container: undefined,
    scene: undefined,
    camera: undefined,
    renderer: undefined,
    controls: undefined,
    objects: new Map(),
    selectedVid: null,
    theme: 'light',
    renderMode: 'matcapauto',
    edgesOn: true,
    gridOn: true,
    // Picking and the on-view move tool plug in here (a module RAMU3D.viewPicking, when the page has one).
    isDragging: function () { return false; },
    updateMoveUi: function () {},
  };
  var lights = { mode: 'circular', speed: 0.005, phase: 0, ring: [], hemisphere: null };
  var floor = { grid: null, outline: null, plate: null };
  view.floor = floor;
  var paused = false;
  var drawPending = false;
  // The loop draws only when what the view shows has changed; the first frame is wanted from the start.
  var drawWanted = true;
  // The camera of the last frame drawn: moves made outside the controls and the motions are caught by comparing.
  var drawnCamera = { position: null, quaternion: null, projection: null };
  var viewSize = null;
  // The first frame: drawn by the render loop, shown once the next animation frame begins (the compositor has
  // taken it). Work that would hold up the first frame (the first builds) waits for it here.
  var firstFrame = { drawn: false, shown: false, waiting: [] };
  var darkBackground = null;
  var picking = null;

  var motion = RAMU3D.viewCamera.createMotion(view);
  var materials = RAMU3D.viewMaterials.create(view);
  var meshes = RAMU3D.viewMeshes.create(view, materials, motion);
  var split = RAMU3D.viewSplitFrame.create(view);
  view.applyDepth = meshes.applyDepth;
  view.drawSoon = drawSoon;
  view.requestDraw = requestDraw;

  // The dark theme's background, top to bottom from #1c1c20 to #0a0a0c, made from bytes: a 2D canvas as its
  // source cost the view's first frame about a tenth of a second for the canvas's upload alone.
  function darkGradient() {
    if (darkBackground) return darkBackground;
    var rows = 256;
    var bytes = new Uint8Array(2 * rows * 4);
    for (var row = 0; row < rows; row++) {
      // Row 0 is the texture's bottom.
      var t = (rows - 1 - row + 0.5) / rows;
      var rgb = [0x1c + (0x0a - 0x1c) * t, 0x1c + (0x0a - 0x1c) * t, 0x20 + (0x0c - 0x20) * t];
      for (var column = 0; column < 2; column++) bytes.set(rgb.map(Math.round).concat(255), (row * 2 + column) * 4);
    }
    darkBackground = new THREE.DataTexture(bytes, 2, rows, THREE.RGBAFormat);
    darkBackground.magFilter = THREE.LinearFilter;
    darkBackground.minFilter = THREE.LinearFilter;
    darkBackground.needsUpdate = true;
    return darkBackground;
  }

  function buildFloor() {
    var theme = RAMU3D.viewTheme.name(view.theme);
    var opacity = theme === 'dark' ? 0.9 : 0.3;
    var lineColor = RAMU3D.viewTheme.gridColor(theme);
    floor.grid = new THREE.GridHelper(180, 18, lineColor, lineColor);
    floor.outline = new THREE.GridHelper(300, 1, RAMU3D.viewTheme.outlineColor(theme), RAMU3D.viewTheme.outlineColor(theme));
    [floor.grid, floor.outline].forEach(function (grid) {
      grid.material.transparent = true;
      grid.material.opacity = opacity;
      grid.material.depthWrite = false;
      grid.position.y = -0.01;
      view.scene.add(grid);
    });
    floor.plate = new THREE.Mesh(
      new THREE.PlaneGeometry(250, 250),
      new THREE.MeshStandardMaterial({
        color: 0xe0e0e0, metalness: 0.4, roughness: 0.4, opacity: 0.4,
        side: THREE.DoubleSide, transparent: true, depthWrite: false,
      })
    );
    floor.plate.rotation.x = -90 * DEG;
    floor.plate.position.y = -0.02;
    view.scene.add(floor.plate);
  }

  function addDirectional(color, intensity, x, y, z) {
    var light = new THREE.DirectionalLight(color, intensity);
    light.position.set(x, y, z);
    light.target.position.set(0, 0, 0);
    view.scene.add(light);
    view.scene.add(light.target);
    return light;
  }

  function buildLights() {
    view.scene.add(new THREE.AmbientLight(0xffffff, 0.8));
    lights.hemisphere = new THREE.HemisphereLight(0xffffbb, 0x080820, 0.8);
    lights.hemisphere.position.set(0, 200, 0);
    view.scene.add(lights.hemisphere);
    addDirectional(0xffeedd, 0.5, 51, 52, 53);
    addDirectional(0xddddff, 0.5, -8, 55, 10);
    lights.ring = [];
    [55, 0].forEach(function (height) {
      for (var k = 0; k < 5; k++) {
        var angle = k * 60 * DEG;
        var light = addDirectional(0xffeedd, 0.4, Math.cos(angle) * RING_RADIUS, height, Math.sin(angle) * RING_RADIUS);
        light.userData.baseAngle = angle;
        light.userData.baseHeight = height;
        lights.ring.push(light);
      }
    });
  }

  // True while the lights turn: each of their steps needs a frame.
  function stepLights() {
    if (lights.mode === 'off' || !lights.ring.length) return false;
    lights.phase += lights.speed;
    lights.ring.forEach(function (light, i) {
      var a = light.userData.baseAngle + lights.phase;
      var h = light.userData.baseHeight;
      if (lights.mode === 'spherical') h += 15 * Math.sin(2 * lights.phase + i);
      light.position.set(Math.cos(a) * RING_RADIUS, h, Math.sin(a) * RING_RADIUS);
    });
    return true;
  }

  function releaseFirstFrameWaiters() {
    firstFrame.shown = true;
    var waiting = firstFrame.waiting;
    firstFrame.waiting = [];
    waiting.forEach(function (run) { run(); });
  }

  // Runs run once the view's first frame is on the screen, at once when it is or when no frame will come (the
  // view not built, paused, or the page hidden).
  function afterFirstFrame(run) {
    if (firstFrame.shown || !view.renderer || paused || document.hidden) run();
    else firstFrame.waiting.push(run);
  }

  document.addEventListener('visibilitychange', function () {
    if (document.hidden && !firstFrame.shown) releaseFirstFrameWaiters();
  });

  // Asks for a frame: everything that changes the scene, a mesh, a material, a light or the camera, calls this.
  function requestDraw() {
    drawWanted = true;
  }

  // A camera move the picture cannot show (under a tenth of a pixel at the orbit's target) draws no frame: the
  // controls' damping goes on shifting the camera by ever smaller amounts long after the picture has settled.
  function cameraMoved() {
    var camera = view.camera;
    if (!drawnCamera.position || !camera.projectionMatrix.equals(drawnCamera.projection)) return true;
    var pixel = camera.fov * DEG / Math.max(1, view.renderer.getSize(viewSize).y);
    var distance = Math.max(camera.position.distanceTo(view.controls.target), camera.near);
    var shift = camera.position.distanceTo(drawnCamera.position) / distance;
    var turn = 2 * Math.acos(Math.min(1, Math.abs(camera.quaternion.dot(drawnCamera.quaternion))));
    return Math.max(shift, turn) > UNSEEN_PIXELS * pixel;
  }

  // After a frame this long the page's other tasks (input, timers, answers) get a turn before the next frame:
  // WebKit runs animation frames back to back, and those of a camera fit over millions of triangles in the
  // software renderer would otherwise hold the page for seconds; a frame of a tenth of a second and the upload
  // frame of a large mesh after it held it for half a second.
  var LONG_FRAME_MS = 50;
  var resting = false;

  // No frame is drawn until a timer set now has run: every timer already due runs before it, also where WebKit
  // runs the next animation frame first.
  function rest() {
    resting = true;
    setTimeout(function () {
      resting = false;
      if (drawWanted) drawSoon();
    }, 0);
  }

  function draw() {
    if (resting || split.drawing()) return;
    drawWanted = false;
    drawPending = false;
    // Large meshes that just arrived go to the graphics library in this frame and are drawn in a later one.
    if (meshes.uploadArrived()) {
      drawWanted = true;
      rest();
      return;
    }
    var camera = view.camera;
    firstFrame.drawn = true;
    drawnCamera.position = camera.position.clone();
    drawnCamera.quaternion = camera.quaternion.clone();
    drawnCamera.projection = camera.projectionMatrix.clone();
    if (split.wanted()) {
      split.start(camera, function (shown) {
        if (!shown) drawWanted = true;
        rest();
      }, meshes.uploadDue);
      return;
    }
    var started = performance.now();
    view.renderer.render(view.scene, camera);
    if (performance.now() - started > LONG_FRAME_MS) rest();
  }

  // A frame costs the software renderer a large part of a second with millions of triangles: one that would show
  // the same picture again is not drawn.
  function loop() {
    requestAnimationFrame(loop);
    if (paused || resting) return;
    if (firstFrame.drawn && !firstFrame.shown) releaseFirstFrameWaiters();
    view.controls.update();
    motion.step();
    var lightsTurn = stepLights();
    motion.stepRotation();
    if (drawWanted || lightsTurn || cameraMoved()) draw();
  }

  // New meshes are drawn, and their shaders built, within a few frames' time even when no animation frame comes:
  // frames wait for the compositor, which can be busy for a long while with an earlier one (building its own
  // shaders on a first start).
  function drawSoon() {
    requestDraw();
    if (drawPending) return;
    drawPending = true;
    setTimeout(function () {
      if (!drawPending) return;
      drawPending = false;
      if (!paused) draw();
    }, FRAMES_MISSED_MS);
  }

  function initialize(container) {
    view.container = container;
    view.scene = new THREE.Scene();
    view.scene.background = new THREE.Color(0xffffff);
    var width = container.clientWidth;
    var height = container.clientHeight;
    view.camera = new THREE.PerspectiveCamera(75, width / height, 2, 20000);
    view.camera.position.set(-60, 100, -50);
    view.camera.lookAt(0, 0, 0);

    var renderer = new THREE.WebGLRenderer({ antialias: true, alpha: true, powerPreference: 'high-performance' });
    renderer.setSize(width, height);
    renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, 2));
    renderer.toneMapping = THREE.NoToneMapping;
    renderer.toneMappingExposure = 0.5;
    container.appendChild(renderer.domElement);
    view.renderer = renderer;
    viewSize = new THREE.Vector2();

    materials.loadEmbedded();

    var controls = new THREE.OrbitControls(view.camera, renderer.domElement);
    controls.enableDamping = true;
    controls.dampingFactor = 0.05;
    controls.zoomSpeed = 2;
    controls.screenSpacePanning = false;
    controls.minDistance = 5;
    controls.maxDistance = 5000;
    controls.addEventListener('start', motion.userGesture);
    controls.addEventListener('end', motion.gestureEnded);
    view.controls = controls;

    renderer.domElement.addEventListener('click', motion.stopRotation);

    buildFloor();
    buildLights();

    if (RAMU3D.viewPicking && typeof RAMU3D.viewPicking.create === 'function') {
      picking = RAMU3D.viewPicking.create(view, motion);
      view.isDragging = picking.isDragging;
      view.updateMoveUi = picking.updateMoveUi;
    }

    window.addEventListener('resize', handleResize);
    // After the first frame's other waiters, which ask for the start document's meshes.
    afterFirstFrame(function () { setTimeout(meshes.buildPrograms, 0); });
    requestAnimationFrame(loop);
  }

  function handleResize() {
    var container = view.container;
    if (!container || !container.clientWidth || !container.clientHeight) return;
    view.camera.aspect = container.clientWidth / container.clientHeight;
    view.camera.updateProjectionMatrix();
    view.renderer.setSize(container.clientWidth, container.clientHeight);
    requestDraw();
  }

  function setThemeColors(theme) {
    view.theme = RAMU3D.viewTheme.name(theme);
    var t = RAMU3D.viewTheme.themes[view.theme];
    if (view.scene) view.scene.background = view.theme === 'dark' ? darkGradient() : new THREE.Color(t.background);
    if (floor.grid) {
      floor.grid.material.color.setHex(RAMU3D.viewTheme.gridColor(view.theme));
      floor.grid.material.opacity = t.gridOpacity;
      floor.outline.material.color.setHex(RAMU3D.viewTheme.outlineColor(view.theme));
      floor.outline.material.opacity = t.outlineOpacity;
      floor.outline.material.transparent = true;
      floor.plate.material.color.setHex(t.plate);
      floor.plate.material.opacity = 0.15;
      floor.plate.material.metalness = 0.1;
      floor.plate.material.roughness = 0.9;
    }
    if (lights.hemisphere) {
      lights.hemisphere.color.setHex(0xffffff);
      lights.hemisphere.groundColor.setHex(t.hemisphereGround);
    }
    view.objects.forEach(function (mesh) { materials.mapVertexColors(mesh); });
    RAMU3D.viewEdgeLines.resetColors(view.objects, view.theme);
    materials.rebuildAll();
  }

  function setGridVisible(flag) {
    view.gridOn = !!flag;
    [floor.grid, floor.outline, floor.plate].forEach(function (part) {
      if (part) part.visible = view.gridOn;
    });
    hashSet('grid', view.gridOn ? '1' : '0');
  }

  function storeRenderMode(mode) {
    view.renderMode = mode;
    materials.rebuildAll();
    meshes.applyEdgeVisibility();
  }

  function storeEdges(flag) {
    view.edgesOn = !!flag;
    meshes.applyEdgeVisibility();
  }

  // The options button reads "Stop" while rotating is chosen, "Start" otherwise, in the active language.
  function showAutoRotate(flag) {
    var ui = RAMU3D.ui;
    if (ui && typeof ui.showState === 'function') ui.showState('opt-camera-rotate-btn', flag ? 'on' : 'off');
  }

  function setCameraAutoRotate(flag) {
    showAutoRotate(flag);
    hashSet('autorotate', flag ? '1' : '0');
  }

  var api = {
    removeObject: meshes.removeObject,
    markDead: meshes.markDead,
    updateObject: meshes.updateObject,
    getObject: meshes.getObject,
    setObjectVisibility: meshes.setObjectVisibility,
    initialize: initialize,
    getContainer: function () { return view.container; },
    pause: function () {
      paused = true;
      releaseFirstFrameWaiters();
    },
    afterFirstFrame: afterFirstFrame,
    resume: function () { paused = false; },
    clear: meshes.clear,
    setThemeColors: setThemeColors,
    handleResize: handleResize,
    getScene: function () { return view.scene; },
    getCamera: function () { return view.camera; },
    getRenderer: function () { return view.renderer; },
    getObjectMap: function () { return view.objects; },
    addCSGObject: meshes.addCSGObject,
    addEdgeLines: meshes.addEdgeLines,
    selectObject: function (vid) {
      view.selectedVid = vid || null;
      if (picking) picking.selectObject(vid);
    },
    setDepthOrder: meshes.setDepthOrder,
    setObjectPriority: meshes.setObjectPriority,
    scheduleAutoFit: motion.scheduleAutoFit,
    isCameraFitting: motion.isFitting,
    updateMoveUi: function () { view.updateMoveUi(); },
    isMoveArmed: function () { return picking ? picking.isMoveArmed() : false; },
    getMoveAxis: function () { return picking ? picking.getMoveAxis() : null; },
    setMoveArmed: function (flag) { if (picking) picking.setMoveArmed(flag); },
    setMoveUi2DMode: function (flag) { if (picking) picking.setMoveUi2DMode(flag); },
    setErrorState: meshes.setErrorState,
    getMatcapTexture: materials.getMatcapTexture,
    isMatcapReady: materials.isMatcapReady,
    setLightRotation: function (mode, speed) {
      lights.mode = mode || 'circular';
      lights.speed = speed || 0.005;
      hashSet('lights', lights.mode);
    },
    getLightRotation: function () {
      return { mode: lights.mode, speed: lights.speed };
    },
    applyLightRotationFromHash: function () {
      var mode = hashGet('lights');
      if (LIGHT_MODES.indexOf(mode) < 0) return;
      lights.mode = mode;
      setSelectValue('opt-light-rotation', mode);
    },
    setRenderMode: function (mode) {
      storeRenderMode(mode);
      hashSet('rendermode', mode);
    },
    applyRenderModeFromHash: function () {
      var mode = hashGet('rendermode');
      if (RAMU3D.viewMaterials.modes.indexOf(mode) < 0) return;
      setSelectValue('opt-render-mode', mode);
      storeRenderMode(mode);
    },
    getRenderMode: function () { return view.renderMode; },
    setEdgesVisible: function (flag) {
      storeEdges(flag);
      hashSet('edges', view.edgesOn ? '1' : '0');
    },
    getEdgesVisible: function () { return view.edgesOn; },
    applyEdgesFromHash: function () {
      var value = hashGet('edges');
      if (value === '1' || value === '0') storeEdges(value === '1');
    },
    startCameraAutoRotate: motion.startRotation,
    stopCameraAutoRotate: motion.stopRotation,
    toggleCameraAutoRotate: function () {
      if (motion.isRotating()) {
        motion.stopRotation();
        setCameraAutoRotate(false);
      } else {
        motion.startRotation();
        setCameraAutoRotate(true);
      }
    },
    setCameraAutoRotate: setCameraAutoRotate,
    applyCameraAutoRotateFromHash: function () {
      var value = hashGet('autorotate');
      var on = value !== '0';
      if (on) motion.startRotation();
      else motion.stopRotation();
      if (value === '1' || value === '0') setCameraAutoRotate(on);
      else showAutoRotate(true);
    },
    // Only steps 0..10: any other text would make the speed, and with it the camera position, NaN.
    setCameraRotationSpeed: function (step) {
      var speed = RAMU3D.viewCamera.speedForStep(step);
      if (speed === null) return;
      motion.setSpeed(speed);
      hashSet('rotationspeed', step);
    },
    applyRotationSpeedFromHash: function () {
      var value = hashGet('rotationspeed');
      var speed = RAMU3D.viewCamera.speedForStep(value);
      if (speed === null) return;
      motion.setSpeed(speed);
      setSelectValue('opt-camera-rotate-speed', String(parseInt(value, 10)));
    },
    setGridVisible: setGridVisible,
    applyGridFromHash: function () {
      var value = hashGet('grid');
      if (value === '0' || value === '1') setGridVisible(value === '1');
    },
    showGrid: function () { setGridVisible(true); },
    hideGrid: function () { setGridVisible(false); },
    toggleGrid: function () { setGridVisible(!view.gridOn); },
  };

  // Every call of the view's API but its queries changes what the view shows, or may: each asks for a frame.
  Object.keys(api).forEach(function (name) {
    if (/^(get|is)[A-Z]/.test(name) || name === 'afterFirstFrame') return;
    var run = api[name];
    api[name] = function () {
      var result = run.apply(this, arguments);
      requestDraw();
      return result;
    };
  });
  api.requestDraw = requestDraw;
  RAMU3D.threem = api;
})();
