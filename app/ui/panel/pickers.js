// Reference pickers: bars of the objects a field may take as sources, ticked to choose. A chosen source is
// hidden in the view; its owner and what is built on it are rebuilt.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var panel = (RAMU3D.panel = RAMU3D.panel || {});
  var object = (panel.object = panel.object || {});
  var ui = (RAMU3D.ui = RAMU3D.ui || {});
  var utils = RAMU3D.utils;

  var VIEW_RESOLUTION = RAMU3D.panel.VIEW_RESOLUTION;
  var DEPTH_PLACES = 3;
  var OUTLINE_TYPES = ['rectangle', 'circle', 'triangle2d', 'merge2d', 'slice'];
  var FLAT_TYPES = OUTLINE_TYPES.concat(['text', 'svg']);
  var CUT_TYPES = FLAT_TYPES.concat(['thread']);
  var FILTER_2D = ['union', 'subtract', 'intersect', 'outcut', 'innercuts', 'bottom', 'top'];
  var FILTER_SOLIDS = ['subtractObjects', 'intersectObjects'];
  var DRILLBITS = ['drillbit', 'drillbitInner', 'drillbitChamfer', 'drillbitThread'];
  var ATTACHMENT_KEYS = ['attachmentVids', 'attachmentVid', 'fontVid', 'svgVid', 'imageVid'];

  function esc(value) {
    return utils.escHtml(value);
  }

  // The filter of a reference field of an owner of the given type.
  object.pickerFilter = function (key, ownerType) {
    if (key === 'plates') return 'type:plate';
    if (key === 'drehteile') return 'type:lathe';
    if (key === 'baseObjects') return ownerType === 'extrudetwist' ? '2d' : '';
    if (FILTER_2D.indexOf(key) !== -1) return '2d';
    if (FILTER_SOLIDS.indexOf(key) !== -1) return '';
    if (DRILLBITS.indexOf(key) !== -1) return 'type:drillbit';
    if (key === 'toolbit' || key === 'slicer') return 'type:' + key;
    if (key === 'outershell') return ownerType === 'plate' ? '2dorplate' : ownerType === 'slice' ? '' : '2d';
    return '';
  };

  function byVid(objects, vid) {
    return objects.find(function (o) { return o && o.vid === vid; }) || null;
  }

  // Whether the filter admits a candidate; objects is the document's list (a plate's own outline is looked up).
  object.pickerAdmits = function (filter, candidate, objects) {
    var type = candidate.type;
    if (filter === '2d') return FLAT_TYPES.indexOf(type) !== -1;
    if (filter.indexOf('type:') === 0) return type === filter.slice(5);
    if (filter === '2dorplate') {
      if (FLAT_TYPES.indexOf(type) !== -1 || type === 'lathe') return true;
      if (type !== 'plate') return false;
      var shell = byVid(objects, candidate.outershell);
      return !shell || shell.type !== 'plate';
    }
    return OUTLINE_TYPES.indexOf(type) === -1;
  };

  // Candidates newest first: the document's objects without the owner and parameters, narrowed by the filter.
  object.pickerCandidates = function (objects, ownerVid, filter) {
    return objects.filter(function (o) {
      return o && o.vid !== ownerVid && o.type !== 'parameter' && object.pickerAdmits(filter, o, objects);
    }).reverse();
  };

  function colourOf(target) {
    var color = utils.isRecord(target.color) ? target.color : {};
    return color.color || color.bgcolor || '#888';
  }

  function bar(target, chosen, attributes) {
    return '<div class="objbar' + (chosen ? ' selected' : '') + '"' + attributes + '>' +
      '<div class="objbar-left" style="background:' + esc(colourOf(target)) + '"></div>' +
      '<div class="objbar-center">' + esc(target.name) + '</div>' +
      '<div class="objbar-right">' + RAMU3D.icon(target.type) + '</div></div>';
  }

  function container(kind, key, value, vid, filter, single) {
    var isCuts = kind === 'innercuts';
    return '<div class="subpanel param" data-sub="' + esc(key) + '" style="display:none;flex-direction:column">' +
      '<div class="' + (isCuts ? 'innercuts-container' : 'objlist-container') + '" id="' + esc(kind + '_' + key + '_' + vid) + '" data-param="' +
      esc(key) + '" data-vid="' + esc(vid) + '"' + (isCuts ? '' : ' data-filter="' + esc(filter) + '"') + (single ? ' data-single="true"' : '') +
      ' data-loaded="false"></div></div>';
  }

  function ownerType(ctx, vid) {
    var tab = ctx ? utils.getTabFromCtx(ctx) : null;
    var owner = tab && tab.file ? RAMU3D.doc.getObject(tab.file, vid) : null;
    return owner ? owner.type : '';
  }

  object.generate.objectlist = function (key, value, label, vid, ctx) {
    return container('objlist', key, value, vid, object.pickerFilter(key, ownerType(ctx, vid)), false);
  };

  object.generate.objectpick = function (key, value, label, vid, ctx) {
    return container('objpick', key, value, vid, object.pickerFilter(key, ownerType(ctx, vid)), true);
  };

  object.generate.innercutslist = function (key, value, label, vid) {
    return container('innercuts', key, value, vid, '', false);
  };

  function lookup(element) {
    var ctx = RAMU3D.get(element);
    var tab = ctx ? utils.getTabFromCtx(ctx) : null;
    var file = tab && tab.file && Array.isArray(tab.file.objects) ? tab.file : null;
    return file ? { ctx: ctx, file: file } : null;
  }

  // Chosen first (the latest choice on top), then the others newest first; chosen ids without a candidate are left out.
  object.pickerOrder = function (candidates, chosenIds) {
    var chosen = chosenIds.slice().reverse().map(function (id) { return byVid(candidates, id); }).filter(Boolean);
    var rest = candidates.filter(function (c) { return chosen.indexOf(c) === -1; });
    return { chosen: chosen, rest: rest };
  };

  function chosenIdsOf(owner, key, single) {
    var value = owner[key];
    if (single) return value ? [value] : [];
    return Array.isArray(value) ? value : [];
  }

  ui.chosenload = function (box, key, ownerVid) {
    var found = lookup(box);
    var owner = found ? RAMU3D.doc.getObject(found.file, ownerVid) : null;
    if (!owner) return;
    var single = box.getAttribute('data-single') === 'true';
    var candidates = object.pickerCandidates(found.file.objects, ownerVid, box.getAttribute('data-filter') || '');
    var order = object.pickerOrder(candidates, chosenIdsOf(owner, key, single));
    function attributes(target, chosen) {
      return ' data-setparameter="' + esc(key) + '" data-chosenuid="' + esc(target.vid) + '" data-chosen="' + chosen + '" onclick="RAMU3D.ui.chosenset(this);"';
    }
    box.innerHTML = order.chosen.map(function (t) { return bar(t, true, attributes(t, true)); }).join('') +
      order.rest.map(function (t) { return bar(t, false, attributes(t, false)); }).join('');
  };

  // The ids of the object lists and innercuts lists loaded so far: the lists a refresh of the pickers loads again.
  var loadedLists = new Set();

  object.loadObjectList = function (containerId) {
    var box = document.getElementById(containerId);
    if (!box) return;
    ui.chosenload(box, box.getAttribute('data-param'), box.getAttribute('data-vid'));
    box.setAttribute('data-loaded', 'true');
    loadedLists.add(containerId);
  };

  function itemOf(root, vid) {
    return Array.prototype.find.call(root.querySelectorAll('.item'), function (item) { return item.getAttribute('data-vid') === vid; }) || null;
  }

  function setVisible(ctx, file, vid, visible) {
    var target = RAMU3D.doc.getObject(file, vid);
    if (!target) return;
    target.visible = visible;
    utils.callIfFunction(RAMU3D.threem && RAMU3D.threem.setObjectVisibility, vid, visible);
    var item = ctx.tabnode ? itemOf(ctx.tabnode, vid) : null;
    var icon = item ? item.querySelector('.visibility-icon') : null;
    if (!icon) return;
    icon.setAttribute('data-visible', String(visible));
    var eye = icon.querySelector('svg');
    if (eye) eye.outerHTML = object.toggledisplay(visible);
    var box = icon.querySelector('#togg');
    if (box) {
      box.checked = visible;
      box.setAttribute('data-value', String(visible));
    }
  }

  function rebuildOwner(file, ownerVid) {
    utils.callIfFunction(RAMU3D.threem && RAMU3D.threem.removeObject, ownerVid);
    RAMU3D.async.requestView(file, ownerVid, VIEW_RESOLUTION);
    object.findDependentObjects(file, ownerVid).forEach(function (vid) { RAMU3D.async.requestView(file, vid, VIEW_RESOLUTION); });
  }

  ui.chosenset = function (element) {
    var box = element.closest('.objlist-container');
    var found = box ? lookup(box) : null;
    if (!found) return;
    var key = element.getAttribute('data-setparameter');
    var chosenVid = element.getAttribute('data-chosenuid');
    var owner = RAMU3D.doc.getObject(found.file, box.getAttribute('data-vid'));
    if (!owner || !RAMU3D.doc.getObject(found.file, chosenVid) || utils.isUnsafeKey(key)) return;
    var isChosen = element.getAttribute('data-chosen') === 'true';
    if (box.getAttribute('data-single') === 'true') {
      var previous = owner[key];
      if (isChosen) {
        owner[key] = '';
        setVisible(found.ctx, found.file, chosenVid, true);
      } else {
        if (previous && previous !== chosenVid) setVisible(found.ctx, found.file, previous, true);
        owner[key] = chosenVid;
        setVisible(found.ctx, found.file, chosenVid, false);
      }
    } else {
      var list = Array.isArray(owner[key]) ? owner[key] : [];
      if (isChosen) {
        list = list.filter(function (id) { return id !== chosenVid; });
        setVisible(found.ctx, found.file, chosenVid, true);
      } else {
        if (list.indexOf(chosenVid) === -1) list.push(chosenVid);
        setVisible(found.ctx, found.file, chosenVid, false);
      }
      owner[key] = list;
    }
    found.file.lastmodify = Date.now();
    ui.chosenload(box, key, owner.vid);
    rebuildOwner(found.file, owner.vid);
    utils.callIfFunction(RAMU3D.editor2d && RAMU3D.editor2d.refresh, found.file);
  };

  function cutEntries(plate) {
    return (Array.isArray(plate.innercuts) ? plate.innercuts : []).filter(function (entry) { return utils.isRecord(entry) && entry.vid; });
  }

  function depthRow(entry) {
    var field = 'this.parentNode.';
    function step(caption, amount, sibling, repeat, direction) {
      return '<span onmousedown="RAMU3D.ui.incrementInput(' + field + sibling + ', ' + amount + ');RAMU3D.ui.start' + repeat + '(this, ' + field + sibling +
        ', ' + direction + ');" onmouseup="RAMU3D.ui.stop' + repeat + '(this);" onmouseleave="RAMU3D.ui.stop' + repeat + '(this);">' + caption + '</span>';
    }
    return '<div class="param label-left" style="padding-left:18px"><label>Depth</label>' +
      '<div class="obj-input-buttons-left">' + step('+0.1', 0.1, 'nextElementSibling', 'ContinuousIncrement', 0.1) +
        step('-0.1', -0.1, 'nextElementSibling', 'ContinuousIncrement', -0.1) + '</div>' +
      '<input type="number" class="input param-input obj-input" value="' + esc(entry.depth) + '" data-cutvid="' + esc(entry.vid) +
        '" oninput="RAMU3D.panel.object.innercutparam(this);">' +
      '<div class="obj-input-buttons">' + step('+', 1, 'previousElementSibling', 'ContinuousIncrement', 1) +
        step('-', -1, 'previousElementSibling', 'ContinuousIncrement', -1) + '</div></div>';
  }

  object.innercutsload = function (box, plateVid) {
    var found = lookup(box);
    var plate = found ? RAMU3D.doc.getObject(found.file, plateVid) : null;
    if (!plate) return;
    var candidates = found.file.objects.filter(function (o) { return o && o.vid !== plateVid && CUT_TYPES.indexOf(o.type) !== -1; }).reverse();
    var entries = cutEntries(plate);
    var order = object.pickerOrder(candidates, entries.map(function (e) { return e.vid; }));
    function cutBar(target, chosen) {
      return bar(target, chosen, ' data-cutuid="' + esc(target.vid) + '" onclick="RAMU3D.panel.object.innercutsset(this);"');
    }
    box.innerHTML = order.chosen.map(function (t) {
      return cutBar(t, true) + depthRow(entries.find(function (e) { return e.vid === t.vid; }));
    }).join('') + order.rest.map(function (t) { return cutBar(t, false); }).join('');
  };

  object.loadInnercutsList = function (containerId) {
    var box = document.getElementById(containerId);
    if (!box) return;
    object.innercutsload(box, box.getAttribute('data-vid'));
    box.setAttribute('data-loaded', 'true');
    loadedLists.add(containerId);
  };

  function plateOf(element) {
    var box = element.closest('.innercuts-container');
    var found = box ? lookup(box) : null;
    var plate = found ? RAMU3D.doc.getObject(found.file, box.getAttribute('data-vid')) : null;
    return plate ? { box: box, file: found.file, plate: plate } : null;
  }

  object.innercutsset = function (element) {
    var found = plateOf(element);
    if (!found) return;
    var vid = element.getAttribute('data-cutuid');
    if (!Array.isArray(found.plate.innercuts)) found.plate.innercuts = [];
    var cuts = found.plate.innercuts;
    var index = cuts.findIndex(function (e) { return utils.isRecord(e) && e.vid === vid; });
    if (index !== -1) cuts.splice(index, 1);
    else cuts.push({ vid: vid, depth: 0 });
    found.file.lastmodify = Date.now();
    object.innercutsload(found.box, found.plate.vid);
    rebuildOwner(found.file, found.plate.vid);
  };

  // A typed depth is kept to three decimals, and the field shows the rounded depth when it had more.
  object.cutDepth = function (text) {
    var trimmed = String(text).trim();
    if (trimmed.charAt(0) === '=') return { depth: trimmed, rounded: false };
    var value = parseFloat(object.normalizeDecimalText(trimmed));
    var depth = isFinite(value) ? Number(value.toFixed(DEPTH_PLACES)) : 0;
    var places = /\.(\d+)/.exec(trimmed);
    return { depth: depth, rounded: Boolean(places) && places[1].length > DEPTH_PLACES };
  };

  object.innercutparam = function (input) {
    var found = plateOf(input);
    var vid = input.getAttribute('data-cutvid');
    var entry = found ? cutEntries(found.plate).find(function (e) { return e.vid === vid; }) : null;
    if (!entry) return;
    var result = object.cutDepth(input.value);
    entry.depth = result.depth;
    if (result.rounded) input.value = String(result.depth);
    found.file.lastmodify = Date.now();
    rebuildOwner(found.file, found.plate.vid);
  };

  function contextOf(ctxOrElement) {
    return ctxOrElement && ctxOrElement.tabnode ? ctxOrElement : ctxOrElement ? RAMU3D.get(ctxOrElement) : null;
  }

  // Lists not loaded yet load when their subpanel opens; a list made anew since it was loaded is such a list.
  function reloadLoadedLists() {
    Array.from(loadedLists).forEach(function (id) {
      var box = document.getElementById(id);
      if (!box || box.getAttribute('data-loaded') !== 'true') loadedLists.delete(id);
      else if (box.classList.contains('innercuts-container')) object.loadInnercutsList(id);
      else object.loadObjectList(id);
    });
  }

  // The items are the list's children: looking up the owners of attachment pickers among them, rather than
  // every element of a long list (each item holds hundreds), keeps a refresh short.
  function refreshAttachmentPickers(node, ctx, file) {
    var list = node.querySelector('#elementList');
    if (!list) return;
    var items = new Map();
    Array.prototype.forEach.call(list.children, function (item) { items.set(item.getAttribute('data-vid'), item); });
    file.objects.forEach(function (owner) {
      var item = owner && items.get(owner.vid);
      if (!item || !ATTACHMENT_KEYS.some(function (key) { return key in owner; })) return;
      item.querySelectorAll('.attachment-multi-container').forEach(function (box) {
        var sub = box.parentNode;
        var key = sub.getAttribute('data-sub');
        if (ATTACHMENT_KEYS.indexOf(key) !== -1) utils.callIfFunction(object.refreshAttachmentPicker, sub, owner, key, ctx, file);
      });
    });
  }

  object.refreshAllPickers = function (ctxOrElement) {
    var ctx = contextOf(ctxOrElement);
    var tab = ctx ? utils.getTabFromCtx(ctx) : null;
    var node = ctx ? ctx.tabnode : null;
    if (!node || !tab || !tab.file || !Array.isArray(tab.file.objects)) return;
    reloadLoadedLists();
    refreshAttachmentPickers(node, ctx, tab.file);
  };
})();
