'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { startApp } = require('../support/desktop');
const { zbarRead } = require('../support/qr-reader');

const SMALL = { name: 'Grüße' };
const LARGEST = { name: 'x'.repeat(2953 - 11) };
const TOO_LARGE = { name: 'x'.repeat(2954 - 11) };

// Once the page is up: for each held document the Export menu's rows, then the shown code as a PNG (or the
// alert that came instead).
const PAGE_SCRIPT = `
  (function () {
    var docs = ${JSON.stringify([SMALL, LARGEST, TOO_LARGE])};
    var alerts = [];
    window.alert = function (text) { alerts.push(text); };
    var timer = setInterval(function () {
      var RAMU3D = window.RAMU3D;
      if (!RAMU3D || !RAMU3D.tabs || !RAMU3D.tabs.tab1 || !RAMU3D.doc.exportQR) return;
      clearInterval(timer);
      docs.forEach(function (doc, i) {
        RAMU3D.tabs.tab1.file = doc;
        var dropdown = document.getElementById('wydropdown');
        RAMU3D.menu.exportMenu(document.querySelector('#mainmenu li'));
        var rows = Array.from(dropdown.querySelectorAll('li'), function (li) { return li.textContent; });
        dropdown._floatingHandle.close();
        alerts = [];
        RAMU3D.doc.exportQR();
        var canvas = document.querySelector('body > div[style*="z-index: 100000"] canvas');
        window.__report('shown' + i, { rows: rows, png: canvas && canvas.toDataURL('image/png'), alerts: alerts });
        if (canvas) document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
      });
    }, 100);
  })();
`;

test('Export ▶ QR-Code in the real program shows codes zbarimg reads as the document, and refuses one byte more', async (t) => {
  const app = await startApp([], { pageScript: PAGE_SCRIPT });
  t.after(() => app.stop());
  const readPng = (data) => {
    const png = path.join(app.home, 'code.png');
    fs.writeFileSync(png, Buffer.from(data.split(',')[1], 'base64'));
    return zbarRead(png);
  };
  for (const [i, doc] of [SMALL, LARGEST].entries()) {
    const shown = await app.waitForReport(`shown${i}`);
    assert.ok(shown.rows.includes('QR-Code'), shown.rows.join(' '));
    assert.deepStrictEqual(readPng(shown.png), Buffer.from(JSON.stringify(doc)));
  }
  const refused = await app.waitForReport('shown2');
  assert.ok(!refused.rows.includes('QR-Code'));
  assert.deepStrictEqual(refused, { rows: refused.rows, png: null, alerts: ['Projekt ist zu gross fuer einen QR-Code (max. 2953 Bytes).'] });
});
