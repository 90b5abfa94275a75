// The shared dropdown #wydropdown: short choice lists filled on demand from items of label markup and action script.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var ui = (RAMU3D.ui = RAMU3D.ui || {});

  function entry(item) {
    var record = typeof item === 'string' ? { text: item, action: item } : item || {};
    var label = record.key !== undefined ? record.key : record.text;
    var action = record.value !== undefined ? record.value : record.action;
    return { label: label === undefined || label === null ? '' : String(label), action: action ? String(action) : '' };
  }

  function groupList(group) {
    var ul = document.createElement('ul');
    group.forEach(function (item) {
      var e = entry(item);
      var li = document.createElement('li');
      li.innerHTML = e.label;
      // Actions are page-script text by design: they call handlers by their global path.
      if (e.action) li.setAttribute('onclick', e.action);
      ul.appendChild(li);
    });
    return ul;
  }

  function fill(menu, items) {
    if (typeof items === 'string') {
      menu.innerHTML = items;
      return;
    }
    menu.innerHTML = '';
    var list = Array.isArray(items) ? items : [];
    var groups = Array.isArray(list[0]) ? list : [list];
    groups.forEach(function (group) {
      if (Array.isArray(group)) menu.appendChild(groupList(group));
    });
  }

  // Opens the dropdown at the anchor, or closes it when it is open, whatever the call brings.
  ui.dropdown = function (anchor, items) {
    var menu = document.getElementById('wydropdown');
    if (!menu) return;
    if (menu._floatingHandle) {
      menu._floatingHandle.close();
      menu._floatingHandle = null;
      return;
    }
    fill(menu, items);
    menu.style.display = 'block';
    menu._floatingHandle = RAMU3D.utils.openFloatingMenu(menu, anchor, {
      placement: 'below-start',
      onClose: function () {
        menu._floatingHandle = null;
      },
    });
  };
})();
