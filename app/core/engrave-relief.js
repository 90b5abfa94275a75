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

  function vertex(x, y, z) {
    return new CSG.Vertex(CSG.Vector3D.Create(x, y, z));
  }

  function polygon(vertices) {
    return new CSG.Polygon(vertices);
  }

  engrave.heightmapToCSG = function (attachment, object, file, numberRule) {
    var sample = sampledGrid(attachment, object, file, numberRule, function () { return 0; });
    if (!sample) return new CSG();
    var X = sample.read('x', 100), Y = sample.read('y', 100), R = sample.read('z', 5);
    var B = Math.max(MIN_BASE, sample.read('base', MIN_BASE));
    var up = engrave._upsample2(sample.cells, sample.columns, sample.rows, 2 * (sample.columns - 1) + 1, 2 * (sample.rows - 1) + 1);
    var cols = up.w, rows = up.h;
    var dx = X / (cols - 1), dy = Y / (rows - 1);
    // The solid stands on z = 0: the plinth from 0 to B, the surface from B up. Point (i, j) counts from the
    // bottom row up, so that the picture's top row lies at y = Y. Each point is one shared vertex.
    var surface = [];
    var floor = [];
    for (var j = 0; j < rows; j++) {
      for (var i = 0; i < cols; i++) {
        surface.push(vertex(i * dx, j * dy, B + up.hs[(rows - 1 - j) * cols + i] * R));
        floor.push(vertex(i * dx, j * dy, 0));
      }
    }
    var at = function (i2, j2) { return surface[j2 * cols + i2]; };
    var under = function (i2, j2) { return floor[j2 * cols + i2]; };
    var polygons = [];
    for (j = 0; j + 1 < rows; j++) {
      for (i = 0; i + 1 < cols; i++) {
        polygons.push(polygon([at(i, j), at(i + 1, j), at(i + 1, j + 1)]), polygon([at(i, j), at(i + 1, j + 1), at(i, j + 1)]));
      }
    }
    var top = rows - 1, right = cols - 1;
    polygons.push(polygon([under(0, 0), under(0, top), under(right, top), under(right, 0)]));
    for (i = 0; i + 1 < cols; i++) {
      polygons.push(polygon([under(i, 0), under(i + 1, 0), at(i + 1, 0), at(i, 0)]), polygon([under(i + 1, top), under(i, top), at(i, top), at(i + 1, top)]));
    }
    for (j = 0; j + 1 < rows; j++) {
      polygons.push(polygon([under(0, j + 1), under(0, j), at(0, j), at(0, j + 1)]), polygon([under(right, j), under(right, j + 1), at(right, j + 1), at(right, j)]));
    }
    return CSG.fromPolygons(polygons);
  };

  engrave.heightmapToCylinderCSG = function (attachment, object, file, numberRule) {
    var segments = function (read) {
      var count = Math.floor(read('segments', DEFAULT_SEGMENTS));
      var fields = RAMU3D.csgOps.fields;
      return count < 3 ? DEFAULT_SEGMENTS : fields.bounded(count, fields.LIMITS.segments, 'size.segments');
    };
    var sample = sampledGrid(attachment, object, file, numberRule, segments);
    if (!sample) return new CSG();
    var outer = sample.read('diameter', 50), length = sample.read('height', 80);
    var core = Math.max(MIN_BASE, sample.read('base', MIN_BASE));
    // Sampling clamps at the border: nothing is interpolated across the seam.
    var up = engrave._upsample2(sample.cells, sample.columns, sample.rows, 2 * sample.columns, 2 * (sample.rows - 1) + 1);
    var cols = up.w, rows = up.h;
    var step = (2 * Math.PI) / cols, dz = length / (rows - 1);
    var points = [];
    for (var m0 = 0; m0 < rows; m0++) {
      for (var c0 = 0; c0 < cols; c0++) {
        var radius = core / 2 + ((outer - core) / 2) * up.hs[(rows - 1 - m0) * cols + c0];
        points.push(vertex(radius * Math.cos(c0 * step), radius * Math.sin(c0 * step), m0 * dz));
      }
    }
    var at = function (c1, m1) { return points[m1 * cols + c1]; };
    var bottom = vertex(0, 0, 0), top = vertex(0, 0, length);
    var polygons = [];
    for (var c = 0; c < cols; c++) {
      var n = (c + 1) % cols;
      for (var m = 0; m + 1 < rows; m++) {
        polygons.push(polygon([at(c, m), at(n, m), at(n, m + 1)]), polygon([at(c, m), at(n, m + 1), at(c, m + 1)]));
      }
      polygons.push(polygon([bottom, at(n, 0), at(c, 0)]), polygon([top, at(c, rows - 1), at(n, rows - 1)]));
    }
    return CSG.fromPolygons(polygons);
  };
})(typeof window !== 'undefined' ? window : self);
