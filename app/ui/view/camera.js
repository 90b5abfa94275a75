// Camera framing and motion of the 3D view: focus and fit animations, scheduled fit, automatic rotation.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});

  var FOCUS_MS = 500;
  var FIT_MS = 1500;
  var DEBOUNCE_MS = 400;
  var DEADLINE_MS = 8000;
  var DEFAULT_SPEED = 0.000625;
  var SPEED_STEP = 0.00025;

  // Fast start, soft stop.
  function ease(t) {
    return 1 - Math.pow(1 - t, 3);
  }

  // Distance at which a sphere of the radius just fits the view, never below minDistance: the box inside the
  // sphere then stays in the view from every side (closer, the box's near corners leave it).
  function fitDistance(radius, fovDeg, aspect, minDistance) {
    var v = (fovDeg * Math.PI) / 180;
    var h = 2 * Math.atan(Math.tan(v / 2) * aspect);
    var distance = Math.max(radius / Math.sin(v / 2), radius / Math.sin(h / 2));
    return Math.max(distance, minDistance);
  }

  // A rotation-speed step "0".."10" as radians per frame, or null when outside.
  function speedForStep(step) {
    var text = String(step === null || step === undefined ? '' : step).trim();
    if (!/^\d+$/.test(text)) return null;
    var n = parseInt(text, 10);
    return n >= 0 && n <= 10 ? SPEED_STEP * n : null;
  }

  function createMotion(view) {
    var focus = null;
    var fit = null;
    var pending = false;
    var debounceTimer = null;
    var deadlineTimer = null;
    var rotating = false;
    var speed = DEFAULT_SPEED;
    var held = false;
    // Objects the view has shown since it last framed another document: a mesh of any other object is new.
    var shown = new Set();

    function cancelTimers() {
      clearTimeout(debounceTimer);
      clearTimeout(deadlineTimer);
      debounceTimer = deadlineTimer = null;
    }

    function cancelFit() {
      pending = false;
      cancelTimers();
    }

    // Views still being built when the quiet time ends hold the fit (until the deadline): it frames the
    // document, not the meshes that came first.
    function viewsInFlight() {
      var queue = RAMU3D.async && RAMU3D.async.viewQueue;
      return Boolean(queue && queue.inFlight && queue.inFlight.size > 0);
    }

    function fire() {
      cancelFit();
      startFit();
    }

    function quiet() {
      if (viewsInFlight()) {
        debounceTimer = setTimeout(quiet, DEBOUNCE_MS);
        return;
      }
      fire();
    }

    function sceneBox() {
      var box = new THREE.Box3();
      view.objects.forEach(function (mesh, vid) {
        if (vid === '_preview_' || !mesh.visible) return;
        mesh.updateMatrixWorld(true);
        var b = new THREE.Box3().setFromObject(mesh);
        if (!b.isEmpty()) box.union(b);
      });
      return box;
    }

    function meshBox(mesh) {
      mesh.updateMatrixWorld(true);
      return new THREE.Box3().setFromObject(mesh);
    }

    function viewFrustum() {
      var camera = view.camera;
      camera.updateMatrixWorld();
      return new THREE.Frustum().setFromProjectionMatrix(
        new THREE.Matrix4().multiplyMatrices(camera.projectionMatrix, camera.matrixWorldInverse));
    }

    // A mesh that shows nowhere in the view: its box lies outside the camera's frustum or holds the camera.
    function outOfView(mesh) {
      var box = meshBox(mesh);
      if (box.isEmpty()) return false;
      if (box.containsPoint(view.camera.position)) return true;
      return !viewFrustum().intersectsBox(box);
    }

    // A mesh that the view does not show whole: a corner of its box lies outside the camera's frustum.
    function partlyOutOfView(mesh) {
      var box = meshBox(mesh);
      if (box.isEmpty()) return false;
      var frustum = viewFrustum();
      var corner = new THREE.Vector3();
      for (var i = 0; i < 8; i++) {
        corner.set(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z);
        if (!frustum.containsPoint(corner)) return true;
      }
      return false;
    }

    // A new object is framed unless the view shows it whole; an object built again only when it shows nowhere,
    // so that an edit near the view's edge leaves the camera where the user put it.
    function wantsFrame(mesh, isNew) {
      return isNew ? partlyOutOfView(mesh) : !fit && outOfView(mesh);
    }

    function scheduleAutoFit() {
      if (!view.controls) return;
      pending = true;
      cancelTimers();
      deadlineTimer = setTimeout(fire, DEADLINE_MS);
      debounceTimer = setTimeout(quiet, DEBOUNCE_MS);
    }

    function startFit() {
      var box = sceneBox();
      if (box.isEmpty() || !view.controls) return;
      var camera = view.camera;
      var controls = view.controls;
      var center = box.getCenter(new THREE.Vector3());
      var radius = Math.max(box.getSize(new THREE.Vector3()).length() / 2, 1);
      var distance = fitDistance(radius, camera.fov, camera.aspect, controls.minDistance);
      if (distance > controls.maxDistance) controls.maxDistance = 1.05 * distance;
      var direction = camera.position.clone().sub(controls.target);
      if (direction.lengthSq() < 1e-6) direction.set(-0.5, 0.8, -0.5);
      direction.normalize();
      focus = null;
      fit = {
        fromPosition: camera.position.clone(),
        toPosition: center.clone().add(direction.multiplyScalar(distance)),
        fromTarget: controls.target.clone(),
        toTarget: center,
        start: performance.now(),
      };
    }

    function progress(animation, duration) {
      return Math.min((performance.now() - animation.start) / duration, 1);
    }

    function stepFocus() {
      if (!focus) return;
      var t = progress(focus, FOCUS_MS);
      view.controls.target.lerpVectors(focus.from, focus.to, ease(t));
      if (t >= 1) focus = null;
    }

    function stepFit() {
      if (!fit) return;
      var t = progress(fit, FIT_MS);
      var k = ease(t);
      view.camera.position.lerpVectors(fit.fromPosition, fit.toPosition, k);
      view.controls.target.lerpVectors(fit.fromTarget, fit.toTarget, k);
      if (t >= 1) fit = null;
    }

    function stepRotation() {
      if (!rotating || !view.controls) return;
      var target = view.controls.target;
      var offset = view.camera.position.clone().sub(target);
      offset.applyAxisAngle(new THREE.Vector3(0, 1, 0), speed);
      view.camera.position.copy(target).add(offset);
      view.camera.lookAt(target);
    }

    function setRotating(on) {
      rotating = on;
      if (view.controls) view.controls.enabled = !on;
    }

    return {
      focusAt: function (point) {
        if (!view.controls) return;
        focus = { from: view.controls.target.clone(), to: point.clone(), start: performance.now() };
      },
      // Framing another document: what the view showed before does not count as shown.
      scheduleAutoFit: function () {
        shown.clear();
        scheduleAutoFit();
      },
      // A due fit waits for the meshes still coming; a new mesh the view does not show whole, or a replaced
      // one that shows nowhere in it, frames the scene, unless the user holds the camera.
      meshArrived: function (mesh) {
        var vid = mesh && mesh.userData.uid;
        var isNew = Boolean(mesh) && !shown.has(vid);
        if (mesh) shown.add(vid);
        if (pending) {
          clearTimeout(debounceTimer);
          debounceTimer = setTimeout(quiet, DEBOUNCE_MS);
          return;
        }
        if (held || !mesh || !mesh.visible || !view.controls) return;
        if (wantsFrame(mesh, isNew)) scheduleAutoFit();
      },
      cancelFit: cancelFit,
      // The user took the camera: no pending fit, no running fit animation.
      userGesture: function () {
        held = true;
        cancelFit();
        fit = null;
      },
      gestureEnded: function () {
        held = false;
      },
      isFitPending: function () {
        return pending;
      },
      // A fit is due or its animation runs.
      isFitting: function () {
        return pending || fit !== null;
      },
      step: function () {
        stepFocus();
        stepFit();
      },
      stepRotation: stepRotation,
      startRotation: function () {
        setRotating(true);
      },
      stopRotation: function () {
        setRotating(false);
      },
      isRotating: function () {
        return rotating;
      },
      setSpeed: function (value) {
        speed = value;
      },
      getSpeed: function () {
        return speed;
      },
    };
  }

  RAMU3D.viewCamera = { ease: ease, fitDistance: fitDistance, speedForStep: speedForStep, createMotion: createMotion };
})();
