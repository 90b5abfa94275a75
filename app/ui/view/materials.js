// Materials of the 3D view: render modes, matcap textures, silhouette shading and theme colour mapping of meshes.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});

  var MODES = ['matcapauto', 'matcap', 'matcaplight', 'standard', 'wireframe'];
  var DEFAULT_COLOR = 0x3498db;

  var GENERATED_STOPS = {
    gray: ['#ffffff', '#e8eaec', '#aeb4ba', '#7e858c'],
    light: ['#ffffff', '#f0f1f3', '#c9cdd2', '#a6abb2'],
    dark: ['#f2f4f6', '#b9bec6', '#6a707a', '#3a3e46'],
  };

  var EMBEDDED = [
    { warn: 'MatCap texture health check failed - using fallback material', fail: 'Failed to load MatCap image from base64', modes: ['matcap', 'matcapauto'] },
    { warn: 'Light MatCap texture health check failed - using fallback material', fail: 'Failed to load Light MatCap image from base64', modes: ['matcaplight', 'matcapauto'] },
  ];

  // Runs on the final fragment colour: the outline, where the surface turns away, leans toward the edge colour.
  var SILHOUETTE = [
    '{',
    '  float ramuNdv = dot(normalize(normal), normalize(vViewPosition));',
    '  float ramuFw = fwidth(ramuNdv) + 1e-5;',
    '  float ramuSil = 1.0 - smoothstep(0.8 * ramuFw, 4.0 * ramuFw, abs(ramuNdv));',
    '  gl_FragColor.rgb = mix(gl_FragColor.rgb, ramuSilColor, 0.25 * ramuSil);',
    '}',
  ].join('\n');

  function drawGeneratedMatcap(theme) {
    var canvas = document.createElement('canvas');
    canvas.width = canvas.height = 256;
    var ctx = canvas.getContext('2d');
    var stops = GENERATED_STOPS[theme];
    var base = ctx.createRadialGradient(128, 97.28, 20.48, 128, 128, 158.72);
    [0, 0.35, 0.75, 1].forEach(function (at, i) { base.addColorStop(at, stops[i]); });
    ctx.fillStyle = base;
    ctx.fillRect(0, 0, 256, 256);
    var dark = theme === 'dark';
    var light = ctx.createRadialGradient(97.28, 87.04, 0, 97.28, 87.04, dark ? 61.44 : 56.32);
    light.addColorStop(0, dark ? 'rgba(255,255,255,0.95)' : 'rgba(255,255,255,0.9)');
    light.addColorStop(1, 'rgba(255,255,255,0)');
    ctx.fillStyle = light;
    ctx.fillRect(0, 0, 256, 256);
    return new THREE.CanvasTexture(canvas);
  }

  function create(view) {
    var generated = {};
    var embedded = EMBEDDED.map(function () { return { texture: undefined, ready: false }; });

    function generatedMatcap() {
      var theme = RAMU3D.viewTheme.name(view.theme);
      if (!generated[theme]) generated[theme] = drawGeneratedMatcap(theme);
      return generated[theme];
    }

    function matcapForMode(mode) {
      if (mode === 'matcapauto') return generatedMatcap();
      if (mode === 'matcap' && embedded[0].ready) return embedded[0].texture;
      if (mode === 'matcaplight' && embedded[1].ready) return embedded[1].texture;
      return null;
    }

    function addSilhouette(material) {
      var edge = RAMU3D.viewTheme.edgeColor(view.theme);
      material.extensions = { derivatives: true };
      material.onBeforeCompile = function (shader) {
        shader.uniforms.ramuSilColor = { value: new THREE.Color(edge.r, edge.g, edge.b) };
        shader.fragmentShader = 'uniform vec3 ramuSilColor;\n' + shader.fragmentShader.replace(
          '#include <dithering_fragment>',
          '#include <dithering_fragment>\n' + SILHOUETTE
        );
      };
      material.customProgramCacheKey = function () { return 'ramu-sil'; };
    }

    // One material for a colour (24-bit, unmapped), an opacity and vertex colours on or off.
    function make(color, opacity, vertexColors) {
      var mode = view.renderMode;
      var base = vertexColors ? 0xffffff : RAMU3D.viewTheme.mapColor(color === undefined || color === null ? DEFAULT_COLOR : color, view.theme);
      var common = { color: base, transparent: opacity < 1, opacity: opacity };
      var material;
      if (mode === 'wireframe') {
        material = new THREE.MeshBasicMaterial(Object.assign(common, { wireframe: true, vertexColors: false }));
        return material;
      }
      var matcap = matcapForMode(mode);
      common.vertexColors = !!vertexColors;
      if (matcap) material = new THREE.MeshMatcapMaterial(Object.assign(common, { matcap: matcap }));
      else material = new THREE.MeshStandardMaterial(Object.assign(common, { metalness: 0.3, roughness: 0.7 }));
      material.polygonOffset = true;
      material.polygonOffsetFactor = 1;
      material.polygonOffsetUnits = 128;
      addSilhouette(material);
      return material;
    }

    function disposeMaterials(material) {
      listOf(material).forEach(function (m) { if (m.dispose) m.dispose(); });
    }

    // New materials for every shown mesh, from the colours kept on it.
    function rebuildAll() {
      view.objects.forEach(function (mesh) {
        var data = mesh.userData;
        if (data.originalColor === undefined) return;
        var hasColors = !!mesh.geometry.getAttribute('color');
        var next;
        if (data.originalGroupOpacities && data.originalGroupOpacities.length > 1) {
          next = data.originalGroupOpacities.map(function (o) { return make(data.originalColor, o, true); });
        } else {
          next = make(data.originalColor, data.originalOpacity === undefined ? 1 : data.originalOpacity, hasColors);
        }
        disposeMaterials(mesh.material);
        mesh.material = next;
        view.applyDepth(mesh.userData.uid);
      });
    }

    // Maps the mesh's vertex colours for the theme, always from the unmapped copy kept on first use.
    function mapVertexColors(mesh) {
      var attr = mesh.geometry.getAttribute('color');
      if (!attr) return;
      if (!mesh.userData.originalVertexColors) mesh.userData.originalVertexColors = Float32Array.from(attr.array);
      RAMU3D.viewTheme.mapVertexColors(mesh.userData.originalVertexColors, attr.array, view.theme);
      attr.needsUpdate = true;
    }

    function loadEmbedded() {
      (RAMU3D.viewMatcaps || []).slice(0, EMBEDDED.length).forEach(function (url, i) {
        var image = new Image();
        image.onload = function () {
          if (!image.naturalWidth || !image.naturalHeight) {
            console.warn(EMBEDDED[i].warn);
            return;
          }
          var texture = new THREE.Texture(image);
          texture.needsUpdate = true;
          embedded[i].texture = texture;
          embedded[i].ready = true;
          if (EMBEDDED[i].modes.indexOf(view.renderMode) >= 0) {
            rebuildAll();
            view.requestDraw();
          }
        };
        image.onerror = function () {
          console.error(EMBEDDED[i].fail);
        };
        image.src = url;
      });
    }

    return {
      make: make,
      rebuildAll: rebuildAll,
      mapVertexColors: mapVertexColors,
      disposeMaterials: disposeMaterials,
      loadEmbedded: loadEmbedded,
      getMatcapTexture: function () { return embedded[0].texture; },
      isMatcapReady: function () { return embedded[0].ready; },
    };
  }

  // An object's materials as a list: three.js gives a mesh one material or an array of them.
  function listOf(material) {
    return Array.isArray(material) ? material : material ? [material] : [];
  }

  RAMU3D.viewMaterials = { modes: MODES, defaultColor: DEFAULT_COLOR, create: create, listOf: listOf };
})();
