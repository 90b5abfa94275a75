// The one list of object keys that hold ids, and which document operations follow each of them.
(function () {
  'use strict';

  // Operations that follow references: delete clean-up, merge import, the panel's dependents,
  // the engine router's colour sources and the MCP remove tool.
  var ALL = ['delete', 'merge', 'dependents', 'colours', 'mcpRemove'];
  var NO_MCP = ['delete', 'merge', 'dependents', 'colours'];
  var CAM = ['delete', 'merge', 'dependents'];
  var ATTACHMENT = ['merge', 'mcpRemove'];

  function field(key, shape, target, follows) {
    return { key: key, shape: shape, target: target, follows: follows };
  }

  // shape: "list" of ids, "single" id, or "innercuts" (records {vid, depth}, or plain ids in older documents).
  // target: "object", "attachment", or "nested" (ids of the included document).
  var FIELDS = [
    field('baseObjects', 'list', 'object', ALL),
    field('subtractObjects', 'list', 'object', ALL),
    field('intersectObjects', 'list', 'object', ALL),
    field('union', 'list', 'object', ALL),
    field('subtract', 'list', 'object', ALL),
    field('intersect', 'list', 'object', ALL),
    field('outcut', 'list', 'object', ALL),
    field('bottom', 'list', 'object', ALL),
    field('top', 'list', 'object', ALL),
    field('plates', 'list', 'object', NO_MCP),
    field('drehteile', 'list', 'object', NO_MCP),
    field('outershell', 'single', 'object', ALL),
    field('innercuts', 'innercuts', 'object', ALL),
    field('drillbit', 'single', 'object', CAM),
    field('drillbitInner', 'single', 'object', CAM),
    field('drillbitChamfer', 'single', 'object', CAM),
    field('drillbitThread', 'single', 'object', CAM),
    field('toolbit', 'single', 'object', CAM),
    field('slicer', 'single', 'object', CAM),
    field('attachmentVid', 'single', 'attachment', ['merge', 'colours', 'mcpRemove']),
    field('attachmentVids', 'list', 'attachment', ATTACHMENT),
    field('fontVid', 'single', 'attachment', ATTACHMENT),
    field('svgVid', 'single', 'attachment', ATTACHMENT),
    field('imageVid', 'single', 'attachment', ATTACHMENT),
    field('partvalueVids', 'list', 'nested', []),
  ];

  // Plain id entries of innercuts are an older form that the MCP remove tool does not follow.
  var PLAIN_INNERCUTS = NO_MCP;

  function innercutId(entry) {
    if (typeof entry === 'string') return entry;
    return entry !== null && typeof entry === 'object' ? entry.vid : undefined;
  }

  function followedFields(operation, target) {
    return FIELDS.filter(function (f) {
      return f.follows.indexOf(operation) !== -1 && f.target === (target || 'object');
    });
  }

  function innercutFollowed(entry, operation) {
    return typeof entry !== 'string' || PLAIN_INNERCUTS.indexOf(operation) !== -1;
  }

  function isId(value) {
    return typeof value === 'string' && value !== '';
  }

  // Ids the object refers to through the keys the operation follows, in key order, each once.
  function referencedIds(object, operation, target) {
    var ids = [];
    function add(id) {
      if (isId(id) && ids.indexOf(id) === -1) ids.push(id);
    }
    followedFields(operation, target).forEach(function (f) {
      var value = object[f.key];
      if (f.shape === 'single') add(value);
      else if (Array.isArray(value) && f.shape === 'list') value.forEach(add);
      else if (Array.isArray(value)) {
        value.forEach(function (entry) {
          if (innercutFollowed(entry, operation)) add(innercutId(entry));
        });
      }
    });
    return ids;
  }

  // Drops an object id from every key the operation follows: out of lists and innercuts, single keys emptied.
  function removeId(object, id, operation) {
    followedFields(operation, 'object').forEach(function (f) {
      var value = object[f.key];
      if (f.shape === 'single') {
        if (value === id) object[f.key] = '';
      } else if (Array.isArray(value)) {
        object[f.key] = value.filter(function (entry) {
          var entryId = f.shape === 'list' ? entry : innercutId(entry);
          return entryId !== id || (f.shape === 'innercuts' && !innercutFollowed(entry, operation));
        });
      }
    });
  }

  // Replaces every id the operation follows that the map (old id -> new id) names; innercut records in place.
  function renameIds(object, map, operation, target) {
    function renamed(id) {
      return typeof id === 'string' && map.has(id) ? map.get(id) : id;
    }
    followedFields(operation, target).forEach(function (f) {
      var value = object[f.key];
      if (f.shape === 'single') {
        if (typeof value === 'string') object[f.key] = renamed(value);
      } else if (Array.isArray(value)) {
        object[f.key] = value.map(function (entry) {
          if (f.shape === 'list' || typeof entry === 'string') return renamed(entry);
          if (entry !== null && typeof entry === 'object' && map.has(entry.vid)) entry.vid = map.get(entry.vid);
          return entry;
        });
      }
    });
  }

  function placeholderPattern(map) {
    var names = Array.from(map.keys()).map(RAMU3D.utils.escapeRegExp).join('|');
    return new RegExp('\\{\\{(' + names + ')(\\|\\d+)?\\}\\}', 'g');
  }

  // Placeholders {{id}} and {{id|n}} of a renamed id in every text anywhere in the value; with wholeTexts also
  // every text that is exactly a renamed id. Other text that merely contains an id stays as it is.
  function renameInTexts(value, map, wholeTexts) {
    if (!map.size) return;
    var pattern = placeholderPattern(map);
    (function walk(holder) {
      Object.keys(holder).forEach(function (key) {
        var item = holder[key];
        if (typeof item === 'string') {
          if (wholeTexts && map.has(item)) holder[key] = map.get(item);
          else if (item.indexOf('{{') !== -1) {
            holder[key] = item.replace(pattern, function (whole, id, digits) { return '{{' + map.get(id) + (digits || '') + '}}'; });
          }
        } else if (item !== null && typeof item === 'object') {
          walk(item);
        }
      });
    })(value);
  }

  RAMU3D.docrefs = {
    fields: FIELDS,
    innercutId: innercutId,
    referencedIds: referencedIds,
    removeId: removeId,
    renameIds: renameIds,
    renameInTexts: renameInTexts,
  };
})();
