// Included-document navigation: an embedded document is opened in place as the tab's document (the
// attachment's own record, so edits land in the outer document), with the way back kept on a stack.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var utils = RAMU3D.utils;

  var NOT_A_DOCUMENT = 'Dieses Attachment kann nicht bearbeitet werden (kein gültiges .nudo).';
  var UNNAMED = 'Unnamed';

  var docnav = { stack: [] };

  function tabFile(ctx) {
    var tab = utils.getTabFromCtx(ctx);
    return tab ? tab.file : undefined;
  }

  function showFile(ctx, file) {
    var tabs = utils.resolvePath(ctx.tabs);
    if (tabs && !utils.isUnsafeKey(ctx.tabid)) tabs[ctx.tabid] = { file: file };
  }

  function contextOf(element) {
    return typeof RAMU3D.get === 'function' ? RAMU3D.get(element) : null;
  }

  docnav.enter = function (element, attachmentVid) {
    var ctx = contextOf(element);
    var file = ctx ? tabFile(ctx) : undefined;
    if (!file) return;
    var attachments = Array.isArray(file.attachments) ? file.attachments : [];
    var attachment = attachments.find(function (a) { return a && a.vid === attachmentVid && a.filetype === 'ramu'; });
    var nested = attachment ? attachment.content : null;
    if (!nested || !Array.isArray(nested.objects)) {
      root.alert(NOT_A_DOCUMENT);
      return;
    }
    docnav.stack.push({ file: file, attachmentVid: attachmentVid, filename: attachment.filename || UNNAMED });
    if (!Array.isArray(nested.attachments)) nested.attachments = [];
    showFile(ctx, nested);
    docnav._rebuild(ctx, nested, attachment.filename || nested.name);
  };

  docnav.back = function (element) {
    if (!docnav.stack.length) return;
    var ctx = contextOf(element);
    if (!ctx) return;
    var entry = docnav.stack.pop();
    showFile(ctx, entry.file);
    docnav._rebuild(ctx, entry.file, entry.file.name);
  };

  docnav.reset = function () {
    docnav.stack = [];
    docnav.renderBar();
  };

  docnav.getRootFile = function () {
    if (docnav.stack.length) return docnav.stack[0].file;
    var tab = RAMU3D.currentCtx ? utils.getTabFromCtx(RAMU3D.currentCtx) : RAMU3D.tabs && RAMU3D.tabs.tab1;
    return (tab && tab.file) || null;
  };

  docnav.getDepth = function () {
    return docnav.stack.length;
  };

  function pageElement(id) {
    return root.document ? root.document.getElementById(id) : null;
  }

  docnav.renderBar = function () {
    var bar = pageElement('docnav-bar');
    if (!bar) return;
    bar.textContent = '';
    var last = docnav.stack[docnav.stack.length - 1];
    bar.hidden = !last;
    if (!last) return;
    var button = root.document.createElement('button');
    button.className = 'docnav-back-btn';
    button.textContent = '← ' + (last.file.name || last.filename || '');
    button.addEventListener('click', function () { docnav.back(button); });
    bar.appendChild(button);
  };

  docnav._rebuild = function (ctx, file, title) {
    var brand = pageElement('appBrand');
    if (brand) {
      brand.setAttribute('data-vid', file.vid);
      brand.textContent = title || file.name || '';
    }
    utils.callIfFunction(RAMU3D.csg && RAMU3D.csg.generateAll, file);
    utils.callIfFunction(RAMU3D.panel && RAMU3D.panel.init, ctx);
    docnav.renderBar();
    var pane = ctx.tabnode && ctx.tabnode.querySelector ? ctx.tabnode.querySelector('.scroll') : null;
    if (pane) pane.scrollTop = 0;
  };

  RAMU3D.docnav = docnav;
})(typeof window !== 'undefined' ? window : self);
