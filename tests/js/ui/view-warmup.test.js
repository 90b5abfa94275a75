'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

// The view's meshes over a renderer that logs its work, and the import's steps beside them.
function viewWithLog() {
  const context = loadScripts(createPageContext(), ['node_modules/three/build/three.min.js', 'app/files/stl-mesh.js']);
  const { THREE, RAMU3D } = context;
  RAMU3D.viewMaterials = { listOf: (material) => [].concat(material), defaultColor: 0x808080 };
  RAMU3D.viewEdgeLines = { name: 'edges', attach() {} };
  loadScripts(context, ['app/ui/view/meshes.js']);
  const log = [];
  let drawn = () => {};
  const renders = new Promise((resolve) => { drawn = resolve; });
  const renderer = {
    info: { render: {} },
    compile: () => log.push('compile'),
    render: () => {
      log.push('render');
      if (log.filter((entry) => entry === 'render').length === 3) drawn();
    },
    getContext: () => ({ SAMPLES: 1, getParameter: () => 0 }),
    getRenderTarget: () => null,
    setRenderTarget() {},
  };
  const view = { renderMode: 'solid', renderer, scene: new THREE.Scene(), camera: new THREE.PerspectiveCamera(), objects: new Map() };
  const materials = { make: () => new THREE.MeshBasicMaterial() };
  return { RAMU3D, log, renders, meshes: RAMU3D.viewMeshes.create(view, materials, {}) };
}

test('the view builds its programs at once, or after an import under way has handed its parts on', async (t) => {
  const cases = [
    { name: 'no import under way', during: false, expected: ['compile', 'render', 'render', 'render'] },
    { name: 'an import under way', during: true, expected: ['import done', 'compile', 'render', 'render', 'render'] },
  ];
  for (const { name, during, expected } of cases) {
    await t.test(name, async () => {
      const { RAMU3D, log, renders, meshes } = viewWithLog();
      const end = during ? RAMU3D.stlMesh.beginImportSteps() : null;
      meshes.buildPrograms();
      if (end) {
        log.push('import done');
        end();
      }
      await renders;
      assert.deepStrictEqual(log, expected);
    });
  }
});
