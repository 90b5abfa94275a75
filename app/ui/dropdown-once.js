// Menu add-ons append their rows to the next dropdown only: the one-shot replacement puts the dropdown back
// before it draws, so each add-on's row lands once, after those of the add-ons that wrapped before it.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var ui = (RAMU3D.ui = RAMU3D.ui || {});

  // rowFor() answers the row (or a list of rows) to append to the first group, or nothing.
  ui.appendToNextDropdown = function (rowFor) {
    var previous = ui.dropdown;
    ui.dropdown = function (anchor, rows) {
      ui.dropdown = previous;
      if (Array.isArray(rows) && Array.isArray(rows[0])) {
        var found = rowFor();
        if (found) Array.prototype.push.apply(rows[0], [].concat(found));
      }
      return previous.call(this, anchor, rows);
    };
  };
})();
