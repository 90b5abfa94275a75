// The vector export add-on: DXF and PDF of the document's flat outlines and slices.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var kit = RAMU3D.exportKit;

  var NAME = 'EXPORT_vector';
  var VERSION = '1.0.0';
  var record = { status: 'loading', version: VERSION };
  root.RAMU3Daddons = root.RAMU3Daddons || {};
  root.RAMU3Daddons[NAME] = record;

  // build(items, stem) -> Blob of the format.
  function exportWith(label, extension, build) {
    var file = kit.rootDocument();
    if (!file) return alert('Kein aktives Dokument.');
    var items;
    try {
      items = RAMU3D.vectorItems.collectVectorItems(file).items;
    } catch (error) {
      return alert('CAG-Extraktion fehlgeschlagen: ' + error.message);
    }
    if (!items.length) return alert('Keine sichtbaren 2D/slice-baren Objekte gefunden.');
    var stem = kit.fileStem(file.name);
    var blob;
    try {
      blob = build(items, stem);
    } catch (error) {
      return alert(label + '-Build fehlgeschlagen: ' + error.message);
    }
    RAMU3D.offerDownload(blob, stem + extension);
  }

  function install() {
    RAMU3D.doc.exportVectorDXF = function () {
      exportWith('DXF', '.dxf', function (items) {
        return new Blob([RAMU3D.vectorDxf.buildDxfText(items)], { type: 'application/dxf' });
      });
    };
    RAMU3D.doc.exportVectorPDF = function () {
      exportWith('PDF', '.pdf', function (items, stem) {
        return new Blob([RAMU3D.vectorPdf.buildPdf(items, stem, VERSION, new Date())], { type: 'application/pdf' });
      });
    };
    kit.addExportRows('_vectorWrapped', [
      ['DXF', 'RAMU3D.doc.exportVectorDXF();'],
      ['PDF', 'RAMU3D.doc.exportVectorPDF();'],
    ]);
    record.status = 'ready';
    console.log(NAME + ' ready (v' + VERSION + '): DXF + PDF');
  }

  kit.whenCoreReady(NAME, install);
})(typeof window !== 'undefined' ? window : self);
