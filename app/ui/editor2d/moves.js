// Guides pulled from the rulers, dragging 2D objects with edge snapping, and nudging with the arrow keys.
// Works on the 2D editor's state; a drag or guide change is written only into the document that is still open.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var geo = RAMU3D.editor2dGeometry;

  var GRAB_PX = 5;
  var DISARM_MS = 2000;

  var isExpression = RAMU3D.viewPickRules.isExpression;

  function numberOf(value) {
    if (isExpression(value)) return 0;
    var n = typeof value === 'number' ? value : parseFloat(value);
    return isFinite(n) ? n : 0;
  }

  function moveInput(item, axis) {
    var sub = item ? item.querySelector('.subpanel[data-sub="move"]') : null;
    return sub ? Array.prototype.find.call(sub.querySelectorAll('[data-key]'), function (element) {
      return element.getAttribute('data-key') === 'move.' + axis;
    }) || null : null;
  }

  // s: the editor's state; env: its helpers (redraw, scheduleFetch, hitTest, findObject, itemOf, tabContext,
  // selectThroughPanel, callView).
  function create(s, env) {
    var held = new Set();
    var disarmTimer = null;

    function guides() {
      return s.doc && Array.isArray(s.doc.guides) ? s.doc.guides : [];
    }

    // Undo, open, an MCP edit or a merge may have replaced the document meanwhile.
    function isOpenDocument(doc) {
      var ctx = env.tabContext();
      var tab = ctx && RAMU3D.tabs ? RAMU3D.tabs[ctx.tabid] : null;
      return !!(doc && tab && tab.file === doc);
    }

    function cancelDisarm() {
      clearTimeout(disarmTimer);
      disarmTimer = null;
    }

    function startDisarm() {
      cancelDisarm();
      disarmTimer = setTimeout(function () {
        disarmTimer = null;
        env.callView('setMoveArmed', false);
      }, DISARM_MS);
    }

    function worldAlong(axis, point) {
      var world = geo.toWorld(s.view, point.x, point.y);
      return axis === 'x' ? world.x : world.y;
    }

    // Coordinates along the axis of every contour vertex inside the visible world rectangle.
    function vertexCoords(axis) {
      var a = geo.toWorld(s.view, 0, s.height);
      var b = geo.toWorld(s.view, s.width, 0);
      var coords = [];
      (s.doc && Array.isArray(s.doc.objects) ? s.doc.objects : []).forEach(function (object) {
        if (!object || object.visible === false || !RAMU3D.is2DObjectType(object.type)) return;
        var entry = s.cache.get(object.vid);
        if (!entry || !entry.contour) return;
        entry.contour.sides.forEach(function (side) {
          [side.vertex0.pos, side.vertex1.pos].forEach(function (p) {
            if (p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y) coords.push(axis === 'x' ? p.x : p.y);
          });
        });
      });
      return coords;
    }

    function nearestGuide(point) {
      var best = null;
      guides().forEach(function (guide, index) {
        var p = geo.toScreen(s.view, guide.pos, guide.pos);
        var distance = guide.axis === 'x' ? Math.abs(p.x - point.x) : Math.abs(p.y - point.y);
        if (distance <= GRAB_PX && (!best || distance < best.distance)) best = { index: index, guide: guide, distance: distance };
      });
      return best;
    }

    function guideGrab(point) {
      if (!s.open) return false;
      var axis = geo.rulerAxis(point.x, point.y, s.width, s.height);
      if (axis) {
        var pos = worldAlong(axis, point);
        s.guideDrag = { axis: axis, pos: pos, index: -1, start: pos, doc: s.doc };
      } else {
        var near = nearestGuide(point);
        if (!near) return false;
        s.guideDrag = { axis: near.guide.axis, pos: near.guide.pos, index: near.index, start: near.guide.pos, doc: s.doc };
      }
      env.redraw();
      return true;
    }

    function guideMove(point) {
      var drag = s.guideDrag;
      drag.pos = geo.snapGuide(worldAlong(drag.axis, point), vertexCoords(drag.axis), s.view.scale);
    }

    function guideRelease(point) {
      var drag = s.guideDrag;
      s.guideDrag = null;
      var overRuler = !!point && geo.onRuler(point.x, point.y, s.width, s.height);
      if ((drag.index < 0 && overRuler) || !isOpenDocument(drag.doc)) {
        env.redraw();
        return;
      }
      var doc = drag.doc;
      if (!Array.isArray(doc.guides)) doc.guides = [];
      if (drag.index < 0) doc.guides.push({ axis: drag.axis, pos: drag.pos });
      else if (overRuler) doc.guides.splice(drag.index, 1);
      else doc.guides[drag.index].pos = drag.pos;
      doc.lastmodify = Date.now();
      env.redraw();
    }

    function guideCancel() {
      s.guideDrag = null;
      env.redraw();
    }

    function dragStart(point, options) {
      var armed = !!env.callView('isMoveArmed');
      if (!(armed || (options.mouse && options.modifier)) || !s.doc) return false;
      var vid = env.hitTest(point);
      if (!vid) return false;
      if (vid !== s.selectedVid) env.selectThroughPanel(vid);
      var object = env.findObject(vid);
      var move = (object && object.move) || {};
      if (!object || object.visible === false || (isExpression(move.x) && isExpression(move.y))) return false;
      cancelDisarm();
      held.clear();
      var axis = env.callView('getMoveAxis') || null;
      s.drag = {
        vid: vid, doc: s.doc, object: object, start: geo.toWorld(s.view, point.x, point.y),
        baseX: numberOf(move.x), baseY: numberOf(move.y), xExpression: isExpression(move.x), yExpression: isExpression(move.y),
        baseAxis: axis, axis: axis, liveX: 0, liveY: 0, moved: false,
      };
      return true;
    }

    function showProvisional(drag) {
      var item = env.itemOf(drag.vid);
      var x = moveInput(item, 'x');
      var y = moveInput(item, 'y');
      if (x && !drag.xExpression) x.value = geo.round3(drag.baseX + drag.liveX);
      if (y && !drag.yExpression) y.value = geo.round3(drag.baseY + drag.liveY);
    }

    function dragMove(point) {
      var drag = s.drag;
      var world = geo.toWorld(s.view, point.x, point.y);
      var dx = drag.axis === 'y' ? 0 : world.x - drag.start.x;
      var dy = drag.axis === 'x' ? 0 : world.y - drag.start.y;
      s.snappedGuide = null;
      var entry = s.cache.get(drag.vid);
      if (guides().length && entry && entry.contour) {
        var bounds = entry.contour.getBounds();
        var box = { minX: bounds[0].x, minY: bounds[0].y, maxX: bounds[1].x, maxY: bounds[1].y };
        var snapped = geo.snapEdges(box, dx, dy, guides(), drag.axis, s.view.scale);
        dx = snapped.dx;
        dy = snapped.dy;
        s.snappedGuide = snapped.guide;
      }
      drag.liveX = drag.xExpression ? 0 : dx;
      drag.liveY = drag.yExpression ? 0 : dy;
      drag.moved = true;
      s.live = { vid: drag.vid, dx: drag.liveX, dy: drag.liveY };
      showProvisional(drag);
      env.redraw();
    }

    function regenerate(doc, vid) {
      try {
        RAMU3D.panel.editor.objectAndDependants(doc, vid);
      } catch (e) {
        console.error('[editor2d] move regeneration failed:', e);
      }
    }

    function openMoveSub(vid) {
      var item = env.itemOf(vid);
      var button = item ? item.querySelector('.icon-row .i-btn[data-sub="move"]') : null;
      if (button && RAMU3D.panel.object && typeof RAMU3D.panel.object.togglesub === 'function') RAMU3D.panel.object.togglesub(button);
    }

    // Ends the running drag's state and answers it.
    function stopDrag() {
      var drag = s.drag;
      s.drag = null;
      s.live = null;
      s.snappedGuide = null;
      held.clear();
      return drag;
    }

    function dragEnd() {
      var drag = stopDrag();
      if (!drag.moved || !isOpenDocument(drag.doc) || drag.doc.objects.indexOf(drag.object) < 0) {
        env.redraw();
        startDisarm();
        return;
      }
      var move = drag.object.move || (drag.object.move = {});
      if (!drag.xExpression) move.x = geo.round3(drag.baseX + drag.liveX);
      if (!drag.yExpression) move.y = geo.round3(drag.baseY + drag.liveY);
      drag.doc.lastmodify = Date.now();
      regenerate(drag.doc, drag.vid);
      env.scheduleFetch(0);
      var ctx = env.tabContext();
      if (ctx && RAMU3D.panel && typeof RAMU3D.panel.refresh === 'function') RAMU3D.panel.refresh(ctx);
      openMoveSub(drag.vid);
      env.redraw();
      startDisarm();
    }

    // A cancelled touch: the drag ends where it began, nothing is written and the panel shows the stored values.
    function dragCancel() {
      var drag = stopDrag();
      var item = env.itemOf(drag.vid);
      [['x', drag.xExpression], ['y', drag.yExpression]].forEach(function (axis) {
        var input = moveInput(item, axis[0]);
        if (input && !axis[1]) input.value = input.getAttribute('data-value');
      });
      env.redraw();
      startDisarm();
    }

    // X, Y and Z keys steer a running drag; true when the key was one of them.
    function axisKey(event) {
      var key = String(event.key || '').toLowerCase();
      if (key !== 'x' && key !== 'y' && key !== 'z') return false;
      if (event.type === 'keyup' && !s.drag) {
        held.clear();
        return true;
      }
      if (!s.drag) return false;
      if (event.type === 'keydown') {
        held.add(key);
        event.preventDefault();
      } else {
        held.delete(key);
      }
      s.drag.axis = held.has('x') ? 'x' : held.has('y') || held.has('z') ? 'y' : s.drag.baseAxis;
      return true;
    }

    function nudge(object, arrow, shift) {
      var axis = arrow[0] ? 'x' : 'y';
      var step = (arrow[0] || arrow[1]) * (shift ? 10 : 1);
      var moveAxis = env.callView('getMoveAxis');
      if ((moveAxis === 'x' && axis === 'y') || (moveAxis === 'y' && axis === 'x')) return;
      var current = object.move ? object.move[axis] : undefined;
      if (isExpression(current)) return;
      var input = moveInput(env.itemOf(object.vid), axis);
      if (!input) return;
      input.value = geo.round3(numberOf(current) + step);
      RAMU3D.panel.oninput(input);
      if (env.callView('isMoveArmed')) startDisarm();
    }

    function cursor(point) {
      if (s.guideDrag) return s.guideDrag.axis === 'x' ? 'col-resize' : 'row-resize';
      if (s.drag || s.pan.active) return 'default';
      var near = nearestGuide(point);
      return near ? (near.guide.axis === 'x' ? 'col-resize' : 'row-resize') : 'default';
    }

    return {
      guideGrab: guideGrab,
      guideMove: guideMove,
      guideRelease: guideRelease,
      guideCancel: guideCancel,
      dragStart: dragStart,
      dragMove: dragMove,
      dragEnd: dragEnd,
      dragCancel: dragCancel,
      axisKey: axisKey,
      nudge: nudge,
      cursor: cursor,
      cancelDisarm: cancelDisarm,
      reset: function () {
        s.guideDrag = null;
        s.drag = null;
        s.live = null;
        s.snappedGuide = null;
        cancelDisarm();
      },
    };
  }

  RAMU3D.editor2dMoves = { create: create };
})();
