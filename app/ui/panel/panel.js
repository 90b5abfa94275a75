// The object list of a tab: building and rebuilding it, routing each field change into the document,
// selection, and the list operations add, copy and delete.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var panel = (RAMU3D.panel = RAMU3D.panel || {});
  var object = (panel.object = panel.object || {});
  var utils = RAMU3D.utils;

  var VIEW_RESOLUTION = RAMU3D.panel.VIEW_RESOLUTION;

  function tabNode(ctx) {
    if (!ctx) return null;
    if (ctx.tabnode) return ctx.tabnode;
    return Array.prototype.find.call(document.querySelectorAll('[data-ramu3d-tab]'), function (node) {
      return node.getAttribute('data-ramu3d-tab') === ctx.tabid;
    }) || null;
  }

  function fileOf(ctx) {
    var tab = utils.getTabFromCtx(ctx);
    return tab && tab.file && Array.isArray(tab.file.objects) ? tab.file : null;
  }

  function reactions(ctx) {
    var app = utils.getAppFromCtx(ctx);
    return (app && app.prozessconnect) || {};
  }

  function react(ctx, group, name, record) {
    var set = reactions(ctx)[group];
    return utils.callIfFunction(set && set[name], record);
  }

  function changeRecord(ctx, extra) {
    return Object.assign({ app: ctx.app, tabid: ctx.tabid, apps: ctx.apps, tabs: ctx.tabs, tabnode: tabNode(ctx) }, extra);
  }

  function itemOf(root, vid) {
    return Array.prototype.find.call(root.querySelectorAll('.item'), function (item) { return item.getAttribute('data-vid') === vid; }) || null;
  }

  // What each item of the list was last made from (its object's JSON text), for the refresh of changed items.
  var shownItems = new Map();

  function orderedObjects(file) {
    var objects = file.objects.filter(Boolean);
    return RAMU3D.ui.objectOrder === 'oldest' ? objects : objects.slice().reverse();
  }

  function showDepthOrder(file) {
    utils.callIfFunction(RAMU3D.threem && RAMU3D.threem.setDepthOrder, file.objects.filter(Boolean).map(function (target) { return target.vid; }));
  }

  function render(list, ctx, file) {
    var ordered = orderedObjects(file);
    shownItems = new Map();
    list.innerHTML = ordered.map(function (target) {
      shownItems.set(target.vid, JSON.stringify(target));
      return object.generate(target, ctx);
    }).join('');
    showDepthOrder(file);
    utils.callIfFunction(object.initExpressionInputs, list, { activate: false });
  }

  // Makes the items of objects added or changed since they were shown anew, drops those of removed objects and
  // puts the items in the document's order; the other items stay as they are, so a change of one object in a
  // long list costs one item, not the whole list.
  function renderChanged(list, ctx, file) {
    var ordered = orderedObjects(file);
    var items = new Map();
    Array.from(list.children).forEach(function (item) {
      var vid = item.getAttribute('data-vid');
      if (vid !== null && !items.has(vid)) items.set(vid, item);
      else item.remove();
    });
    var wanted = new Set();
    ordered.forEach(function (target) {
      wanted.add(target.vid);
      var text = JSON.stringify(target);
      var item = items.get(target.vid);
      if (item && shownItems.get(target.vid) === text) return;
      var holder = document.createElement('ul');
      holder.innerHTML = object.generate(target, ctx);
      var made = holder.firstElementChild;
      if (item) {
        if (item.classList.contains('active')) made.classList.add('active');
        item.replaceWith(made);
      } else {
        list.appendChild(made);
      }
      items.set(target.vid, made);
      shownItems.set(target.vid, text);
      utils.callIfFunction(object.initExpressionInputs, made, { activate: false });
    });
    items.forEach(function (item, vid) {
      if (wanted.has(vid)) return;
      item.remove();
      shownItems.delete(vid);
    });
    var next = list.firstElementChild;
    ordered.forEach(function (target) {
      var item = items.get(target.vid);
      if (item === next) next = next.nextElementSibling;
      else list.insertBefore(item, next);
    });
    showDepthOrder(file);
  }

  function listOf(ctx) {
    var node = tabNode(ctx);
    var list = node ? node.querySelector('#elementList') : null;
    var file = fileOf(ctx);
    return list && file ? { node: node, list: list, file: file } : null;
  }

  // The start builds the list after the view's first frame (panel.buildAfter). Until a list is built, a refresh
  // or a field's update is left to that build, which shows the document as it is then; a selection or an added
  // object's item waits for it.
  var built = false;
  var waitingForBuild = [];

  // Runs run once a list is built, at once when it is.
  panel.whenBuilt = function (run) {
    if (built) run();
    else waitingForBuild.push(run);
  };

  function afterBuild(method) {
    return function () {
      var args = arguments;
      panel.whenBuilt(function () { method.apply(panel, args); });
    };
  }

  panel.init = function (ctx) {
    object.initNumberCommaNormalization();
    if (!panel.untakenListenerInstalled) {
      panel.untakenListenerInstalled = true;
      document.addEventListener('focusout', showDocumentValue);
    }
    var found = listOf(ctx);
    if (!found) return;
    utils.callIfFunction(object.initColorClipboard, found.list);
    render(found.list, ctx, found.file);
    utils.callIfFunction(RAMU3D.panel.attachments && RAMU3D.panel.attachments.init, ctx);
    utils.callIfFunction(RAMU3D.docnav && RAMU3D.docnav.renderBar);
    if (built) return;
    built = true;
    var waiting = waitingForBuild;
    waitingForBuild = [];
    waiting.forEach(function (run) { run(); });
  };

  // Builds the list once schedule calls back, unless it was built meanwhile (a document opened at once).
  panel.buildAfter = function (schedule, ctx) {
    schedule(function () {
      if (!built) panel.init(ctx);
    });
  };

  // The view takes the objects' depth order from the list's document again (after its clear).
  panel.showDepthOrder = function (ctx) {
    var file = fileOf(ctx);
    if (file) showDepthOrder(file);
  };

  panel.refresh = function (ctx) {
    if (!built) return;
    var found = listOf(ctx);
    if (!found) return;
    var active = found.list.querySelector('.item.active');
    var activeVid = active ? active.getAttribute('data-vid') : null;
    render(found.list, ctx, found.file);
    var again = activeVid ? itemOf(found.list, activeVid) : null;
    if (again) again.classList.add('active');
    utils.callIfFunction(RAMU3D.panel.attachments && RAMU3D.panel.attachments.refresh, ctx);
    utils.callIfFunction(RAMU3D.docnav && RAMU3D.docnav.renderBar);
    requestAnimationFrame(function () { RAMU3D.ui.centerActiveInList(); });
  };

  // After a change made outside the panel (an agent's edit): the items of what changed, and the pickers.
  panel.refreshChanged = function (ctx) {
    if (!built) return;
    var found = listOf(ctx);
    if (!found) return;
    renderChanged(found.list, ctx, found.file);
    refreshPickers(ctx);
    utils.callIfFunction(RAMU3D.panel.attachments && RAMU3D.panel.attachments.refresh, ctx);
    utils.callIfFunction(RAMU3D.docnav && RAMU3D.docnav.renderBar);
  };

  function isNumberInput(element) {
    return element.tagName === 'INPUT' && element.type === 'number';
  }

  // Number inputs whose text was not taken (not a number, or cleared): they show the document's value again
  // when the focus leaves them.
  var untaken = new WeakSet();

  function setRejected(input, rejected) {
    input.classList.toggle('input-rejected', rejected);
    if (rejected) {
      input.setAttribute('aria-invalid', 'true');
      input.title = 'Keine Zahl: das Dokument behält ' + input.getAttribute('data-value');
    } else {
      input.removeAttribute('aria-invalid');
      input.removeAttribute('title');
    }
  }

  function documentValue(input) {
    var file = fileOf(RAMU3D.get(input));
    var target = file ? RAMU3D.doc.getObject(file, input.getAttribute('data-vid')) : null;
    return target ? utils.resolvePath(input.getAttribute('data-key'), object.shownObject(target)) : undefined;
  }

  function showDocumentValue(event) {
    var input = event.target;
    if (!untaken.has(input)) return;
    untaken.delete(input);
    var value = documentValue(input);
    if (typeof value === 'number' || (typeof value === 'string' && value.trim() !== '' && isFinite(value))) input.value = String(value);
    setRejected(input, false);
  }

  // The value the element stands for, kept in its data-value; an element without a value keeps its own.
  function takeValue(element) {
    if (element.type === 'checkbox') element.setAttribute('data-value', element.checked ? 'true' : 'false');
    else if (element.value !== undefined) {
      var value = isNumberInput(element) ? object.normalizeDecimalText(element.value) : element.value;
      element.setAttribute('data-value', value);
    }
    return element.getAttribute('data-value');
  }

  panel.oninput = function (element, fromDependant) {
    var ctx = RAMU3D.get(element);
    if (!ctx) return;
    var item = element.closest('.item');
    if (!fromDependant && item && !item.classList.contains('active')) {
      object.activate(item, true);
      RAMU3D.ui.centerActiveInList();
    }
    if (isNumberInput(element)) {
      var untakenText = element.value === '';
      setRejected(element, untakenText && element.validity.badInput);
      if (untakenText) {
        untaken.add(element);
        return;
      }
      untaken.delete(element);
    }
    var value = takeValue(element);
    var vid = element.getAttribute('data-vid');
    var key = element.getAttribute('data-key');
    var file = fileOf(ctx);
    var target = file ? RAMU3D.doc.getObject(file, vid) : null;
    if (target) object.adoptShownRecord(target, key);
    utils.callIfFunction(reactions(ctx).tabfile && reactions(ctx).tabfile.updateobject, ctx, vid, key, value);
    // The item shows the edit already: a refresh of changed items leaves it (and its open subpanel) alone.
    if (target && shownItems.has(vid)) shownItems.set(vid, JSON.stringify(target));
    panel.oninput.isparameter(element, ctx);
    react(ctx, 'editor', 'updateobject', changeRecord(ctx, { vid: vid, key: key, value: value }));
    if (key === 'size.copies') {
      panel.refresh(ctx);
      var again = itemOf(tabNode(ctx), vid);
      var sizeButton = again ? again.querySelector('.icon-row .i-btn[data-sub="size"]') : null;
      if (sizeButton) sizeButton.click();
      return;
    }
    if (key === 'name' && item) item.querySelector('.head .title').textContent = value;
  };

  // Fields holding an expression over the edited parameter are routed again, so they regenerate their objects.
  panel.oninput.isparameter = function (element, ctx) {
    var file = fileOf(ctx);
    var vid = element.getAttribute('data-vid');
    var edited = file ? RAMU3D.doc.getObject(file, vid) : null;
    if (!edited || edited.type !== 'parameter') return false;
    var pattern = new RegExp('\\{\\{' + utils.escapeRegExp(vid) + '(\\|\\d+)?\\}\\}');
    tabNode(ctx).querySelectorAll('.right-pane .input[type="text"]').forEach(function (field) {
      if (field !== element && pattern.test(field.getAttribute('data-value') || '')) panel.oninput(field, true);
    });
    return true;
  };

  panel.updateobject = function (change) {
    if (!built) return;
    var node = tabNode({ tabid: change.tabId });
    var item = node ? itemOf(node, change.vid) : null;
    var field = item ? Array.prototype.find.call(item.querySelectorAll('[data-key]'), function (element) {
      return element.getAttribute('data-key') === change.key;
    }) : null;
    if (!field) return;
    if ('value' in field && field.tagName !== 'DIV') field.value = change.value;
    else field.textContent = change.value;
  };

  panel.selectobject = afterBuild(function (change) {
    var node = tabNode({ tabid: change.tabId });
    var pane = node ? node.querySelector('.right-pane') : null;
    var item = pane ? itemOf(pane, change.vid) : null;
    if (item && !item.classList.contains('active')) item.querySelector('.head').click();
  });

  object.onselect = function (element) {
    var holder = element.closest('[data-vid]');
    var ctx = RAMU3D.get(element);
    if (!holder || !ctx) return;
    var vid = holder.getAttribute('data-vid');
    react(ctx, 'editor', 'selectobject', changeRecord(ctx, { vid: vid }));
    var editor = RAMU3D.editor2d;
    var file = fileOf(ctx);
    var target = file ? RAMU3D.doc.getObject(file, vid) : null;
    if (!editor || !target) return;
    if (RAMU3D.is2DObjectType(target.type)) {
      if (editor.isOpen && editor.isOpen()) utils.callIfFunction(editor.selectOnly, file, vid);
      else utils.callIfFunction(editor.open, file, vid);
    } else if (editor.isOpen && editor.isOpen()) {
      utils.callIfFunction(editor.close);
    }
  };

  function showAsTop(ctx, list, target) {
    list.insertAdjacentHTML('afterbegin', object.generate(target, ctx));
    var item = list.firstElementChild;
    list.querySelectorAll('.item').forEach(function (other) { other.classList.remove('active', 'lastactive'); });
    item.classList.add('active');
    object.openPrioritySubpanel(item);
    object.onselect(item.querySelector('.head'));
    return item;
  }

  panel.addobject = afterBuild(function (element, target) {
    var ctx = RAMU3D.get(element);
    var found = ctx ? listOf(ctx) : null;
    if (!found || !target) return;
    // Added while the list waited for its build, the object has its item from the build already.
    var fromBuild = itemOf(found.list, target.vid);
    if (fromBuild) fromBuild.remove();
    var item = showAsTop(ctx, found.list, target);
    RAMU3D.ui.centerActiveInList();
    utils.callIfFunction(object.initExpressionInputs, item);
  });

  panel.deleteobject = function (element, vid) {
    var ctx = RAMU3D.get(element);
    var node = ctx ? tabNode(ctx) : null;
    var item = node ? itemOf(node, vid) : null;
    if (item) item.remove();
  };

  function refreshPickers(ctx) {
    utils.callIfFunction(object.refreshAllPickers, ctx);
  }

  // A copy is named after its source with the lowest free counter from the object count on.
  function copyName(file, source) {
    var base = String(source.name || 'Object').replace(/ \d+$/, '');
    var taken = file.objects.map(function (other) { return other && other.name; });
    var counter = file.objects.length + 1;
    while (taken.indexOf(base + ' ' + counter) !== -1) counter++;
    return base + ' ' + counter;
  }

  panel.oncopy = function (button) {
    var ctx = RAMU3D.get(button);
    var found = ctx ? listOf(ctx) : null;
    var item = button.closest('.item');
    var source = found && item ? RAMU3D.doc.getObject(found.file, item.getAttribute('data-vid')) : null;
    if (!source) return;
    var copy = utils.cloneWithNewVid(source);
    copy.name = copyName(found.file, source);
    found.file.objects.push(copy);
    found.file.lastmodify = Date.now();
    showAsTop(ctx, found.list, copy);
    utils.callIfFunction(RAMU3D.threem && RAMU3D.threem.selectObject, copy.vid);
    RAMU3D.ui.centerActiveInList(true);
    utils.callIfFunction(object.initExpressionInputs, found.list.firstElementChild);
    utils.callIfFunction(RAMU3D.editor2d && RAMU3D.editor2d.refresh, found.file);
    RAMU3D.async.requestView(found.file, copy.vid, VIEW_RESOLUTION);
    refreshPickers(ctx);
  };

  // The first click arms the button; the second deletes and rebuilds what was built on the object.
  panel.ondelete = function (button) {
    if (button.getAttribute('data-aktiv') !== 'true') {
      button.setAttribute('data-aktiv', 'true');
      button.style.background = 'red';
      return;
    }
    var ctx = RAMU3D.get(button);
    var found = ctx ? listOf(ctx) : null;
    var item = button.closest('.item');
    if (!found || !item) return;
    var vid = item.getAttribute('data-vid');
    var dependants = object.findDependentObjects(found.file, vid);
    if (!RAMU3D.doc.deleteObject(found.file, vid)) return;
    refreshPickers(ctx);
    react(ctx, 'editor', 'deleteobject', changeRecord(ctx, { vid: vid }));
    dependants.forEach(function (dependant) { RAMU3D.async.requestView(found.file, dependant, VIEW_RESOLUTION); });
    utils.callIfFunction(reactions(ctx).panel && reactions(ctx).panel.deleteobject, button, vid);
  };
})();
