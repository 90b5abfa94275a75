// The mesh export add-on: OBJ bundle, PLY and AMF of the visible solids, one mesh per object.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var kit = RAMU3D.exportKit;
  var texts = RAMU3D.meshTexts;

  var NAME = 'EXPORT_mesh';
  var RESOLUTION = 64;
  var record = { status: 'loading', version: texts.version };
  root.RAMU3Daddons = root.RAMU3Daddons || {};
  root.RAMU3Daddons[NAME] = record;

  function buildMeshBundle(meshes, stem) {
    if (typeof root.JSZip !== 'function') throw new Error('JSZip nicht verfuegbar. Wird zur Laufzeit erwartet.');
    var zip = new root.JSZip();
    zip.file(stem + '.obj', texts.buildObjText(meshes.map(kit.toYUp), stem));
    zip.file(stem + '.mtl', texts.buildMtlText(meshes));
    zip.file(stem + '.ply', texts.buildPlyText(meshes));
    zip.file(stem + '.amf', texts.buildAmfText(meshes));
    return zip.generateAsync({ type: 'blob', mimeType: 'application/zip', compression: 'DEFLATE', compressionOptions: { level: 6 } });
  }

  // The common steps of the three formats; write(meshes, stem) starts the download. The meshes are the
  // engine's, welded for the text formats.
  function exportWith(format, write) {
    var file = kit.rootDocument();
    if (!file) return alert('Kein aktives Dokument.');
    return kit.exportMeshes(format, file, RESOLUTION).then(function (collected) {
      if (!collected.parts.length) return alert('Keine sichtbaren 3D-Objekte gefunden.');
      try {
        write(collected.parts.map(kit.weldedPart), kit.fileStem(file.name));
      } catch (error) {
        alert('Export fehlgeschlagen: ' + error.message);
      }
    }, function (error) {
      alert('Mesh-Extraktion fehlgeschlagen: ' + error.message);
    });
  }

  function install() {
    if (typeof root.JSZip !== 'function') console.warn('[' + NAME + '] JSZip nicht verfuegbar; OBJ-Bundle wird fehlschlagen, PLY/AMF funktionieren.');
    RAMU3D.doc.exportMeshOBJ = function () {
      exportWith('OBJ', function (meshes, stem) {
        buildMeshBundle(meshes, stem).then(function (blob) {
          RAMU3D.offerDownload(blob, stem + '_mesh.zip');
        }, function (error) {
          alert('ZIP-Erstellung fehlgeschlagen: ' + error.message);
        });
      });
    };
    RAMU3D.doc.exportMeshPLY = function () {
      exportWith('PLY', function (meshes, stem) {
        RAMU3D.offerDownload(new Blob([texts.buildPlyText(meshes)], { type: 'application/octet-stream' }), stem + '.ply');
      });
    };
    RAMU3D.doc.exportMeshAMF = function () {
      exportWith('AMF', function (meshes, stem) {
        RAMU3D.offerDownload(new Blob([texts.buildAmfText(meshes)], { type: 'application/xml' }), stem + '.amf');
      });
    };
    kit.addExportRows('_meshWrapped', [
      ['OBJ', 'RAMU3D.doc.exportMeshOBJ();'],
      ['PLY', 'RAMU3D.doc.exportMeshPLY();'],
      ['AMF', 'RAMU3D.doc.exportMeshAMF();'],
    ]);
    record.status = 'ready';
    console.log(NAME + ' ready (v' + texts.version + '): OBJ/PLY/AMF');
  }

  RAMU3D.meshExport = { buildMeshBundle: buildMeshBundle };
  kit.whenCoreReady(NAME, install);
})(typeof window !== 'undefined' ? window : self);
