'use strict';
// Opens the built page in Chromium for view tests: fresh profile (empty local storage), optional start document,
// state of the engine add-on's record and a recorder of the view requests the start sequence makes.
const fs = require('fs');
const path = require('path');
const { launchBrowser, serveFolder, pageDir } = require('./browser');

// Runs in the page before its own scripts; the listener comes before the boot script's, so it runs first.
// The meshes of a test document are handed to the view by the test, so its view requests are only recorded.
// Every page of a session shares one local storage: the autosave of the page before must not become this
// page's start document.
// recordWorkerMessages keeps the type of every message posted to a worker in window.__workerMessages; while
// window.__silencedWorkerMessage names a type, messages of that type are dropped.
function prepare({ doc, engineStatus, recordViews, recordWorkerMessages }) {
  localStorage.clear();
  if (recordWorkerMessages) {
    window.__workerMessages = [];
    const send = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function (message) {
      const type = message && message.type;
      if (typeof type === 'string') window.__workerMessages.push(type);
      if (type !== undefined && type === window.__silencedWorkerMessage) return undefined;
      return send.apply(this, arguments);
    };
  }
  document.addEventListener('DOMContentLoaded', () => {
    // The engine add-on is part of the page; a row puts its record in the state the start sequence should see.
    if (engineStatus === null) delete RAMU3Daddons.VER_aviradazuruv;
    else if (engineStatus) RAMU3Daddons.VER_aviradazuruv.status = engineStatus;
    if (doc) window.RAMU3DtemplateJson = doc;
    if (!recordViews && !doc) return;
    window.__viewRequests = [];
    const async = (RAMU3D.async = RAMU3D.async || {});
    async.requestView = (file, vid, resolution) => window.__viewRequests.push([vid, resolution]);
  });
}

async function startSession() {
  const server = await serveFolder(pageDir());
  const browser = await launchBrowser();
  let current = null;
  return {
    // One page at a time: an earlier page still open would autosave into the local storage the new one starts from.
    async open(fragment = '', options = {}) {
      if (current) await current.close();
      const page = (current = await browser.context.newPage());
      const errors = [];
      page.on('pageerror', (error) => errors.push(error.message));
      await page.addInitScript(prepare, options);
      await page.goto(`${server.url}/index.html${fragment}`);
      await page.waitForFunction(() => window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1);
      return { page, errors };
    },
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

// Test pictures are kept beside the build for a person to look at.
function artifactPath(name) {
  const dir = path.resolve(pageDir(), '..', 'test-artifacts');
  fs.mkdirSync(dir, { recursive: true });
  return path.join(dir, name);
}

module.exports = { startSession, artifactPath };
