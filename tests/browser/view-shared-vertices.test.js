'use strict';
// The view draws each mesh indexed, one vertex for the corners alike in position, normal and colour: it must
// look and pick exactly as the same mesh drawn corner by corner.
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/view-page');

const DOC = {
  vid: 'vidDoc', fileformat: 'nudo3d', name: 'Ecken', visible: true, attachments: [],
  objects: [
    { vid: 'vidA', type: 'cube', name: 'A', visible: true },
    { vid: 'vidB', type: 'cylinder', name: 'B', visible: true },
  ],
};

// A box of one colour and a cylinder in the built-in engine's form (a corner soup with vertex colours, two
// colours and two alpha groups); for each the view's geometry and the same corners expanded, made before the
// first frame lets the normals go.
function feed() {
  const cylinder = new THREE.CylinderGeometry(8, 8, 30, 32).toNonIndexed();
  cylinder.rotateX(Math.PI / 2);
  cylinder.translate(-20, 10, 15);
  const count = cylinder.getAttribute('position').count;
  const colors = new Float32Array(count * 3);
  for (let c = 0; c < count; c++) colors.set(c < count / 2 ? [0.2, 0.4, 1] : [1, 0.6, 0.1], c * 3);
  cylinder.setAttribute('color', new THREE.BufferAttribute(colors, 3));
  cylinder.clearGroups();
  cylinder.addGroup(0, count / 2, 0);
  cylinder.addGroup(count / 2, count - count / 2, 1);
  const box = new THREE.BoxGeometry(20, 30, 10).translate(10, 15, 5);
  RAMU3D.threem.addCSGObject('vidA', { colorMesh: new THREE.Mesh(box, new THREE.MeshPhongMaterial({ color: 0xff5500 })) }, 1);
  RAMU3D.threem.addCSGObject('vidB', { colorMesh: new THREE.Mesh(cylinder, [1, 0.6].map((a) => new THREE.MeshPhongMaterial({ opacity: a, transparent: a < 1 }))) }, 1);
  window.__drawnAs = {};
  return ['vidA', 'vidB'].map((vid) => {
    const geometry = RAMU3D.threem.getObject(vid).geometry;
    const expanded = geometry.toNonIndexed();
    // Picking tests a box kept on the geometry first.
    if (geometry.boundingBox) expanded.computeBoundingBox();
    window.__drawnAs[vid] = { shared: geometry, expanded };
    return { vid, vertices: geometry.getAttribute('position').count, corners: geometry.index ? geometry.index.count : 0, groups: geometry.groups.length };
  });
}

// In one task: the scene drawn off the screen and rays through a grid of points of the view, once with the
// view's geometry and once with the expanded corners.
function drawAndPick() {
  const view = RAMU3D.threem;
  const renderer = view.getRenderer();
  const camera = view.getCamera();
  const [width, height] = [240, 160];
  const meshes = Object.keys(window.__drawnAs).map((vid) => view.getObject(vid));
  const look = () => {
    const target = new THREE.WebGLRenderTarget(width, height);
    const before = renderer.getRenderTarget();
    renderer.setRenderTarget(target);
    renderer.render(view.getScene(), camera);
    const pixels = new Uint8Array(width * height * 4);
    renderer.readRenderTargetPixels(target, 0, 0, width, height, pixels);
    renderer.setRenderTarget(before);
    target.dispose();
    const raycaster = new THREE.Raycaster();
    const hits = [];
    // Off the lattice of round numbers, so that no ray runs exactly along a side of the box.
    for (let x = -0.937; x < 1; x += 0.0531) {
      for (let y = -0.913; y < 1; y += 0.0517) {
        raycaster.setFromCamera(new THREE.Vector2(x, y), camera);
        const hit = raycaster.intersectObjects(meshes, false)[0];
        if (hit) hits.push([hit.object.userData.uid, hit.faceIndex, ...hit.point.toArray().map((v) => Math.round(v * 1e4))].join(' '));
      }
    }
    return { pixels, hits };
  };
  const shared = look();
  meshes.forEach((mesh) => { mesh.geometry = window.__drawnAs[mesh.userData.uid].expanded; });
  const expanded = look();
  meshes.forEach((mesh) => { mesh.geometry = window.__drawnAs[mesh.userData.uid].shared; });
  // Pixels of another colour than the corner's (the background) are drawn.
  const drawnAt = (pixels, i) => [0, 1, 2].some((k) => pixels[i + k] !== pixels[k]);
  let differing = 0;
  let drawnElsewhere = 0;
  let drawn = 0;
  for (let i = 0; i < shared.pixels.length; i += 4) {
    if ([0, 1, 2, 3].some((k) => shared.pixels[i + k] !== expanded.pixels[i + k])) differing += 1;
    if (drawnAt(shared.pixels, i) !== drawnAt(expanded.pixels, i)) drawnElsewhere += 1;
    if (drawnAt(shared.pixels, i)) drawn += 1;
  }
  return { differing, drawnElsewhere, drawn, hits: shared.hits.length, sameHits: shared.hits.join('|') === expanded.hits.join('|') };
}

test('meshes drawn with shared vertices look and pick as their corners drawn one by one', async (t) => {
  const session = await startSession();
  t.after(() => session.close());
  const { page, errors } = await session.open('', { doc: DOC });
  const fed = await page.evaluate(feed);
  // The box's eight points meet three flat sides each; the cylinder's smooth side shares its points, its caps
  // and the colour border split them.
  assert.deepStrictEqual(fed[0], { vid: 'vidA', vertices: 24, corners: 36, groups: 6 });
  assert.strictEqual(fed[1].groups, 2, 'the alpha groups kept');
  assert.ok(fed[1].vertices * 2 < fed[1].corners, `the cylinder: ${fed[1].vertices} vertices for ${fed[1].corners} corners`);
  await page.waitForFunction(() => RAMU3D.threem.isMatcapReady() && !RAMU3D.threem.isCameraFitting());

  for (const mode of ['matcapauto', 'matcap', 'matcaplight', 'standard', 'wireframe']) {
    for (const edges of [true, false]) {
      await t.test(`${mode}, crease lines ${edges ? 'shown' : 'hidden'}`, async () => {
        await page.evaluate(({ mode, edges }) => {
          RAMU3D.threem.setRenderMode(mode);
          RAMU3D.threem.setEdgesVisible(edges);
          // The software renderer blends the wires of a half-transparent group in an order of its own, different
          // from one drawing to the next: in wireframe the box is compared alone.
          RAMU3D.threem.setObjectVisibility('vidB', mode !== 'wireframe');
        }, { mode, edges });
        const seen = await page.evaluate(drawAndPick);
        assert.ok(seen.drawn > 1000 && seen.hits > 20, JSON.stringify(seen));
        // A box's wires lie on its edges twice, once in the shade of each side, and which of the two the
        // software renderer keeps there is decided in the last bit of their depths: in wireframe the same pixels
        // are drawn, each in either side's shade.
        if (mode === 'wireframe') assert.strictEqual(seen.drawnElsewhere, 0, 'the same pixels drawn');
        else assert.strictEqual(seen.differing, 0, 'every pixel the same');
        assert.ok(seen.sameHits, 'the same triangles and points picked');
      });
    }
  }
  assert.deepStrictEqual(errors, []);
});
