// The document's own exports: the whole document as one STL mesh or as a 3MF package of its objects, and the
// page itself as a single HTML file that opens on the document.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  RAMU3D.doc = RAMU3D.doc || {};

  var RESOLUTION = 64;
  var DOCTYPE = '<!DOCTYPE html>';
  // Assembled from pieces: the page holds this code, and each marker must stand only where it is meant.
  var START_MARKER = 'window.RAMU3DtemplateJson' + ' = ';
  var SCRIPT_END = '<\/script>';
  var SECTION_START = '\x3c!--addon-start--\x3e';
  var SECTION_END = '\x3c!--addon-end--\x3e';

  function rootDocument() {
    var docnav = RAMU3D.docnav;
    if (docnav && typeof docnav.getRootFile === 'function') return docnav.getRootFile();
    var tab = RAMU3D.tabs && RAMU3D.tabs.tab1;
    return (tab && tab.file) || null;
  }

  function exportFileName(file, extension, unnamed) {
    return (file.name || unnamed || 'nudo3d') + extension;
  }

  function withoutSection(source) {
    var start = source.indexOf(SECTION_START);
    var end = source.indexOf(SECTION_END);
    if (start === -1 || end <= start) return source;
    return source.slice(0, start) + source.slice(end + SECTION_END.length);
  }

  // The page source with the start document's value replaced; null (after a console line) when the source
  // has no start-document statement. Only the first marker and the first script end after it count, so a
  // document whose own text holds the marker stays inside its statement.
  function pageWithDocument(source, file) {
    var json = JSON.stringify(file).replace(/</g, '\\u003c');
    var page = withoutSection(source);
    var at = page.indexOf(START_MARKER);
    if (at === -1) {
      console.log('Pattern NOT found in htmlContent!');
      return null;
    }
    var end = page.indexOf(SCRIPT_END, at + START_MARKER.length);
    if (end === -1) {
      console.log(' script NOT found in rest!');
      return null;
    }
    var text = page.slice(0, at) + START_MARKER + json + ';' + page.slice(end);
    return /^<!doctype/i.test(text) ? text : DOCTYPE + text;
  }

  RAMU3D.doc.exportSTL = function () {
    var file = rootDocument();
    if (file) RAMU3D.async.generate(file, '_all_', 'stl', RESOLUTION);
  };

  // The object's own colour for its 3MF object, as 0..1 channels; null without one (or fully transparent).
  function partColour(object) {
    var text = object && object.color ? object.color.color : null;
    if (typeof text !== 'string' || !text) return null;
    var c = RAMU3D.csgOps.parseColor(text);
    return c.a > 0 ? [c.r / 255, c.g / 255, c.b / 255, c.a] : null;
  }

  // Each visible object its own 3MF object with its name and place, built by the active engine as its STL is
  // (the export kit and the 3MF writer load after this file).
  function exportWholeDocument3mf(file) {
    RAMU3D.exportKit.exportMeshes('3MF', file, RESOLUTION).then(function (collected) {
      return RAMU3D['3mf'].exportMeshes(collected.parts.map(function (part) {
        return { name: part.name, mesh: part.mesh, color: partColour(part.object) };
      }));
    }).then(function (blob) {
      RAMU3D.offerDownload(blob, exportFileName(file, '.3mf', 'model').replace(/\//g, '_'));
    }, function (error) {
      console.error('3MF Download Error:', error);
      RAMU3D.exportFailed('3MF', error);
    });
  }

  RAMU3D.doc.export3MF = function () {
    var file = rootDocument();
    if (file) exportWholeDocument3mf(file);
  };

  RAMU3D.doc.exportHTML = function () {
    var file = rootDocument();
    if (!file) return;
    var source = typeof root.RAMU3D_HTML_SOURCE === 'string' ? root.RAMU3D_HTML_SOURCE : '';
    var text = pageWithDocument(source, file);
    if (text !== null) RAMU3D.offerDownload(new Blob([text], { type: 'text/html' }), exportFileName(file, '.html'));
  };

  RAMU3D.doc.pageWithDocument = pageWithDocument;
  RAMU3D.doc.exportFileName = exportFileName;
})(typeof window !== 'undefined' ? window : self);
