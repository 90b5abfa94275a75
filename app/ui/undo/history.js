// The undo history's entries: full snapshots and one-span differences against the previous text. The same
// source runs in the history worker (built from this text) and, where no worker starts, on the page.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  function createHistory() {
    var DEFAULT_FULL_EVERY = 20;
    var DEFAULT_MAX_ENTRIES = 120;

    var history = { entries: [], index: -1, lastFull: '', fullEvery: DEFAULT_FULL_EVERY, maxEntries: DEFAULT_MAX_ENTRIES };

    function positive(value, fallback) {
      return typeof value === 'number' && value > 0 ? value : fallback;
    }

    history.configure = function (fullEvery, maxEntries) {
      history.fullEvery = positive(fullEvery, DEFAULT_FULL_EVERY);
      history.maxEntries = positive(maxEntries, DEFAULT_MAX_ENTRIES);
    };

    history.hunk = function (prev, next) {
      var n = Math.min(prev.length, next.length);
      var s = 0;
      while (s < n && prev.charCodeAt(s) === next.charCodeAt(s)) s++;
      if (s === n && prev.length === next.length) return null;
      var most = Math.min(prev.length - s, next.length - s);
      var e = 0;
      while (e < most && prev.charCodeAt(prev.length - 1 - e) === next.charCodeAt(next.length - 1 - e)) e++;
      return { s: s, e: prev.length - e, t: next.slice(s, next.length - e) };
    };

    history.applyHunk = function (full, h) {
      return full.slice(0, h.s) + h.t + full.slice(h.e);
    };

    history.fullAt = function (i) {
      var k = i;
      while (k > 0 && typeof history.entries[k].full !== 'string') k--;
      var text = history.entries[k].full;
      for (var j = k + 1; j <= i; j++) text = history.applyHunk(text, history.entries[j].h);
      return text;
    };

    history.state = function () {
      return { canUndo: history.index > 0, canRedo: history.index >= 0 && history.index < history.entries.length - 1 };
    };

    // An entry names the large contents its text refers to (refs), so that the page keeps only those.
    function entry(fields, refs) {
      if (refs && refs.length) fields.refs = refs;
      return fields;
    }

    // The numbers of the contents some entry names.
    history.held = function () {
      var held = [];
      history.entries.forEach(function (e) {
        (e.refs || []).forEach(function (ref) {
          if (held.indexOf(ref) === -1) held.push(ref);
        });
      });
      return held;
    };

    history.reset = function (raw, refs) {
      history.entries = [entry({ full: raw }, refs)];
      history.index = 0;
      history.lastFull = raw;
    };

    // Entries since the newest full one; a new entry is stored whole once fullEvery of them lie in between.
    function sinceFull() {
      var k = history.entries.length - 1;
      while (k > 0 && typeof history.entries[k].full !== 'string') k--;
      return history.entries.length - k;
    }

    history.commit = function (raw, refs) {
      if (raw === history.lastFull) return;
      history.entries.length = history.index + 1;
      var h = history.entries.length ? history.hunk(history.lastFull, raw) : null;
      history.entries.push(entry(h && sinceFull() < history.fullEvery ? { h: h } : { full: raw }, refs));
      history.index = history.entries.length - 1;
      history.lastFull = raw;
      while (history.entries.length > history.maxEntries && history.entries.length > 1) {
        var second = history.entries[1];
        if (typeof second.full !== 'string') history.entries[1] = entry({ full: history.applyHunk(history.entries[0].full, second.h) }, second.refs);
        history.entries.shift();
        history.index--;
      }
      if (history.index < 0) history.index = 0;
    };

    // The text of the new position, or null when the step would leave the history.
    history.step = function (delta) {
      var next = history.index + delta;
      if (history.index < 0 || next < 0 || next > history.entries.length - 1) return null;
      history.index = next;
      history.lastFull = history.fullAt(next);
      return history.lastFull;
    };

    return history;
  }

  function workerMain(create) {
    var history = create();
    self.onmessage = function (event) {
      var message = event.data || {};
      if (message.type === 'conf') history.configure(message.fullEvery, message.maxEntries);
      else if (message.type === 'reset' || message.type === 'commit') {
        history[message.type](message.raw, message.refs);
        // The page lets go of the contents no entry names once it knows this message was seen.
        if (typeof message.seq === 'number') self.postMessage({ type: 'held', refs: history.held(), seen: message.seq });
      } else if (message.type === 'step') {
        var text = history.step(message.delta);
        self.postMessage(text === null ? { type: 'denied' } : { type: 'applied', raw: text });
      } else return;
      var state = history.state();
      self.postMessage({ type: 'state', canUndo: state.canUndo, canRedo: state.canRedo });
    };
  }

  RAMU3D.undoHistory = {
    create: createHistory,
    workerSource: function () {
      return '(' + workerMain.toString() + ')(' + createHistory.toString() + ');';
    },
  };
})(typeof window !== 'undefined' ? window : self);
