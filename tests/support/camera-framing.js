'use strict';
// The framing of a new object outside the view, for the browser and desktop tests: a sphere STL, and page-side
// functions (their source text goes into the page) that place the camera so that only a sliver of a point's
// surroundings shows, record whether a fit became due when a mesh arrived, and measure how much of the scene
// the view shows.
const { binaryStl } = require('./stl-fixtures');

// A closed UV sphere of n x n quads (the poles as fans), outward facing.
function sphereStl(centre, radius, n) {
  const at = (i, j) => {
    const polar = (Math.PI * i) / n;
    const around = (2 * Math.PI * j) / n;
    return [centre[0] + radius * Math.sin(polar) * Math.cos(around), centre[1] + radius * Math.sin(polar) * Math.sin(around),
      centre[2] + radius * Math.cos(polar)];
  };
  const triangles = [];
  for (let i = 0; i < n; i++) {
    for (let j = 0; j < n; j++) {
      if (i > 0) triangles.push([at(i, j), at(i + 1, j), at(i, j + 1)]);
      if (i < n - 1) triangles.push([at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)]);
    }
  }
  return binaryStl(triangles);
}

// Page side. The centre of the shown meshes' box: after a fit, the orbit target.
function sceneCentre() {
  const box = new THREE.Box3();
  RAMU3D.threem.getObjectMap().forEach((mesh, vid) => {
    if (vid !== '_preview_' && mesh.visible) box.union(new THREE.Box3().setFromObject(mesh));
  });
  return box.getCenter(new THREE.Vector3()).toArray();
}

// Page side. Moves the camera along its line to the orbit target until the point (document coordinates, which
// the view turns into its own) projects `past` of the view's half size away from its middle (1: on its edge).
function cameraBeside(target, point, past) {
  const camera = RAMU3D.threem.getCamera();
  const centre = new THREE.Vector3(...target);
  const turn = new THREE.Quaternion().setFromEuler(new THREE.Euler(-Math.PI / 2, 0, -Math.PI / 2, 'XYZ'));
  const seen = new THREE.Vector3(...point).applyQuaternion(turn);
  const direction = camera.position.clone().sub(centre).normalize();
  const offAxis = (distance) => {
    camera.position.copy(centre).addScaledVector(direction, distance);
    camera.lookAt(centre);
    camera.updateMatrixWorld();
    if (seen.clone().applyMatrix4(camera.matrixWorldInverse).z >= 0) return Infinity;
    const projected = seen.clone().project(camera);
    return Math.max(Math.abs(projected.x), Math.abs(projected.y));
  };
  // Closer to the target the point moves out from the middle of the view.
  let near = 1;
  let far = 20 * camera.position.distanceTo(centre);
  for (let i = 0; i < 60; i++) {
    const middle = (near + far) / 2;
    if (offAxis(middle) > past) near = middle;
    else far = middle;
  }
  offAxis(near);
  return camera.position.toArray();
}

// Page side. window.__fitDue lists, for every mesh the view takes, its id and whether a fit was due after it.
function recordFitsDue() {
  window.__fitDue = [];
  const take = RAMU3D.threem.addCSGObject;
  RAMU3D.threem.addCSGObject = function (vid) {
    const result = take.apply(this, arguments);
    window.__fitDue.push([vid, RAMU3D.threem.isCameraFitting()]);
    return result;
  };
}

// Page side. How far the corners of the shown meshes' box lie from the middle of the view, in its half size
// (at most 1: the view shows the whole scene), and whether the camera stands inside the box.
function sceneInView() {
  const camera = RAMU3D.threem.getCamera();
  camera.updateMatrixWorld();
  const box = new THREE.Box3();
  RAMU3D.threem.getObjectMap().forEach((mesh, vid) => {
    if (vid !== '_preview_') box.union(new THREE.Box3().setFromObject(mesh));
  });
  let most = 0;
  for (let i = 0; i < 8; i++) {
    const corner = new THREE.Vector3(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z);
    const projected = corner.project(camera);
    most = Math.max(most, Math.abs(projected.x), Math.abs(projected.y), projected.z > 1 ? Infinity : 0);
  }
  return { most, inside: box.containsPoint(camera.position) };
}

const PAGE_FUNCTIONS = [sceneCentre, cameraBeside, recordFitsDue, sceneInView].map(String).join('\n');

module.exports = { sphereStl, PAGE_FUNCTIONS };
