// Script blocks the page holds without running them while it starts (their type is not JavaScript): each runs
// once, when its first user asks for it, so code no start needs does not hold up the first frame.
(function () {
  var LATE_TYPE = 'text/x-ramu-late';
  var ran = {};

  RAMU3D.lateBlocks = {
    TYPE: LATE_TYPE,

    // Runs the waiting block `id` now, once; false where the page holds no such block.
    run: function (id) {
      if (ran[id]) return true;
      var element = typeof document !== 'undefined' ? document.getElementById(id) : null;
      if (!element || element.type !== LATE_TYPE) return false;
      ran[id] = true;
      var script = document.createElement('script');
      script.textContent = element.textContent;
      document.head.appendChild(script);
      script.remove();
      return true;
    },
  };
})();
