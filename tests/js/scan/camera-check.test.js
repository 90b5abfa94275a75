'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

// The add-on on a page whose camera interface is `mediaDevices`; resolves with its record once the check,
// made 5 s after the page's load event, has answered.
async function checkedRecord(t, { secure = true, mediaDevices }) {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const listeners = {};
  const context = createPageContext({
    isSecureContext: secure,
    navigator: { mediaDevices },
    jsQR: () => ({ data: 'read' }),
    RAMU3D: { menu: {}, doc: {}, ui: {} },
    document: { readyState: 'interactive' },
    addEventListener: (name, listener) => (listeners[name] = listener),
    setTimeout,
  });
  loadScripts(context, ['addons/scan_qr/scan.js']);
  const record = context.RAMU3Daddons.scan_qr;
  listeners.load();
  t.mock.timers.tick(4999);
  assert.strictEqual(record.status, 'loading', 'no check before the start has had its time');
  t.mock.timers.tick(1);
  while (record.status === 'loading') await new Promise((resolve) => setImmediate(resolve));
  t.mock.timers.reset();
  return { record, context };
}

const request = () => Promise.reject(new Error('not asked here'));
const listing = (kinds) => () => Promise.resolve(kinds.map((kind) => ({ kind })));

test('the camera check answers from the secure flag, the request and the device list', async (t) => {
  const cases = [
    ['not a secure context', { secure: false, mediaDevices: { getUserMedia: request, enumerateDevices: listing(['videoinput']) } }, false],
    ['no media devices', { mediaDevices: undefined }, false],
    ['no user-media request', { mediaDevices: { enumerateDevices: listing(['videoinput']) } }, false],
    ['no device list', { mediaDevices: { getUserMedia: request } }, true],
    ['a video input', { mediaDevices: { getUserMedia: request, enumerateDevices: listing(['audioinput', 'videoinput']) } }, true],
    ['an empty list', { mediaDevices: { getUserMedia: request, enumerateDevices: listing([]) } }, true],
    ['audio only', { mediaDevices: { getUserMedia: request, enumerateDevices: listing(['audioinput', 'audiooutput']) } }, false],
    ['listing fails', { mediaDevices: { getUserMedia: request, enumerateDevices: () => Promise.reject(new Error('no')) } }, true],
    ['the check throws', { mediaDevices: { getUserMedia: request, enumerateDevices() { throw new Error('no'); } } }, false],
  ];
  for (const [name, page, hasCamera] of cases) {
    const { record } = await checkedRecord(t, page);
    assert.deepStrictEqual({ status: record.status, hasCamera: record.hasCamera }, { status: 'ready', hasCamera }, name);
  }
});

test('the check waits until no view is being built, and lists the devices only then', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const idleWaiters = [];
  let listed = 0;
  const context = createPageContext({
    isSecureContext: true,
    navigator: { mediaDevices: { getUserMedia: request, enumerateDevices: () => { listed++; return listing(['videoinput'])(); } } },
    jsQR: () => null,
    RAMU3D: { menu: {}, doc: {}, ui: {}, async: { viewQueue: { whenIdle: (callback) => idleWaiters.push(callback) } } },
    document: { readyState: 'complete' },
    setTimeout,
  });
  loadScripts(context, ['addons/scan_qr/scan.js']);
  const record = context.RAMU3Daddons.scan_qr;
  t.mock.timers.tick(5000);
  t.mock.timers.reset();
  assert.deepStrictEqual({ waiting: idleWaiters.length, listed, status: record.status }, { waiting: 1, listed: 0, status: 'loading' });
  idleWaiters[0]();
  while (record.status === 'loading') await new Promise((resolve) => setImmediate(resolve));
  assert.deepStrictEqual({ listed, hasCamera: record.hasCamera }, { listed: 1, hasCamera: true });
});

test('the decoder is kept off the global object, and without the core the add-on stops', async (t) => {
  const { record, context } = await checkedRecord(t, { mediaDevices: { getUserMedia: request } });
  assert.strictEqual(context.jsQR, undefined);
  assert.deepStrictEqual(record.decode(new Uint8ClampedArray(4), 1, 1), { data: 'read' });

  const coreless = createPageContext({ console: { warn: (text) => coreless.warned = text } });
  loadScripts(coreless, ['addons/scan_qr/scan.js']);
  assert.strictEqual(coreless.RAMU3Daddons.scan_qr.status, 'no-core');
  assert.strictEqual(coreless.warned, '[scan_qr] RAMU3D-Core nicht gefunden.');
});
