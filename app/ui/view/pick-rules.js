// Decisions of picking and the on-view move that need no scene: which object a click selects, whether two taps
// make a double tap, and how a drag is constrained and on which plane it runs.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});

  var DOUBLE_TAP_MS = 300;
  var DOUBLE_TAP_PX = 20;

  // The nearest uid, unless it is the selection and another lies behind: then that one (repeated clicks alternate).
  function pickVid(uids, selected) {
    var distinct = [];
    uids.forEach(function (uid) {
      if (uid !== null && uid !== undefined && distinct.indexOf(uid) < 0) distinct.push(uid);
    });
    if (!distinct.length) return null;
    return distinct[0] === selected && distinct.length > 1 ? distinct[1] : distinct[0];
  }

  function isDoubleTap(last, tap) {
    if (!last.time || tap.time - last.time >= DOUBLE_TAP_MS) return false;
    if (Math.hypot(tap.x - last.x, tap.y - last.y) >= DOUBLE_TAP_PX) return false;
    return (last.uid || null) === (tap.uid || null);
  }

  function heldLock(held) {
    if (held.has('x')) return 'x';
    if (held.has('y') || held.has('z')) return 'y';
    return null;
  }

  function isExpression(value) {
    return typeof value === 'string' && value.charAt(0) === '=';
  }

  // z mode and axis lock of a drag, or null when an expression holds every axis the drag could move.
  // options: shift, armed, axis (the overlay's), held (the held-key lock), expressions {x, y, z} (bools).
  function dragMode(options) {
    var expressions = options.expressions;
    var zMode = !!options.shift || (options.armed && options.axis === 'z');
    if (zMode) return expressions.z ? null : { zMode: true, lock: null };
    var lock = options.armed ? (options.axis === 'x' || options.axis === 'y' ? options.axis : null) : options.held;
    if (lock) return expressions[lock] ? null : { zMode: false, lock: lock };
    if (expressions.x && expressions.y) return null;
    if (expressions.x) return { zMode: false, lock: 'y' };
    if (expressions.y) return { zMode: false, lock: 'x' };
    return { zMode: false, lock: null };
  }

  // Normal of the drag plane (vectors as {x, y, z}): upright and facing the camera in z mode, else kz.
  function planeNormal(zMode, camera, hit, kz) {
    if (!zMode) return { x: kz.x, y: kz.y, z: kz.z };
    var d = { x: hit.x - camera.x, y: hit.y - camera.y, z: hit.z - camera.z };
    var along = d.x * kz.x + d.y * kz.y + d.z * kz.z;
    var n = { x: d.x - along * kz.x, y: d.y - along * kz.y, z: d.z - along * kz.z };
    var lengthSq = n.x * n.x + n.y * n.y + n.z * n.z;
    if (lengthSq < 1e-12) return { x: 1, y: 0, z: 0 };
    var length = Math.sqrt(lengthSq);
    return { x: n.x / length, y: n.y / length, z: n.z / length };
  }

  function round3(value) {
    return Math.round(value * 1000) / 1000;
  }

  RAMU3D.viewPickRules = {
    pickVid: pickVid,
    isDoubleTap: isDoubleTap,
    heldLock: heldLock,
    isExpression: isExpression,
    dragMode: dragMode,
    planeNormal: planeNormal,
    round3: round3,
  };
})();
