// Drawing of the 2D editor, in CSS pixels: grid, axes, guides, contours, rulers and the guide value badge.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var geo = RAMU3D.editor2dGeometry;

  var RULER = geo.RULER;
  var FLASH_STROKE = 'rgba(255, 200, 0, 0.9)';
  var RULER_COLORS = {
    light: { background: '#f4f4f4', border: '#c3c3c6', ticks: '#9a9a9e', labels: '#55555a', marker: 'rgba(255,120,0,0.9)' },
    dark: { background: '#1c1c1e', border: '#3a3a3d', ticks: '#8e8e93', labels: '#b0b0b5', marker: 'rgba(255,149,0,0.9)' },
  };
  var GUIDE_COLORS = {
    light: { normal: 'rgba(200,40,200,0.75)', strong: '#c800c8', badge: 'rgba(200,40,200,0.82)' },
    dark: { normal: 'rgba(214,96,214,0.75)', strong: '#e87ae8', badge: 'rgba(160,40,160,0.85)' },
  };

  function isDark() {
    return !!(document.body && document.body.classList.contains('dark-mode'));
  }

  function labelText(value) {
    return String(geo.round3(value));
  }

  function line(ctx, x0, y0, x1, y1) {
    ctx.beginPath();
    ctx.moveTo(x0, y0);
    ctx.lineTo(x1, y1);
    ctx.stroke();
  }

  // Multiples of step whose screen position lies in [from, to] along one axis.
  function multiples(step, worldA, worldB) {
    var lo = Math.min(worldA, worldB);
    var hi = Math.max(worldA, worldB);
    var list = [];
    for (var k = Math.ceil(lo / step); k * step <= hi; k++) list.push(k);
    return list;
  }

  function drawGrid(ctx, s) {
    var step = geo.niceStep(10, s.view.scale);
    var topLeft = geo.toWorld(s.view, 0, 0);
    var bottomRight = geo.toWorld(s.view, s.width, s.height);
    ctx.strokeStyle = 'rgba(128,128,128,0.15)';
    ctx.lineWidth = 1;
    multiples(step, topLeft.x, bottomRight.x).forEach(function (k) {
      var x = geo.toScreen(s.view, k * step, 0).x;
      line(ctx, x, 0, x, s.height);
    });
    multiples(step, topLeft.y, bottomRight.y).forEach(function (k) {
      var y = geo.toScreen(s.view, 0, k * step).y;
      line(ctx, 0, y, s.width, y);
    });
  }

  function drawAxes(ctx, s) {
    ctx.lineWidth = 1.25;
    ctx.strokeStyle = 'rgba(0, 180, 0, 0.85)';
    line(ctx, 0, s.view.originY, s.width, s.view.originY);
    ctx.strokeStyle = 'rgba(0, 100, 230, 0.85)';
    line(ctx, s.view.originX, 0, s.view.originX, s.height);
  }

  function drawGuideLine(ctx, s, axis, pos, strong) {
    var colors = GUIDE_COLORS[isDark() ? 'dark' : 'light'];
    ctx.strokeStyle = strong ? colors.strong : colors.normal;
    ctx.lineWidth = 1;
    var p = geo.toScreen(s.view, pos, pos);
    if (axis === 'x') {
      var x = Math.round(p.x) + 0.5;
      line(ctx, x, 0, x, s.height);
    } else {
      var y = Math.round(p.y) + 0.5;
      line(ctx, 0, y, s.width, y);
    }
  }

  function drawGuides(ctx, s) {
    var guides = (s.doc && Array.isArray(s.doc.guides)) ? s.doc.guides : [];
    var drag = s.guideDrag;
    guides.forEach(function (guide, index) {
      if (drag && drag.index === index) return;
      drawGuideLine(ctx, s, guide.axis, guide.pos, guide === s.snappedGuide);
    });
    if (drag) drawGuideLine(ctx, s, drag.axis, drag.pos, true);
  }

  // Screen-space path of an object: its fallback path text, else its contour's outlines.
  function screenPath(s, entry, dx, dy) {
    var view = s.view;
    var path = new Path2D();
    if (entry.pathText) {
      var matrix = new DOMMatrix([view.scale, 0, 0, -view.scale, view.originX + dx * view.scale, view.originY - dy * view.scale]);
      path.addPath(new Path2D(entry.pathText), matrix);
      return path;
    }
    if (!entry.contour) return null;
    if (!entry.outlines) entry.outlines = entry.contour.getOutlinePaths();
    entry.outlines.forEach(function (outline) {
      outline.points.forEach(function (point, i) {
        var p = geo.toScreen(view, point.x + dx, point.y + dy);
        if (i === 0) path.moveTo(p.x, p.y);
        else path.lineTo(p.x, p.y);
      });
      path.closePath();
    });
    return path;
  }

  function drawContours(ctx, s) {
    var objects = (s.doc && Array.isArray(s.doc.objects)) ? s.doc.objects : [];
    var dark = isDark();
    objects.forEach(function (object) {
      if (!object || object.visible === false || !RAMU3D.is2DObjectType(object.type)) return;
      var entry = s.cache.get(object.vid);
      if (!entry) return;
      var live = s.live && s.live.vid === object.vid ? s.live : { dx: 0, dy: 0 };
      var path;
      try {
        path = screenPath(s, entry, live.dx, live.dy);
      } catch (e) {
        path = null;
      }
      if (!path) return;
      ctx.fillStyle = dark ? geo.darkColor(entry.color) : entry.color;
      ctx.fill(path, 'evenodd');
      ctx.strokeStyle = 'rgba(0,0,0,0.4)';
      ctx.lineWidth = 1;
      ctx.stroke(path);
      if (s.flash && s.flash.vid === object.vid && Date.now() < s.flash.until) {
        ctx.strokeStyle = FLASH_STROKE;
        ctx.lineWidth = 3;
        ctx.stroke(path);
      }
    });
  }

  function tickLength(k) {
    return k % 10 === 0 ? 11 : k % 5 === 0 ? 8 : 5;
  }

  function drawRulers(ctx, s) {
    var colors = RULER_COLORS[isDark() ? 'dark' : 'light'];
    var w = s.width, h = s.height;
    var inner = h - RULER;
    var major = geo.niceStep(50, s.view.scale);
    var minor = major / 10;
    ctx.fillStyle = colors.background;
    ctx.fillRect(0, inner, w, RULER);
    ctx.fillRect(0, 0, RULER, h);
    ctx.strokeStyle = colors.border;
    ctx.lineWidth = 1;
    line(ctx, 0, inner + 0.5, w, inner + 0.5);
    line(ctx, RULER - 0.5, 0, RULER - 0.5, h);

    ctx.font = '9px sans-serif';
    ctx.lineWidth = 1;
    var left = geo.toWorld(s.view, RULER, 0).x;
    var right = geo.toWorld(s.view, w, 0).x;
    multiples(minor, left, right).forEach(function (k) {
      var x = Math.round(geo.toScreen(s.view, k * minor, 0).x) + 0.5;
      ctx.strokeStyle = colors.ticks;
      line(ctx, x, inner, x, inner + tickLength(k));
      if (k % 10 !== 0) return;
      ctx.fillStyle = colors.labels;
      ctx.textAlign = 'center';
      ctx.textBaseline = 'top';
      ctx.fillText(labelText(k * minor), x, inner + 13);
    });
    var top = geo.toWorld(s.view, 0, 0).y;
    var bottom = geo.toWorld(s.view, 0, inner).y;
    multiples(minor, top, bottom).forEach(function (k) {
      var y = Math.round(geo.toScreen(s.view, 0, k * minor).y) + 0.5;
      ctx.strokeStyle = colors.ticks;
      line(ctx, RULER, y, RULER - tickLength(k), y);
      if (k % 10 !== 0) return;
      ctx.save();
      ctx.translate(9, y);
      ctx.rotate(-Math.PI / 2);
      ctx.fillStyle = colors.labels;
      ctx.textAlign = 'center';
      ctx.textBaseline = 'bottom';
      ctx.fillText(labelText(k * minor), 0, 0);
      ctx.restore();
    });

    var marker = s.marker;
    if (!marker) return;
    ctx.strokeStyle = colors.marker;
    if (marker.x > RULER) line(ctx, marker.x, inner, marker.x, h);
    if (marker.y >= RULER && marker.y < inner) line(ctx, 0, marker.y, RULER, marker.y);
  }

  function pill(ctx, x, y, width, height) {
    var r = height / 2;
    ctx.beginPath();
    ctx.arc(x + r, y + r, r, Math.PI / 2, (3 * Math.PI) / 2);
    ctx.arc(x + width - r, y + r, r, -Math.PI / 2, Math.PI / 2);
    ctx.closePath();
    ctx.fill();
  }

  function drawBadge(ctx, s) {
    var drag = s.guideDrag;
    if (!drag) return;
    var value = drag.index < 0 ? geo.round3(drag.pos) : geo.round3(drag.pos - drag.start);
    var text = (drag.index >= 0 && value > 0 ? '+' : '') + String(value);
    ctx.font = '20px sans-serif';
    var width = ctx.measureText(text).width + 28;
    var height = 36;
    var p = geo.toScreen(s.view, drag.pos, drag.pos);
    var x = drag.axis === 'x' ? p.x - width / 2 : 28;
    var y = drag.axis === 'x' ? 28 : p.y - height / 2;
    x = Math.min(Math.max(x, RULER + 4), s.width - 4 - width);
    y = Math.min(Math.max(y, 4), s.height - RULER - 4 - height);
    ctx.fillStyle = GUIDE_COLORS[isDark() ? 'dark' : 'light'].badge;
    pill(ctx, x, y, width, height);
    ctx.fillStyle = '#fff';
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillText(text, x + width / 2, y + height / 2);
  }

  function draw(ctx, s) {
    ctx.clearRect(0, 0, s.width, s.height);
    drawGrid(ctx, s);
    drawAxes(ctx, s);
    drawGuides(ctx, s);
    drawContours(ctx, s);
    drawRulers(ctx, s);
    drawBadge(ctx, s);
  }

  RAMU3D.editor2dDraw = { draw: draw, isDark: isDark };
})();
