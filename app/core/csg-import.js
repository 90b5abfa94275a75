// Imported STL meshes and included parts. An included part is a whole document embedded as an attachment,
// built as one solid with its important parameters overridden; built parts and solved documents are cached
// per context, keyed by attachment, change time and object count.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var cases = RAMU3D.csgOps.cases;
  var fields = RAMU3D.csgOps.fields;

  var PART_CACHE_SIZE = 48;
  var INCLUDE_CACHE_SIZE = 8;
  var DEFAULT_RESOLUTION = 32;

  RAMU3D.csgOps._partCache = new Map();
  RAMU3D.csgOps._includeCache = new Map();

  // Included parts being built right now, one inside the other.
  var includeDepth = 0;

  function attachmentsOf(file) {
    return file && Array.isArray(file.attachments) ? file.attachments : [];
  }

  function unite(solids) {
    return solids.reduce(function (result, solid) { return result.union(solid); }, new CSG());
  }

  cases.polygons = function (object, job) {
    var wanted = fields.ids(object.attachmentVids);
    var solids = [];
    attachmentsOf(job.file).forEach(function (attachment) {
      if (!attachment || attachment.filetype !== 'model/stl' || wanted.indexOf(attachment.vid) === -1) return;
      try {
        solids.push(RAMU3D.parseStlFromBase64(attachment.content));
      } catch (error) {
        console.error('STL parse error for vid', attachment.vid, error);
      }
    });
    return unite(solids);
  };

  // Overrides are solved against the including document; one that cannot be solved is used as it stands.
  function solvedOverrides(values, file) {
    return values.map(function (value) {
      if (value === null) return null;
      try {
        return RAMU3D.parameter(file, value);
      } catch (unsolvable) {
        return value;
      }
    });
  }

  function remember(cache, key, value, capacity) {
    if (cache.size >= capacity) cache.delete(cache.keys().next().value);
    cache.set(key, value);
  }

  function prepared(included, documentKey, overrides) {
    var cache = RAMU3D.csgOps._includeCache;
    if (!overrides && cache.has(documentKey)) return cache.get(documentKey);
    var copy = JSON.parse(JSON.stringify(included));
    if (overrides) {
      RAMU3D.utils.getImportantParams(copy).forEach(function (param, i) {
        if (overrides[i] === null || overrides[i] === undefined) return;
        if (!fields.isMissing(param, 'value') && typeof param.value === 'object') param.value.value = overrides[i];
        else param.value = { value: overrides[i] };
      });
    }
    var solved = RAMU3D.utils.resolveDropdowns(RAMU3D.parameter.solveAllObjects(copy));
    if (!overrides) remember(cache, documentKey, solved, INCLUDE_CACHE_SIZE);
    return solved;
  }

  cases.includepart = function (object, job) {
    var attachment = attachmentsOf(job.file).find(function (a) { return a && a.vid === object.attachmentVid && a.filetype === 'ramu'; });
    var included = attachment ? attachment.content : null;
    if (!included || !Array.isArray(included.objects)) return new CSG();
    var values = RAMU3D.utils.syncPartvalues(object, included).values;
    var overrides = values.some(function (value) { return value !== null; }) ? solvedOverrides(values, job.file) : null;
    var documentKey = [attachment.vid || 'novid', included.lastmodify || 0, included.objects.length].join('|');
    var partKey = [documentKey, job.resolution || DEFAULT_RESOLUTION, overrides ? JSON.stringify(overrides) : ''].join('|');
    var parts = RAMU3D.csgOps._partCache;
    if (parts.has(partKey)) {
      var stored = parts.get(partKey);
      parts.delete(partKey);
      parts.set(partKey, stored);
      return CSG.fromCompactBinary(stored);
    }
    if (includeDepth >= fields.LIMITS.includes) throw new Error('eingebundene Teile tiefer als ' + fields.LIMITS.includes + ' Ebenen verschachtelt');
    var document = prepared(included, documentKey, overrides);
    // Included parts of included parts multiply: bounded before any is built.
    fields.bounded(RAMU3D.csgOps.copies.included(document, job), fields.LIMITS.copies, 'Kopien durch eingebundene Teile');
    var part;
    includeDepth++;
    try {
      part = unite(document.objects
        .filter(function (child) { return child && child.visible !== false; })
        .map(function (child) { return RAMU3D.csgOps(document, child.vid, job.resolution); }));
    } finally {
      includeDepth--;
    }
    try {
      remember(parts, partKey, part.toCompactBinary(), PART_CACHE_SIZE);
    } catch (notStorable) {
      // the part is simply not cached
    }
    return part;
  };
})(typeof window !== 'undefined' ? window : self);
