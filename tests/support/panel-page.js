'use strict';
// Helpers of the panel flows in Chromium: a document opened through the main menu (so the real engine builds its
// meshes), items and sub-panels opened by clicks, and the view's extent of a mesh.
const viewPage = require('./view-page');

// The panel flows look at no picture: a paused view keeps software rendering from slowing every click.
async function startSession() {
  const session = await viewPage.startSession();
  const open = session.open.bind(session);
  session.open = async (...args) => {
    const opened = await open(...args);
    await opened.page.evaluate(() => RAMU3D.threem.pause());
    return opened;
  };
  return session;
}

async function openDocument(session, doc) {
  const opened = await session.open('');
  const { page } = opened;
  await page.click('#menubar .menubar-start button');
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#mainmenu li:nth-child(4)')]);
  await chooser.setFiles({ name: `${doc.name}.nudo`, mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(doc)) });
  await page.waitForFunction((vid) => RAMU3D.tabs.tab1.file.vid === vid && document.querySelector('#elementList .item'), doc.vid);
  return opened;
}

async function openItem(page, vid) {
  const item = page.locator(`#elementList .item[data-vid="${vid}"]`);
  await item.locator('.head .title').click();
  return item;
}

async function openSub(item, key) {
  await item.locator(`.icon-row .i-btn[data-sub="${key}"]`).click();
  return item.locator(`.sub-params > .subpanel[data-sub="${key}"]`);
}

// The mesh's extent along the document's x axis (the view's z axis), rounded; null without a mesh.
async function meshExtent(page, vid) {
  return page.evaluate((v) => {
    const mesh = RAMU3D.threem.getObject(v);
    if (!mesh) return null;
    const box = new THREE.Box3().setFromObject(mesh);
    return Math.round((box.max.z - box.min.z) * 1000) / 1000;
  }, vid);
}

async function waitForExtent(page, vid, extent) {
  await page.waitForFunction(([v, e]) => {
    const mesh = RAMU3D.threem.getObject(v);
    if (!mesh) return false;
    const box = new THREE.Box3().setFromObject(mesh);
    return Math.abs(box.max.z - box.min.z - e) < 1e-3;
  }, [vid, extent]);
}

const stored = (page, vid) => page.evaluate((v) => RAMU3D.tabs.tab1.file.objects.find((o) => o.vid === v), vid);

module.exports = { startSession, openDocument, openItem, openSub, meshExtent, waitForExtent, stored };
