// The 2D editor: a flat drawing of the document's 2D objects over the 3D view, with grid, rulers, pan, zoom
// and selection. Contours come from the geometry engine; guides and moving live in editor2d/moves.js.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var geo = RAMU3D.editor2dGeometry;

  var RESOLUTION = 32;
  var DEBOUNCE_MS = 250;
  var FLASH_MS = 500;
  var FALLBACK_COLOR = '#888888';
  var CLICK_TRAVEL_PX = 4;
  var TAP_TRAVEL_PX = 10;
  var DOUBLE_TAP_MS = 300;
  var DOUBLE_TAP_PX = 20;
  // A window title bar over the view names its height in --ramu-titlebar-height: the drawing begins below it.
  var CANVAS_STYLE = 'position:absolute;top:var(--ramu-titlebar-height,0px);left:0;right:0;bottom:0;z-index:10;display:none;touch-action:none;' +
    'background:var(--ui-bg-right);cursor:default;user-select:none;';

  var s = {
    canvas: null, ctx: null, container: null, parent: null,
    open: false, doc: null, selectedVid: null,
    cache: new Map(),
    view: { scale: 1, originX: 0, originY: 0 },
    width: 1, height: 1,
    pan: { active: false, travel: 0, lastX: 0, lastY: 0 },
    pinch: null, pinchHappened: false, lastTap: { time: 0, x: 0, y: 0 },
    fetch: { timer: null, running: false, again: false, refit: false },
    flash: null, marker: null,
    guideDrag: null, drag: null, live: null, snappedGuide: null,
    keys: { control: false, meta: false },
    pressOnRuler: false, pressConsumed: false,
    touch: null,
  };
  var moves = null;

  function threem(name) {
    var view = RAMU3D.threem;
    return view && typeof view[name] === 'function' ? view[name].bind(view) : null;
  }

  function callView(name) {
    var fn = threem(name);
    return fn ? fn.apply(null, Array.prototype.slice.call(arguments, 1)) : undefined;
  }

  function redraw() {
    if (!s.open || !s.ctx) return;
    RAMU3D.editor2dDraw.draw(s.ctx, s);
  }

  function size() {
    var rect = s.parent.getBoundingClientRect();
    var ratio = Math.min(window.devicePixelRatio || 1, 2);
    var height = Math.max(0, rect.height - (parseFloat(getComputedStyle(s.canvas).top) || 0));
    s.width = rect.width;
    s.height = height;
    s.canvas.width = Math.max(1, Math.round(rect.width * ratio));
    s.canvas.height = Math.max(1, Math.round(height * ratio));
    s.canvas.style.width = rect.width + 'px';
    s.canvas.style.height = height + 'px';
    s.ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  }

  function fitView() {
    var contours = [];
    s.cache.forEach(function (entry) {
      if (entry.contour) contours.push(entry.contour);
    });
    s.view = geo.fit(geo.contoursBox(contours), s.width, s.height);
  }

  function objectsOf(doc) {
    return doc && Array.isArray(doc.objects) ? doc.objects : [];
  }

  function findObject(vid) {
    return objectsOf(s.doc).find(function (o) { return o && o.vid === vid; }) || null;
  }

  function isShown2D(object) {
    return !!object && object.visible !== false && RAMU3D.is2DObjectType(object.type);
  }

  function scheduleFetch(delay, refit) {
    if (refit) s.fetch.refit = true;
    clearTimeout(s.fetch.timer);
    s.fetch.timer = setTimeout(runFetch, delay === undefined ? DEBOUNCE_MS : delay);
  }

  function fetchDone() {
    s.fetch.running = false;
    if (s.open) {
      if (s.fetch.refit) {
        s.fetch.refit = false;
        fitView();
      }
      redraw();
    } else {
      s.fetch.refit = false;
    }
    if (s.fetch.again) {
      s.fetch.again = false;
      scheduleFetch();
    }
  }

  function runFetch() {
    s.fetch.timer = null;
    if (s.fetch.running) {
      s.fetch.again = true;
      return;
    }
    var doc = s.doc;
    var vids = objectsOf(doc).filter(isShown2D).map(function (o) { return o.vid; });
    var async = RAMU3D.async;
    if (!vids.length || !async || typeof async.generateCAGs !== 'function') {
      s.cache.clear();
      fetchDone();
      return;
    }
    s.fetch.running = true;
    async.generateCAGs(doc, vids, RESOLUTION, function (results) {
      s.cache.clear();
      (results || []).forEach(function (result) {
        var object = result && findObject(result.vid);
        if (!object) return;
        s.cache.set(result.vid, {
          contour: result.cag || null,
          pathText: result.cag ? null : geo.fallbackPath(object),
          color: (object.color && object.color.color) || FALLBACK_COLOR,
          visible: object.visible !== false,
        });
      });
      fetchDone();
    });
  }

  // Topmost shown 2D object whose contour holds the screen point.
  function hitTest(point) {
    var world = geo.toWorld(s.view, point.x, point.y);
    var objects = objectsOf(s.doc);
    for (var i = objects.length - 1; i >= 0; i--) {
      var object = objects[i];
      var entry = isShown2D(object) ? s.cache.get(object.vid) : null;
      if (entry && entry.contour && geo.containsPoint(entry.contour, world.x, world.y)) return object.vid;
    }
    return null;
  }

  function tabContext() {
    return s.container ? RAMU3D.get(s.container) : null;
  }

  function tabNode() {
    var ctx = tabContext();
    return ctx ? ctx.tabnode : null;
  }

  function itemOf(vid) {
    var node = tabNode();
    var pane = node ? node.querySelector('.right-pane') : null;
    return pane ? Array.prototype.find.call(pane.querySelectorAll('.item'), function (item) {
      return item.getAttribute('data-vid') === vid;
    }) || null : null;
  }

  function selectThroughPanel(vid) {
    var node = tabNode();
    if (node && RAMU3D.panel && typeof RAMU3D.panel.selectobject === 'function') {
      RAMU3D.panel.selectobject({ tabId: node.getAttribute('data-ramu3d-tab'), vid: vid });
    }
  }

  function local(clientX, clientY) {
    var rect = s.canvas.getBoundingClientRect();
    return { x: clientX - rect.left, y: clientY - rect.top };
  }

  function open(doc, vid) {
    if (doc) s.doc = doc;
    if (vid) s.selectedVid = vid;
    s.open = true;
    s.canvas.style.display = 'block';
    s.container.style.display = 'none';
    callView('pause');
    callView('setMoveUi2DMode', true);
    callView('updateMoveUi');
    size();
    fitView();
    redraw();
    scheduleFetch(0, true);
  }

  function close() {
    if (!s.open) return;
    s.open = false;
    s.selectedVid = null;
    moves.reset();
    s.pan.active = false;
    s.marker = null;
    s.canvas.style.display = 'none';
    s.container.style.display = '';
    callView('handleResize');
    callView('resume');
    callView('setMoveUi2DMode', false);
    callView('updateMoveUi');
  }

  function flash(vid) {
    s.flash = { vid: vid, until: Date.now() + FLASH_MS };
    (function frame() {
      redraw();
      if (s.flash && Date.now() < s.flash.until) requestAnimationFrame(frame);
    })();
  }

  function toggleClass(element, name, flag) {
    if (element) element.classList.toggle(name, flag);
  }

  function selectOnly(doc, vid) {
    if (!s.open) {
      open(doc, vid);
      return;
    }
    s.selectedVid = vid;
    callView('updateMoveUi');
    var node = tabNode();
    var list = node ? node.querySelector('#elementList') : null;
    if (list) {
      var last = list.querySelector('.lastactive');
      if (last) last.classList.toggle('lastactive');
      var active = list.querySelector('.active');
      if (active) {
        active.classList.toggle('active');
        active.classList.toggle('lastactive');
      }
    }
    var item = itemOf(vid);
    toggleClass(item, 'active');
    var pane = node ? node.querySelector('.right-pane') : null;
    var below = pane && pane.getBoundingClientRect().top >= s.canvas.getBoundingClientRect().bottom - 1;
    if (!below && RAMU3D.ui && typeof RAMU3D.ui.centerActiveInList === 'function') RAMU3D.ui.centerActiveInList();
    if (item) {
      var button = ['size', 'baseObjects', 'value', 'move'].map(function (sub) {
        return item.querySelector('.icon-row .i-btn[data-sub="' + sub + '"]');
      }).find(function (b) { return b && !b.classList.contains('marked'); });
      if (button) button.click();
    }
    if (s.cache.has(vid) && s.cache.get(vid).contour) flash(vid);
  }

  function deselect() {
    if (callView('isMoveArmed')) {
      moves.cancelDisarm();
      callView('setMoveArmed', false);
    }
    if (!s.selectedVid) return;
    var node = tabNode();
    if (node) node.querySelectorAll('#elementList .item').forEach(function (item) { item.classList.remove('active', 'lastactive'); });
    s.selectedVid = null;
    callView('setObjectPriority', null);
    callView('updateMoveUi');
  }

  function modifierHeld(event) {
    return !!(event.ctrlKey || event.metaKey || s.keys.control || s.keys.meta);
  }

  // A press: a guide grab, an object drag, or (left button, one finger) a pan.
  function press(point, options) {
    s.pressOnRuler = geo.onRuler(point.x, point.y, s.width, s.height);
    s.pressConsumed = true;
    if (moves.guideGrab(point) || moves.dragStart(point, options)) return;
    s.pressConsumed = false;
    s.pan = { active: options.pan, travel: 0, lastX: point.x, lastY: point.y };
  }

  function panTo(point) {
    var dx = point.x - s.pan.lastX;
    var dy = point.y - s.pan.lastY;
    s.pan.travel += Math.abs(dx) + Math.abs(dy);
    s.pan.lastX = point.x;
    s.pan.lastY = point.y;
    s.view.originX += dx;
    s.view.originY += dy;
  }

  function follow(point) {
    if (s.guideDrag) moves.guideMove(point);
    else if (s.drag) moves.dragMove(point);
    else if (s.pan.active) panTo(point);
  }

  function onMouseDown(event) {
    if (!s.open) return;
    var modifier = modifierHeld(event);
    if (!(event.button === 0 || (event.button === 2 && modifier))) return;
    press(local(event.clientX, event.clientY), { mouse: true, modifier: modifier, pan: event.button === 0 });
  }

  function onMouseMove(event) {
    if (!s.open) return;
    var point = local(event.clientX, event.clientY);
    s.marker = point;
    follow(point);
    s.canvas.style.cursor = moves.cursor(point);
    redraw();
  }

  function onMouseUp(event) {
    if (s.guideDrag) moves.guideRelease(local(event.clientX, event.clientY));
    else if (s.drag) moves.dragEnd();
    else s.pan.active = false;
  }

  function onMouseLeave() {
    if (s.guideDrag) moves.guideCancel();
    else if (s.drag) moves.dragEnd();
    s.pan.active = false;
    s.marker = null;
    redraw();
  }

  function onClick(event) {
    if (!s.open || s.pan.travel > CLICK_TRAVEL_PX || s.pressOnRuler || s.pressConsumed) return;
    var vid = hitTest(local(event.clientX, event.clientY));
    if (vid) selectThroughPanel(vid);
    else deselect();
  }

  function onContextMenu(event) {
    event.preventDefault();
    if (modifierHeld(event) || !s.open) return;
    if (!hitTest(local(event.clientX, event.clientY))) close();
  }

  function onWheel(event) {
    event.preventDefault();
    if (!s.open) return;
    var point = local(event.clientX, event.clientY);
    s.view = geo.zoomAbout(s.view, geo.wheelFactor(event.deltaY), point.x, point.y);
    redraw();
  }

  function touchPoint(touch) {
    return local(touch.clientX, touch.clientY);
  }

  function pinchStart(touches) {
    var a = touchPoint(touches[0]);
    var b = touchPoint(touches[1]);
    if (s.guideDrag) moves.guideCancel();
    if (s.drag) moves.dragEnd();
    s.pan.active = false;
    s.pinch = { distance: Math.hypot(a.x - b.x, a.y - b.y) || 1, scale: s.view.scale, mid: { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 } };
    s.pinchHappened = true;
  }

  function onTouchStart(event) {
    event.preventDefault();
    if (!s.open) return;
    if (event.touches.length >= 2) {
      pinchStart(event.touches);
      return;
    }
    var point = touchPoint(event.touches[0]);
    s.touch = { start: point, last: point, travel: 0 };
    s.pinchHappened = false;
    press(point, { mouse: false, modifier: false, pan: true });
    s.marker = point;
    redraw();
  }

  function onTouchMove(event) {
    event.preventDefault();
    if (!s.open || !event.touches.length) return;
    var first = touchPoint(event.touches[0]);
    s.marker = first;
    if (event.touches.length >= 2 && s.pinch) {
      var b = touchPoint(event.touches[1]);
      var scale = geo.clampScale(s.pinch.scale * Math.hypot(first.x - b.x, first.y - b.y) / s.pinch.distance);
      s.view = geo.zoomAbout(s.view, scale / s.view.scale, s.pinch.mid.x, s.pinch.mid.y);
    } else if (s.touch) {
      s.touch.travel += Math.abs(first.x - s.touch.last.x) + Math.abs(first.y - s.touch.last.y);
      s.touch.last = first;
      follow(first);
    }
    redraw();
  }

  function tapOnEmpty(point) {
    var now = Date.now();
    var last = s.lastTap;
    if (last.time && now - last.time < DOUBLE_TAP_MS && Math.hypot(point.x - last.x, point.y - last.y) < DOUBLE_TAP_PX) {
      s.lastTap = { time: 0, x: 0, y: 0 };
      close();
      return;
    }
    s.lastTap = { time: now, x: point.x, y: point.y };
  }

  function onTouchEnd(event) {
    event.preventDefault();
    if (!s.open) return;
    if (event.touches.length === 1) {
      // One finger left after a pinch: the pan goes on from it.
      s.pinch = null;
      var rest = touchPoint(event.touches[0]);
      s.touch = { start: rest, last: rest, travel: Infinity };
      s.pan = { active: true, travel: Infinity, lastX: rest.x, lastY: rest.y };
      return;
    }
    if (event.touches.length) return;
    var touch = s.touch;
    if (s.guideDrag) moves.guideRelease(touch ? touch.last : s.marker);
    else if (s.drag) moves.dragEnd();
    s.pan.active = false;
    if (touch && !s.pinchHappened && touch.travel <= TAP_TRAVEL_PX && !s.pressOnRuler) {
      if (hitTest(touch.last)) s.lastTap = { time: 0, x: 0, y: 0 };
      else tapOnEmpty(touch.last);
    }
    s.touch = null;
    s.pinch = null;
    s.pinchHappened = false;
    s.marker = null;
    redraw();
  }

  function onTouchCancel() {
    if (s.guideDrag) moves.guideCancel();
    else if (s.drag) moves.dragCancel();
    s.touch = null;
    s.pinch = null;
    s.pan.active = false;
    s.marker = null;
    redraw();
  }

  function typingTarget(element) {
    if (!element) return false;
    var tag = element.tagName;
    return tag === 'INPUT' || tag === 'TEXTAREA' || !!element.isContentEditable;
  }

  var ARROWS = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, 1], ArrowDown: [0, -1] };

  function onKeyDown(event) {
    if (event.key === 'Control') s.keys.control = true;
    if (event.key === 'Meta') s.keys.meta = true;
    if (moves.axisKey(event)) return;
    var arrow = ARROWS[event.key];
    if (!arrow || !s.open || s.drag || s.guideDrag || typingTarget(document.activeElement)) return;
    event.preventDefault();
    var selected = s.selectedVid ? findObject(s.selectedVid) : null;
    if (selected && selected.visible !== false) {
      moves.nudge(selected, arrow, event.shiftKey);
      return;
    }
    s.view.originX += arrow[0] * 0.1 * s.width;
    s.view.originY += arrow[1] * 0.1 * s.height;
    redraw();
  }

  function onKeyUp(event) {
    if (event.key === 'Control') s.keys.control = false;
    if (event.key === 'Meta') s.keys.meta = false;
    moves.axisKey(event);
  }

  function listen() {
    var canvas = s.canvas;
    canvas.addEventListener('mousedown', onMouseDown);
    canvas.addEventListener('mousemove', onMouseMove);
    canvas.addEventListener('mouseup', onMouseUp);
    canvas.addEventListener('mouseleave', onMouseLeave);
    canvas.addEventListener('click', onClick);
    canvas.addEventListener('contextmenu', onContextMenu);
    canvas.addEventListener('wheel', onWheel, { passive: false });
    canvas.addEventListener('touchstart', onTouchStart, { passive: false });
    canvas.addEventListener('touchmove', onTouchMove, { passive: false });
    canvas.addEventListener('touchend', onTouchEnd, { passive: false });
    canvas.addEventListener('touchcancel', onTouchCancel);
    document.addEventListener('keydown', onKeyDown);
    document.addEventListener('keyup', onKeyUp);
    window.addEventListener('blur', function () {
      s.keys.control = s.keys.meta = false;
    });
    var resized = function () {
      if (!s.open) return;
      size();
      redraw();
    };
    if (typeof ResizeObserver === 'function') new ResizeObserver(resized).observe(s.parent);
    else window.addEventListener('resize', resized);
  }

  function initialize(container) {
    s.container = container;
    s.parent = container.parentElement || container;
    s.canvas = document.createElement('canvas');
    s.canvas.id = 'editor2d-canvas';
    s.canvas.setAttribute('style', CANVAS_STYLE);
    s.parent.appendChild(s.canvas);
    s.ctx = s.canvas.getContext('2d');
    moves = RAMU3D.editor2dMoves.create(s, {
      redraw: redraw,
      scheduleFetch: scheduleFetch,
      hitTest: hitTest,
      findObject: findObject,
      itemOf: itemOf,
      tabContext: tabContext,
      selectThroughPanel: selectThroughPanel,
      callView: callView,
    });
    size();
    listen();
  }

  RAMU3D.editor2d = {
    initialize: initialize,
    open: open,
    close: close,
    // The contours are worked out only for an open editor (opening fetches them): each is a solve and a
    // copy of the document, which at the page's start and every arriving mesh kept the view waiting.
    refresh: function (doc) {
      if (doc) s.doc = doc;
      if (s.open) scheduleFetch();
      else s.cache.clear();
    },
    selectOnly: selectOnly,
    isOpen: function () { return s.open; },
    redraw: redraw,
    getSelectedVid: function () { return s.selectedVid; },
  };
})();
