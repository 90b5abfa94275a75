'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startApp } = require('../support/desktop');

// Each request's outcome: the kinds of the granted tracks (stopped at once), or the error's name.
const REQUESTS = `(function () {
  function ask(constraints) {
    return navigator.mediaDevices.getUserMedia(constraints).then(function (stream) {
      var kinds = stream.getTracks().map(function (track) { track.stop(); return track.kind; });
      return kinds.join(',');
    }, function (error) { return error.name; });
  }
  var asked = [{ video: true }, { audio: true }, { video: true, audio: true }];
  asked.reduce(function (chain, constraints) {
    return chain.then(function (outcomes) {
      return ask(constraints).then(function (outcome) { return outcomes.concat([outcome]); });
    });
  }, Promise.resolve([])).then(function (outcomes) { window.__report('outcomes', outcomes); });
})();`;

test('the program grants its own page the camera and refuses the microphone', async (t) => {
  const app = await startApp([], { pageScript: REQUESTS, env: { RAMU_TEST_MOCK_CAPTURE: '1' } });
  t.after(() => app.stop());
  assert.deepStrictEqual(await app.waitForReport('outcomes'), ['video', 'NotAllowedError', 'NotAllowedError']);
});

// Opens the scan once the add-on's camera check has answered, waits for the mock camera's picture, presses
// Escape and reports what the layer and the stream did.
const SCAN_AND_ESCAPE = `(function () {
  var streams = [];
  var devices = navigator.mediaDevices;
  var request = devices.getUserMedia.bind(devices);
  devices.getUserMedia = function (constraints) {
    return request(constraints).then(function (stream) { streams.push(stream); return stream; });
  };
  function layer() { return document.querySelector('div[style*="z-index: 100000"]'); }
  function when(check, then) {
    var poll = setInterval(function () { if (check()) { clearInterval(poll); then(); } }, 50);
  }
  when(function () { return window.RAMU3Daddons.scan_qr.status === 'ready'; }, function () {
    window.RAMU3D.menu.importQR();
    when(function () { var video = layer() && layer().querySelector('video'); return video && video.videoWidth > 0; }, function () {
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
      window.__report('scan', {
        hasCamera: window.RAMU3Daddons.scan_qr.hasCamera,
        layerGone: !layer(),
        tracks: streams.map(function (s) { return s.getTracks().map(function (t) { return t.kind + ' ' + t.readyState; }); }),
      });
    });
  });
})();`;

test('the scan layer of the real program shows the mock camera and Escape stops it', async (t) => {
  const app = await startApp([], { pageScript: SCAN_AND_ESCAPE, env: { RAMU_TEST_MOCK_CAPTURE: '1' } });
  t.after(() => app.stop());
  assert.deepStrictEqual(await app.waitForReport('scan'), { hasCamera: true, layerGone: true, tracks: [['video ended']] });
});
