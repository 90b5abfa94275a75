// What a change reaches: the visible objects built on an object, and the users of a parameter.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var object = ((RAMU3D.panel = RAMU3D.panel || {}).object = RAMU3D.panel.object || {});

  // A damaged document may hold a reference cycle; the walks end at this depth whatever they meet.
  var MAX_DEPTH = 100;
  var VIEW_RESOLUTION = RAMU3D.panel.VIEW_RESOLUTION;

  function objectsOf(file) {
    return file && Array.isArray(file.objects) ? file.objects.filter(Boolean) : [];
  }

  function isVisible(target) {
    return Boolean(target) && target.visible !== false;
  }

  function placeholder(vid) {
    return new RegExp('\\{\\{' + RAMU3D.utils.escapeRegExp(vid) + '(\\|\\d+)?\\}\\}');
  }

  // Hidden objects (outlines, cut shapes) are walked through but not listed: they have no mesh of their own.
  object.findDependentObjects = function (file, vid, visited, depth) {
    visited = visited || new Set();
    depth = depth || 0;
    if (depth > MAX_DEPTH) return [];
    var found = [];
    objectsOf(file).forEach(function (other) {
      if (other.vid === vid || visited.has(other.vid)) return;
      if (RAMU3D.docrefs.referencedIds(other, 'dependents').indexOf(vid) === -1) return;
      visited.add(other.vid);
      if (isVisible(other)) found.push(other.vid);
      found = found.concat(object.findDependentObjects(file, other.vid, visited, depth + 1));
    });
    return found;
  };

  object.objectUsesParameter = function (target, parameterVid) {
    return placeholder(parameterVid).test(JSON.stringify(target));
  };

  object.findObjectsUsingParameter = function (file, parameterVid, depth) {
    var users = [];
    objectsOf(file).forEach(function (other) {
      if (other.type === 'parameter' || !object.objectUsesParameter(other, parameterVid)) return;
      if (isVisible(other)) users.push(other.vid);
      else users = users.concat(object.findDependentObjects(file, other.vid, new Set(), (depth || 0) + 1));
    });
    return users;
  };

  function request(file, vid) {
    var target = RAMU3D.doc.getObject(file, vid);
    if (isVisible(target)) RAMU3D.async.requestView(file, vid, VIEW_RESOLUTION);
  }

  // The view queue keeps only the newest waiting request per object, so repeated requests here coalesce.
  object.regenerateParameterChain = function (file, parameterVid, visited, depth) {
    visited = visited || new Set();
    depth = depth || 0;
    if (depth > MAX_DEPTH) return;
    object.findObjectsUsingParameter(file, parameterVid, depth).forEach(function (user) {
      if (visited.has(user)) return;
      visited.add(user);
      request(file, user);
      object.findDependentObjects(file, user, new Set(), depth + 1).forEach(function (dependant) {
        if (visited.has(dependant)) return;
        request(file, dependant);
        object.regenerateParameterChain(file, dependant, visited, depth + 1);
      });
    });
  };
})();
