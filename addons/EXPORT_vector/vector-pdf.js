// PDF 1.4 of the vector items, one A4 page per item, drawn to fit with its box and dimensions. The file
// is built as a string of byte values (WinAnsi text), so offsets count bytes.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  var PAGE_W = 595;
  var PAGE_H = 842;
  var MARGIN = 40;
  var TITLE_SPACE = 40;
  var AREA_W = PAGE_W - 2 * MARGIN;
  var AREA_H = PAGE_H - 2 * MARGIN - TITLE_SPACE;

  function plain(value) {
    return String(Number(value.toFixed(6)));
  }

  function fixed4(value) {
    return value.toFixed(4);
  }

  // WinAnsi's bytes 0x80 to 0x9F: the characters Windows-1252 puts there instead of Latin-1's control codes.
  var WIN_ANSI_HIGH = {
    0x20ac: 0x80, 0x201a: 0x82, 0x0192: 0x83, 0x201e: 0x84, 0x2026: 0x85, 0x2020: 0x86, 0x2021: 0x87,
    0x02c6: 0x88, 0x2030: 0x89, 0x0160: 0x8a, 0x2039: 0x8b, 0x0152: 0x8c, 0x017d: 0x8e, 0x2018: 0x91,
    0x2019: 0x92, 0x201c: 0x93, 0x201d: 0x94, 0x2022: 0x95, 0x2013: 0x96, 0x2014: 0x97, 0x02dc: 0x98,
    0x2122: 0x99, 0x0161: 0x9a, 0x203a: 0x9b, 0x0153: 0x9c, 0x017e: 0x9e, 0x0178: 0x9f,
  };

  // The WinAnsi byte of a character as a one-byte string; "?" for a character WinAnsi does not have.
  function winAnsi(code) {
    if (code < 0x7f || (code >= 0xa0 && code <= 0xff)) return String.fromCharCode(code);
    return WIN_ANSI_HIGH.hasOwnProperty(code) ? String.fromCharCode(WIN_ANSI_HIGH[code]) : '?';
  }

  // Control characters go; a character outside WinAnsi is "?", also each half of a surrogate pair.
  function pdfString(text) {
    var body = '';
    for (var i = 0; i < text.length; i++) {
      var code = text.charCodeAt(i);
      if (code < 0x20 || code === 0x7f) continue;
      var ch = text.charAt(i);
      body += ch === '\\' || ch === '(' || ch === ')' ? '\\' + ch : winAnsi(code);
    }
    return '(' + body + ')';
  }

  // Line widths and dashes are drawn inside the model transform, so they are divided by its scale.
  function pageStream(item) {
    var box = item.bbox;
    var w = box.maxX - box.minX > 0 ? box.maxX - box.minX : 1;
    var h = box.maxY - box.minY > 0 ? box.maxY - box.minY : 1;
    var s = Math.min(AREA_W / w, AREA_H / h);
    var left = MARGIN + (AREA_W - w * s) / 2;
    var bottom = MARGIN + (AREA_H - h * s) / 2;
    var tx = left - box.minX * s;
    var ty = bottom - box.minY * s;
    var out = ['q', [s, 0, 0, s, tx, ty].map(function (v) { return v.toFixed(6); }).join(' ') + ' cm'];
    out.push(plain(0.6 / s) + ' w', '0.7 0.7 0.7 RG', '[' + plain(2 / s) + ' ' + plain(2 / s) + '] 0 d',
      plain(box.minX) + ' ' + plain(box.minY) + ' m', plain(box.maxX) + ' ' + plain(box.minY) + ' l',
      plain(box.maxX) + ' ' + plain(box.maxY) + ' l', plain(box.minX) + ' ' + plain(box.maxY) + ' l', 'h S', '[] 0 d', '0.8 0 0 RG');
    item.polylines.forEach(function (polyline) {
      var points = polyline.points;
      if (points.length < 2) return;
      if (polyline.closed) {
        out.push(plain(0.5 / s) + ' w', '0 0 0 RG');
        points.forEach(function (p, i) { out.push(fixed4(p.x) + ' ' + fixed4(p.y) + (i ? ' l' : ' m')); });
        out.push('h S');
        return;
      }
      out.push(plain(0.4 / s) + ' w', '0.3 0.3 0.3 RG');
      for (var i = 0; i + 1 < points.length; i++) {
        out.push(fixed4(points[i].x) + ' ' + fixed4(points[i].y) + ' m', fixed4(points[i + 1].x) + ' ' + fixed4(points[i + 1].y) + ' l', 'S');
      }
    });
    out.push('Q', '0.3 w', '0 0 0 RG');
    var dimensions = 'Breite: ' + w.toFixed(2) + ' mm   Hoehe: ' + h.toFixed(2) + ' mm';
    if (item.source === 'slice') dimensions += '   (Slice z=' + item.height.toFixed(2) + ')';
    out.push('BT', '/F1 12 Tf', '1 0 0 1 40 807 Tm', pdfString(item.name) + ' Tj', 'ET');
    out.push('BT', '/F1 8 Tf', '1 0 0 1 40 794 Tm', pdfString(dimensions) + ' Tj', 'ET');
    out.push(plain(left) + ' 30 m ' + plain(left + w * s) + ' 30 l S');
    out.push(plain(left - 10) + ' ' + plain(bottom) + ' m ' + plain(left - 10) + ' ' + plain(bottom + h * s) + ' l S');
    return out.join('\n') + '\n';
  }

  function pad(number, digits) {
    return ('0000000000' + number).slice(-digits);
  }

  function pdfDate(date) {
    return 'D:' + date.getUTCFullYear() + pad(date.getUTCMonth() + 1, 2) + pad(date.getUTCDate(), 2) +
      pad(date.getUTCHours(), 2) + pad(date.getUTCMinutes(), 2) + pad(date.getUTCSeconds(), 2) + 'Z';
  }

  // -> the file as bytes.
  function buildPdf(items, stem, version, now) {
    var fontObject = 4 + 2 * items.length;
    var objects = ['<< /Type /Catalog /Pages 2 0 R >>'];
    objects.push('<< /Type /Pages /Kids [ ' + items.map(function (item, d) { return (4 + 2 * d) + ' 0 R'; }).join(' ') + ' ] /Count ' + items.length + ' >>');
    objects.push('<< /Producer ' + pdfString('RAMU3D EXPORT_vector v' + version) + ' /Title ' + pdfString(stem) +
      ' /CreationDate ' + pdfString(pdfDate(now)) + ' >>');
    items.forEach(function (item, d) {
      var stream = pageStream(item);
      objects.push('<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ' + PAGE_W + ' ' + PAGE_H + '] /Resources << /Font << /F1 ' + fontObject +
        ' 0 R >> >> /Contents ' + (5 + 2 * d) + ' 0 R >>');
      objects.push('<< /Length ' + stream.length + ' >>\nstream\n' + stream + 'endstream');
    });
    objects.push('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>');
    var text = '%PDF-1.4\n%\u00e2\u00e3\u00cf\u00d3\n';
    var offsets = objects.map(function (content, i) {
      var at = text.length;
      text += (i + 1) + ' 0 obj\n' + content + '\nendobj\n';
      return at;
    });
    var xref = text.length;
    text += 'xref\n0 ' + (objects.length + 1) + '\n0000000000 65535 f \n';
    offsets.forEach(function (at) { text += pad(at, 10) + ' 00000 n \n'; });
    text += 'trailer\n<< /Size ' + (objects.length + 1) + ' /Root 1 0 R /Info 3 0 R >>\nstartxref\n' + xref + '\n%%EOF\n';
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  RAMU3D.vectorPdf = { buildPdf: buildPdf, pdfString: pdfString };
})(typeof window !== 'undefined' ? window : self);
