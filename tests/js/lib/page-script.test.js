'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');

const SCRIPT = 'src/lib/page_script.js';

// Just enough of a document: listeners by type, dispatched events recorded.
function fakeDocument() {
  const listeners = {};
  const documentElement = { requestFullscreen: 'webview-own' };
  return {
    documentElement,
    fullscreenElement: null,
    exitFullscreen: 'webview-own',
    dispatched: [],
    addEventListener(type, fn) { (listeners[type] = listeners[type] || []).push(fn); },
    dispatchEvent(event) { this.dispatched.push(event.type); },
    fire(type, fields) {
      const event = { type, defaultPrevented: false, preventDefault() { this.defaultPrevented = true; }, ...fields };
      for (const fn of listeners[type] || []) fn(event);
      return event.defaultPrevented;
    },
  };
}

// A page with the script loaded; `host` answers set_app_fullscreen with `command()` and is_fullscreen with `state`.
function page({ withHost = true, userAgent = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15', state = false, command } = {}) {
  const document = fakeDocument();
  const calls = [];
  const context = createPageContext({
    document,
    navigator: { userAgent },
    Event: class { constructor(type) { this.type = type; } },
  });
  if (withHost) {
    context.__RAMU_HOST__ = {
      core: {
        invoke: (cmd, args) => {
          calls.push([cmd, args]);
          return command ? command() : Promise.resolve(null);
        },
      },
      window: { getCurrentWindow: () => ({ isFullscreen: () => (state instanceof Error ? Promise.reject(state) : Promise.resolve(state)) }) },
    };
  }
  loadScripts(context, [SCRIPT]);
  return { document, calls, context };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

test('reload keys are blocked and every other key passes', () => {
  const { document } = page();
  const cases = [
    { key: 'F5', blocked: true },
    { key: 'F5', shiftKey: true, blocked: true },
    { key: 'F5', ctrlKey: true, blocked: true },
    { key: 'r', ctrlKey: true, blocked: true },
    { key: 'R', ctrlKey: true, shiftKey: true, blocked: true },
    { key: 'r', metaKey: true, blocked: true },
    { key: 'r', blocked: false },
    { key: 'R', shiftKey: true, blocked: false },
    { key: 'r', altKey: true, blocked: false },
    { key: 'F4', blocked: false },
    { key: 't', ctrlKey: true, blocked: false },
  ];
  for (const { blocked, ...fields } of cases) {
    assert.strictEqual(document.fire('keydown', fields), blocked, JSON.stringify(fields));
  }
  assert.strictEqual(document.fire('contextmenu', {}), true);
});

test('without the host bridge or on a phone only the menu and the reload keys are taken', () => {
  for (const options of [{ withHost: false }, { userAgent: 'Mozilla/5.0 (iPad; CPU OS 17_0)' }, { userAgent: 'x ANDROID y' }]) {
    const { document, calls } = page(options);
    assert.strictEqual(document.fire('contextmenu', {}), true);
    assert.strictEqual(document.fire('keydown', { key: 'F5' }), true);
    assert.strictEqual(document.documentElement.requestFullscreen, 'webview-own');
    assert.strictEqual(document.exitFullscreen, 'webview-own');
    assert.deepStrictEqual(calls, []);
  }
});

test('fullscreen requests switch the window and report one change per real switch', async () => {
  const { document, calls } = page();
  await settle();
  await document.documentElement.requestFullscreen({ navigationUI: 'hide' });
  await document.documentElement.requestFullscreen();
  assert.deepStrictEqual(calls.map(([cmd, args]) => [cmd, args.enable]), [['set_app_fullscreen', true], ['set_app_fullscreen', true]]);
  assert.deepStrictEqual(document.dispatched, ['fullscreenchange']);
  assert.strictEqual(document.fullscreenElement, document.documentElement);
  await document.exitFullscreen();
  assert.deepStrictEqual([calls[2][0], calls[2][1].enable], ['set_app_fullscreen', false]);
  assert.deepStrictEqual(document.dispatched, ['fullscreenchange', 'fullscreenchange']);
  assert.strictEqual(document.fullscreenElement, null);
});

test('a failed switch rejects and changes nothing', async () => {
  const { document } = page({ command: () => Promise.reject('window main not found') });
  await assert.rejects(document.documentElement.requestFullscreen(), (e) => e === 'window main not found');
  assert.strictEqual(document.fullscreenElement, null);
  assert.deepStrictEqual(document.dispatched, []);
});

test('a window already in fullscreen is reported without a change event', async () => {
  const { document } = page({ state: true });
  assert.strictEqual(document.fullscreenElement, null);
  await settle();
  assert.strictEqual(document.fullscreenElement, document.documentElement);
  assert.deepStrictEqual(document.dispatched, []);
  const failed = page({ state: new Error('gone') });
  await settle();
  assert.strictEqual(failed.document.fullscreenElement, null);
});
