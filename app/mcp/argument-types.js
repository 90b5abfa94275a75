// Which JSON types the tools take: each argument as its tool's input schema announces it, and each field of an
// object as the document format and the type catalogue describe it. A refusal names the field by its path and
// the JSON types, so that an agent can mend its call; the tools check before they store anything.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  // A number may be an expression text, and the panel stores a text that reads as a number as that number, so
  // number and text fields take either. Null stands for "none" wherever a value may be left out; a switch is
  // true or false, an id a text.
  var VALUE = { types: ['string', 'number', 'null'] };
  var BOOL = { types: ['boolean'] };
  var ID = { types: ['string', 'null'] };
  // The defaults of the program's own objects leave some lists of references as the empty text.
  var IDS = { types: ['array', 'null'], items: { types: ['string'] }, emptyText: true };
  // An inner cut is a record of the cut's id and depth, or the plain id of older documents.
  var CUTS = { types: ['array', 'null'], items: { types: ['object', 'string'], members: { vid: ID, depth: VALUE } } };
  var REFERENCE_FIELDS = { single: ID, list: IDS, innercuts: CUTS };

  function record(members) {
    return { types: ['object', 'null'], members: members };
  }

  var XYZ = { x: VALUE, y: VALUE, z: VALUE };

  // The fields of objects as the document format gives them; `size` is the type's.
  var FORMAT_FIELDS = {
    vid: ID,
    type: { types: ['string'] },
    name: VALUE,
    visible: BOOL,
    color: record({ color: VALUE }),
    move: record({ x: VALUE, y: VALUE, z: VALUE, rotate: VALUE }),
    rotate: record(XYZ),
    lastmodify: { types: ['number'] },
    // The included part's overrides, by position: numbers, expression texts, or null for none.
    partvalues: { types: ['array', 'null'], items: VALUE },
  };

  function hasOwn(holder, key) {
    return Object.prototype.hasOwnProperty.call(holder, key);
  }

  function jsonType(value) {
    if (value === null) return 'null';
    if (Array.isArray(value)) return 'array';
    return typeof value === 'object' ? 'object' : typeof value;
  }

  // A member of a catalogue shape names its unit or its type ("ref:2d" an id, "string", choices "a|b", a colour,
  // a unit of a number).
  function shapeMember(text) {
    return /^ref:/.test(text) ? ID : VALUE;
  }

  function shapeMembers(shape) {
    var members = {};
    Object.keys(shape || {}).forEach(function (key) { members[key] = shapeMember(shape[key]); });
    return members;
  }

  function descriptorField(descriptor) {
    switch (descriptor.kind) {
      case 'bool':
        return BOOL;
      case 'ref':
        return ID;
      case 'refarray':
        return IDS;
      case 'object':
        return record(shapeMembers(descriptor.shape));
      case 'xyz':
        return record(XYZ);
      case 'xyz2d':
        return record(Object.assign({ x: VALUE, y: VALUE }, shapeMembers(descriptor.extra)));
      case 'array':
        return { types: ['array', 'null'], items: record(shapeMembers(descriptor.item)) };
      default:
        return VALUE;
    }
  }

  // The fields of an object of the type: the type's own from the catalogue (its size members each by its
  // descriptor), then those of the document format, which every reader follows where the two differ (the
  // catalogue calls an included part's overrides a record; they are a list), and its reference fields.
  function objectFields(type) {
    var catalogue = RAMU3D.mcpCatalogue;
    var own = catalogue.isKnownType(type) ? catalogue.catalogue.types[type].fields : {};
    var fields = {};
    Object.keys(own).forEach(function (key) {
      if (key !== 'size') fields[key] = descriptorField(own[key]);
    });
    Object.assign(fields, FORMAT_FIELDS);
    var size = {};
    Object.keys(own.size || {}).forEach(function (key) { size[key] = descriptorField(own.size[key]); });
    fields.size = record(size);
    RAMU3D.docrefs.fields.forEach(function (reference) { fields[reference.key] = REFERENCE_FIELDS[reference.shape]; });
    return fields;
  }

  function listed(types) {
    return types.length === 1 ? types[0] : types.slice(0, -1).join(', ') + ' oder ' + types[types.length - 1];
  }

  function typeFailure(path, allowed, given) {
    return { error: path + ' muss ' + listed(allowed) + ' sein, ist aber ' + given, feld: path };
  }

  // The refusal of a value whose JSON type is not among those allowed; null when it is.
  function mismatch(path, allowed, value) {
    var type = jsonType(value);
    return allowed.indexOf(type) === -1 ? typeFailure(path, allowed, type) : null;
  }

  function missing(path) {
    return { error: path + ' fehlt', feld: path };
  }

  // The first value below `value` whose JSON type its field does not take, as a refusal; null when all fit. Only
  // the members a field describes are looked at; others are the caller's own.
  function valueFailure(field, value, path) {
    var type = jsonType(value);
    if (field.types.indexOf(type) === -1 && !(field.emptyText && value === '')) return typeFailure(path, field.types, type);
    if (type === 'object' && field.members) return membersFailure(field.members, value, path);
    if (type === 'array' && field.items) {
      for (var i = 0; i < value.length; i++) {
        var item = valueFailure(field.items, value[i], path + '[' + i + ']');
        if (item) return item;
      }
    }
    return null;
  }

  function membersFailure(members, holder, path) {
    var keys = Object.keys(holder);
    for (var i = 0; i < keys.length; i++) {
      if (!hasOwn(members, keys[i])) continue;
      var failed = valueFailure(members[keys[i]], holder[keys[i]], path + '.' + keys[i]);
      if (failed) return failed;
    }
    return null;
  }

  // Arguments as the tool's input schema announces them: a missing required one by its text in `missingTexts`
  // (else "<name> fehlt"), one of another JSON type by its name and types.
  function argumentsFailure(schema, args, missingTexts) {
    var properties = schema.properties || {};
    var names = Object.keys(properties);
    for (var i = 0; i < names.length; i++) {
      var name = names[i];
      if (args[name] === undefined) {
        if ((schema.required || []).indexOf(name) === -1) continue;
        return missingTexts && hasOwn(missingTexts, name) ? { error: missingTexts[name] } : missing(name);
      }
      var wrong = mismatch(name, [properties[name].type], args[name]);
      if (wrong) return wrong;
    }
    return null;
  }

  // An object to be added, under the path "object"; its type is a catalogue type.
  function objectFailure(object) {
    return membersFailure(objectFields(object.type), object, 'object');
  }

  // A patch for `object`, under the path "patch": each member it gives by the field of the type the object
  // has after the merge. A patch's type must be a text; whether it is a catalogue type is the caller's check.
  function patchFailure(object, patch) {
    var wrongType = hasOwn(patch, 'type') ? mismatch('patch.type', ['string'], patch.type) : null;
    if (wrongType) return wrongType;
    var type = hasOwn(patch, 'type') ? patch.type : object.type;
    return membersFailure(objectFields(type), patch, 'patch');
  }

  RAMU3D.mcpArgumentTypes = {
    mismatch: mismatch,
    argumentsFailure: argumentsFailure,
    objectFailure: objectFailure,
    patchFailure: patchFailure,
  };
})(typeof window !== 'undefined' ? window : this);
