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
