// The QR-code export add-on's record: its state, and the place its encoder hangs off.
var RAMU3Daddons = (typeof RAMU3Daddons !== 'undefined' && RAMU3Daddons) || {};
(function () {
  'use strict';
  RAMU3Daddons.EXPORT_qrcode = { status: 'loading', version: '0.1.0', qr: null };
})();
