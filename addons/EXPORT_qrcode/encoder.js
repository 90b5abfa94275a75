// The QR-code encoder (ISO/IEC 18004, model 2), fixed to byte mode and error-correction level L: capacities,
// codewords with their Reed-Solomon blocks, the module grid and the choice of mask.
(function () {
  'use strict';
  var addon = RAMU3Daddons.EXPORT_qrcode;

  var MIN_VERSION = 1;
  var MAX_VERSION = 40;
  // Level L, indexed by version (index 0 unused).
  var ECC_PER_BLOCK = [0, 7, 10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
    28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30];
  var BLOCKS = [0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 6, 6, 6, 7, 8, 8, 9, 9, 10, 12, 12, 12, 13,
    14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25];
  var BYTE_MODE = 4;
  var PAD_BYTES = [0xec, 0x11];
  var FIELD_POLYNOMIAL = 0x11d;

  // Modules left for codewords once the function patterns and the format and version areas are taken.
  function rawDataModules(version) {
    var modules = (16 * version + 128) * version + 64;
    if (version >= 2) {
      var alignments = Math.floor(version / 7) + 2;
      modules -= (25 * alignments - 10) * alignments - 55;
      if (version >= 7) modules -= 36;
    }
    return modules;
  }

  function totalCodewords(version) {
    return Math.floor(rawDataModules(version) / 8);
  }

  function dataCodewords(version) {
    return totalCodewords(version) - ECC_PER_BLOCK[version] * BLOCKS[version];
  }

  function countBits(version) {
    return version <= 9 ? 8 : 16;
  }

  function isVersion(version) {
    return version === Math.floor(version) && version >= MIN_VERSION && version <= MAX_VERSION;
  }

  function byteCapacity(version) {
    if (!isVersion(version)) return 0;
    return Math.floor((8 * dataCodewords(version) - 4 - countBits(version)) / 8);
  }

  function versionForBytes(count) {
    for (var version = MIN_VERSION; version <= MAX_VERSION; version++) {
      if (byteCapacity(version) >= count) return version;
    }
    return 0;
  }

  function BitWriter(length) {
    this.bytes = new Uint8Array(length);
    this.bit = 0;
  }

  BitWriter.prototype.put = function (value, count) {
    for (var i = count - 1; i >= 0; i--) {
      if ((value >>> i) & 1) this.bytes[this.bit >>> 3] |= 0x80 >>> (this.bit & 7);
      this.bit++;
    }
  };

  function dataStream(bytes, version) {
    var writer = new BitWriter(dataCodewords(version));
    var capacityBits = writer.bytes.length * 8;
    writer.put(BYTE_MODE, 4);
    writer.put(bytes.length, countBits(version));
    for (var i = 0; i < bytes.length; i++) writer.put(bytes[i], 8);
    writer.put(0, Math.min(4, capacityBits - writer.bit));
    writer.put(0, (8 - (writer.bit & 7)) & 7);
    for (var at = writer.bit >>> 3, pad = 0; at < writer.bytes.length; at++, pad ^= 1) {
      writer.bytes[at] = PAD_BYTES[pad];
    }
    return writer.bytes;
  }

  function gfMultiply(a, b) {
    var product = 0;
    for (var i = 7; i >= 0; i--) {
      product = (product << 1) ^ ((product >>> 7) * FIELD_POLYNOMIAL);
      product ^= ((b >>> i) & 1) * a;
    }
    return product;
  }

  // Coefficients of the generator polynomial with roots 2^0 .. 2^(degree-1), highest term dropped.
  function generator(degree) {
    var coefficients = new Uint8Array(degree);
    coefficients[degree - 1] = 1;
    for (var i = 0, root = 1; i < degree; i++, root = gfMultiply(root, 2)) {
      for (var j = 0; j < degree; j++) {
        coefficients[j] = gfMultiply(coefficients[j], root);
        if (j + 1 < degree) coefficients[j] ^= coefficients[j + 1];
      }
    }
    return coefficients;
  }

  function remainder(data, divisor) {
    var result = new Uint8Array(divisor.length);
    for (var i = 0; i < data.length; i++) {
      var factor = data[i] ^ result[0];
      result.copyWithin(0, 1);
      result[result.length - 1] = 0;
      for (var j = 0; j < divisor.length; j++) result[j] ^= gfMultiply(divisor[j], factor);
    }
    return result;
  }

  // Every codeword of the symbol in placement order: the blocks' data column by column, then their error
  // correction; the shorter blocks come first and lack the longer ones' last data codeword.
  function codewords(bytes, version) {
    var data = dataStream(bytes, version);
    var blockCount = BLOCKS[version];
    var eccLength = ECC_PER_BLOCK[version];
    var total = totalCodewords(version);
    var shortBlocks = blockCount - (total % blockCount);
    var shortData = Math.floor(total / blockCount) - eccLength;
    var divisor = generator(eccLength);
    var blocks = [];
    for (var b = 0, start = 0; b < blockCount; b++) {
      var block = data.subarray(start, start + shortData + (b < shortBlocks ? 0 : 1));
      start += block.length;
      blocks.push({ data: block, ecc: remainder(block, divisor) });
    }
    var result = [];
    for (var i = 0; i <= shortData; i++) {
      blocks.forEach(function (entry) {
        if (i < entry.data.length) result.push(entry.data[i]);
      });
    }
    for (var k = 0; k < eccLength; k++) {
      blocks.forEach(function (entry) {
        result.push(entry.ecc[k]);
      });
    }
    return result;
  }

  // The symbol's grid with a second grid marking the function modules that codewords and masks leave alone.
  function Grid(version) {
    this.version = version;
    this.size = 4 * version + 17;
    this.modules = [];
    this.fixed = [];
    for (var row = 0; row < this.size; row++) {
      this.modules.push(new Array(this.size).fill(false));
      this.fixed.push(new Array(this.size).fill(false));
    }
  }

  Grid.prototype.setFunction = function (column, row, dark) {
    this.modules[row][column] = dark;
    this.fixed[row][column] = true;
  };

  // Centre positions of the alignment patterns along either axis.
  function alignmentPositions(version) {
    if (version === 1) return [];
    var count = Math.floor(version / 7) + 2;
    var step = version === 32 ? 26 : Math.ceil((4 * version + 4) / (2 * count - 2)) * 2;
    var positions = [6];
    for (var at = 4 * version + 10; positions.length < count; at -= step) positions.splice(1, 0, at);
    return positions;
  }

  function drawFinder(grid, centreColumn, centreRow) {
    for (var dy = -4; dy <= 4; dy++) {
      for (var dx = -4; dx <= 4; dx++) {
        var column = centreColumn + dx;
        var row = centreRow + dy;
        if (column < 0 || row < 0 || column >= grid.size || row >= grid.size) continue;
        var ring = Math.max(Math.abs(dx), Math.abs(dy));
        grid.setFunction(column, row, ring !== 2 && ring !== 4);
      }
    }
  }

  function drawAlignment(grid, centreColumn, centreRow) {
    for (var dy = -2; dy <= 2; dy++) {
      for (var dx = -2; dx <= 2; dx++) {
        grid.setFunction(centreColumn + dx, centreRow + dy, Math.max(Math.abs(dx), Math.abs(dy)) !== 1);
      }
    }
  }

  // Appends the BCH remainder of `data` for the generator polynomial of the given degree.
  function withBch(data, generatorPolynomial, degree) {
    var rest = data;
    for (var i = 0; i < degree; i++) rest = (rest << 1) ^ ((rest >>> (degree - 1)) * generatorPolynomial);
    return (data << degree) | rest;
  }

  var LEVEL_L_BITS = 1;

  function drawFormat(grid, mask) {
    var bits = withBch((LEVEL_L_BITS << 3) | mask, 0x537, 10) ^ 0x5412;
    var size = grid.size;
    function bit(i) {
      return ((bits >>> i) & 1) !== 0;
    }
    for (var i = 0; i <= 5; i++) grid.setFunction(8, i, bit(i));
    grid.setFunction(8, 7, bit(6));
    grid.setFunction(8, 8, bit(7));
    grid.setFunction(7, 8, bit(8));
    for (i = 9; i < 15; i++) grid.setFunction(14 - i, 8, bit(i));
    for (i = 0; i < 8; i++) grid.setFunction(size - 1 - i, 8, bit(i));
    for (i = 8; i < 15; i++) grid.setFunction(8, size - 15 + i, bit(i));
    grid.setFunction(8, size - 8, true);
  }

  function drawVersion(grid) {
    if (grid.version < 7) return;
    var bits = withBch(grid.version, 0x1f25, 12);
    for (var i = 0; i < 18; i++) {
      var dark = ((bits >>> i) & 1) !== 0;
      var far = grid.size - 11 + (i % 3);
      var near = Math.floor(i / 3);
      grid.setFunction(far, near, dark);
      grid.setFunction(near, far, dark);
    }
  }

  function drawFunctionPatterns(grid) {
    var size = grid.size;
    for (var i = 0; i < size; i++) {
      grid.setFunction(6, i, i % 2 === 0);
      grid.setFunction(i, 6, i % 2 === 0);
    }
    drawFinder(grid, 3, 3);
    drawFinder(grid, size - 4, 3);
    drawFinder(grid, 3, size - 4);
    var positions = alignmentPositions(grid.version);
    var last = positions.length - 1;
    positions.forEach(function (row, i) {
      positions.forEach(function (column, j) {
        var finderCorner = (i === 0 && j === 0) || (i === 0 && j === last) || (i === last && j === 0);
        if (!finderCorner) drawAlignment(grid, column, row);
      });
    });
    drawFormat(grid, 0);
    drawVersion(grid);
  }

  // Zig-zag from the bottom-right corner in column pairs, skipping the vertical timing column.
  function placeCodewords(grid, words) {
    var size = grid.size;
    var bit = 0;
    var total = words.length * 8;
    for (var right = size - 1; right >= 1; right -= 2) {
      if (right === 6) right = 5;
      var upward = ((right + 1) & 2) === 0;
      for (var step = 0; step < size; step++) {
        var row = upward ? size - 1 - step : step;
        for (var j = 0; j < 2; j++) {
          var column = right - j;
          if (grid.fixed[row][column] || bit >= total) continue;
          grid.modules[row][column] = ((words[bit >>> 3] >>> (7 - (bit & 7))) & 1) !== 0;
          bit++;
        }
      }
    }
  }

  var MASKS = [
    function (r, c) { return (r + c) % 2 === 0; },
    function (r) { return r % 2 === 0; },
    function (r, c) { return c % 3 === 0; },
    function (r, c) { return (r + c) % 3 === 0; },
    function (r, c) { return (Math.floor(r / 2) + Math.floor(c / 3)) % 2 === 0; },
    function (r, c) { return ((r * c) % 2) + ((r * c) % 3) === 0; },
    function (r, c) { return (((r * c) % 2) + ((r * c) % 3)) % 2 === 0; },
    function (r, c) { return (((r + c) % 2) + ((r * c) % 3)) % 2 === 0; },
  ];

  // Applying a mask twice undoes it, so all eight are tried on the same grid.
  function applyMask(grid, mask) {
    var invert = MASKS[mask];
    for (var row = 0; row < grid.size; row++) {
      for (var column = 0; column < grid.size; column++) {
        if (!grid.fixed[row][column] && invert(row, column)) grid.modules[row][column] = !grid.modules[row][column];
      }
    }
  }

  var RUN_BASE = 3;
  var BLOCK_PENALTY = 3;
  var FINDER_PENALTY = 40;
  var BALANCE_PENALTY = 10;
  var FINDER_LIKE = [
    [false, false, false, false, true, false, true, true, true, false, true],
    [true, false, true, true, true, false, true, false, false, false, false],
  ];

  function linePenalty(line) {
    var score = 0;
    var run = 1;
    for (var i = 1; i <= line.length; i++) {
      if (i < line.length && line[i] === line[i - 1]) {
        run++;
        continue;
      }
      if (run >= 5) score += RUN_BASE + run - 5;
      run = 1;
    }
    var padded = [false, false, false, false].concat(line, [false, false, false, false]);
    for (var at = 0; at + 11 <= padded.length; at++) {
      FINDER_LIKE.forEach(function (pattern) {
        for (var k = 0; k < 11; k++) if (padded[at + k] !== pattern[k]) return;
        score += FINDER_PENALTY;
      });
    }
    return score;
  }

  function penalty(grid) {
    var size = grid.size;
    var modules = grid.modules;
    var score = 0;
    var dark = 0;
    for (var i = 0; i < size; i++) {
      var column = [];
      for (var j = 0; j < size; j++) {
        column.push(modules[j][i]);
        if (modules[i][j]) dark++;
      }
      score += linePenalty(modules[i]) + linePenalty(column);
    }
    for (var row = 0; row + 1 < size; row++) {
      for (var c = 0; c + 1 < size; c++) {
        var colour = modules[row][c];
        if (colour === modules[row][c + 1] && colour === modules[row + 1][c] && colour === modules[row + 1][c + 1]) {
          score += BLOCK_PENALTY;
        }
      }
    }
    var total = size * size;
    return score + BALANCE_PENALTY * (Math.ceil(Math.abs(20 * dark - 10 * total) / total) - 1);
  }

  function encode(bytes) {
    var version = versionForBytes(bytes.length);
    if (version === 0) return null;
    var grid = new Grid(version);
    drawFunctionPatterns(grid);
    placeCodewords(grid, codewords(bytes, version));
    var best = 0;
    var bestScore = Infinity;
    for (var mask = 0; mask < MASKS.length; mask++) {
      applyMask(grid, mask);
      drawFormat(grid, mask);
      var score = penalty(grid);
      if (score < bestScore) {
        best = mask;
        bestScore = score;
      }
      applyMask(grid, mask);
    }
    applyMask(grid, best);
    drawFormat(grid, best);
    return { size: grid.size, version: version, modules: grid.modules };
  }

  addon.qr = { encode: encode, byteCapacity: byteCapacity, versionForBytes: versionForBytes };
})();
