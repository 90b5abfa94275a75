// The values an included part gives its document's important parameters: one row per parameter.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var object = ((RAMU3D.panel = RAMU3D.panel || {}).object = RAMU3D.panel.object || {});
  var utils = RAMU3D.utils;

  var VIEW_RESOLUTION = RAMU3D.panel.VIEW_RESOLUTION;
  var NOTE_STYLE = 'padding:10px;color:var(--text-secondary)';

  function esc(value) {
    return utils.escHtml(value);
  }

  function note(text) {
    return '<div style="' + NOTE_STYLE + '">' + esc(text) + '</div>';
  }

  function fileFor(ctx, file) {
    if (file && Array.isArray(file.objects)) return file;
    var tab = ctx ? utils.getTabFromCtx(ctx) : null;
    return tab ? tab.file : null;
  }

  // Rows of the values panel; stale stored values are matched again (and stored) while rendering.
  object.partvalueRows = function (owner, file) {
    if (!owner.attachmentVid) return note('Kein RAMU ausgewählt');
    var attachment = (Array.isArray(file.attachments) ? file.attachments : []).find(function (a) { return a && a.vid === owner.attachmentVid; });
    if (!attachment || !attachment.content) return note('RAMU nicht gefunden');
    var included = attachment.content;
    var synced = utils.syncPartvalues(owner, included);
    if (synced.changed) {
      owner.partvalues = synced.values;
      owner.partvalueVids = synced.vids;
      file.lastmodify = Date.now();
    }
    var important = utils.getImportantParams(included);
    if (!important.length) return note('Keine wichtigen Parameter');
    return important.map(function (parameter, i) {
      var stored = synced.values[i];
      var own = utils.isRecord(parameter.value) ? parameter.value.value : undefined;
      var value = stored !== null && stored !== undefined ? stored : own !== undefined && own !== null ? own : 0;
      var icon = utils.isRecord(parameter.info) && parameter.info.icon ? RAMU3D.icon(parameter.info.icon) : '';
      return object.generate.partvalueinput(i, value, parameter.name, owner.vid, file, icon, parameter.vid);
    }).join('');
  };

  object.generate.partvalues = function (key, value, label, vid, ctx, file) {
    var doc = fileFor(ctx, file);
    var owner = doc ? RAMU3D.doc.getObject(doc, vid) : null;
    return '<div class="subpanel param" data-sub="partvalues" style="display:none;flex-direction:column">' +
      (owner ? object.partvalueRows(owner, doc) : '') + '</div>';
  };

  object.generate.partvalueinput = function (index, value, label, vid, file, iconMarkup, paramVid) {
    var key = 'partvalues.' + index;
    var extra = ' data-index="' + esc(index) + '" data-paramvid="' + esc(paramVid || '') + '"';
    return object.generate.fieldRow(key, value, label, vid, file, {
      inputHandler: 'RAMU3D.panel.object.updatePartvalue(this);', extra: extra, icon: iconMarkup,
    });
  };

  object.updatePartvalue = function (input) {
    var ctx = RAMU3D.get(input);
    var file = fileFor(ctx);
    var owner = file && Array.isArray(file.objects) ? RAMU3D.doc.getObject(file, input.getAttribute('data-vid')) : null;
    if (!owner) return;
    if (!Array.isArray(owner.partvalues)) owner.partvalues = [];
    var raw = String(input.value);
    if (raw.trim() === '') return;
    var index = input.getAttribute('data-index');
    var value;
    if (raw.trim().charAt(0) === '=') value = raw;
    else {
      value = parseFloat(object.normalizeDecimalText(raw));
      if (!isFinite(value)) value = 0;
    }
    RAMU3D.tabfile.updateobject(ctx, owner.vid, 'partvalues.' + index, value);
    var paramVid = input.getAttribute('data-paramvid');
    if (paramVid) RAMU3D.tabfile.updateobject(ctx, owner.vid, 'partvalueVids.' + index, paramVid);
    if (owner.type === 'includepart') RAMU3D.async.requestView(file, owner.vid, VIEW_RESOLUTION);
    var app = utils.getAppFromCtx(ctx);
    var editor = app && app.prozessconnect ? app.prozessconnect.editor : null;
    utils.callIfFunction(editor && editor.updateobject, {
      app: ctx.app, tabid: ctx.tabid, apps: ctx.apps, tabs: ctx.tabs, tabnode: ctx.tabnode, vid: owner.vid, key: 'partvalues', value: owner.partvalues,
    });
  };
})();
