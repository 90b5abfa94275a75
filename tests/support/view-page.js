'use strict';
// Opens the built page in Chromium for view tests: fresh profile (empty local storage), optional start document,
// state of the engine add-on's record and a recorder of the view requests the start sequence makes. The pages
// are quiet: no autosave writes at a moment of its own, and with a test document the engine add-on never
// finishes its start, so it rebuilds nothing over the meshes the test hands in.
const fs = require('fs');
const path = require('path');
const { launchBrowser, serveFolder, pageDir } = require('./browser');

// Runs in the page before its own scripts; the listener comes before the boot script's, so it runs first.
// The meshes of a test document are handed to the view by the test, so its view requests are only recorded,
// unless the test asks for the engines' real views.
// Every page of a session shares one local storage: the autosave of the page before must not become this
// page's start document.
// recordWorkerMessages keeps the type of every message posted to a worker in window.__workerMessages; while
// window.__silencedWorkerMessage names a type, messages of that type are dropped.
// recordFirstRender keeps in window.__firstRender how many view builds the queue had dispatched and how many items
// the object list had when the view first rendered. viewBeforeFirstFrame names an object whose view is asked for as soon as the view is built,
// before its first frame, the way a file dropped at once asks for its new object's view.
// recordCanvasUploads keeps in window.__canvasUploads, for each canvas handed to WebGL as a texture's source, whether
// the view's first frame was on the screen then.
function prepare({ doc, engineStatus, recordViews, realViews, recordWorkerMessages, recordFirstRender, viewBeforeFirstFrame,
  recordCanvasUploads }) {
  localStorage.clear();
  // The autosave's interval, at its longest: only a page's end (pagehide) still saves.
  window.RAMU3D_rememberfileIntervalMs = 2 ** 31 - 1;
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
  if (recordCanvasUploads) {
    window.__canvasUploads = [];
    let firstFrameShown = false;
    [WebGLRenderingContext, WebGL2RenderingContext].forEach((type) => {
      const upload = type.prototype.texImage2D;
      type.prototype.texImage2D = function () {
        if (arguments[arguments.length - 1] instanceof HTMLCanvasElement) window.__canvasUploads.push({ afterFirstFrame: firstFrameShown });
        return upload.apply(this, arguments);
      };
    });
    document.addEventListener('DOMContentLoaded', () => {
      const initialize = RAMU3D.threem.initialize;
      RAMU3D.threem.initialize = function () {
        const made = initialize.apply(this, arguments);
        RAMU3D.threem.afterFirstFrame(() => { firstFrameShown = true; });
        return made;
      };
    });
  }
  document.addEventListener('DOMContentLoaded', () => {
    // Every object whose view build has ended, whether it gave a mesh or none.
    window.__viewsDone = [];
    const queue = RAMU3D.async.viewQueue;
    const notifyDone = queue.notifyDone;
    queue.notifyDone = (vid) => {
      window.__viewsDone.push(vid);
      return notifyDone(vid);
    };
    if (recordFirstRender) {
      let dispatched = 0;
      const dispatch = queue.dispatch;
      queue.dispatch = function () {
        dispatched += 1;
        return dispatch.apply(this, arguments);
      };
      const initialize = RAMU3D.threem.initialize;
      RAMU3D.threem.initialize = function () {
        const made = initialize.apply(this, arguments);
        const renderer = RAMU3D.threem.getRenderer();
        const render = renderer.render;
        renderer.render = function () {
          if (!window.__firstRender) window.__firstRender = { dispatched, items: document.querySelectorAll('#elementList .item').length };
          return render.apply(this, arguments);
        };
        return made;
      };
    }
    if (viewBeforeFirstFrame) {
      const initialize = RAMU3D.threem.initialize;
      RAMU3D.threem.initialize = function () {
        const made = initialize.apply(this, arguments);
        RAMU3D.async.requestView(RAMU3D.tabs.tab1.file, viewBeforeFirstFrame, 32);
        return made;
      };
    }
    // The engine add-on is part of the page; a row puts its record in the state the start sequence should see.
    if (engineStatus === null) delete RAMU3Daddons.VER_aviradazuruv;
    else if (engineStatus) RAMU3Daddons.VER_aviradazuruv.status = engineStatus;
    if (doc) window.RAMU3DtemplateJson = doc;
    if (realViews || (!recordViews && !doc)) return;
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
      const { pageScript, ...prepared } = options;
      await page.addInitScript(prepare, prepared);
      // pageScript: [function, argument], a further script of the test's own, run after the one above.
      if (pageScript) await page.addInitScript(...pageScript);
      // The add-on's files are held back: it stays "loading" for good, unless the test wants the engines' views;
      // with holdEngineFiles they come when the test calls releaseEngineFiles.
      if (options.doc && !options.realViews) await page.route('**/addons/VER_aviradazuruv/js/**', () => {});
      let releaseEngineFiles = null;
      if (options.holdEngineFiles) {
        const released = new Promise((resolve) => { releaseEngineFiles = resolve; });
        await page.route('**/addons/VER_aviradazuruv/js/**', (route) => released.then(() => route.continue()));
      }
      await page.goto(`${server.url}/index.html${fragment}`);
      await page.waitForFunction(() => window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1);
      // The object list is built after the view's first frame.
      await page.evaluate(() => new Promise((resolve) => RAMU3D.panel.whenBuilt(resolve)));
      return { page, errors, releaseEngineFiles };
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
