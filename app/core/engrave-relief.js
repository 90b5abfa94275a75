// Image reliefs from the grey picture of a PNG attachment: a flat relief on a plinth whose top rises with the
// brightness, and a column whose radius follows it with the picture wrapped once around.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var engrave = (RAMU3D.engrave = RAMU3D.engrave || {});

  var MIN_GRID = 2;
  var MAX_GRID = 200;
  var MAX_SMOOTHING = 5;
  var MIN_BASE = 0.001;
  var DEFAULT_SEGMENTS = 32;
  var NO_GREY = 'engrave: PNG ohne Graustufendaten (grayBase64 fehlt)';

  function clamp(value, low, high) {
    return Math.min(high, Math.max(low, value));
  }

  engrave._bilerp = function (grid, width, height, x, y) {
    x = clamp(x, 0, width - 1);
    y = clamp(y, 0, height - 1);
    var x0 = Math.floor(x), y0 = Math.floor(y);
    var x1 = Math.min(x0 + 1, width - 1), y1 = Math.min(y0 + 1, height - 1);
    var fx = x - x0, fy = y - y0;
    var g = function (cx, cy) { return grid[cy * width + cx]; };
    var upper = g(x0, y0) + (g(x1, y0) - g(x0, y0)) * fx;
    var lower = g(x0, y1) + (g(x1, y1) - g(x0, y1)) * fx;
    return upper + (lower - upper) * fy;
  };

  engrave._blur3 = function (grid, width, height) {
    var out = new Float32Array(width * height);
    for (var y = 0; y < height; y++) {
      for (var x = 0; x < width; x++) {
        var sum = 0;
        for (var dy = -1; dy <= 1; dy++) {
          for (var dx = -1; dx <= 1; dx++) sum += grid[clamp(y + dy, 0, height - 1) * width + clamp(x + dx, 0, width - 1)];
        }
        out[y * width + x] = sum / 9;
      }
    }
    return out;
  };

  engrave._upsample2 = function (grid, width, height, newWidth, newHeight) {
    var out = new Float32Array(newWidth * newHeight);
    for (var y = 0; y < newHeight; y++) {
      for (var x = 0; x < newWidth; x++) out[y * newWidth + x] = engrave._bilerp(grid, width, height, 0.5 * x, 0.5 * y);
    }
    return { hs: out, w: newWidth, h: newHeight };
  };

  // The shared reading of both reliefs: the grid limits, the averaged cells (0..1 of white) and smoothing.
  // Null when the attachment carries no usable grey picture.
  function sampledGrid(attachment, object, file, numberRule, minColumns) {
    if (!attachment.grayBase64 || !attachment.grayWidth || !attachment.grayHeight) {
      console.error(NO_GREY);
      return null;
    }
    var size = object.size || {};
    var read = function (key, fallback) {
      var value = numberRule(size[key], file);
      return value && isFinite(value) ? value : fallback;
    };
    var width = Math.floor(attachment.grayWidth);
    var height = Math.floor(attachment.grayHeight);
    var bytes = engrave._base64ToUint8Array(attachment.grayBase64);
    if (bytes.length < width * height) return null;
    var grid = clamp(Math.floor(read('grid', 100)), MIN_GRID, MAX_GRID);
    var columns = Math.max(MIN_GRID, Math.min(grid, width), minColumns(read));
    var rows = Math.max(MIN_GRID, Math.min(grid, height));
    var invert = size.invert === 'on';
    var cells = new Float32Array(columns * rows);
    var sx = width / columns, sy = height / rows;
    for (var r = 0; r < rows; r++) {
      var b = Math.floor(r * sy);
      var bEnd = Math.min(height, Math.max(b + 1, Math.floor((r + 1) * sy)));
      for (var c = 0; c < columns; c++) {
        var a = Math.floor(c * sx);
        var aEnd = Math.min(width, Math.max(a + 1, Math.floor((c + 1) * sx)));
        var sum = 0;
        for (var py = b; py < bEnd; py++) for (var px = a; px < aEnd; px++) sum += bytes[py * width + px];
        var mean = sum / ((bEnd - b) * (aEnd - a));
        cells[r * columns + c] = (invert ? 255 - mean : mean) / 255;
      }
    }
    var passes = clamp(Math.round(read('smooth', 0)), 0, MAX_SMOOTHING);
    for (var p = 0; p < passes; p++) cells = engrave._blur3(cells, columns, rows);
    return { cells: cells, columns: columns, rows: rows, read: read };
  }

  function polygon(points) {
    return new CSG.Polygon(points.map(function (p) { return new CSG.Vertex(new CSG.Vector3D(p[0], p[1], p[2])); }));
  }

  engrave.heightmapToCSG = function (attachment, object, file, numberRule) {
    var sample = sampledGrid(attachment, object, file, numberRule, function () { return 0; });
    if (!sample) return new CSG();
    var X = sample.read('x', 100), Y = sample.read('y', 100), R = sample.read('z', 5);
    var B = Math.max(MIN_BASE, sample.read('base', MIN_BASE));
    var up = engrave._upsample2(sample.cells, sample.columns, sample.rows, 2 * (sample.columns - 1) + 1, 2 * (sample.rows - 1) + 1);
    var cols = up.w, rows = up.h;
    var dx = X / (cols - 1), dy = Y / (rows - 1);
    // Point (i, j) from the bottom row up, so that the picture's top row lies at y = Y.
    var at = function (i, j) { return [i * dx, j * dy, up.hs[(rows - 1 - j) * cols + i] * R]; };
    var polygons = [];
    for (var j = 0; j + 1 < rows; j++) {
      for (var i = 0; i + 1 < cols; i++) {
        polygons.push(polygon([at(i, j), at(i + 1, j), at(i + 1, j + 1)]), polygon([at(i, j), at(i + 1, j + 1), at(i, j + 1)]));
      }
    }
    polygons.push(polygon([[0, 0, -B], [0, Y, -B], [X, Y, -B], [X, 0, -B]]));
    var floor = function (p) { return [p[0], p[1], -B]; };
    for (i = 0; i + 1 < cols; i++) {
      var f0 = at(i, 0), f1 = at(i + 1, 0), b0 = at(i, rows - 1), b1 = at(i + 1, rows - 1);
      polygons.push(polygon([floor(f0), floor(f1), f1, f0]), polygon([floor(b1), floor(b0), b0, b1]));
    }
    for (j = 0; j + 1 < rows; j++) {
      var l0 = at(0, j), l1 = at(0, j + 1), r0 = at(cols - 1, j), r1 = at(cols - 1, j + 1);
      polygons.push(polygon([floor(l1), floor(l0), l0, l1]), polygon([floor(r0), floor(r1), r1, r0]));
    }
    return CSG.fromPolygons(polygons).translate([0, 0, B]);
  };

  engrave.heightmapToCylinderCSG = function (attachment, object, file, numberRule) {
    var segments = function (read) {
      var count = Math.floor(read('segments', DEFAULT_SEGMENTS));
      return count < 3 ? DEFAULT_SEGMENTS : count;
    };
    var sample = sampledGrid(attachment, object, file, numberRule, segments);
    if (!sample) return new CSG();
    var outer = sample.read('diameter', 50), length = sample.read('height', 80);
    var core = Math.max(MIN_BASE, sample.read('base', MIN_BASE));
    // Sampling clamps at the border: nothing is interpolated across the seam.
    var up = engrave._upsample2(sample.cells, sample.columns, sample.rows, 2 * sample.columns, 2 * (sample.rows - 1) + 1);
    var cols = up.w, rows = up.h;
    var step = (2 * Math.PI) / cols, dz = length / (rows - 1);
    var at = function (c, m) {
      var radius = core / 2 + ((outer - core) / 2) * up.hs[(rows - 1 - m) * cols + c];
      return [radius * Math.cos(c * step), radius * Math.sin(c * step), m * dz];
    };
    var polygons = [];
    for (var c = 0; c < cols; c++) {
      var n = (c + 1) % cols;
      for (var m = 0; m + 1 < rows; m++) {
        polygons.push(polygon([at(c, m), at(n, m), at(n, m + 1)]), polygon([at(c, m), at(n, m + 1), at(c, m + 1)]));
      }
      polygons.push(polygon([[0, 0, 0], at(n, 0), at(c, 0)]), polygon([[0, 0, length], at(c, rows - 1), at(n, rows - 1)]));
    }
    return CSG.fromPolygons(polygons);
  };
})(typeof window !== 'undefined' ? window : self);
