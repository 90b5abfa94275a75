// The attachments panel under the object list: rows of the document's embedded files, adding through the file
// chooser, download, and deletion by a long press or three quick clicks.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});
  var panel = (RAMU3D.panel = RAMU3D.panel || {});
  var utils = RAMU3D.utils;

  var HOLD_MS = 1000;
  var CLICK_WINDOW_MS = 1000;
  var CLICKS_TO_DELETE = 3;
  var BASE64_CHUNK = 8192;
  var TYPES = {
    '.stl': 'model/stl', '.sla': 'application/sla', '.nudo': 'ramu', '.ttf': 'font/ttf', '.otf': 'font/otf', '.svg': 'image/svg+xml', '.png': 'image/png',
  };

  function esc(value) {
    return utils.escHtml(value);
  }

  var attachments = {
    config: {
      allowedFileTypes: ['model/stl', 'application/sla', 'ramu', 'font/ttf', 'font/otf', 'image/svg+xml', 'image/png'],
      allowedExtensions: ['.stl', '.sla', '.nudo', '.ttf', '.otf', '.svg', '.png'],
    },
  };

  attachments.extensionOf = function (name) {
    var text = String(name || '');
    var dot = text.lastIndexOf('.');
    return dot === -1 ? '' : text.slice(dot).toLowerCase();
  };

  attachments.filetypeForName = function (name) {
    return TYPES[attachments.extensionOf(name)] || null;
  };

  function fileOf(ctx) {
    var tab = ctx ? utils.getTabFromCtx(ctx) : null;
    return tab && tab.file && Array.isArray(tab.file.objects) ? tab.file : null;
  }

  function listOf(ctx) {
    return ctx && ctx.tabnode ? ctx.tabnode.querySelector('#attachments-list') : null;
  }

  // Handlers read the index and vid from the row's attributes, so no document text stands in handler script.
  attachments.rowHtml = function (attachment, index) {
    var isDocument = attachment.filetype === 'ramu';
    var name = attachment.filename || 'Unnamed';
    return '<div class="attachment-item" data-index="' + index + '">' +
      '<span class="attachment-download" onclick="RAMU3D.panel.attachments.download(this, ' + index + ');">' + RAMU3D.icon('download') + '</span>' +
      '<span class="attachment-name' + (isDocument ? ' is-ramu" title="Bearbeiten" data-vid="' + esc(attachment.vid) +
        '" onclick="RAMU3D.docnav.enter(this, this.getAttribute(\'data-vid\'));"' : '"') + '>' + esc(name) + '</span>' +
      '<span class="attachment-delete" data-index="' + index + '">×</span></div>';
  };

  attachments.render = function (ctx) {
    var list = listOf(ctx);
    if (!list) return;
    var file = fileOf(ctx);
    var items = file && Array.isArray(file.attachments) ? file.attachments : [];
    list.innerHTML = items.length ? items.map(attachments.rowHtml).join('') : '<div class="attachment-empty">.</div>';
    list.querySelectorAll('.attachment-delete').forEach(attachments.protectDelete);
  };

  attachments.init = attachments.refresh = function (ctx) {
    attachments.render(ctx);
    utils.callIfFunction(attachments.initDropzone, ctx);
  };

  // Appends an attachment to the document and its row to the list.
  attachments.append = function (ctx, attachment) {
    var file = fileOf(ctx);
    if (!file) return;
    if (!Array.isArray(file.attachments)) file.attachments = [];
    file.attachments.push(attachment);
    file.lastmodify = Date.now();
    var list = listOf(ctx);
    if (!list) return;
    var empty = list.querySelector('.attachment-empty');
    if (empty) empty.remove();
    list.insertAdjacentHTML('beforeend', attachments.rowHtml(attachment, file.attachments.length - 1));
    attachments.protectDelete(list.lastElementChild.querySelector('.attachment-delete'));
  };

  attachments.readFile = function (file, asText) {
    if (asText) return RAMU3D.chosenFile.text(file);
    return new Promise(function (resolve, reject) {
      var reader = new FileReader();
      reader.onload = function () { resolve(reader.result); };
      reader.onerror = function () { reject(reader.error); };
      reader.readAsDataURL(file);
    });
  };

  attachments.contentOf = function (dataUrl) {
    var text = String(dataUrl);
    return text.slice(text.indexOf(',') + 1);
  };

  attachments.pickFile = function (accept, onFile) {
    var input = document.createElement('input');
    input.type = 'file';
    input.accept = accept;
    input.addEventListener('change', function () {
      if (input.files && input.files[0]) onFile(input.files[0]);
    });
    input.click();
  };

  // A PNG gets its grey image; the promise resolves with the attachment, also when the picture could not be
  // decoded, and fails with the message for the user when the picture is too large to take.
  attachments.withGrayImage = function (part) {
    if (part.filetype !== 'image/png') return Promise.resolve(part);
    var refused = RAMU3D.reliefPicture.refusal(part.filename, part.content);
    if (refused) return Promise.reject(new Error(refused));
    return new Promise(function (resolve, reject) {
      attachments.processPng(part, part.content, function (error) {
        if (error) reject(error);
        else resolve(part);
      });
    });
  };

  // A file that did not become an attachment: the user is told why.
  attachments.alertRefused = function (error) {
    window.alert(error && error.message !== undefined ? error.message : String(error));
  };

  // The message of each way an STL file can hold no readable mesh, from the locale record.
  var STL_FAULTS = {
    short: ['mainMenu.stlTooShort', '{file}: Mit {size} Bytes ist die Datei kürzer als der 84 Byte lange Kopf einer STL-Datei. Nichts wurde importiert.'],
    incomplete: ['mainMenu.stlIncomplete', '{file}: Die Datei nennt {count} Dreiecke, enthält aber nur {held}. Nichts wurde importiert.'],
    empty: ['mainMenu.stlEmpty', '{file}: Die Datei enthält keine Dreiecke. Nichts wurde importiert.'],
    notNumbers: ['mainMenu.stlNotNumbers', '{file}: {count} Dreiecke haben Ecken, die keine Zahlen sind. Nichts wurde importiert.'],
  };

  // An STL file that holds no readable mesh is not imported: true after the user has been told what is wrong
  // with it. Other files pass.
  attachments.refusesStl = function (part) {
    if (part.filetype !== 'model/stl') return false;
    var fault = RAMU3D.stlFault(RAMU3D.stlMesh.bytesOfContent(part.content || ''));
    if (!fault) return false;
    var message = STL_FAULTS[fault.kind];
    var values = Object.assign({ file: part.filename || '' }, fault);
    window.alert(String(RAMU3D.locale.text(message[0], message[1])).replace(/\{(\w+)\}/g, function (whole, name) {
      return Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : whole;
    }));
    return true;
  };

  // What every chosen file goes through: the import hooks, then the grey image.
  attachments.preparePart = function (part) {
    return RAMU3D.prepareStlAttachment(part).then(function () { return attachments.withGrayImage(part); });
  };

  attachments.add = function (ctx) {
    attachments.pickFile(attachments.config.allowedExtensions.join(','), function (chosen) {
      var filetype = attachments.filetypeForName(chosen.name);
      if (!filetype || filetype === 'ramu') return;
      attachments.readFile(chosen).then(function (dataUrl) {
        var attachment = { vid: utils.generateVid(), content: attachments.contentOf(dataUrl), filetype: filetype, filename: chosen.name };
        return attachments.refusesStl(attachment) ? [] : RAMU3D.splitStlAttachment(attachment);
      }).then(function (parts) {
        return parts.reduce(function (chain, part) {
          return chain.then(function () { return attachments.preparePart(part); }).then(function () { attachments.append(ctx, part); });
        }, Promise.resolve()).then(function () {
          if (parts.length) panel.refresh(ctx);
        });
      }).catch(attachments.alertRefused);
    });
  };

  function attachmentAt(element, index) {
    var ctx = RAMU3D.get(element);
    var file = fileOf(ctx);
    var list = file && Array.isArray(file.attachments) ? file.attachments : [];
    return index >= 0 && index < list.length ? { ctx: ctx, file: file, attachment: list[index] } : null;
  }

  attachments.bytesOf = function (base64) {
    var text = atob(base64);
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  };

  attachments.download = function (element, index) {
    var found = attachmentAt(element, index);
    if (!found) return;
    var a = found.attachment;
    var blob = a.filetype === 'ramu' ? new Blob([JSON.stringify(a.content, null, 2)], { type: 'application/json' }) :
      new Blob([attachments.bytesOf(a.content || '')], { type: a.filetype });
    RAMU3D.offerDownload(blob, a.filename);
  };

  attachments.remove = function (element, index) {
    var found = attachmentAt(element, index);
    if (!found) return;
    found.file.attachments.splice(index, 1);
    found.file.lastmodify = Date.now();
    var list = listOf(found.ctx);
    var scroller = list ? list.parentNode : null;
    var top = list ? list.scrollTop : 0;
    var outer = scroller ? scroller.scrollTop : 0;
    attachments.render(found.ctx);
    if (list) list.scrollTop = top;
    if (scroller) scroller.scrollTop = outer;
  };

  // The release that ends a long press lands on whatever row the list moved under the pointer, so the guard
  // belongs to the panel, not to the removed span.
  var releaseEndsHold = false;

  // A long press deletes at once; otherwise the third click within a second of the one before deletes. The
  // clicks are timed by their own events: on a busy page a timer may run long after its second has passed.
  attachments.protectDelete = function (span) {
    if (!span || span._protected) return;
    span._protected = true;
    var holdTimer = null;
    var flashTimer = null;
    var clicks = 0;
    var lastClickAt = 0;
    function remove() {
      attachments.remove(span, Number(span.getAttribute('data-index')));
    }
    function press(event) {
      event.preventDefault();
      event.stopPropagation();
      releaseEndsHold = false;
      clearTimeout(holdTimer);
      holdTimer = setTimeout(function () {
        holdTimer = null;
        releaseEndsHold = true;
        remove();
      }, HOLD_MS);
    }
    function release(event) {
      if (releaseEndsHold) {
        releaseEndsHold = false;
        return;
      }
      clearTimeout(holdTimer);
      holdTimer = null;
      if (clicks > 0 && !(event.timeStamp - lastClickAt < CLICK_WINDOW_MS)) clicks = 0;
      lastClickAt = event.timeStamp;
      clicks++;
      if (clicks >= CLICKS_TO_DELETE) {
        clearTimeout(flashTimer);
        clicks = 0;
        remove();
        return;
      }
      span.style.color = 'red';
      clearTimeout(flashTimer);
      flashTimer = setTimeout(function () {
        span.style.color = '';
      }, CLICK_WINDOW_MS);
    }
    function cancel() {
      clearTimeout(holdTimer);
      holdTimer = null;
    }
    span.addEventListener('mousedown', press);
    span.addEventListener('touchstart', press);
    span.addEventListener('mouseup', release);
    span.addEventListener('touchend', release);
    span.addEventListener('mouseleave', cancel);
    span.addEventListener('touchcancel', cancel);
  };

  attachments.base64Of = function (bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += BASE64_CHUNK) text += String.fromCharCode.apply(null, bytes.subarray(i, i + BASE64_CHUNK));
    return btoa(text);
  };

  // Sets the grey image (RAMU3D.reliefPicture) of the picture, then calls callback: with the refusal as an
  // error when the decoded picture is too large to take (one whose header did not tell its size).
  attachments.processPng = function (attachment, base64, callback) {
    var done = function (error) { utils.callIfFunction(callback, error); };
    var image = new Image();
    image.onload = function () {
      var picture = RAMU3D.reliefPicture;
      var width = image.naturalWidth;
      var height = image.naturalHeight;
      if (picture.tooLarge(width, height)) return done(new Error(picture.refusalText(attachment.filename, width, height)));
      try {
        var canvas = document.createElement('canvas');
        canvas.width = width;
        canvas.height = height;
        var context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        var grey = picture.grayImage(context.getImageData(0, 0, width, height).data, width, height);
        attachment.grayBase64 = attachments.base64Of(grey.gray);
        attachment.grayWidth = grey.width;
        attachment.grayHeight = grey.height;
      } catch (error) {
        console.error('PNG Graustufen-Konvertierung fehlgeschlagen', error);
      }
      return done();
    };
    image.onerror = function (error) {
      console.error('PNG Graustufen-Konvertierung fehlgeschlagen', error);
      done();
    };
    image.src = 'data:image/png;base64,' + base64;
  };

  panel.attachments = attachments;
})();
