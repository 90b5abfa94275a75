// The PNG export's offscreen stage: one renderer for every turntable series of the page's life, and the
// pictures of the live 3D view.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var plan = RAMU3D.pngPlan;

  var DEGREES = Math.PI / 180;
  var AMBIENT = 0.35;
  var KEY_LIGHT = 0.65;
  var CAMERA_DISTANCE = 5;
  var NEAR = 0.01;
  var FAR = 100;
  var SPAN = 2;
  var PNG_DATA = /^data:image\/png;base64,/;

  var stage = null;

  function offscreenStage() {
    if (stage) return stage;
    var THREE = root.THREE;
    var renderer = new THREE.WebGLRenderer({ antialias: true, alpha: false, preserveDrawingBuffer: true });
    renderer.setPixelRatio(1);
    renderer.setSize(plan.SIZE, plan.SIZE);
    renderer.setClearColor(0xffffff, 1);
    var scene = new THREE.Scene();
    scene.background = new THREE.Color(0xffffff);
    scene.add(new THREE.AmbientLight(0xffffff, AMBIENT));
    var light = new THREE.DirectionalLight(0xffffff, KEY_LIGHT);
    light.position.fromArray(plan.LIGHT_DIRECTION);
    scene.add(light);
    var lim = plan.HALF_WIDTH;
    var camera = new THREE.OrthographicCamera(-lim, lim, lim, -lim, NEAR, FAR);
    camera.position.set(0, 0, CAMERA_DISTANCE);
    camera.lookAt(0, 0, 0);
    stage = { renderer: renderer, scene: scene, camera: camera };
    return stage;
  }

  // Flat-shaded triangles from nine floats each.
  function geometryOf(positions) {
    var THREE = root.THREE;
    var geometry = new THREE.BufferGeometry();
    geometry.setAttribute('position', new THREE.BufferAttribute(positions, 3));
    geometry.computeVertexNormals();
    return geometry;
  }

  // A canvas as the Base64 text of a PNG; a canvas the browser cannot encode fails here.
  function encodePng(canvas) {
    var data = canvas.toDataURL('image/png');
    if (!PNG_DATA.test(data)) throw new Error('PNG-Kodierung nicht moeglich');
    return data.replace(PNG_DATA, '');
  }

  // One picture per turntable view of the parts ({ geometry, color }), fitted to the view, into the archive.
  function renderSeries(zip, prefix, parts) {
    var THREE = root.THREE;
    var current = offscreenStage();
    var spin = new THREE.Group();
    var scale = new THREE.Group();
    var centre = new THREE.Group();
    var materials = parts.map(function (part) {
      var material = new THREE.MeshLambertMaterial({ color: part.color });
      centre.add(new THREE.Mesh(part.geometry, material));
      return material;
    });
    scale.add(centre);
    spin.add(scale);
    current.scene.add(spin);
    try {
      var box = new THREE.Box3().setFromObject(centre);
      var size = box.getSize(new THREE.Vector3());
      var largest = Math.max(size.x, size.y, size.z);
      centre.position.copy(box.getCenter(new THREE.Vector3()).negate());
      scale.scale.setScalar(largest > 0 ? SPAN / largest : SPAN);
      plan.views().forEach(function (view) {
        spin.rotation.set(view.elevation * DEGREES, view.azimuth * DEGREES, 0, 'YXZ');
        current.renderer.render(current.scene, current.camera);
        zip.file(plan.pictureName(prefix, view), encodePng(current.renderer.domElement), { base64: true });
      });
    } finally {
      current.scene.remove(spin);
      materials.forEach(function (material) { material.dispose(); });
    }
  }

  // The live 3D view as it stands, or with only one of the items shown; the view's visibilities come back
  // whatever happens. Nothing is added without a view.
  function addViewPicture(zip, name, vids, onlyVid) {
    var threem = RAMU3D.threem;
    var renderer = threem && threem.getRenderer();
    var scene = threem && threem.getScene();
    var camera = threem && threem.getCamera();
    if (!renderer || !scene || !camera) return;
    var remembered = [];
    if (onlyVid !== undefined) {
      vids.forEach(function (vid) {
        var mesh = threem.getObject(vid);
        if (!mesh) return;
        remembered.push({ mesh: mesh, visible: mesh.visible });
        mesh.visible = vid === onlyVid;
      });
    }
    try {
      renderer.render(scene, camera);
      zip.file(name, encodePng(renderer.domElement), { base64: true });
    } finally {
      remembered.forEach(function (entry) { entry.mesh.visible = entry.visible; });
    }
  }

  // The live view draws a frame between any two chunks of a growing archive; under software rendering that
  // stretches the archive from seconds to minutes, so the view holds still until work()'s promise settles.
  function whileViewHolds(work) {
    var threem = RAMU3D.threem;
    if (threem) threem.pause();
    return Promise.resolve().then(work).finally(function () {
      if (threem) threem.resume();
    });
  }

  RAMU3D.pngStage = { geometryOf: geometryOf, renderSeries: renderSeries, addViewPicture: addViewPicture, whileViewHolds: whileViewHolds };
})(typeof window !== 'undefined' ? window : self);
