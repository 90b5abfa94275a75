// Attachment pickers of an object: STL meshes, a font, an SVG drawing, a picture or an included document, chosen
// from the document's attachments or uploaded in place.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var panel = (RAMU3D.panel = RAMU3D.panel || {});
  var object = (panel.object = panel.object || {});
  var utils = RAMU3D.utils;

  var VIEW_RESOLUTION = RAMU3D.panel.VIEW_RESOLUTION;
  var OPEN_VALUES_DELAY_MS = 50;
  var STL_TYPES = ['model/stl'];

  object.attachmentTypeMap = {
    attachmentVid: { filetypes: ['ramu'], accept: '.nudo' },
    fontVid: { filetypes: ['font/ttf', 'font/otf'], accept: '.ttf,.otf' },
    svgVid: { filetypes: ['image/svg+xml'], accept: '.svg' },
    imageVid: { filetypes: ['image/png'], accept: '.png' },
  };

  function esc(value) {
    return utils.escHtml(value);
  }

  function attachmentsOf(file) {
    return file && Array.isArray(file.attachments) ? file.attachments : [];
  }

  // The attachments a field offers, newest first.
  object.offeredAttachments = function (file, key) {
    var types = key === 'attachmentVids' ? STL_TYPES : (object.attachmentTypeMap[key] || {}).filetypes || [];
    return attachmentsOf(file).filter(function (a) { return a && types.indexOf(a.filetype) !== -1; }).reverse();
  };

  function isChosen(value, vid) {
    return Array.isArray(value) ? value.indexOf(vid) !== -1 : value === vid;
  }

  // The list of a picker; handlers take the owner and key from the item's attributes, never from script text.
  object.attachmentItems = function (file, key, value, ownerVid) {
    var toggle = key === 'attachmentVids' ? 'toggleAttachmentMulti' : key === 'attachmentVid' ? 'toggleAttachmentPicker' : 'toggleAttachmentTyped';
    return object.offeredAttachments(file, key).map(function (a) {
      var enter = key === 'attachmentVid' ? '<span class="attachment-enter" title="Nudo öffnen" ' +
        'onclick="event.stopPropagation();RAMU3D.docnav.enter(this, this.parentNode.getAttribute(\'data-vid\'));">' + RAMU3D.icon('preview') + '</span>' : '';
      return '<div class="attachment-multi-item' + (isChosen(value, a.vid) ? ' selected' : '') + '" data-vid="' + esc(a.vid) + '" data-owner="' + esc(ownerVid) +
        '" data-key="' + esc(key) + '" onclick="RAMU3D.panel.object.' + toggle + '(this, this.getAttribute(\'data-owner\'), this.getAttribute(\'data-key\'));">' +
        '<span>' + esc(a.filename || 'Unnamed') + '</span>' + enter + '</div>';
    }).join('');
  };

  function picker(key, value, vid, file) {
    var upload = key === 'attachmentVids' ? 'uploadAttachmentMulti(this)' : key === 'attachmentVid' ? 'uploadAttachmentPicker(this)' :
      'uploadAttachmentTyped(this, this.parentNode.parentNode.getAttribute(\'data-sub\'))';
    return '<div class="subpanel param" data-sub="' + esc(key) + '" style="display:none;flex-direction:column">' +
      '<div class="attachment-multi-container" style="height:200px;overflow-y:auto;border-bottom:1px solid var(--ui-border);padding:4px">' +
        object.attachmentItems(file, key, value, vid) + '</div>' +
      '<div style="display:flex;gap:8px;margin-bottom:-14px">' +
        '<div class="attachment-multi-upload icon-large" onclick="RAMU3D.panel.object.' + upload + ';">' + RAMU3D.icon('add') + '</div>' +
        '<div class="attachment-multi-refresh" onclick="RAMU3D.panel.object.refreshAllAttachments(this);">↻ Refresh</div>' +
      '</div></div>';
  }

  function fileFor(ctx, file) {
    if (file && Array.isArray(file.objects)) return file;
    var tab = ctx ? utils.getTabFromCtx(ctx) : null;
    return tab ? tab.file : null;
  }

  object.generate.attachmentmulti = function (key, value, label, vid, ctx, file) {
    return picker(key, value, vid, fileFor(ctx, file));
  };

  object.generate.attachmentpickerRamu = function (key, value, label, vid, ctx, file) {
    return picker(key, value, vid, fileFor(ctx, file));
  };

  object.generate.attachmentpickerTyped = function (key, value, label, vid, ctx, file) {
    if (key === 'attachmentVid') return object.generate.attachmentpickerRamu(key, value, label, vid, ctx, file);
    return picker(key, value, vid, fileFor(ctx, file));
  };

  function ownerOf(element, ownerVid) {
    var ctx = RAMU3D.get(element);
    var file = fileFor(ctx);
    var owner = file && Array.isArray(file.objects) ? RAMU3D.doc.getObject(file, ownerVid) : null;
    return owner ? { ctx: ctx, file: file, owner: owner } : null;
  }

  function react(ctx, vid, key, value) {
    var app = utils.getAppFromCtx(ctx);
    var editor = app && app.prozessconnect ? app.prozessconnect.editor : null;
    utils.callIfFunction(editor && editor.updateobject, {
      app: ctx.app, tabid: ctx.tabid, apps: ctx.apps, tabs: ctx.tabs, tabnode: ctx.tabnode, vid: vid, key: key, value: value,
    });
  }

  function itemsOfPicker(item) {
    var box = item.closest('.attachment-multi-container');
    return box ? Array.prototype.slice.call(box.querySelectorAll('.attachment-multi-item')) : [item];
  }

  object.toggleAttachmentMulti = function (item, ownerVid, key) {
    var found = ownerOf(item, ownerVid);
    if (!found) return;
    var list = Array.isArray(found.owner.attachmentVids) ? found.owner.attachmentVids.slice() : [];
    var vid = item.getAttribute('data-vid');
    var index = list.indexOf(vid);
    if (index !== -1) list.splice(index, 1);
    else list.push(vid);
    item.classList.toggle('selected', index === -1);
    RAMU3D.tabfile.updateobject(found.ctx, ownerVid, 'attachmentVids', list);
    react(found.ctx, ownerVid, 'attachmentVids', list);
  };

  object.toggleAttachmentTyped = function (item, ownerVid, key) {
    var found = ownerOf(item, ownerVid);
    if (!found || !object.attachmentTypeMap[key]) return;
    itemsOfPicker(item).forEach(function (other) { other.classList.remove('selected'); });
    var vid = item.getAttribute('data-vid');
    var value = found.owner[key] === vid ? '' : vid;
    if (value) item.classList.add('selected');
    RAMU3D.tabfile.updateobject(found.ctx, ownerVid, key, value);
    react(found.ctx, ownerVid, key, value);
    panel.refresh(found.ctx);
  };

  function includedDocument(file, attachmentVid) {
    var attachment = attachmentsOf(file).find(function (a) { return a && a.vid === attachmentVid; });
    return attachment && attachment.filetype === 'ramu' && attachment.content ? attachment.content : null;
  }

  function storePartvalues(found) {
    var included = includedDocument(found.file, found.owner.attachmentVid);
    var synced = included ? utils.syncPartvalues(found.owner, included) : { values: [], vids: [] };
    found.owner.partvalues = synced.values;
    found.owner.partvalueVids = synced.vids;
    found.file.lastmodify = Date.now();
  }

  object.toggleAttachmentPicker = function (item, ownerVid) {
    var found = ownerOf(item, ownerVid);
    if (!found) return;
    itemsOfPicker(item).forEach(function (other) { other.classList.remove('selected'); });
    var vid = item.getAttribute('data-vid');
    var value = found.owner.attachmentVid === vid ? null : vid;
    if (value) item.classList.add('selected');
    found.owner.attachmentVid = value;
    storePartvalues(found);
    RAMU3D.tabfile.updateobject(found.ctx, ownerVid, 'attachmentVid', value);
    react(found.ctx, ownerVid, 'attachmentVid', value);
    react(found.ctx, ownerVid, 'partvalues', found.owner.partvalues);
    panel.refresh(found.ctx);
  };

  function uploadOwner(button) {
    var item = button.closest('.item');
    return item ? ownerOf(button, item.getAttribute('data-vid')) : null;
  }

  function addAttachment(found, attachment) {
    if (!Array.isArray(found.file.attachments)) found.file.attachments = [];
    found.file.attachments.push(attachment);
  }

  object.uploadAttachmentTyped = function (button, key) {
    var found = uploadOwner(button);
    var entry = object.attachmentTypeMap[key];
    if (!found || !entry) return;
    var attachments = panel.attachments;
    attachments.pickFile(entry.accept, function (chosen) {
      attachments.readFile(chosen).then(function (dataUrl) {
        var named = attachments.filetypeForName(chosen.name);
        var attachment = {
          vid: utils.generateVid(), content: attachments.contentOf(dataUrl),
          filetype: entry.filetypes.indexOf(named) !== -1 ? named : entry.filetypes[0], filename: chosen.name,
        };
        return attachments.withGrayImage(attachment);
      }).then(function (attachment) {
        addAttachment(found, attachment);
        RAMU3D.tabfile.updateobject(found.ctx, found.owner.vid, key, attachment.vid);
        react(found.ctx, found.owner.vid, key, attachment.vid);
        panel.refresh(found.ctx);
      }).catch(attachments.alertRefused);
    });
  };

  function openValuesPanel(ctx, ownerVid) {
    var item = Array.prototype.find.call(ctx.tabnode.querySelectorAll('#elementList .item'), function (node) {
      return node.getAttribute('data-vid') === ownerVid;
    });
    var button = item ? item.querySelector('.i-btn[data-sub="partvalues"]') : null;
    if (button) object.togglesub(button);
  }

  object.uploadAttachmentPicker = function (button) {
    var found = uploadOwner(button);
    if (!found) return;
    var attachments = panel.attachments;
    attachments.pickFile('.nudo', function (chosen) {
      attachments.readFile(chosen, true).then(function (text) {
        var doc = attachments.parseDocument(text, chosen.name);
        var attachment = { vid: utils.generateVid(), filename: chosen.name, filetype: 'ramu', content: doc };
        addAttachment(found, attachment);
        RAMU3D.tabfile.updateobject(found.ctx, found.owner.vid, 'attachmentVid', attachment.vid);
        storePartvalues(found);
        panel.refresh(found.ctx);
        setTimeout(function () { openValuesPanel(found.ctx, found.owner.vid); }, OPEN_VALUES_DELAY_MS);
        react(found.ctx, found.owner.vid, 'attachmentVid', attachment.vid);
      }).catch(attachments.alertLoadError);
    });
  };

  object.uploadAttachmentMulti = function (button) {
    var found = uploadOwner(button);
    if (!found) return;
    var attachments = panel.attachments;
    attachments.pickFile('.stl', function (chosen) {
      attachments.readFile(chosen).then(function (dataUrl) {
        var whole = { vid: utils.generateVid(), content: attachments.contentOf(dataUrl), filetype: 'model/stl', filename: chosen.name };
        return attachments.refusesStl(whole) ? [] : RAMU3D.splitStlAttachment(whole);
      }).then(function (parts) {
        if (!parts.length) return undefined;
        if (!RAMU3D.locale.getDefaultForType('polygons')) {
          panel.refresh(found.ctx);
          return undefined;
        }
        return parts.reduce(function (chain, part) {
          return chain.then(function () { return RAMU3D.prepareStlAttachment(part); }).then(function () {
            addAttachment(found, part);
            var mesh = attachments.newObjectFor('polygons', part.filename || chosen.name, { attachmentVids: [part.vid] });
            RAMU3D.tabfile.addobject(found.ctx, mesh);
            panel.refresh(found.ctx);
            RAMU3D.async.requestView(found.file, mesh.vid, VIEW_RESOLUTION);
          });
        }, Promise.resolve());
      });
    });
  };

  // Replaces the list of one picker sub-panel with the owner's current choice.
  object.refreshAttachmentPicker = function (sub, owner, key, ctx, file) {
    var box = sub.querySelector('.attachment-multi-container');
    if (box) box.innerHTML = object.attachmentItems(file, key, owner[key], owner.vid);
  };

  object.refreshAllAttachments = function (ctxOrElement) {
    var ctx = ctxOrElement && ctxOrElement.tabnode ? ctxOrElement : RAMU3D.get(ctxOrElement);
    var file = fileFor(ctx);
    if (!ctx || !ctx.tabnode || !file || !Array.isArray(file.objects)) return;
    ctx.tabnode.querySelectorAll('.item .subpanel[data-sub]').forEach(function (sub) {
      var key = sub.getAttribute('data-sub');
      var owner = RAMU3D.doc.getObject(file, sub.closest('.item').getAttribute('data-vid'));
      if (owner && (key === 'attachmentVids' || object.attachmentTypeMap[key])) object.refreshAttachmentPicker(sub, owner, key, ctx, file);
    });
  };
})();
