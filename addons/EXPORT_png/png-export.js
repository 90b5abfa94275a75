// The PNG export add-on: a ZIP of turntable pictures of the whole model (neutral and in its colours), of
// every object alone, and of the live 3D view. One export runs at a time.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var kit = RAMU3D.exportKit;
  var plan = RAMU3D.pngPlan;
  var stage = RAMU3D.pngStage;
  var status = RAMU3D.pngStatus;

  var NAME = 'EXPORT_png';
  var TAG = '[' + NAME + '] ';
  var record = { status: 'loading', version: plan.VERSION };
  root.RAMU3Daddons = root.RAMU3Daddons || {};
  root.RAMU3Daddons[NAME] = record;

  var running = false;

  function messageOf(error) {
    return error && error.message !== undefined ? error.message : String(error);
  }

  // A rejection handler that ends the export with a console line and an alert.
  function report(logText, alertText) {
    return function (error) {
      console.error(TAG + logText, error);
      alert(alertText + messageOf(error));
    };
  }

  function requestStl(file, vids) {
    return new Promise(function (resolve) {
      RAMU3D.async.generateStlBuffers(file, vids, plan.RESOLUTION, function (vid, done, total) {
        status.show('Generiere STL ' + done + '/' + total + ' …');
      }, resolve);
    });
  }

  // { vid, name, color, positions } of each result that holds a readable binary STL, in order.
  function readItems(file, results) {
    var items = [];
    (results || []).forEach(function (result) {
      if (result.error || !result.stlBuffer) {
        console.warn(TAG + 'ueberspringe ' + result.vid + ': ' + result.error);
        return;
      }
      var positions = RAMU3D.pngStl.readBinaryStl(result.stlBuffer);
      if (!positions) return;
      var object = RAMU3D.doc.getObject(file, result.vid) || {};
      items.push({ vid: result.vid, name: object.name || result.vid, color: plan.itemColor(object), positions: positions });
    });
    return items;
  }

  // The rendering steps: both whole-model series, then one per item, each with its status label.
  function renderSteps(base, items) {
    var vids = items.map(function (item) { return item.vid; });
    function neutral(item) { return { geometry: item.geometry, color: plan.COLOR }; }
    function own(item) { return { geometry: item.geometry, color: item.color === null ? plan.COLOR : item.color }; }
    var steps = [
      { label: '_all (beige + current)', run: function (zip) {
        stage.renderSeries(zip, base + '_all', items.map(neutral));
        stage.addViewPicture(zip, base + '_all_current.png');
      } },
      { label: '_all_color (farbig)', run: function (zip) {
        stage.renderSeries(zip, base + '_all_color', items.map(own));
      } },
    ];
    plan.itemPrefixes(items.map(function (item) { return item.name; })).forEach(function (naming, i) {
      steps.push({ label: naming.stem, run: function (zip) {
        stage.renderSeries(zip, naming.prefix, [neutral(items[i])]);
        stage.addViewPicture(zip, naming.prefix + '_current.png', vids, items[i].vid);
      } });
    });
    return steps;
  }

  // Every picture into the archive, a step at a time with the page painting in between; the item
  // geometries are released at the end, also when a step fails.
  function renderPictures(zip, base, items) {
    return Promise.resolve().then(function () {
      items.forEach(function (item) { item.geometry = stage.geometryOf(item.positions); });
      return renderSteps(base, items).reduce(function (previous, step, i, steps) {
        return previous.then(function () {
          status.show('Rendere ' + (i + 1) + '/' + steps.length + ' — ' + step.label);
          return status.paint();
        }).then(function () {
          step.run(zip);
        });
      }, Promise.resolve());
    }).finally(function () {
      items.forEach(function (item) { if (item.geometry) item.geometry.dispose(); });
    });
  }

  function offerArchive(zip, base) {
    status.show('Erstelle ZIP (DEFLATE) …');
    return status.paint().then(function () {
      return stage.whileViewHolds(function () {
        return zip.generateAsync({ type: 'blob', mimeType: 'application/zip', compression: 'DEFLATE', compressionOptions: { level: 6 } });
      });
    }).then(function (blob) {
      RAMU3D.offerDownload(blob, base + '_png.zip');
    }, report('ZIP-Fehler:', 'ZIP-Erzeugung fehlgeschlagen: '));
  }

  function exportDocument(file, vids) {
    return requestStl(file, vids).then(function (results) {
      var items = readItems(file, results);
      if (!items.length) return alert('Generierung fehlgeschlagen für alle Objekte.');
      var base = plan.nameStem(file.name || 'nudo3d');
      var zip = new root.JSZip();
      return renderPictures(zip, base, items).then(function () {
        return offerArchive(zip, base);
      }, report('Rendern fehlgeschlagen:', 'PNG-Rendering fehlgeschlagen: '));
    }, report('Generierung fehlgeschlagen:', 'STL-Generierung fehlgeschlagen: '));
  }

  // Resolves when the export has ended, with a download or a message.
  function exportPNG() {
    if (running) return Promise.resolve(alert('Ein PNG-Export läuft bereits.'));
    var file = kit.rootDocument();
    if (!file) return Promise.resolve(alert('Kein aktives Dokument.'));
    var vids = kit.candidates(file, ['parameter']).map(function (object) { return object.vid; });
    if (!vids.length) return Promise.resolve(alert('Keine sichtbaren 3D-Objekte im Dokument gefunden.'));
    running = true;
    var menu = document.getElementById('mainmenu');
    if (menu) menu.style.display = 'none';
    status.show('Generiere STL 0/' + vids.length + ' …');
    return status.paint().then(function () {
      return exportDocument(file, vids);
    }).finally(function () {
      status.hide();
      running = false;
    });
  }

  RAMU3D.doc.exportPNG = exportPNG;
  if (!root.THREE) {
    console.warn(TAG + 'THREE nicht gefunden.');
  } else if (typeof root.JSZip !== 'function') {
    console.warn(TAG + 'JSZip nicht gefunden.');
  } else {
    kit.addExportRows('_pngWrapped', [['PNG', 'RAMU3D.doc.exportPNG();']]);
    record.status = 'ready';
    console.log(NAME + ' ready (v' + plan.VERSION + ')');
  }
})(typeof window !== 'undefined' ? window : self);
