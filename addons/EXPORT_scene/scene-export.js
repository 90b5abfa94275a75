// The scene export add-on: glTF bundle, GLB and X3D of the visible solids, one coloured mesh per object.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var kit = RAMU3D.exportKit;
  var gltf = RAMU3D.sceneGltf;

  var NAME = 'EXPORT_scene';
  var RESOLUTION = 64;
  var DEFAULT_COLOR = { r: 0.8, g: 0.8, b: 0.8, a: 1 };
  var record = { status: 'loading', version: gltf.version };
  root.RAMU3Daddons = root.RAMU3Daddons || {};
  root.RAMU3Daddons[NAME] = record;

  // Six or eight hex digits of the object's colour (six are opaque); anything else is a light grey.
  function sceneColor(object) {
    var text = kit.colorText(object);
    var hex = text === null ? '' : text.slice(0, 8);
    if (hex.length === 6) hex += 'ff';
    if (!/^[0-9a-fA-F]{8}$/.test(hex)) return DEFAULT_COLOR;
    var parts = [0, 2, 4, 6].map(function (at) { return parseInt(hex.slice(at, at + 2), 16) / 255; });
    return { r: parts[0], g: parts[1], b: parts[2], a: parts[3] };
  }

  // The scene's meshes from the parts the engine built.
  function sceneMeshes(parts) {
    return parts.map(function (part) {
      var color = sceneColor(part.object);
      return { name: part.name, vid: part.vid, color: color, arrays: gltf.sceneArrays(kit.toYUp(kit.weldedPart(part)), color) };
    });
  }

  function buildSceneBundle(built, x3d, stem) {
    if (typeof root.JSZip !== 'function') throw new Error('JSZip nicht verfuegbar.');
    var zip = new root.JSZip();
    zip.file(stem + '.gltf', JSON.stringify(built.asset, null, 2));
    zip.file(stem + '.bin', built.bin);
    zip.file(stem + '.x3d', x3d);
    return zip.generateAsync({ type: 'blob', mimeType: 'application/zip', compression: 'DEFLATE', compressionOptions: { level: 6 } });
  }

  // Runs one step; its failure alerts with the step's prefix and returns null.
  function attempt(prefix, step) {
    try {
      return step();
    } catch (error) {
      alert(prefix + error.message);
      return null;
    }
  }

  function exportWith(format, write) {
    var file = kit.rootDocument();
    if (!file) return alert('Kein aktives Dokument.');
    return kit.exportMeshes(format, file, RESOLUTION).then(function (collected) {
      var meshes = attempt('Mesh-Extraktion fehlgeschlagen: ', function () { return sceneMeshes(collected.parts); });
      if (!meshes) return;
      if (!meshes.length) return alert('Keine sichtbaren 3D-Objekte gefunden.');
      write(meshes, kit.fileStem(file.name));
    }, function (error) {
      alert('Mesh-Extraktion fehlgeschlagen: ' + error.message);
    });
  }

  function install() {
    if (typeof root.TextEncoder !== 'function') console.warn('[' + NAME + '] TextEncoder fehlt; GLB koennte fehlschlagen.');
    RAMU3D.doc.exportSceneGLTF = function () {
      exportWith('glTF', function (meshes, stem) {
        var built = attempt('glTF-Build fehlgeschlagen: ', function () { return gltf.buildGltf(meshes); });
        if (!built) return;
        var zipping = attempt('Export fehlgeschlagen: ', function () { return buildSceneBundle(built, RAMU3D.sceneX3d.buildX3dText(meshes), stem); });
        if (!zipping) return;
        zipping.then(function (blob) {
          RAMU3D.offerDownload(blob, stem + '_scene.zip');
        }, function (error) {
          alert('ZIP-Erstellung fehlgeschlagen: ' + error.message);
        });
      });
    };
    RAMU3D.doc.exportSceneGLB = function () {
      exportWith('GLB', function (meshes, stem) {
        var blob = attempt('GLB-Build fehlgeschlagen: ', function () { return gltf.packGlb(gltf.buildGltf(meshes)); });
        if (blob) RAMU3D.offerDownload(blob, stem + '.glb');
      });
    };
    RAMU3D.doc.exportSceneX3D = function () {
      exportWith('X3D', function (meshes, stem) {
        var text = attempt('X3D-Build fehlgeschlagen: ', function () { return RAMU3D.sceneX3d.buildX3dText(meshes); });
        if (text !== null) RAMU3D.offerDownload(new Blob([text], { type: 'model/x3d+xml' }), stem + '.x3d');
      });
    };
    kit.addExportRows('_sceneWrapped', [
      ['glTF', 'RAMU3D.doc.exportSceneGLTF();'],
      ['GLB', 'RAMU3D.doc.exportSceneGLB();'],
      ['X3D', 'RAMU3D.doc.exportSceneX3D();'],
    ]);
    record.status = 'ready';
    console.log(NAME + ' ready (v' + gltf.version + '): glTF/GLB/X3D');
  }

  RAMU3D.sceneExport = { sceneColor: sceneColor, sceneMeshes: sceneMeshes, buildSceneBundle: buildSceneBundle };
  kit.whenCoreReady(NAME, install);
})(typeof window !== 'undefined' ? window : self);
