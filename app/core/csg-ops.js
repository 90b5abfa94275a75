// Geometry builder frame: finds an object, dispatches on its type to a registered case, then places and
// colours the result. Cases live in their own files and register in RAMU3D.csgOps.cases.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var DEFAULT_RESOLUTION = 32;
  var MIN_LENGTH = 0.0001;
  var DECIMAL_PREFIX = /^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?/;
  var SLAB_THICKNESS = 0.001;

  // Objects on the chain being built right now, as {file, vid}; a source that is already on it closes a
  // reference cycle. Included documents have ids of their own, so the document is part of the key.
  var chain = [];

  // The number rule by which every case reads a numeric field; a value that holds no number gives `none`
  // (0 unless given).
  function readNumber(file, value, none) {
    if (none === undefined) none = 0;
    if (typeof value === 'number') return value;
    if (typeof value === 'string' && /^\s*=/.test(value)) {
      var solved = RAMU3D.parameter(file, value);
      if (typeof solved === 'number') return solved;
      value = solved;
    }
    if (typeof value !== 'string') return none;
    var match = DECIMAL_PREFIX.exec(value);
    return match ? parseFloat(match[0]) : none;
  }

  function findObject(file, vid) {
    var objects = file && Array.isArray(file.objects) ? file.objects : [];
    for (var i = 0; i < objects.length; i++) if (objects[i] && objects[i].vid === vid) return objects[i];
    return null;
  }

  // Colour text to red, green, blue (0..255) and alpha (0..1); anything unreadable is opaque white.
  function parseColor(text) {
    var hex = typeof text === 'string' ? text.replace('#', '') : '';
    if (hex.length === 3) hex = hex.replace(/./g, '$&$&');
    if (hex.length === 6) hex += 'ff';
    if (hex.length !== 8) hex = 'ffffffff';
    var bytes = [0, 2, 4, 6].map(function (i) { return parseInt(hex.substr(i, 2), 16); });
    return { r: bytes[0], g: bytes[1], b: bytes[2], a: bytes[3] / 255 };
  }

  // The object's own colour as [r, g, b, a] (0..1); null when it has none or its alpha is 0.
  function colourOf(object) {
    var text = object.color ? object.color.color : undefined;
    if (text === undefined || text === null || text === '') return null;
    var c = parseColor(text);
    return c.a > 0 ? [c.r / 255, c.g / 255, c.b / 255, c.a] : null;
  }

  function colour(solid, object) {
    var rgba = colourOf(object);
    return rgba ? solid.setColor(rgba) : solid;
  }

  // Rz, then Ry, then Rx about the origin, then the move; one matrix in the library's row-vector order.
  function place(solid, object, file) {
    var job = new Job(file);
    var num = function (record, key) { return RAMU3D.csgOps.fields.number(job, record, key, 0); };
    var rx = num(object.rotate, 'x'), ry = num(object.rotate, 'y'), rz = num(object.rotate, 'z');
    var mx = num(object.move, 'x'), my = num(object.move, 'y'), mz = num(object.move, 'z');
    if (!rx && !ry && !rz && !mx && !my && !mz) return solid;
    var matrix = CSG.Matrix4x4.rotationZ(rz)
      .multiply(CSG.Matrix4x4.rotationY(ry))
      .multiply(CSG.Matrix4x4.rotationX(rx))
      .multiply(CSG.Matrix4x4.translation([mx, my, mz]));
    return solid.transform(matrix);
  }

  // One union of many solids, paired as a balanced tree: the library retessellates only once at the end,
  // which keeps a union of a hundred pieces from growing quadratically.
  // The list is built here because the library takes a list only when it is an Array of its own realm.
  function unite(solids) {
    var rest = [];
    for (var i = 1; i < solids.length; i++) rest.push(solids[i]);
    return solids.length ? solids[0].union(rest) : new CSG();
  }

  function buildAll(file, resolution) {
    var shown = (file.objects || []).filter(function (object) { return object.visible !== false && object.type !== 'parameter'; });
    return unite(shown.map(function (object) { return RAMU3D.csgOps(file, object.vid, resolution); }));
  }

  function guarded(file, id, build) {
    var onChain = chain.some(function (link) { return link.file === file && link.vid === id; });
    if (onChain) throw new Error('Zirkelbezug: ' + chain.map(function (link) { return link.vid; }).concat(id).join(' -> '));
    chain.push({ file: file, vid: id });
    try {
      return build();
    } finally {
      chain.pop();
    }
  }

  // What a case receives besides its object: the document, the resolution, the mode and helpers.
  function Job(file, resolution, mode, visited) {
    this.file = file;
    this.resolution = resolution;
    this.mode = mode;
    this.visited = visited;
  }
  Job.prototype.num = function (value) { return readNumber(this.file, value); };
  Job.prototype.length = function (value) { return Math.max(MIN_LENGTH, readNumber(this.file, value)); };
  Job.prototype.source = function (vid) { return RAMU3D.csgOps(this.file, vid, this.resolution); };
  Job.prototype.place = function (solid, object) { return place(solid, object, this.file); };

  RAMU3D.csgOps = function (file, vid, resolution, mode, visited) {
    if (resolution === undefined) resolution = DEFAULT_RESOLUTION;
    return guarded(file, vid, function () {
      if (vid === '_all_') return buildAll(file, resolution);
      var object = findObject(file, vid);
      if (!object) {
        console.warn('Object not found:', vid);
        return new CSG();
      }
      var build = Object.prototype.hasOwnProperty.call(RAMU3D.csgOps.cases, object.type) ? RAMU3D.csgOps.cases[object.type] : null;
      if (!build) {
        console.warn(object.vid + ' - Unknown type: ' + object.type);
        return new CSG();
      }
      var result = build(object, new Job(file, resolution, mode, visited));
      if (result instanceof CAG) {
        if (mode === '2d') return result;
        return colour(RAMU3D.csgFromCAG(result), object);
      }
      return colour(place(result, object, file), object);
    });
  };

  RAMU3D.csgOps.cases = {};
  RAMU3D.csgOps.readNumber = readNumber;
  RAMU3D.csgOps.findObject = findObject;
  RAMU3D.csgOps.unite = unite;
  RAMU3D.csgOps.parseColor = parseColor;

  RAMU3D.csgFromCAG = function (shape) {
    if (!(shape instanceof CAG)) return shape;
    var slab = RAMU3D.extrudeShape(shape, { offset: [0, 0, SLAB_THICKNESS] });
    return shape._zOffset ? slab.translate([0, 0, shape._zOffset]) : slab;
  };
})(typeof window !== 'undefined' ? window : self);
