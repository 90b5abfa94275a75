// Triangles a build would make, estimated from the document before anything is built: each object by what its
// type makes of its segment count, its outline points or its mesh, and an object built from others by the sum
// of theirs (times its copies). An export lowers its segments by this estimate, so that a document of many
// round parts fits within the triangle bound as a whole instead of each part on its own.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var fields = RAMU3D.csgOps.fields;
  var copies = RAMU3D.csgOps.copies;

  var WHOLE_DOCUMENT = '_all_';
  var REFERENCE_DEPTH = 256;
  // A text without laid-out outlines: about this many outline points per character.
  var POINTS_PER_CHARACTER = 64;
  var STL_HEADER_BYTES = 84;
  var STL_TRIANGLE_BYTES = 50;
  // An ASCII STL spends about this many characters on a triangle.
  var STL_TEXT_PER_TRIANGLE = 250;
  var DEFAULT_TWIST_SLICES = 20;
  var DEFAULT_RELIEF_GRID = 100;
  var MAX_RELIEF_GRID = 200;
  // A thread's rod is built with at least this many segments around, its run-outs as the pipeline lays them.
  var MIN_THREAD_SEGMENTS = 8;
  var THREAD_FALLBACK_SEGMENTS = 64;
  var THREAD_FALLBACK = { diameter: 10, pitch: 1, height: 20 };

  function Walk(file, segments) {
    this.job = { file: file, num: function (value) { return RAMU3D.csgOps.readNumber(file, value); } };
    this.segments = segments;
    this.solids = new Map();
    this.outlines = new Map();
    this.depth = 0;
  }

  // The walk of an included document: its own numbers, the same segments, every object walked anew.
  Walk.prototype.inside = function (document) {
    var walk = new Walk(document, this.segments);
    walk.depth = this.depth;
    return walk;
  };

  // A count of the object's size (its `segments`, or a bare number size), else the build's segments.
  Walk.prototype.own = function (object) {
    var size = object.size;
    var count = typeof size === 'number' ? Math.trunc(size) : fields.integer(this.job, size, 'segments', 0);
    return count >= 3 ? count : this.segments;
  };

  Walk.prototype.number = function (record, key, fallback) {
    return fields.number(this.job, record, key, fallback);
  };

  // The objects an object names: items of its lists, as ids or {vid} records, and its outer shell.
  Walk.prototype.named = function (object, keys) {
    var file = this.job.file;
    var ids = [];
    (keys || Object.keys(object)).forEach(function (key) {
      var value = object[key];
      if (key === 'outershell' && typeof value === 'string') ids.push(value);
      if (!Array.isArray(value)) return;
      value.forEach(function (item) {
        var vid = item !== null && typeof item === 'object' ? item.vid : item;
        if (typeof vid === 'string') ids.push(vid);
      });
    });
    return ids.map(function (vid) { return RAMU3D.csgOps.findObject(file, vid); }).filter(Boolean);
  };

  // measure(object) once per object; an object met again inside its own walk (a reference cycle) counts 0.
  Walk.prototype.memo = function (cache, object, measure) {
    if (cache.has(object)) return cache.get(object);
    if (this.depth >= REFERENCE_DEPTH) return 0;
    cache.set(object, 0);
    this.depth++;
    try {
      var value = measure.call(this, object);
      cache.set(object, value);
      return value;
    } finally {
      this.depth--;
    }
  };

  Walk.prototype.sumOf = function (objects, measure) {
    var walk = this;
    return objects.reduce(function (sum, object) { return sum + measure.call(walk, object); }, 0);
  };

  Walk.prototype.solid = function (object) {
    return this.memo(this.solids, object, function (o) {
      var rule = Object.prototype.hasOwnProperty.call(SOLIDS, o.type) ? SOLIDS[o.type] : null;
      if (rule) return rule.call(this, o);
      if (Object.prototype.hasOwnProperty.call(OUTLINES, o.type)) return 4 * this.outline(o);
      return copies.own(o, this.job) * this.sumOf(this.named(o), this.solid);
    });
  };

  // Points of an object's outline when it is drawn flat; 0 for a solid.
  Walk.prototype.outline = function (object) {
    return this.memo(this.outlines, object, function (o) {
      var rule = Object.prototype.hasOwnProperty.call(OUTLINES, o.type) ? OUTLINES[o.type] : null;
      return rule ? rule.call(this, o) : 0;
    });
  };

  Walk.prototype.outlinesOf = function (object, keys) {
    return this.sumOf(this.named(object, keys), this.outline);
  };

  Walk.prototype.document = function (document) {
    var objects = (document.objects || []).filter(function (o) { return o && o.visible !== false && o.type !== 'parameter'; });
    return this.sumOf(objects, this.solid);
  };

  function polygonPoints(rings) {
    return rings.reduce(function (sum, ring) {
      if (!Array.isArray(ring)) return sum;
      return sum + (typeof ring[0] === 'number' ? ring.length / 2 : ring.length);
    }, 0);
  }

  function base64Bytes(text, count) {
    var bytes = atob(text.slice(0, 4 * Math.ceil(count / 3)));
    return Array.prototype.map.call(bytes, function (c) { return c.charCodeAt(0); });
  }

  // A binary STL says its triangles in its header; a text one is judged by its length.
  function stlTriangles(content) {
    if (typeof content !== 'string' || !content) return 0;
    var length = Math.floor((content.replace(/=+$/, '').length * 3) / 4);
    if (length >= STL_HEADER_BYTES) {
      var header = base64Bytes(content, STL_HEADER_BYTES);
      var count = header[80] + 256 * (header[81] + 256 * (header[82] + 256 * header[83]));
      if (STL_HEADER_BYTES + STL_TRIANGLE_BYTES * count === length) return count;
    }
    return Math.ceil(length / STL_TEXT_PER_TRIANGLE);
  }

  function includedDocument(object, file) {
    var attachment = (file.attachments || []).find(function (a) { return a && a.vid === object.attachmentVid && a.filetype === 'ramu'; });
    var included = attachment ? attachment.content : null;
    return included && Array.isArray(included.objects) ? included : null;
  }

  var SOLIDS = {
    cube: function () { return 12; },
    triangle: function () { return 8; },
    cylinder: function (o) { return 4 * this.own(o); },
    cone: function (o) { return 4 * this.own(o); },
    sphere: function () { return this.segments * this.segments; },
    torus: function () { return 2 * this.segments * this.segments; },
    lathe: function (o) {
      var own = fields.integer(this.job, o.size, 'segments', 0);
      return 2 * (2 * (own >= 3 ? own : this.segments)) * this.outlinesOf(o, ['outcut', 'innercuts']);
    },
    loft: function (o) {
      var walls = this.number(o.size, 'wall', 0) ? 2 : 1;
      return 4 * walls * this.outlinesOf(o, ['bottom', 'top']);
    },
    extrudetwist: function (o) {
      var slices = Math.trunc(this.number(o.size, 'slices', 0));
      var points = this.outlinesOf(o, ['baseObjects']);
      return 2 * points * (slices > 0 ? slices : DEFAULT_TWIST_SLICES) + 4 * points;
    },
    thread: function (o) {
      var spec = RAMU3D.threadSpec(o, this.job.file, THREAD_FALLBACK);
      var height = this.number(o.size, 'height', THREAD_FALLBACK.height);
      if (!(spec.pitch > 0) || !(height > 0)) return 0;
      var n = this.segments < MIN_THREAD_SEGMENTS ? THREAD_FALLBACK_SEGMENTS : this.segments;
      var runout = Math.min(5, Math.max(1, spec.pitch));
      var steps = Math.ceil(((height + 2 * runout + 2.25 * spec.pitch) / spec.pitch) * n);
      return 8 * steps + 6 * n;
    },
    polygons: function (o) {
      var wanted = fields.ids(o.attachmentVids);
      return (this.job.file.attachments || []).reduce(function (sum, a) {
        return a && a.filetype === 'model/stl' && wanted.indexOf(a.vid) !== -1 ? sum + stlTriangles(a.content) : sum;
      }, 0);
    },
    includepart: function (o) {
      var included = includedDocument(o, this.job.file);
      return included ? this.inside(included).document(included) : 0;
    },
    bumpmesh: function (o) { return this.relief(o, 0); },
    bumpmeshCylinder: function (o) { return this.relief(o, this.own(o)); },
  };

  // A relief's grid of samples, a surface over a floor.
  Walk.prototype.relief = function (object, columns) {
    var grid = Math.min(MAX_RELIEF_GRID, Math.max(2, Math.floor(this.number(object.size, 'grid', DEFAULT_RELIEF_GRID))));
    return 4 * grid * Math.max(grid, columns);
  };

  var OUTLINES = {
    rectangle: function (o) { return 4 + (this.number(o.size, 'corners', 0) > 0 ? this.segments : 0); },
    circle: function (o) { return this.own(o); },
    triangle2d: function () { return 3; },
    merge2d: function (o) {
      var s = o.size;
      var radial = Math.max(1, Math.round(this.number(s, 'copiesCount', 1)));
      var grid = Math.max(1, Math.round(this.number(s, 'copiesRows', 1))) * Math.max(1, Math.round(this.number(s, 'copiesColumns', 1)));
      return this.outlinesOf(o, ['union', 'subtract', 'intersect']) * Math.max(radial, grid);
    },
    slice: function () { return 4 * this.segments; },
    text: function (o) {
      if (Array.isArray(o._polygons)) return polygonPoints(o._polygons);
      var text = fields.text(o.text, 'content', '');
      return POINTS_PER_CHARACTER * text.length;
    },
    svg: function (o) { return Array.isArray(o._polygons) ? polygonPoints(o._polygons) : 4 * this.segments; },
  };

  // The estimated triangles of building vid ("_all_": every shown object) with the given segments per circle.
  function triangles(file, vid, segments) {
    var walk = new Walk(file, segments);
    if (vid === WHOLE_DOCUMENT) return walk.document(file);
    var object = RAMU3D.csgOps.findObject(file, vid);
    return object ? walk.solid(object) : 0;
  }

  function whatIs(vids) {
    if (vids.length !== 1) return 'das Dokument (' + vids.length + ' Objekte)';
    return vids[0] === WHOLE_DOCUMENT ? 'das Dokument' : 'das Objekt ' + vids[0];
  }

  // The largest resolution up to the one asked for at which the objects' estimated triangles together stay
  // within the bound, where segmentsOf(resolution) are the segments per circle an engine builds with; fails
  // with the bound's message where no lower resolution brings them under it.
  function fittingResolution(file, vids, resolution, segmentsOf) {
    return fields.withinTriangles(function (r) {
      var segments = segmentsOf(r);
      var count = vids.reduce(function (sum, vid) { return sum + triangles(file, vid, segments); }, 0);
      fields.boundedTriangles(count, whatIs(vids));
      return r;
    }, resolution).resolution;
  }

  // The built-in engine's export of one object: { result: build(resolution), resolution } at the largest
  // resolution whose estimate fits the bound (its segments are its resolution), lowered further where the
  // build itself passes it.
  function buildWithinBound(file, vid, resolution, build) {
    var fitting = fittingResolution(file, [vid], resolution, function (r) { return r; });
    return fields.withinTriangles(build, fitting);
  }

  RAMU3D.csgOps.estimate = {
    triangles: triangles,
    fittingResolution: fittingResolution,
    buildWithinBound: buildWithinBound,
    stlTriangles: stlTriangles,
  };
})(typeof window !== 'undefined' ? window : self);
