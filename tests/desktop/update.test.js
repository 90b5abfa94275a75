'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const { appPath, startApp, waitForWindow } = require('../support/desktop');
const { until } = require('../support/poll');
const { makeCertificates, makeMinisignKey, startServer } = require('../support/update-server');

const START_DELAY_MS = 3000;

const certificates = makeCertificates();
const key = makeMinisignKey();
const nsisPackage = Buffer.concat([Buffer.from('MZ'), Buffer.alloc(4096, 7)]);
const elfPackage = Buffer.concat([Buffer.from('\x7fELF'), Buffer.alloc(64, 1)]);
const routes = {};
let server;
let base;

test.before(async () => {
  server = await startServer(certificates, routes);
  base = `https://127.0.0.1:${server.port}`;
});
test.after(async () => {
  await server.close();
  fs.rmSync(certificates.dir, { recursive: true, force: true });
});

// A manifest at /s/<name>/m.json offering the package at /s/<name>/pkg, with the given changes.
function scenario(name, { status = 200, manifest = {}, pkg = nsisPackage, signature } = {}) {
  routes[`/s/${name}/pkg`] = { status: 200, body: pkg, type: 'application/octet-stream' };
  routes[`/s/${name}/m.json`] = {
    status,
    body: status === 204 ? '' : JSON.stringify({
      version: '1.0.1',
      pub_date: '2026-12-17T10:00:00Z',
      platforms: { 'linux-x86_64-unknown': { url: `${base}/s/${name}/pkg`, signature: signature || key.sign(pkg) } },
      ...manifest,
    }),
  };
  return `${base}/s/${name}/m.json`;
}

// Standard error without the accessibility-bus warnings that the test machines' sessions give at any time.
const ownStderr = (app) => app.stderr().split('\n')
  .filter((line) => line.trim() && !/atspi|accessibility bus|a11y bus/i.test(line));

const requestsOf = (name) => server.requests.filter((r) => r.path.startsWith(`/s/${name}/`));

// Starts the program against endpoint; `mark` is the file the install layer names the package kind in, `end()`
// what the program wrote once its update has nothing more to do ("ended", "not started"), or undefined before.
async function startUpdating(endpoint, { ca = certificates.caFile, ...options } = {}) {
  const markDir = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-mark-'));
  const mark = path.join(markDir, 'installed');
  const endMark = path.join(markDir, 'ended');
  const startedAt = Date.now();
  const app = await startApp([], {
    ...options,
    env: {
      RAMU_TEST_UPDATE_ENDPOINT: endpoint,
      RAMU_TEST_UPDATE_CA: ca,
      RAMU_TEST_UPDATE_PUBKEY: key.publicKeyFile,
      RAMU_TEST_UPDATE_INSTALL_MARK: mark,
      RAMU_TEST_UPDATE_END_MARK: endMark,
    },
  });
  let ended = null;
  app.exited.then((result) => (ended = result));
  return {
    app,
    mark,
    end: () => (fs.existsSync(endMark) ? fs.readFileSync(endMark, 'utf8') || undefined : undefined),
    startedAt,
    running: () => ended === null,
    async stop() {
      await app.stop();
      fs.rmSync(markDir, { recursive: true, force: true });
    },
  };
}

test('a newer signed package reaches the install layer, after the start delay and with the right requests', async (t) => {
  const run = await startUpdating(scenario('newer'));
  t.after(() => run.stop());
  await until('install layer', () => fs.existsSync(run.mark) && fs.readFileSync(run.mark, 'utf8') === 'nsis' || undefined);
  const [check, download] = requestsOf('newer');
  assert.strictEqual(requestsOf('newer').length, 2);
  assert.ok(check.at - run.startedAt >= START_DELAY_MS, `check after ${check.at - run.startedAt} ms`);
  assert.deepStrictEqual([check.method, check.path, check.headers.accept], ['GET', '/s/newer/m.json', 'application/json']);
  assert.deepStrictEqual([download.path, download.headers.accept], ['/s/newer/pkg', 'application/octet-stream']);
  assert.ok(run.running(), 'the program keeps running');
  assert.deepStrictEqual(ownStderr(run.app), []);
});

test('every other answer leaves no trace and the program running', async (t) => {
  const plain = net.createServer((socket) => {
    plain.connections += 1;
    socket.destroy();
  });
  plain.connections = 0;
  await new Promise((resolve) => plain.listen(0, '127.0.0.1', resolve));
  const closed = net.createServer();
  await new Promise((resolve) => closed.listen(0, '127.0.0.1', resolve));
  const closedPort = closed.address().port;
  await new Promise((resolve) => closed.close(resolve));
  t.after(() => plain.close());

  const other = makeMinisignKey();
  // name, endpoint, the paths requested before the update thread ends, the CA the program trusts
  const cases = [
    ['no-content', scenario('no-content', { status: 204 }), ['m.json']],
    ['equal', scenario('equal', { manifest: { version: '1.0.0' } }), ['m.json']],
    ['bad-signature', scenario('bad-signature', { signature: other.sign(nsisPackage) }), ['m.json', 'pkg']],
    ['bad-date', scenario('bad-date', { manifest: { pub_date: '2026-12-17' } }), ['m.json']],
    ['unknown-kind', scenario('unknown-kind', { pkg: elfPackage }), ['m.json', 'pkg']],
    ['plain-http', `http://127.0.0.1:${plain.address().port}/s/plain-http/m.json`, []],
    ['no-server', `https://127.0.0.1:${closedPort}/s/no-server/m.json`, []],
    // Without the test CA the system's roots do not trust the server.
    ['untrusted', scenario('untrusted'), [], ''],
  ];
  // A few programs at a time: each is a full web view.
  for (let i = 0; i < cases.length; i += 4) {
    await Promise.all(cases.slice(i, i + 4).map(async ([name, endpoint, paths, ca]) => {
      const run = await startUpdating(endpoint, { ca });
      try {
        await waitForWindow('NUDO3D maker');
        const expected = paths.map((p) => `/s/${name}/${p}`);
        assert.strictEqual(await until(`end of the update of ${name}`, run.end), 'ended');
        await until(`requests of ${name} answered`, () => requestsOf(name).every((r) => r.done) || undefined);
        assert.deepStrictEqual(requestsOf(name).map((r) => r.path), expected, `${name}: requests`);
        assert.strictEqual(fs.existsSync(run.mark), false, `${name}: install layer reached`);
        assert.ok(run.running(), `${name}: the program ended`);
        assert.deepStrictEqual(ownStderr(run.app), [], `${name}: ${run.app.stderr()}`);
      } finally {
        await run.stop();
      }
    }));
  }
  assert.strictEqual(plain.connections, 0, 'a plain-http endpoint was contacted');
});

test('a copy of the program under a folder named WindowsApps makes no request', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-store-'));
  const program = path.join(folder, 'WindowsApps', 'ramu3d');
  fs.mkdirSync(path.dirname(program));
  fs.copyFileSync(appPath(), program);
  fs.chmodSync(program, 0o755);
  const run = await startUpdating(scenario('store'), { program });
  t.after(async () => {
    await run.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  });
  await waitForWindow('NUDO3D maker');
  assert.strictEqual(await until('end of the update', run.end), 'not started');
  assert.deepStrictEqual(requestsOf('store'), []);
  assert.ok(run.running());
});
