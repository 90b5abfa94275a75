// Documents prepared for the engines: relief grey grids and text and SVG outlines computed on the page,
// added to a working copy; and the colour opt-in of view builds.
(function () {
  'use strict';
  var addon = RAMU3Daddons.VER_aviradazuruv;
  var TAG = '[VER_aviradazuruv]';
  var PREPARED_TYPES = ['bumpmesh', 'bumpmeshCylinder', 'text', 'svg'];
  var SOURCE_LISTS = ['baseObjects', 'subtractObjects', 'intersectObjects', 'union', 'subtract', 'intersect',
    'outcut', 'bottom', 'top', 'plates', 'drehteile'];
  var SAME_POINT = 1e-9;
  var LOGGED_TEXT = 200;

  function objectsOf(document) {
    return document && Array.isArray(document.objects) ? document.objects : [];
  }

  // Attachments of filetype "ramu" whose content is a document with objects.
  function includedParts(document) {
    var attachments = document && Array.isArray(document.attachments) ? document.attachments : [];
    return attachments.filter(function (a) {
      return a && a.filetype === 'ramu' && a.content && Array.isArray(a.content.objects);
    });
  }

  // Every document once, the given one first, then its included parts depth first.
  function eachDocument(document, visit, seen) {
    seen = seen || new Set();
    if (!document || seen.has(document)) return;
    seen.add(document);
    visit(document);
    includedParts(document).forEach(function (part) { eachDocument(part.content, visit, seen); });
  }

  function resolveNumber(value, document) {
    if (typeof value === 'number') return value;
    if (typeof value !== 'string') return undefined;
    var text = value.trim();
    if (text.charAt(0) !== '=') {
      var leading = parseFloat(text);
      return isNaN(leading) ? undefined : leading;
    }
    try {
      var solved = RAMU3D.parameter(document, text);
      var number = typeof solved === 'number' ? solved : typeof solved === 'string' && solved.trim() !== '' ? Number(solved) : NaN;
      return isNaN(number) ? undefined : number;
    } catch (error) {
      return undefined;
    }
  }

  function documentNeedsPreparation(document) {
    var found = false;
    eachDocument(document, function (d) {
      found = found || objectsOf(d).some(function (o) { return o && PREPARED_TYPES.indexOf(o.type) !== -1; });
    });
    return found;
  }

  // A copy as JSON text would give, sharing the texts: a document's meshes are not written out and read back.
  function cloneForEngine(document) {
    if (!documentNeedsPreparation(document)) return document;
    try {
      return RAMU3D.utils.jsonCopy(document);
    } catch (error) {
      return document;
    }
  }

  function clamp(value, low, high) {
    return Math.min(high, Math.max(low, value));
  }

  // Mean grey value of each cell of the grid, row 0 at the picture's top.
  function greyGrid(grey, width, height, columns, rows, invert) {
    var cells = [];
    function span(index, count, size) {
      var start = Math.floor(index * size / count);
      return [start, Math.min(size, Math.max(start + 1, Math.floor((index + 1) * size / count)))];
    }
    for (var r = 0; r < rows; r++) {
      var ys = span(r, rows, height);
      for (var c = 0; c < columns; c++) {
        var xs = span(c, columns, width);
        var sum = 0;
        var count = 0;
        for (var y = ys[0]; y < ys[1]; y++) {
          for (var x = xs[0]; x < xs[1]; x++) {
            sum += grey[y * width + x];
            count++;
          }
        }
        var mean = count ? sum / count : 0;
        cells.push(Math.trunc(invert ? 255 - mean : mean));
      }
    }
    return cells;
  }

  function prepareRelief(object, document) {
    var image = (document.attachments || []).find(function (a) {
      return a && a.vid === object.imageVid && a.filetype === 'image/png';
    });
    if (!image || !image.grayBase64 || !image.grayWidth || !image.grayHeight) return;
    var width = image.grayWidth;
    var height = image.grayHeight;
    var grey;
    try {
      grey = addon.mesh.base64ToBytes(image.grayBase64);
    } catch (error) {
      return;
    }
    if (grey.length < width * height) return;
    var size = object.size || {};
    var grid = resolveNumber(size.grid, document);
    grid = clamp(grid === undefined || grid === 0 ? 100 : grid, 2, 200);
    var invert = String(size.invert === undefined ? 'off' : size.invert) === 'on';
    var columns = Math.max(2, Math.min(grid, width));
    var rows = Math.max(2, Math.min(grid, height));
    if (object.type === 'bumpmeshCylinder') {
      var segments = resolveNumber(size.segments, document);
      if (!isFinite(segments) || segments < 3) segments = 32;
      if (segments > columns) columns = Math.floor(segments);
    }
    object._heightmap = greyGrid(grey, width, height, columns, rows, invert);
    object._heightmapWidth = columns;
    object._heightmapHeight = rows;
  }

  function prepareHeightmaps(document) {
    eachDocument(document, function (d) {
      objectsOf(d).forEach(function (object) {
        if (object && (object.type === 'bumpmesh' || object.type === 'bumpmeshCylinder')) prepareRelief(object, d);
      });
    });
  }

  function pointsMeet(a, b) {
    return Math.abs(a.x - b.x) <= SAME_POINT && Math.abs(a.y - b.y) <= SAME_POINT;
  }

  function ringsSvg(rings) {
    if (!rings.length) return '<svg/>';
    // Counted in a loop: a spread of as many arguments as an outline has points overflows the stack.
    var minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
    rings.forEach(function (ring) {
      ring.forEach(function (p) {
        minX = Math.min(minX, p[0]);
        maxX = Math.max(maxX, p[0]);
        minY = Math.min(minY, p[1]);
        maxY = Math.max(maxY, p[1]);
      });
    });
    var paths = rings.filter(function (ring) { return ring.length >= 2; }).map(function (ring) {
      return '<path d="M' + ring.map(function (p) { return p[0] + ' ' + p[1]; }).join(' L') +
        ' Z" fill="none" stroke="red" stroke-width="0.1"/>';
    });
    return '<svg xmlns="http://www.w3.org/2000/svg" width="500" height="500" viewBox="' + minX + ' ' + minY + ' ' +
      (maxX - minX) + ' ' + (maxY - minY) + '">' + paths.join('') + '</svg>';
  }

  // The sides by the cell of their start point; the cells are larger than SAME_POINT, so every start that
  // meets a point lies in its cell or a neighbouring one.
  var START_CELL = 1e-6;

  function startIndex(sides) {
    var cells = new Map();
    var key = function (cx, cy) { return cx + ',' + cy; };
    sides.forEach(function (side, index) {
      var k = key(Math.floor(side.vertex0.pos.x / START_CELL), Math.floor(side.vertex0.pos.y / START_CELL));
      if (!cells.has(k)) cells.set(k, { sides: [], from: 0 });
      cells.get(k).sides.push(index);
    });
    // The first side, in side order, that is not used and starts where `end` is; -1 when there is none.
    return function next(end, used) {
      var cx = Math.floor(end.x / START_CELL);
      var cy = Math.floor(end.y / START_CELL);
      var best = -1;
      for (var dx = -1; dx <= 1; dx++) {
        for (var dy = -1; dy <= 1; dy++) {
          var cell = cells.get(key(cx + dx, cy + dy));
          if (!cell) continue;
          while (cell.from < cell.sides.length && used[cell.sides[cell.from]]) cell.from++;
          for (var i = cell.from; i < cell.sides.length && (best === -1 || cell.sides[i] < best); i++) {
            var candidate = cell.sides[i];
            if (!used[candidate] && pointsMeet(sides[candidate].vertex0.pos, end)) best = candidate;
          }
        }
      }
      return best;
    };
  }

  // Joins a contour's sides into rings by following each side's end to the next unused side's start.
  function cagToPolygons(contour) {
    var sides = (contour && contour.sides) || [];
    var used = sides.map(function () { return false; });
    var next = startIndex(sides);
    var rings = [];
    sides.forEach(function (side, index) {
      if (used[index]) return;
      used[index] = true;
      var ring = [side.vertex0.pos, side.vertex1.pos];
      for (var step = 0; step <= sides.length; step++) {
        var found = next(ring[ring.length - 1], used);
        if (found === -1) break;
        used[found] = true;
        ring.push(sides[found].vertex1.pos);
      }
      if (ring.length < 4) return;
      if (pointsMeet(ring[ring.length - 1], ring[0])) ring.pop();
      if (ring.length >= 3) rings.push(ring.map(function (p) { return [p.x, p.y]; }));
    });
    console.log(TAG + ' cagToPolygons: ' + rings.length + ' polygons aus ' + sides.length + ' sides', ringsSvg(rings));
    return rings;
  }

  // The object's text for a console line: a long one by its start and its length.
  function textForLog(object) {
    var text = JSON.stringify(object.text);
    return text !== undefined && text.length > LOGGED_TEXT ? text.slice(0, LOGGED_TEXT) + '... (' + text.length + ' Zeichen)' : text;
  }

  function engraveOutline(object, document) {
    var make = object.type === 'text' ? RAMU3D.engrave.textToCAG : RAMU3D.engrave.svgToCAG;
    console.log(TAG + ' engrave candidate vid=' + object.vid + ' type=' + object.type + ' font=' + object.fontVid +
      ' text=' + textForLog(object));
    try {
      return make(object, document, resolveNumber);
    } catch (error) {
      console.error(TAG + ' engrave ' + object.type + ' error for vid=' + object.vid + ':', error);
      // An outline past a bound fails its build, which says so, instead of building nothing.
      if (error && error.bound) throw error;
      return null;
    }
  }

  function preprocessEngraving(document) {
    if (!RAMU3D.engrave) {
      console.warn(TAG + ' preprocessEngraving: RAMU3D.engrave fehlt - Text und SVG ohne Umrisse.');
      return;
    }
    eachDocument(document, function (d) {
      var candidates = objectsOf(d).filter(function (o) { return o && (o.type === 'text' || o.type === 'svg'); });
      console.log(TAG + ' preprocessEngraving: ' + objectsOf(d).length + ' objects total, ' + candidates.length + ' text/svg');
      candidates.forEach(function (object) {
        var contour = engraveOutline(object, d);
        if (!contour || !contour.sides || !contour.sides.length) {
          console.warn(TAG + ' engrave: no sides for vid=' + object.vid + ' type=' + object.type +
            ' text=' + textForLog(object));
          return;
        }
        object._polygons = cagToPolygons(contour);
        var first = object._polygons[0];
        console.log(TAG + ' engrave vid=' + object.vid + ': ' + object._polygons.length + ' Ringe' +
          (first ? ', erster mit ' + first.length + ' Punkten' : ''));
      });
    });
  }

  function isColorVisible(object) {
    var color = object && object.color && object.color.color;
    if (typeof color !== 'string') return false;
    var hex = color.replace('#', '');
    if (hex.length === 6) hex += 'ff';
    return hex.length === 8 && parseInt(hex.slice(6), 16) > 0;
  }

  function findIn(document, vid) {
    return objectsOf(document).find(function (o) { return o && o.vid === vid; });
  }

  // The objects an object takes its shape (and so its colours) from, each with its own document.
  function colorSourcesOf(document, object) {
    var sources = [];
    function add(vid) {
      var found = typeof vid === 'string' ? findIn(document, vid) : undefined;
      if (found) sources.push({ object: found, document: document });
    }
    SOURCE_LISTS.forEach(function (key) {
      if (Array.isArray(object[key])) object[key].forEach(add);
    });
    add(object.outershell);
    if (Array.isArray(object.innercuts)) {
      object.innercuts.forEach(function (cut) { add(cut && typeof cut === 'object' ? cut.vid : cut); });
    }
    if (object.attachmentVid) {
      includedParts(document).filter(function (a) { return a.vid === object.attachmentVid; }).forEach(function (part) {
        objectsOf(part.content).forEach(function (o) {
          if (o && o.vid && o.visible !== false) sources.push({ object: o, document: part.content });
        });
      });
    }
    return sources;
  }

  function hasVisibleColor(object, document, seen) {
    seen = seen || new Set();
    if (seen.has(object)) return false;
    seen.add(object);
    return isColorVisible(object) || colorSourcesOf(document, object).some(function (s) {
      return hasVisibleColor(s.object, s.document, seen);
    });
  }

  function needsSourceColors(document, vid) {
    var start = findIn(document, vid);
    if (!start) return false;
    var visited = new Set();
    function visit(object, doc) {
      if (visited.has(object)) return false;
      visited.add(object);
      var sources = colorSourcesOf(doc, object);
      if (!isColorVisible(object) && sources.some(function (s) { return hasVisibleColor(s.object, s.document); })) return true;
      return sources.some(function (s) { return visit(s.object, s.document); });
    }
    return visit(start, document);
  }

  addon.prepare = {
    resolveNumber: resolveNumber,
    cloneForEngine: cloneForEngine,
    prepareHeightmaps: prepareHeightmaps,
    preprocessEngraving: preprocessEngraving,
    cagToPolygons: cagToPolygons,
    needsSourceColors: needsSourceColors,
  };
})();
