// Copies an object makes through nested patterns and included parts, counted before anything is built: a
// pattern's own copies times the most that one of the objects it names makes; an included part makes those of
// every object its document builds. Each object and each included document is walked once; a reference back
// into the walk counts 1.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var fields = RAMU3D.csgOps.fields;
  var copies = (RAMU3D.csgOps.copies = {});

  var REFERENCE_DEPTH = 256;

  // Rows and columns, whole numbers, bounded in their product.
  copies.gridSize = function (object, job, fallback) {
    var grid = object.grid;
    var rows = fields.integer(job, grid, 'rows', fallback), columns = fields.integer(job, grid, 'columns', fallback);
    fields.boundedCopies(rows, columns, 'grid.rows x grid.columns');
    return { rows: rows, columns: columns };
  };

  // count, else instanceCount; 6 where neither gives a count above 0.
  copies.radialCount = function (object, job) {
    var grid = object.grid;
    var count = fields.integer(job, grid, 'count', fields.integer(job, grid, 'instanceCount', 6));
    return fields.bounded(count > 0 ? count : 6, fields.LIMITS.copies, 'grid.count');
  };

  // An older "array" keeps its copies in an `array` record; without one it is a radial array.
  copies.olderArray = function (object) {
    return object.type === 'array' && fields.isRecord(object.array) ? object.array : null;
  };

  // Copies a pattern object makes of each of its sources; 1 for other types.
  copies.own = function (object, job) {
    var older = copies.olderArray(object);
    if (older) return Math.max(1, fields.integer(job, older, 'count', 0));
    if (object.type === 'radialArray' || object.type === 'array') return copies.radialCount(object, job);
    var hexagonal = object.type === 'hexagonalGrid';
    if (!hexagonal && object.type !== 'grid' && object.type !== 'rectangularGrid') return 1;
    var n = copies.gridSize(object, job, hexagonal ? 4 : 3);
    return n.rows > 0 && n.columns > 0 ? n.rows * n.columns : 1;
  };

  function includedDocument(object, file) {
    var attachments = file && Array.isArray(file.attachments) ? file.attachments : [];
    var attachment = attachments.find(function (a) { return a && a.vid === object.attachmentVid && a.filetype === 'ramu'; });
    var included = attachment ? attachment.content : null;
    return included && Array.isArray(included.objects) ? included : null;
  }

  function Walk() {
    this.objects = new Map();
    this.documents = new Map();
  }

  // job reads the numbers of its own document; includes counts the included parts around it.
  Walk.prototype.ofDocument = function (document, job, includes) {
    if (this.documents.has(document)) return this.documents.get(document);
    var walk = this;
    var inner = Object.create(job);
    inner.file = document;
    var sum = 0;
    document.objects.forEach(function (object) {
      if (object && object.visible !== false && object.type !== 'parameter') sum += walk.of(object, inner, 0, includes);
    });
    this.documents.set(document, sum);
    return sum;
  };

  Walk.prototype.of = function (object, job, depth, includes) {
    var walk = this;
    if (object.type === 'includepart') {
      var included = includedDocument(object, job.file);
      // Deeper includes fail when they are built.
      return included && includes < fields.LIMITS.includes ? this.ofDocument(included, job, includes + 1) : 1;
    }
    var most = 1;
    if (depth < REFERENCE_DEPTH) {
      Object.keys(object).forEach(function (key) {
        if (!Array.isArray(object[key])) return;
        object[key].forEach(function (vid) {
          var named = typeof vid === 'string' ? RAMU3D.csgOps.findObject(job.file, vid) : null;
          if (!named) return;
          if (!walk.objects.has(named)) {
            walk.objects.set(named, 1);
            walk.objects.set(named, walk.of(named, job, depth + 1, includes));
          }
          most = Math.max(most, walk.objects.get(named));
        });
      });
    }
    return copies.own(object, job) * most;
  };

  copies.nested = function (object, job) {
    return new Walk().of(object, job, 0, 0);
  };

  // The copies the objects of an (included) document make, summed.
  copies.included = function (document, job) {
    return new Walk().ofDocument(document, job, 0);
  };
})(typeof window !== 'undefined' ? window : self);
