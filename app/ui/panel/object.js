// Panel items: one collapsible list entry per object, the editor kind of each field, labels and item state.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var panel = (RAMU3D.panel = RAMU3D.panel || {});
  var object = (panel.object = panel.object || {});

  // The resolution of the meshes the panel asks the view for after a change; every panel script reads it here.
  panel.VIEW_RESOLUTION = 32;

  var HIDDEN = ['vid', 'lastmodify', 'type', 'visible', 'attachmentVid', 'partvalues', 'partvalueVids', 'fontVid', 'svgVid', 'imageVid'];
  var LIST_REFS = ['baseObjects', 'subtractObjects', 'intersectObjects', 'union', 'subtract', 'intersect', 'outcut', 'innercuts',
    'bottom', 'top', 'plates', 'drehteile'];
  var SINGLE_REFS = ['outershell', 'drillbit', 'drillbitInner', 'drillbitChamfer', 'drillbitThread', 'toolbit', 'slicer'];
  var ATTACHMENT_REFS = ['attachmentVids', 'attachmentVid', 'fontVid', 'svgVid', 'imageVid'];
  var GCODE_KEYS = ['gcodePre', 'gcodePost', 'gcodeFan', 'extSelect', 'extDeselect', 'machine_start_gcode', 'machine_end_gcode'];
  var SUB_ICONS = { subtractObjects: 'objectsToSubtract', intersectObjects: 'objectsToIntersect', partvalues: 'partvalues',
    size: 'scaley', scale: 'scalex', color: 'color' };
  var COPY_FIELDS = { radial: ['copiesCount', 'copiesDegree'], grid: ['copiesRows', 'copiesColumns', 'copiesX', 'copiesY'] };
  COPY_FIELDS.hex = COPY_FIELDS.grid;
  var PRIORITY_SUBS = ['size', 'baseObjects', 'value', 'move'];
  var LEADING_DECIMAL = /^\s*[-+]?(\d+\.?\d*|\.\d+)/;
  var PENCIL = '<svg class="edit-icon" xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16" fill="none" ' +
    'stroke="currentColor" stroke-width="1.5" stroke-linejoin="round"><path d="M2 14l1-4 8-8 3 3-8 8z M9 4l3 3"/></svg>';

  function esc(value) {
    return RAMU3D.utils.escHtml(value);
  }

  function isRecordOrList(value) {
    return value !== null && typeof value === 'object';
  }

  function has(list, key) {
    return list.indexOf(key) !== -1;
  }

  function fileOf(ctx) {
    var tab = RAMU3D.utils.getTabFromCtx(ctx);
    return tab ? tab.file : null;
  }

  object.isExpressionValue = function (value) {
    return typeof value === 'string' && value.charAt(0) === '=';
  };

  object.getParamLabel = function (key, fallback) {
    return RAMU3D.locale.paramLabel(key, fallback);
  };

  object.getDropdownLabel = function (key, option) {
    return RAMU3D.locale.choiceLabel(key, option);
  };

  object.getIconKey = function (key) {
    var parts = String(key).split('.');
    if (parts.length === 1) return key;
    var last = parts[parts.length - 1];
    return parts[parts.length - 2] === 'scale' && has(['x', 'y', 'z'], last) ? 'scale' + last : last;
  };

  window.insertSpacesBeforeCapitals = function (text) {
    if (!text) return '';
    return String(text).replace(/(?!^)([A-Z])/g, ' $1');
  };

  var KIND_TESTS = [
    ['text', function (key) { return key === 'name'; }],
    ['dropdown', function (key, value) { return typeof value === 'string' && value.charAt(0) === '|' && value.indexOf('*') !== -1; }],
    ['textarea', function (key) { return key === 'text.content'; }],
    ['expression', function (key, value) { return typeof value === 'string' && value.charAt(0) === '='; }],
    ['color', function (key, value) { return typeof value === 'string' && value.charAt(0) === '#'; }],
    ['bool', function (key, value) { return typeof value === 'boolean' || value === 'true' || value === 'false'; }],
    ['icon', function (key, value, last) { return last === 'icon'; }],
    ['inputstyle', function (key, value, last) { return last === 'inputstyle'; }],
    ['isimportant', function (key, value, last) { return last === 'isimportant'; }],
    ['axis', function (key) { return key === 'mirror.axis'; }],
    ['attachments', function (key) { return key === 'attachments'; }],
  ];

  function readsAsNumber(value) {
    return typeof value === 'number' || (typeof value === 'string' && value !== '' && LEADING_DECIMAL.test(value));
  }

  object.inputKind = function (key, value) {
    var last = String(key).split('.').pop();
    for (var i = 0; i < KIND_TESTS.length; i++) {
      if (KIND_TESTS[i][1](key, value, last)) return KIND_TESTS[i][0];
    }
    if (readsAsNumber(value)) {
      var lower = String(key).toLowerCase();
      return lower.indexOf('rotate') !== -1 || has(['x', 'y', 'z'], lower) ? 'rotation' : 'number';
    }
    return 'text';
  };

  // Records the panel shows from the type's default where an object lacks them, so that every item of a type
  // offers the same tabs (an object made by an MCP agent has only what the agent sent).
  var DEFAULT_RECORDS = ['move', 'rotate', 'color'];

  function typeDefault(type) {
    return RAMU3D.locale.getDefaultForType(type) ||
      (RAMU3D.template && RAMU3D.template.getObjectTemplate ? RAMU3D.template.getObjectTemplate(type) : null);
  }

  // The colour the view draws an object without one in.
  function drawnColour() {
    return '#' + ('000000' + RAMU3D.viewMaterials.defaultColor.toString(16)).slice(-6);
  }

  // What the builder takes for a size field the object lacks, else the type's default.
  function shownSizeField(target, field, fallback) {
    var built = RAMU3D.sizeFallbacks.valueFor(target.type, target.size, field, fallback);
    return built === undefined ? fallback : built;
  }

  // What the panel shows under a record key where the object falls short of its type's default: its size with
  // the default's plain fields it lacks (older files lack fields introduced later) holding what the solid is
  // built with, or the default's move, rotate or colour record (the colour as the view draws it) when it has
  // none. Null: the object's own.
  function shownRecord(target, key) {
    var source = target.type ? typeDefault(target.type) : null;
    if (!source || !RAMU3D.utils.isRecord(source[key])) return null;
    if (key === 'size') {
      if (!RAMU3D.utils.isRecord(target.size)) return null;
      var missing = Object.keys(source.size).filter(function (field) {
        return !Object.prototype.hasOwnProperty.call(target.size, field) && !isRecordOrList(source.size[field]);
      });
      if (!missing.length) return null;
      var size = Object.assign({}, target.size);
      missing.forEach(function (field) { size[field] = shownSizeField(target, field, source.size[field]); });
      return size;
    }
    if (!has(DEFAULT_RECORDS, key) || Object.prototype.hasOwnProperty.call(target, key)) return null;
    var record = JSON.parse(JSON.stringify(source[key]));
    if (key === 'color' && 'color' in record) record.color = drawnColour();
    return record;
  }

  // The object as its item shows it; the document object itself is not changed.
  object.shownObject = function (target) {
    var shown = Object.assign({}, target);
    ['size'].concat(DEFAULT_RECORDS).forEach(function (key) {
      var record = shownRecord(target, key);
      if (record) shown[key] = record;
    });
    return shown;
  };

  // The first edit of a field in a shown record writes the record as shown into the object, before the field.
  object.adoptShownRecord = function (target, path) {
    var key = String(path).split('.')[0];
    var shown = shownRecord(target, key);
    if (!shown) return;
    if (!RAMU3D.utils.isRecord(target[key])) {
      target[key] = shown;
      return;
    }
    Object.keys(shown).forEach(function (field) {
      if (!Object.prototype.hasOwnProperty.call(target[key], field)) target[key][field] = shown[field];
    });
  };

  function subButton(key, title, iconKey) {
    var picture = RAMU3D.icon(iconKey);
    return '<button class="i-btn" data-sub="' + esc(key) + '" title="' + esc(title) + '" onclick="RAMU3D.panel.object.togglesub(this);">' +
      (picture || esc(title)) + '</button>';
  }

  function subPanel(key, content) {
    return '<div class="subpanel" data-sub="' + esc(key) + '" style="display:none">' + content + '</div>';
  }

  // The reference and attachment choosers come from their own modules and bring their own sub-panel.
  function chooser(name, key, value, label, target, ctx, file) {
    var markup = RAMU3D.utils.callIfFunction(object.generate[name], key, value, label, target.vid, ctx, file);
    return typeof markup === 'string' ? markup : subPanel(key, '');
  }

  function referencePanel(key, value, target, ctx, file) {
    var label = object.getParamLabel(key);
    var name = null;
    var title = label;
    var iconKey = SUB_ICONS[key] || key;
    if (has(SINGLE_REFS, key)) {
      name = 'objectpick';
      iconKey = key;
    } else if (has(LIST_REFS, key) && Array.isArray(value)) {
      name = key === 'innercuts' && target.type === 'plate' ? 'innercutslist' : 'objectlist';
    } else if (has(ATTACHMENT_REFS, key) && (Array.isArray(value) || typeof value === 'string' || value === null)) {
      name = key === 'attachmentVids' ? 'attachmentmulti' : 'attachmentpickerTyped';
      iconKey = 'attachmentVids';
    } else if (key === 'partvalues') {
      name = 'partvalues';
    }
    return name ? [subButton(key, title, iconKey), chooser(name, key, value, label, target, ctx, file)] : null;
  }

  function copyFieldShown(target, key, field) {
    if (target.type !== 'merge2d' || key !== 'size' || field.indexOf('copies') !== 0 || field === 'copies') return true;
    var chosen = RAMU3D.utils.resolveDropdownValue(target.size.copies) || 'none';
    return has(COPY_FIELDS[chosen] || [], field);
  }

  // A record or list of more entries gets no rows: a row each would make megabytes of markup at every rebuild of
  // the list (10^5 entries took seconds and gigabytes); like deeper records and lists, it is not edited here.
  var MAX_ROWS = 1000;

  function recordRows(key, record, target, ctx, file) {
    if ((Array.isArray(record) ? record.length : Object.keys(record).length) > MAX_ROWS) return '';
    return Object.keys(record).map(function (field) {
      var value = record[field];
      var path = key + '.' + field;
      if (!copyFieldShown(target, key, field)) return '';
      if (Array.isArray(value) && has(GCODE_KEYS, field)) return object.generate.gcodeinput(path, value, object.getParamLabel(path), target.vid);
      if (!isRecordOrList(value)) return object.generate.input(object.getParamLabel(path), path, value, target.vid, ctx, file);
      if (RAMU3D.utils.isRecord(value) && 'value' in value) return object.generate.input(object.getParamLabel(path), path, value.value, target.vid, ctx, file);
      return '';
    }).join('');
  }

  function head(target) {
    var visible = target.visible !== false;
    var color = RAMU3D.utils.isRecord(target.color) ? target.color : {};
    var chip = color.color ? 'color' : color.bgcolor ? 'bgcolor' : '';
    return '<div class="head" role="button" tabindex="0" onclick="RAMU3D.panel.object.toggle(this);">' +
      '<div class="visibility-icon" data-visible="' + visible + '" onclick="event.stopPropagation();RAMU3D.panel.object.toggledisplay(this);">' +
        object.toggledisplay(visible) +
        '<input type="checkbox" id="togg" hidden data-key="visible" data-vid="' + esc(target.vid) + '"' + (visible ? ' checked' : '') + '>' +
      '</div>' +
      '<div class="type-icon" onclick="event.stopPropagation();this.parentNode.querySelector(\'.visibility-icon\').click();">' + RAMU3D.icon(target.type) + '</div>' +
      '<div class="title" title="' + esc(target.name) + '">' + esc(target.name) + '</div>' +
      '<div class="edit-icon" onclick="event.stopPropagation();RAMU3D.panel.object.toggleNameEdit(this);">' + PENCIL + '</div>' +
      '<div class="color-icon" data-color="' + chip + '" style="background:' + esc(chip ? color[chip] : 'transparent') +
        '" onclick="event.stopPropagation();RAMU3D.panel.object.openColor(this);"></div>' +
    '</div>';
  }

  object.generate = function (stored, ctx) {
    var file = fileOf(ctx);
    var target = object.shownObject(stored);
    var main = '';
    var refs = [];
    var records = [];
    var colour = null;
    Object.keys(target).forEach(function (key) {
      var value = target[key];
      var panelPair = referencePanel(key, value, target, ctx, file);
      if (panelPair) refs.push(panelPair);
      else if (isRecordOrList(value) && !has(HIDDEN, key) && !has(SINGLE_REFS, key) && key !== 'innercuts') {
        if (key === 'color') colour = [subButton('color', object.getParamLabel('color', 'Color'), 'color'), subPanel('color', recordRows('color', value, target, ctx, file))];
        else records.push([subButton(key, object.getParamLabel(key), SUB_ICONS[key] || key), subPanel(key, recordRows(key, value, target, ctx, file))]);
      } else if (!has(HIDDEN, key) && !has(SINGLE_REFS, key) && !isRecordOrList(value)) {
        main += object.generate.input(object.getParamLabel(key), key, value, target.vid, ctx, file);
      }
    });
    var panels = refs.concat(records, colour ? [colour] : []);
    // The chip shows the object's own colour: one without a colour field has nothing to copy.
    return '<li class="item" data-vid="' + esc(target.vid) + '" data-type="' + esc(target.type) + '">' + head(stored) +
      '<div class="body"><div class="body-inner">' +
        '<div class="main-params">' + main + '</div>' + object.generate.zedovButtons(target) +
        '<div class="icon-row" style="overflow-x: auto; overflow-y: hidden; scroll-behavior: smooth">' +
          '<button class="i-btn x-btn" data-sub="X" title="' + esc(object.getParamLabel('actionMore', 'More')) + '" onclick="RAMU3D.panel.object.togglesub(this);">' + RAMU3D.icon('close') + '</button>' +
          panels.map(function (p) { return p[0]; }).join('') +
        '</div>' +
        '<div class="x-action-buttons subpanel param" data-sub="X" style="display:none">' + object.generate.actions() + '</div>' +
        '<div class="sub-params">' + panels.map(function (p) { return p[1]; }).join('') + '</div>' +
      '</div></div></li>';
  };

  object.generate.getLabelClassAndContent = function (key, label) {
    var picture = RAMU3D.icon(object.getIconKey(key));
    if (picture) return { paramClass: 'param label-left', labelContent: '<span class="param-icon">' + picture + '</span>' };
    var text = window.insertSpacesBeforeCapitals(label);
    return { paramClass: text.length > 10 ? 'param label-left label-top' : 'param label-left', labelContent: esc(text) };
  };

  function itemsOf(item) {
    var list = item.closest('#elementList');
    return list ? Array.prototype.slice.call(list.querySelectorAll('.item')) : [item];
  }

  function activate(item, keepOthers) {
    var items = itemsOf(item);
    items.forEach(function (other) { other.classList.remove('lastactive'); });
    items.forEach(function (other) {
      if (!other.classList.contains('active')) return;
      other.classList.remove('active');
      if (keepOthers) other.classList.add('lastactive');
    });
    item.classList.add('active');
  }

  object.activate = activate;

  object.toggle = function (element) {
    var item = element.closest('.item');
    if (!item) return;
    activate(item, true);
    object.openPrioritySubpanel(item);
    RAMU3D.utils.callIfFunction(object.onselect, element);
    RAMU3D.ui.centerActiveInList();
  };

  object.setActiveItem = function (vid, options) {
    var root = (options && options.root) || document;
    var item = Array.prototype.find.call(root.querySelectorAll('.item'), function (node) { return node.getAttribute('data-vid') === vid; });
    if (!item) return null;
    activate(item, options && options.collapseOthers === false);
    return item;
  };

  object.openPrioritySubpanel = function (item) {
    if (item.querySelector('.icon-row .i-btn.marked')) return;
    for (var i = 0; i < PRIORITY_SUBS.length; i++) {
      var button = item.querySelector('.icon-row .i-btn[data-sub="' + PRIORITY_SUBS[i] + '"]');
      if (button) {
        button.click();
        return;
      }
    }
  };

  object.togglesub = function (button) {
    var item = button.closest('.item');
    if (!item) return;
    item.querySelectorAll('.icon-row .i-btn').forEach(function (b) { b.classList.remove('marked'); });
    item.querySelectorAll('.subpanel').forEach(function (p) { p.style.display = 'none'; });
    button.classList.add('marked');
    var sub = button.getAttribute('data-sub');
    var shown = Array.prototype.find.call(item.querySelectorAll('.subpanel'), function (p) { return p.getAttribute('data-sub') === sub; });
    if (!shown) return;
    shown.style.display = '';
    var list = shown.querySelector('.objlist-container[id]');
    if (list) RAMU3D.utils.callIfFunction(object.loadObjectList, list.id);
    var cuts = shown.querySelector('.innercuts-container[id]');
    if (cuts) RAMU3D.utils.callIfFunction(object.loadInnercutsList, cuts.id);
  };

  // The colour chip opens the item's colour panel (the value panel for parameters) without closing others.
  object.openColor = function (chip) {
    var item = chip.closest('.item');
    if (!item) return;
    if (!item.classList.contains('active')) {
      item.classList.add('active');
      RAMU3D.utils.callIfFunction(object.onselect, item);
    }
    var sub = item.getAttribute('data-type') === 'parameter' ? 'value' : 'color';
    var button = item.querySelector('.icon-row .i-btn[data-sub="' + sub + '"]');
    if (button) button.click();
  };

  function eye(visible) {
    var pupil = '<circle cx="12" cy="12" r="3"/>';
    var outline = visible ? '<path d="M1 12s4-7 11-7 11 7 11 7-4 7-11 7S1 12 1 12z"/>' : '';
    return '<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="currentColor" ' +
      'stroke-width="2">' + outline + pupil + '</svg>';
  }

  object.toggledisplay = function (elementOrState) {
    if (!elementOrState || !elementOrState.nodeType) return eye(elementOrState !== false && elementOrState !== 'false');
    var icon = elementOrState;
    var next = icon.getAttribute('data-visible') === 'false';
    var box = icon.querySelector('#togg');
    icon.setAttribute('data-visible', String(next));
    box.checked = next;
    box.setAttribute('data-value', String(next));
    panel.oninput(box);
    var ctx = RAMU3D.get(icon);
    var stored = ctx ? RAMU3D.tabfile.getobject(ctx, box.getAttribute('data-vid')) : null;
    var shown = !stored || stored.visible !== false;
    icon.setAttribute('data-visible', String(shown));
    box.checked = shown;
    icon.querySelector('svg').outerHTML = eye(shown);
  };

  object.toggleNameEdit = function (element) {
    var item = element.closest('.item');
    var row = item ? item.querySelector('.name-edit-row') : null;
    if (!row) return;
    if (getComputedStyle(row).display === 'none') {
      row.style.display = 'flex';
      var input = row.querySelector('input');
      input.focus({ preventScroll: true });
      input.setSelectionRange(input.value.length, input.value.length);
    } else {
      row.style.display = 'none';
    }
  };

  object.handleNameEdit = function (input) {
    if (input.getAttribute('data-key') !== 'name') return;
    var title = input.closest('.item') ? input.closest('.item').querySelector('.head .title') : null;
    var name = input.value.trim();
    if (!title || !name || name === title.textContent) return;
    title.textContent = name;
    title.setAttribute('title', name);
  };

  object.addObjectToPanel = function (ctx, target) {
    var list = ctx && ctx.tabnode ? ctx.tabnode.querySelector('#elementList') : null;
    if (!list) return;
    list.insertAdjacentHTML('afterbegin', object.generate(target, ctx));
    var item = object.setActiveItem(target.vid, { root: list });
    if (!item) return;
    object.openPrioritySubpanel(item);
    RAMU3D.utils.callIfFunction(object.onselect, item.querySelector('.head'));
    RAMU3D.ui.centerActiveInList();
    RAMU3D.utils.callIfFunction(object.initExpressionInputs, item);
  };
})();
