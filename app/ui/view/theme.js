// Theme colours of the 3D view and the mapping that pulls object colours toward a grey that suits the theme.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});

  // "accent" stands for the page's --ui-accent colour, read when needed.
  var THEMES = {
    light: {
      background: 0xffffff, grid: 0x2d5f00, outline: 0x2d5f00, plate: 0xe0e0e0,
      gridOpacity: 0.5, outlineOpacity: 0.3, hemisphereGround: 0x2a2a30,
      factor: 0.75, offsets: [50.25, 51.25, 52.25], vertexOffsets: [0.19706, 0.20098, 0.2049],
    },
    gray: {
      background: 0xe8e8ea, grid: 0xbcbcc0, outline: 0xa0a0a4, plate: 0xd4d4d6,
      gridOpacity: 0.35, outlineOpacity: 0.45, hemisphereGround: 0x3a3a42,
      factor: 0.5, offsets: [100.5, 102.5, 104.5], vertexOffsets: [0.39412, 0.40196, 0.4098],
    },
    dark: {
      background: null, grid: 'accent', outline: 'accent', plate: 0x000000,
      gridOpacity: 0.9, outlineOpacity: 0.9, hemisphereGround: 0x1a1a20,
      factor: 0.75, offsets: [42, 43.25, 45.25], vertexOffsets: [0.16471, 0.16961, 0.17745],
    },
  };

  var DEFAULT_ACCENT = 0x0071e3;

  function name(theme) {
    return theme === 'gray' || theme === 'dark' ? theme : 'light';
  }

  // "#rrggbb" or "#rrggbbaa" as a 24-bit colour; the alpha is dropped.
  function parseAccent(text) {
    var hex = String(text || '').trim().replace('#', '').slice(0, 6);
    return /^[0-9a-fA-F]{6}$/.test(hex) ? parseInt(hex, 16) : DEFAULT_ACCENT;
  }

  function readAccent() {
    var root = typeof document !== 'undefined' && document.documentElement;
    return root ? parseAccent(getComputedStyle(root).getPropertyValue('--ui-accent')) : DEFAULT_ACCENT;
  }

  function resolve(value, accent) {
    return value === 'accent' ? (accent === undefined ? readAccent() : accent) : value;
  }

  function gridColor(theme, accent) {
    return resolve(THEMES[name(theme)].grid, accent);
  }

  function outlineColor(theme, accent) {
    return resolve(THEMES[name(theme)].outline, accent);
  }

  // Edge lines and silhouettes: the grid line colour darkened to 80 %, as r, g, b in 0..1.
  function edgeColor(theme, accent) {
    var c = gridColor(theme, accent);
    return { r: (((c >> 16) & 255) / 255) * 0.8, g: (((c >> 8) & 255) / 255) * 0.8, b: ((c & 255) / 255) * 0.8 };
  }

  // c * f + o per channel, halves rounded up.
  function mapColor(color, theme) {
    var t = THEMES[name(theme)];
    var out = 0;
    for (var i = 0; i < 3; i++) {
      var c = (color >> (16 - 8 * i)) & 255;
      out = out * 256 + Math.min(255, Math.floor(c * t.factor + t.offsets[i] + 0.5));
    }
    return out;
  }

  // Maps unmapped r, g, b triples (0..1) into target; no rounding.
  function mapVertexColors(source, target, theme) {
    var t = THEMES[name(theme)];
    for (var i = 0; i < source.length; i++) target[i] = source[i] * t.factor + t.vertexOffsets[i % 3];
    return target;
  }

  RAMU3D.viewTheme = {
    themes: THEMES,
    name: name,
    parseAccent: parseAccent,
    readAccent: readAccent,
    gridColor: gridColor,
    outlineColor: outlineColor,
    edgeColor: edgeColor,
    mapColor: mapColor,
    mapVertexColors: mapVertexColors,
  };
})();
