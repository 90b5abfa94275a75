// Pointer, touch and key input on the 3D view: selecting by click or tap, focusing, and moving the selected
// object by dragging it (written into its move field when the drag ends).
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var rules = RAMU3D.viewPickRules;

  var PREVIEW = '_preview_';
  var CLICK_SLOP_PX = 5;
  var SUPPRESS_MS = 500;
  var HIGHLIGHT = 0x333333;
  var TINY = 1e-6;

  function previewActive() {
    var preview = RAMU3D.panel && RAMU3D.panel.preview;
    return !!(preview && preview.isActive);
  }

  function editor() {
    return RAMU3D.editor2d || null;
  }

  var materialList = RAMU3D.viewMaterials.listOf;

  function uidOf(object) {
    for (var node = object; node; node = node.parent) {
      if (node.userData && node.userData.uid !== undefined) return node.userData.uid;
    }
    return null;
  }

  function shown(object) {
    for (var node = object; node; node = node.parent) {
      if (!node.visible) return false;
    }
    return true;
  }

  function create(view, motion) {
    var canvas = view.renderer.domElement;
    var raycaster = new THREE.Raycaster();
    var highlighted = null;
    var suppressUntil = 0;
    var down = { x: 0, y: 0 };
    var lastTap = { time: 0, x: 0, y: 0, uid: null };
    var armed = false;
    var axis = null;
    var held = new Set();
    var mods = { control: false, meta: false, shift: false };
    var drag = null;
    var overlay = RAMU3D.viewMoveOverlay.create(view.container, {
      onAxis: function (chosen) {
        axis = axis === chosen ? null : chosen;
        overlay.showAxis(axis);
      },
      onMain: function () { setMoveArmed(!armed); },
    });

    function hits(clientX, clientY) {
      var rect = canvas.getBoundingClientRect();
      var ndc = new THREE.Vector2(((clientX - rect.left) / rect.width) * 2 - 1, -((clientY - rect.top) / rect.height) * 2 + 1);
      raycaster.setFromCamera(ndc, view.camera);
      return raycaster.intersectObjects(view.scene.children, true).filter(function (hit) { return shown(hit.object); });
    }

    function suppressed() {
      return Date.now() < suppressUntil;
    }

    function tabNode() {
      return view.container ? view.container.closest('[data-ramu3d-tab]') : null;
    }

    function highlight(vid, on) {
      var mesh = vid !== null ? view.objects.get(vid) : null;
      if (!mesh) return;
      materialList(mesh.material).forEach(function (m) {
        if (m.emissive) m.emissive.setHex(on ? HIGHLIGHT : 0x000000);
      });
      view.requestDraw();
    }

    function selectObject(vid) {
      highlight(highlighted, false);
      highlighted = vid || null;
      view.selectedVid = highlighted;
      highlight(highlighted, true);
      updateMoveUi();
    }

    // A selection by the user also opens the object's item in the panel.
    function selectFromView(vid) {
      selectObject(vid);
      var node = vid ? tabNode() : null;
      if (node && RAMU3D.panel && typeof RAMU3D.panel.selectobject === 'function') {
        RAMU3D.panel.selectobject({ tabId: node.getAttribute('data-ramu3d-tab'), vid: vid });
      }
    }

    function pickSelect(clientX, clientY) {
      selectFromView(rules.pickVid(hits(clientX, clientY).map(function (hit) { return uidOf(hit.object); }), view.selectedVid));
    }

    function focusAt(clientX, clientY) {
      var floorParts = [view.floor.grid, view.floor.outline, view.floor.plate];
      var target = new THREE.Vector3(0, 0, 0);
      var list = hits(clientX, clientY);
      for (var i = 0; i < list.length; i++) {
        if (floorParts.indexOf(list[i].object) >= 0) break;
        if (uidOf(list[i].object) !== null) {
          target = list[i].point.clone();
          break;
        }
      }
      motion.focusAt(target);
    }

    function nearestUid(clientX, clientY) {
      var list = hits(clientX, clientY);
      for (var i = 0; i < list.length; i++) {
        var uid = uidOf(list[i].object);
        if (uid !== null) return uid;
      }
      return null;
    }

    function onTouchEnd(event) {
      event.preventDefault();
      if (event.changedTouches.length !== 1) return;
      var touch = event.changedTouches[0];
      var tap = { time: Date.now(), x: touch.clientX, y: touch.clientY, uid: nearestUid(touch.clientX, touch.clientY) };
      if (rules.isDoubleTap(lastTap, tap)) {
        focusAt(tap.x, tap.y);
        lastTap = { time: 0, x: 0, y: 0, uid: null };
        return;
      }
      if (motion.isRotating()) motion.stopRotation();
      lastTap = tap;
      if (!suppressed()) pickSelect(tap.x, tap.y);
    }

    function setMoveArmed(flag) {
      armed = !!flag;
      overlay.showArmed(armed);
      if (armed && axis === null) {
        axis = 'xy';
        overlay.showAxis(axis);
      }
    }

    function updateMoveUi() {
      var ed = editor();
      var editorSelection = ed && ed.isOpen && ed.isOpen() && ed.getSelectedVid && ed.getSelectedVid();
      var movable = !!(view.selectedVid && view.selectedVid !== PREVIEW) || !!editorSelection;
      var show = !previewActive() && movable;
      overlay.show(show);
      if (!show) setMoveArmed(false);
    }

    function setMoveUi2DMode(flag) {
      if (flag && axis === 'z') {
        axis = null;
        overlay.showAxis(axis);
      }
      overlay.hideZ(flag);
    }

    function trackAxisKey(event) {
      var key = String(event.key || '').toLowerCase();
      if (key !== 'x' && key !== 'y' && key !== 'z') return;
      if (event.type === 'keydown') held.add(key);
      else held.delete(key);
      if (drag && !drag.zMode) drag.lock = rules.heldLock(held);
      if (drag && event.type === 'keydown') event.preventDefault();
    }

    function trackModifier(event) {
      var on = event.type === 'keydown';
      if (event.key === 'Control') mods.control = on;
      else if (event.key === 'Shift') mods.shift = on;
      else if (event.key === 'Meta') {
        mods.meta = on;
        if (!on) {
          held.clear();
          mods.shift = false;
          if (drag && !drag.zMode) drag.lock = rules.heldLock(held);
        }
      }
    }

    function dragTarget(list) {
      var selected = view.selectedVid ? view.objects.get(view.selectedVid) : null;
      var own = selected ? list.find(function (hit) { return hit.object === selected; }) : null;
      if (own) return { hit: own, vid: view.selectedVid };
      for (var i = 0; i < list.length; i++) {
        var uid = uidOf(list[i].object);
        if (uid !== null && uid !== PREVIEW && view.objects.has(uid)) {
          selectFromView(uid);
          return { hit: list[i], vid: uid };
        }
      }
      return null;
    }

    function solvedMove(file, vid) {
      var base = { x: 0, y: 0, z: 0 };
      try {
        if (!RAMU3D.parameter || typeof RAMU3D.parameter.solveAllObjects !== 'function') return base;
        var solved = RAMU3D.parameter.solveAllObjects(JSON.parse(JSON.stringify(file)));
        var object = solved.objects.find(function (o) { return o && o.vid === vid; });
        var move = (object && object.move) || {};
        ['x', 'y', 'z'].forEach(function (k) {
          if (typeof move[k] === 'number' && isFinite(move[k])) base[k] = move[k];
        });
      } catch (e) {
        return { x: 0, y: 0, z: 0 };
      }
      return base;
    }

    function itemOf(node, vid) {
      if (!node) return null;
      return Array.prototype.find.call(node.querySelectorAll('#elementList .item'), function (item) {
        return item.getAttribute('data-vid') === vid;
      }) || null;
    }

    function openMoveSub(item) {
      var button = item ? item.querySelector('.icon-row .i-btn[data-sub="move"]') : null;
      if (button && RAMU3D.panel.object && typeof RAMU3D.panel.object.togglesub === 'function') RAMU3D.panel.object.togglesub(button);
    }

    function showField(key, value) {
      if (!drag.item) return;
      var sub = drag.item.querySelector('.subpanel[data-sub="move"]');
      var field = sub ? Array.prototype.find.call(sub.querySelectorAll('[data-key]'), function (element) {
        return element.getAttribute('data-key') === 'move.' + key;
      }) : null;
      if (field) field.value = rules.round3(value);
    }

    function guardContextMenu(event) {
      event.preventDefault();
      canvas.removeEventListener('contextmenu', guardContextMenu);
    }

    function onDragStart(event) {
      var modifier = event.ctrlKey || event.metaKey || mods.control || mods.meta;
      var allowed = event.button === 0 || event.pointerType === 'touch' || (event.button === 2 && modifier);
      if (!allowed || !(armed || modifier) || view.selectedVid === PREVIEW || previewActive()) return;
      var target = dragTarget(hits(event.clientX, event.clientY));
      if (!target) return;
      var mesh = view.objects.get(target.vid);
      var q = mesh.getWorldQuaternion(new THREE.Quaternion());
      var kx = new THREE.Vector3(1, 0, 0).applyQuaternion(q);
      var ky = new THREE.Vector3(0, 1, 0).applyQuaternion(q);
      var kz = new THREE.Vector3(0, 0, 1).applyQuaternion(q);
      var node = tabNode();
      var tabId = node ? node.getAttribute('data-ramu3d-tab') : null;
      var tab = tabId && RAMU3D.tabs ? RAMU3D.tabs[tabId] : null;
      var file = tab && tab.file;
      var object = file && Array.isArray(file.objects) ? file.objects.find(function (o) { return o && o.vid === target.vid; }) : null;
      if (!object) return;
      var move = object.move || {};
      var expressions = { x: rules.isExpression(move.x), y: rules.isExpression(move.y), z: rules.isExpression(move.z) };
      var mode = rules.dragMode({ shift: event.shiftKey, armed: armed, axis: axis, held: rules.heldLock(held), expressions: expressions });
      if (!mode) return;
      var normal = rules.planeNormal(mode.zMode, view.camera.position, target.hit.point, kz);
      var item = itemOf(node, target.vid);
      drag = {
        mesh: mesh, vid: target.vid, kx: kx, ky: ky, kz: kz,
        plane: new THREE.Plane().setFromNormalAndCoplanarPoint(new THREE.Vector3(normal.x, normal.y, normal.z), target.hit.point),
        zMode: mode.zMode, lock: mode.lock, grab: target.hit.point.clone(), start: mesh.position.clone(),
        rotating: motion.isRotating(), pointerId: event.pointerId, tabNode: node, tabId: tabId, document: file, object: object,
        expressions: expressions, base: solvedMove(file, target.vid), item: item,
      };
      openMoveSub(item);
      if (drag.rotating) motion.stopRotation();
      view.controls.enabled = false;
      try {
        canvas.setPointerCapture(event.pointerId);
      } catch (e) { /* capture is a convenience */ }
      canvas.style.cursor = mode.zMode ? 'ns-resize' : 'move';
      event.preventDefault();
      canvas.addEventListener('contextmenu', guardContextMenu);
    }

    function pointOnPlane(clientX, clientY) {
      var rect = canvas.getBoundingClientRect();
      var ndc = new THREE.Vector2(((clientX - rect.left) / rect.width) * 2 - 1, -((clientY - rect.top) / rect.height) * 2 + 1);
      raycaster.setFromCamera(ndc, view.camera);
      return raycaster.ray.intersectPlane(drag.plane, new THREE.Vector3());
    }

    function onDragMove(event) {
      if (!drag) return;
      var point = pointOnPlane(event.clientX, event.clientY);
      if (!point) return;
      var d = point.sub(drag.grab);
      if (drag.zMode) {
        var t = d.dot(drag.kz);
        drag.mesh.position.copy(drag.start).addScaledVector(drag.kz, t);
        if (!drag.expressions.z) showField('z', drag.base.z + t);
      } else {
        var tx = drag.lock === 'y' ? 0 : d.dot(drag.kx);
        var ty = drag.lock === 'x' ? 0 : d.dot(drag.ky);
        drag.mesh.position.copy(drag.start).addScaledVector(drag.kx, tx).addScaledVector(drag.ky, ty);
        if (!drag.expressions.x) showField('x', drag.base.x + tx);
        if (!drag.expressions.y) showField('y', drag.base.y + ty);
      }
      view.requestDraw();
      event.preventDefault();
    }

    function regenerate(file, vid) {
      try {
        RAMU3D.panel.editor.objectAndDependants(file, vid);
      } catch (e) {
        console.error('[RAMU3D] drag-move regeneration failed:', e);
      }
    }

    // Undo, open, an MCP edit or a merge may have replaced the open document during the drag.
    function stillOpen(record) {
      var tab = record.tabId && RAMU3D.tabs ? RAMU3D.tabs[record.tabId] : null;
      return !!(tab && tab.file === record.document && record.document.objects.indexOf(record.object) >= 0);
    }

    function writeMove(record, shift) {
      var move = record.object.move || (record.object.move = {});
      var wrote = false;
      ['x', 'y', 'z'].forEach(function (k) {
        if (shift[k] === undefined || record.expressions[k]) return;
        move[k] = rules.round3(record.base[k] + shift[k]);
        wrote = true;
      });
      return wrote;
    }

    function onDragEnd(event) {
      if (!drag) return;
      // The release's own place: the last move before it may not have reached the page yet (a cancel has none).
      if (event.type === 'pointerup') onDragMove(event);
      var record = drag;
      drag = null;
      if (armed) setMoveArmed(false);
      canvas.removeEventListener('contextmenu', guardContextMenu);
      try {
        canvas.releasePointerCapture(event.pointerId);
      } catch (e) { /* already released */ }
      canvas.style.cursor = '';
      if (record.rotating) motion.startRotation();
      view.controls.enabled = !motion.isRotating();

      var moved = record.mesh.position.clone().sub(record.start);
      var shift = record.zMode ? { z: moved.dot(record.kz) } : { x: moved.dot(record.kx), y: moved.dot(record.ky) };
      var tiny = Object.keys(shift).every(function (k) { return Math.abs(shift[k]) < TINY; });
      if (tiny || !stillOpen(record) || !writeMove(record, shift)) {
        record.mesh.position.copy(record.start);
        view.requestDraw();
        return;
      }
      record.document.lastmodify = Date.now();
      regenerate(record.document, record.vid);
      var ed = editor();
      if (ed && typeof ed.refresh === 'function') ed.refresh(record.document);
      if (!record.tabNode || !RAMU3D.panel || typeof RAMU3D.panel.refresh !== 'function') return;
      RAMU3D.panel.refresh(RAMU3D.get(record.tabNode));
      openMoveSub(itemOf(record.tabNode, record.vid));
    }

    canvas.addEventListener('pointerdown', function (event) {
      down.x = event.clientX;
      down.y = event.clientY;
    });
    canvas.addEventListener('pointerup', function (event) {
      var distance = Math.hypot(event.clientX - down.x, event.clientY - down.y);
      if (event.button === 0 && distance > CLICK_SLOP_PX) suppressUntil = Date.now() + SUPPRESS_MS;
      if (event.button === 2 && distance <= CLICK_SLOP_PX) focusAt(event.clientX, event.clientY);
    });
    canvas.addEventListener('click', function (event) {
      if (!suppressed()) pickSelect(event.clientX, event.clientY);
    });
    canvas.addEventListener('dblclick', function (event) {
      if (!suppressed()) focusAt(event.clientX, event.clientY);
    });
    canvas.addEventListener('touchend', onTouchEnd);
    canvas.addEventListener('touchstart', function (event) { event.preventDefault(); });
    document.addEventListener('keydown', trackAxisKey);
    document.addEventListener('keyup', trackAxisKey);
    document.addEventListener('keydown', trackModifier);
    document.addEventListener('keyup', trackModifier);
    window.addEventListener('blur', function () {
      held.clear();
      mods.control = mods.meta = mods.shift = false;
    });
    canvas.addEventListener('pointerdown', onDragStart);
    canvas.addEventListener('pointermove', onDragMove);
    canvas.addEventListener('pointerup', onDragEnd);
    canvas.addEventListener('pointercancel', onDragEnd);

    return {
      selectObject: selectObject,
      updateMoveUi: updateMoveUi,
      setMoveArmed: setMoveArmed,
      isMoveArmed: function () { return armed; },
      getMoveAxis: function () { return axis; },
      setMoveUi2DMode: setMoveUi2DMode,
      isDragging: function (vid) { return !!drag && (vid === undefined || drag.vid === vid); },
    };
  }

  RAMU3D.viewPicking = { create: create };
})();
