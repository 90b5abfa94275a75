// Files dropped on the window (and those the Import menu picks) become attachments; documents, STL meshes
// and SVG drawings also get the object that uses them.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var panel = (RAMU3D.panel = RAMU3D.panel || {});
  var attachments = panel.attachments;
  var utils = RAMU3D.utils;

  var VIEW_RESOLUTION = RAMU3D.panel.VIEW_RESOLUTION;
  var DOCUMENT_EXTENSIONS = ['.ramu', '.nudo'];
  var STL_EXTENSIONS = ['.stl', '.sla'];
  var NO_OBJECT_LIST = 'keine Objektliste';

  function fileOf(ctx) {
    var tab = ctx ? utils.getTabFromCtx(ctx) : null;
    return tab && tab.file && Array.isArray(tab.file.objects) ? tab.file : null;
  }

  // An included document must be a record with an object list, like every other document the page opens, and
  // fit where it goes: as an included part of the tab's document, the outermost document holding it within the
  // nesting bound.
  attachments.parseDocument = function (text, fileName) {
    var doc = JSON.parse(text);
    if (!utils.isRecord(doc) || !Array.isArray(doc.objects)) throw new Error(NO_OBJECT_LIST);
    var refused = RAMU3D.documentLoad.addingRefusal(fileName, doc, 'part');
    if (refused) throw new Error(refused);
    return doc;
  };

  attachments.alertLoadError = function (error) {
    console.error('Error loading RAMU file:', error);
    window.alert('Error loading file: ' + (error && error.message ? error.message : String(error)));
  };

  attachments.isAllowedFile = function (file) {
    var extension = attachments.extensionOf(file.name);
    return attachments.config.allowedExtensions.indexOf(extension) !== -1 || attachments.config.allowedFileTypes.indexOf(file.type) !== -1;
  };

  // A copy of the locale's default object of a type, named after the file, with a vivid colour; null without one.
  attachments.newObjectFor = function (type, name, fields) {
    var template = RAMU3D.locale.getDefaultForType(type);
    if (!template) return null;
    var created = utils.cloneWithNewVid(template);
    delete created.variant;
    delete created.menuLabel;
    created.name = name;
    created.color = { color: utils.generateVibrantColor() };
    return Object.assign(created, fields);
  };

  function addToDocument(ctx, created) {
    RAMU3D.tabfile.addobject(ctx, created);
    panel.refresh(ctx);
    RAMU3D.async.requestView(fileOf(ctx), created.vid, VIEW_RESOLUTION);
  }

  function addDocument(ctx, file, text) {
    var doc;
    try {
      doc = attachments.parseDocument(text, file.name);
    } catch (error) {
      attachments.alertLoadError(error);
      return;
    }
    var attachment = { vid: utils.generateVid(), content: doc, filetype: 'ramu', filename: file.name };
    attachments.append(ctx, attachment);
    var part = attachments.newObjectFor('includepart', file.name, { attachmentVid: attachment.vid });
    if (!part) return;
    RAMU3D.tabfile.addobject(ctx, part);
    panel.object.addObjectToPanel(ctx, part);
    RAMU3D.async.requestView(fileOf(ctx), part.vid, VIEW_RESOLUTION);
  }

  function addStl(ctx, file, content) {
    var whole = { vid: utils.generateVid(), content: content, filetype: 'model/stl', filename: file.name };
    if (attachments.refusesStl(whole)) return Promise.resolve();
    return RAMU3D.splitStlAttachment(whole).then(function (parts) {
      return parts.reduce(function (chain, part) {
        return chain.then(function () { return RAMU3D.prepareStlAttachment(part); }).then(function () {
          attachments.append(ctx, part);
          var mesh = attachments.newObjectFor('polygons', part.filename || file.name, { attachmentVids: [part.vid] });
          if (mesh) addToDocument(ctx, mesh);
        });
      }, Promise.resolve());
    });
  }

  attachments.addFileFromDrop = function (file, ctx) {
    if (!fileOf(ctx)) return Promise.resolve();
    var extension = attachments.extensionOf(file.name);
    if (DOCUMENT_EXTENSIONS.indexOf(extension) !== -1) {
      return attachments.readFile(file, true).then(function (text) { addDocument(ctx, file, text); });
    }
    var filetype = attachments.filetypeForName(file.name);
    if (!filetype) return Promise.resolve();
    return attachments.readFile(file).then(function (dataUrl) {
      var content = attachments.contentOf(dataUrl);
      if (STL_EXTENSIONS.indexOf(extension) !== -1) return addStl(ctx, file, content);
      var attachment = { vid: utils.generateVid(), content: content, filetype: filetype, filename: file.name };
      if (filetype === 'image/svg+xml') {
        attachments.append(ctx, attachment);
        var drawing = attachments.newObjectFor('svg', file.name, { svgVid: attachment.vid });
        var drawn = RAMU3D.engrave.svgDrawingSize(content);
        if (drawing && drawn) drawing.size = Object.assign({}, drawing.size, drawn);
        if (drawing) addToDocument(ctx, drawing);
        return undefined;
      }
      return attachments.withGrayImage(attachment).then(function () { attachments.append(ctx, attachment); }, attachments.alertRefused);
    });
  };

  attachments.handleFileDrop = function (event, ctx) {
    var files = event.dataTransfer && event.dataTransfer.files ? Array.prototype.slice.call(event.dataTransfer.files) : [];
    return Promise.all(files.filter(attachments.isAllowedFile).map(function (file) { return attachments.addFileFromDrop(file, ctx); }));
  };

  attachments.initDropzone = function (ctx) {
    var app = document.getElementById('app');
    if (!app || app.getAttribute('data-dropzone-init') === 'true') return;
    app.setAttribute('data-dropzone-init', 'true');
    function header() {
      return app.querySelector('.attachments-header');
    }
    app.addEventListener('dragenter', function (event) {
      event.preventDefault();
      var h = header();
      if (h) h.classList.add('drop-hover');
    });
    app.addEventListener('dragover', function (event) { event.preventDefault(); });
    app.addEventListener('dragleave', function (event) {
      var h = header();
      if (h && (!event.relatedTarget || !app.contains(event.relatedTarget))) h.classList.remove('drop-hover');
    });
    app.addEventListener('drop', function (event) {
      event.preventDefault();
      var h = header();
      if (h) h.classList.remove('drop-hover');
      attachments.handleFileDrop(event, ctx);
    });
  };
})();
