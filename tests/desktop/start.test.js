'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const { START_DOCUMENT_SHOWN, playOnce, startApp, waitForWindow, windowGeometry, hasFrame, pressKeys } = require('../support/desktop');

test('the program opens window "main" at 1440 x 900 without a system frame and keeps running', async (t) => {
  // The report is written by the host: its arrival is a round trip answered after the first frame with every
  // object of the start document.
  const app = await startApp([], {
    pageScript: playOnce(`
      ${START_DOCUMENT_SHOWN}
      await until(startDocumentShown);
      await new Promise(requestAnimationFrame);
      window.__report('started', true);
    `),
  });
  t.after(() => app.stop());
  let ended = null;
  app.exited.then((how) => (ended = how));
  const [id] = await waitForWindow('NUDO3D maker');
  const geometry = windowGeometry(id);
  assert.strictEqual(geometry.WIDTH, 1440);
  assert.strictEqual(geometry.HEIGHT, 900);
  assert.strictEqual(hasFrame(id), false);
  await Promise.race([app.waitForReport('started'), app.exited]);
  assert.strictEqual(ended, null, `the program ended early: ${app.stderr()}`);
});

test('F5 and Ctrl+R reach the page but do not reload it', async (t) => {
  const app = await startApp([], {
    pageScript: `
      window.__report('loaded', Date.now());
      window.addEventListener('keydown', function (e) { window.__report('key', e.key + ' ' + e.defaultPrevented); });
    `,
  });
  t.after(() => app.stop());
  const [id] = await waitForWindow('NUDO3D maker');
  await app.waitForReport('loaded');
  await pressKeys(id, ['F5', 'ctrl+r', 'shift+F5', 'q']);
  // "q" is typed last: once the page has seen it, it has handled every key before it.
  const keys = await app.waitForReports('key', (values) => values.includes('q false'));
  assert.deepStrictEqual(keys.filter((k) => !['Control', 'Shift'].includes(k.split(' ')[0])),
    ['F5 true', 'r true', 'F5 true', 'q false']);
  assert.strictEqual(app.reports().filter((r) => r.tag === 'loaded').length, 1);
});

// The environment of the program's web processes (started in the program's process group), as name=value lines.
function webProcessEnvironments(groupId) {
  return fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name)).flatMap((pid) => {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const group = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[2]);
      if (group !== groupId || !name.startsWith('WebKitWebProces')) return [];
      return [fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0')];
    } catch {
      return [];
    }
  });
}

function renderNodePresent() {
  try {
    return fs.readdirSync('/dev/dri').some((name) => name.startsWith('renderD'));
  } catch {
    return false;
  }
}

test('the web process paints the page on the CPU where the machine has no GPU, and only there', async (t) => {
  const app = await startApp([], { pageScript: `window.__report('loaded', true);` });
  t.after(() => app.stop());
  await app.waitForReport('loaded');
  const environments = webProcessEnvironments(app.pid);
  assert.ok(environments.length > 0, 'no web process found');
  const expected = renderNodePresent() ? [] : ['WEBKIT_SKIA_ENABLE_CPU_RENDERING=1'];
  for (const environment of environments) {
    assert.deepStrictEqual(environment.filter((line) => line.startsWith('WEBKIT_SKIA_ENABLE_CPU_RENDERING=')), expected);
  }
});
