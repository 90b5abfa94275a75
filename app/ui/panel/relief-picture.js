// The grey image a relief reads from a PNG attachment, made at upload. A relief samples at most 200 cells a side
// (its grid), so the grey image keeps at most twice that: each kept value the mean of the block of pixels it
// stands for, by the same block rule as the relief's cells. Decoding takes about 9 bytes a pixel in the page, so a
// picture of more than MAX_PIXELS is refused from its header, before anything is decoded.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});

  var MAX_SIDE = 400;
  var MAX_PIXELS = 50 * 1000 * 1000;
  var PNG_SIGNATURE = [137, 80, 78, 71, 13, 10, 26, 10];
  // Signature, the first chunk's length and "IHDR", then width and height: 24 bytes, 32 Base64 characters.
  var HEADER_CHARS = 32;
  var TOO_LARGE = 'Das Bild \u201E{name}\u201C hat {width} x {height} Pixel; ein Relief nimmt Bilder bis {max} Pixel.';

  function uint32(bytes, at) {
    return ((bytes[at] << 24) >>> 0) + (bytes[at + 1] << 16) + (bytes[at + 2] << 8) + bytes[at + 3];
  }

  // {width, height} from a PNG's header (Base64), or null when the text does not begin like a PNG.
  function pngSize(base64) {
    var text;
    try {
      text = atob(String(base64 || '').slice(0, HEADER_CHARS));
    } catch (error) {
      return null;
    }
    var bytes = Array.prototype.map.call(text, function (c) { return c.charCodeAt(0); });
    if (bytes.length < 24 || PNG_SIGNATURE.some(function (b, i) { return bytes[i] !== b; })) return null;
    if (String.fromCharCode(bytes[12], bytes[13], bytes[14], bytes[15]) !== 'IHDR') return null;
    return { width: uint32(bytes, 16), height: uint32(bytes, 20) };
  }

  function tooLarge(width, height) {
    return width * height > MAX_PIXELS;
  }

  function refusalText(name, width, height) {
    var values = { name: name, width: width, height: height, max: MAX_PIXELS.toLocaleString('de-DE') };
    return TOO_LARGE.replace(/\{(\w+)\}/g, function (whole, field) { return String(values[field]); });
  }

  // Why the picture (its Base64 content) cannot become a grey image, or null.
  function refusal(name, base64) {
    var size = pngSize(base64);
    return size && tooLarge(size.width, size.height) ? refusalText(name, size.width, size.height) : null;
  }

  // For each of count pixels along a side, the cell it falls in when the side has cells cells.
  function cellsOf(count, cells) {
    var map = new Int32Array(count);
    var step = count / cells;
    for (var cell = 0; cell < cells; cell++) {
      var end = cell + 1 === cells ? count : Math.floor((cell + 1) * step);
      for (var p = Math.floor(cell * step); p < end; p++) map[p] = cell;
    }
    return map;
  }

  // {gray, width, height}: the grey values (luma composited over white) of the decoded pixels, a side longer
  // than MAX_SIDE averaged down to it.
  function grayImage(rgba, width, height) {
    var outWidth = Math.min(width, MAX_SIDE);
    var outHeight = Math.min(height, MAX_SIDE);
    var columns = cellsOf(width, outWidth);
    var rows = cellsOf(height, outHeight);
    var sums = new Float64Array(outWidth * outHeight);
    var counts = new Uint32Array(outWidth * outHeight);
    for (var y = 0; y < height; y++) {
      var rowStart = rows[y] * outWidth;
      for (var x = 0; x < width; x++) {
        var i = 4 * (y * width + x);
        var a = rgba[i + 3] / 255;
        var luma = 0.299 * rgba[i] + 0.587 * rgba[i + 1] + 0.114 * rgba[i + 2];
        var cell = rowStart + columns[x];
        sums[cell] += Math.round(luma * a + 255 * (1 - a));
        counts[cell]++;
      }
    }
    var gray = new Uint8Array(outWidth * outHeight);
    for (var c = 0; c < gray.length; c++) gray[c] = Math.round(sums[c] / counts[c]);
    return { gray: gray, width: outWidth, height: outHeight };
  }

  RAMU3D.reliefPicture = {
    MAX_SIDE: MAX_SIDE,
    MAX_PIXELS: MAX_PIXELS,
    pngSize: pngSize,
    refusal: refusal,
    tooLarge: tooLarge,
    refusalText: refusalText,
    grayImage: grayImage,
  };
})();
