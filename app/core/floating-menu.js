// Shows a page element as a floating menu next to an anchor, kept inside the window until it closes.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var utils = (RAMU3D.utils = RAMU3D.utils || {});

  // What fitting a menu into the window may set on it, given back when it closes.
  var FITTED = ['width', 'maxWidth', 'maxHeight', 'overflowY'];

  function horizontalAlign(placement) {
    if (placement === 'below-end' || placement === 'above-end') return 'end';
    if (placement === 'below-center' || placement === 'above-center') return 'center';
    return 'start';
  }

  function isScrollable(element) {
    var style = getComputedStyle(element);
    var scrolls = /(auto|scroll)/.test(style.overflowX) || /(auto|scroll)/.test(style.overflowY);
    return scrolls && (element.scrollHeight > element.clientHeight || element.scrollWidth > element.clientWidth);
  }

  function scrollableAncestors(menu) {
    var list = [];
    for (var node = menu.parentElement; node && node !== document.documentElement; node = node.parentElement) {
      if (isScrollable(node)) list.push(node);
    }
    return list;
  }

  // Position of a menu of size w x h next to the anchor rectangle in a window of W x H; a menu wider or taller
  // than the window gets the window's width or height (less the margins), and scrolls.
  function place(rect, w, h, W, H, options) {
    var below = options.placement.indexOf('below') === 0;
    var align = horizontalAlign(options.placement);
    var pad = options.pad;
    var width = null;
    var height = null;
    if (w > W - 2 * pad) {
      width = w = W - 2 * pad;
    }
    if (h > H - 2 * pad) {
      height = h = H - 2 * pad;
    }
    var top = below ? rect.bottom + options.offset : rect.top - options.offset - h;
    var left = align === 'end' ? rect.right - w : align === 'center' ? rect.left + rect.width / 2 - w / 2 : rect.left;
    if (left + w > W - pad) left = W - pad - w;
    if (left < pad) left = pad;
    if (below && top + h > H - pad) {
      var above = rect.top - options.offset - h;
      top = above >= pad ? above : Math.max(pad, H - pad - h);
    }
    if (top < pad) top = pad;
    return { top: top, left: left, width: width, height: height };
  }

  utils.openFloatingMenu = function (menu, anchor, opts) {
    if (!menu || !anchor) return null;
    opts = opts || {};
    var options = {
      placement: opts.placement || 'below-start',
      pad: opts.pad === undefined ? 6 : opts.pad,
      offset: opts.offset === undefined ? 4 : opts.offset,
      onClose: opts.onClose,
      closeOnOutside: opts.closeOnOutside !== false,
    };
    var closed = false;
    var frame = null;
    var ancestors = [];
    var resizes = null;

    var unfitted = FITTED.map(function (name) { return menu.style[name]; });
    var shownDisplay = menu.style.display;
    menu.style.position = 'fixed';
    menu.style.transform = 'none';
    menu.style.right = 'auto';
    menu.style.bottom = 'auto';
    if (shownDisplay === 'none' || shownDisplay === '') menu.style.display = 'block';

    function isHidden() {
      return menu.style.display === 'none' || getComputedStyle(menu).display === 'none';
    }

    function position() {
      frame = null;
      if (closed) return;
      if (!document.contains(menu) || !document.contains(anchor) || getComputedStyle(menu).display === 'none') {
        close();
        return;
      }
      menu.style.position = 'fixed';
      var rect = anchor.getBoundingClientRect();
      var box = menu.getBoundingClientRect();
      var spot = place(rect, box.width, box.height, window.innerWidth, window.innerHeight, options);
      if (spot.width !== null) {
        menu.style.width = spot.width + 'px';
        menu.style.maxWidth = spot.width + 'px';
      }
      if (spot.height !== null) {
        menu.style.maxHeight = spot.height + 'px';
        menu.style.overflowY = 'auto';
      }
      menu.style.top = spot.top + 'px';
      menu.style.left = spot.left + 'px';
    }

    function reposition() {
      if (frame !== null || closed) return;
      frame = requestAnimationFrame(position);
    }

    function onKey(event) {
      if (event.key === 'Escape') close();
    }

    // Waits one turn so the click's own handlers (which may hide the menu) run first.
    function onClick(event) {
      if (closed) return;
      setTimeout(function () {
        if (closed) return;
        if (isHidden()) close();
        else if (options.closeOnOutside && !menu.contains(event.target) && !anchor.contains(event.target)) close();
      }, 0);
    }

    function close() {
      if (closed) return;
      closed = true;
      if (frame !== null) cancelAnimationFrame(frame);
      frame = null;
      window.removeEventListener('scroll', reposition, true);
      window.removeEventListener('resize', reposition);
      document.removeEventListener('keydown', onKey, true);
      document.removeEventListener('click', onClick, true);
      ancestors.forEach(function (node) { node.removeEventListener('scroll', reposition, true); });
      ancestors = [];
      if (resizes) resizes.disconnect();
      FITTED.forEach(function (name, i) { menu.style[name] = unfitted[i]; });
      if (menu.style.display !== 'none') menu.style.display = 'none';
      if (typeof options.onClose === 'function') {
        try {
          options.onClose();
        } catch (error) {
          console.error(error);
        }
      }
    }

    window.addEventListener('scroll', reposition, true);
    window.addEventListener('resize', reposition);
    document.addEventListener('keydown', onKey, true);
    setTimeout(function () {
      if (!closed) document.addEventListener('click', onClick, true);
    }, 0);
    ancestors = scrollableAncestors(menu);
    ancestors.forEach(function (node) { node.addEventListener('scroll', reposition, true); });
    // A menu that grows or shrinks while open (rows added, another category shown) is placed again.
    if (typeof ResizeObserver === 'function') {
      resizes = new ResizeObserver(reposition);
      resizes.observe(menu);
    }
    // Placed at once: the next frame may be long in coming while the view is busy.
    position();
    return { close: close, reposition: reposition };
  };

  utils.openFloatingMenu.place = place;

  // A second press on the anchor closes the menu it opened; the handle is kept on the menu element.
  utils.toggleFloatingMenu = function (menu, anchor) {
    if (menu._floatingHandle) {
      menu._floatingHandle.close();
      menu._floatingHandle = null;
      return;
    }
    menu._floatingHandle = utils.openFloatingMenu(menu, anchor, {
      placement: 'below-start',
      onClose: function () { menu._floatingHandle = null; },
    });
  };
})();
