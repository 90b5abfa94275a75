// Operations on a document record: new documents, adding objects from their defaults, look-up and delete.
(function () {
  'use strict';

  var utils = RAMU3D.utils;
  // A baked value is rounded like a placeholder without its own decimal places.
  var BAKED_PLACES = 15;
  // Types that carry settings, not a shape, and keep the colour of their default (none).
  var UNCOLOURED_TYPES = ['slicer', 'fdm', 'factory'];

  function objectsOf(file) {
    return file && Array.isArray(file.objects) ? file.objects : [];
  }

  function createNew() {
    var file = JSON.parse(JSON.stringify(RAMU3DnewfileJson));
    file.lastmodify = Date.now();
    if (!Array.isArray(file.attachments)) file.attachments = [];
    return file;
  }

  function firstOfType(file, type) {
    return objectsOf(file).find(function (object) {
      return object && object.type === type;
    });
  }

  function defaultFor(type, variant) {
    var fromLocale = utils.callIfFunction('RAMU3D.locale.getDefaultForType', type, variant);
    return fromLocale || firstOfType(utils.resolvePath('RAMU3D.template.ramu'), type) || null;
  }

  function addObject(file, type, variant, push) {
    var template = defaultFor(type, variant);
    if (!template) return null;
    var object = utils.cloneWithNewVid(template);
    object.name = template.name + ' ' + (objectsOf(file).length + 1);
    if (type === 'fdm') {
      var slicer = firstOfType(file, 'slicer');
      object.slicer = slicer ? slicer.vid : '';
    }
    if (UNCOLOURED_TYPES.indexOf(type) === -1) object.color = { color: utils.generateVibrantColor() };
    if (push !== false) {
      if (!Array.isArray(file.objects)) file.objects = [];
      file.objects.push(object);
      file.lastmodify = Date.now();
    }
    return object;
  }

  function getObject(file, id) {
    return objectsOf(file).find(function (object) {
      return object && object.vid === id;
    });
  }

  // Writes text in place of every placeholder the solver reads as the id's: the id, then nothing or "|" and
  // anything but "}".
  function bakeParameterRefs(value, id, text) {
    var keys = Array.isArray(value) ? value.map(function (_, i) {
      return i;
    }) : Object.keys(value).filter(function (key) {
      return key !== 'vid';
    });
    keys.forEach(function (key) {
      var item = value[key];
      if (typeof item === 'string' && item.charAt(0) === '=') {
        value[key] = RAMU3D.parameter.replacePlaceholders(item, function (placeholder) {
          return placeholder.split('|')[0] === id ? text : undefined;
        });
      } else if (item !== null && typeof item === 'object') {
        bakeParameterRefs(item, id, text);
      }
    });
  }

  // What the deleted parameter's placeholders read from now on. An expression that does not solve to a
  // finite number is written in parentheses, so that the expressions receiving it stay well formed.
  function bakedText(file, raw) {
    if (typeof raw !== 'string' || raw.charAt(0) !== '=') return RAMU3D.parameter.valueText(RAMU3D.parameter.readNumber(raw), BAKED_PLACES);
    var body = raw.slice(1).trim();
    var solved;
    try {
      solved = RAMU3D.parameter(file, raw);
    } catch (e) {
      solved = body;
    }
    if (typeof solved === 'number' && isFinite(solved)) return RAMU3D.parameter.valueText(solved, BAKED_PLACES);
    var text = typeof solved === 'string' ? solved : body;
    return text === '' ? '0' : '(' + text + ')';
  }

  function deleteObject(file, id) {
    var objects = objectsOf(file);
    var index = objects.findIndex(function (object) {
      return object && object.vid === id;
    });
    if (index === -1) return false;
    var removed = objects.splice(index, 1)[0];
    objects.forEach(function (object) {
      if (utils.isRecord(object)) RAMU3D.docrefs.removeId(object, id, 'delete');
    });
    if (removed.type === 'parameter' && utils.isRecord(removed.value) && Object.prototype.hasOwnProperty.call(removed.value, 'value')) {
      var text = bakedText(file, removed.value.value);
      objects.forEach(function (object) {
        if (object !== null && typeof object === 'object') bakeParameterRefs(object, id, text);
      });
    }
    file.lastmodify = Date.now();
    return true;
  }

  RAMU3D.doc = RAMU3D.doc || {};
  RAMU3D.doc.createNew = createNew;
  RAMU3D.doc.addObject = addObject;
  RAMU3D.doc.getObject = getObject;
  RAMU3D.doc.deleteObject = deleteObject;
  RAMU3D.doc.bakeParameterRefs = bakeParameterRefs;
})();
