'use strict';
// The object list brings the open item to the middle of the right pane's visible band: the pane less its sticky
// top bar and the fixed bottom bar over it. The band and the outcome are measured on the page's own layout.
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/view-page');

const DOC = {
  vid: 'vidDoc', fileformat: 'nudo3d', name: 'Liste', visible: true, attachments: [],
  objects: Array.from({ length: 40 }, (_, i) => ({ vid: `vid${i}`, type: 'cube', name: `Würfel ${i}`, visible: true, size: { x: 10, y: 10, z: 10 } })),
};

// Page side: the pane, the band it shows the list in, and where an item stands in it.
function measure(vid) {
  const pane = document.querySelector('.right-pane > .scroll');
  const box = pane.getBoundingClientRect();
  const top = Math.max(box.top, document.querySelector('.menuback-wrap').getBoundingClientRect().bottom);
  const bottom = Math.min(box.bottom, document.querySelector('#bottombar').getBoundingClientRect().top);
  const item = document.querySelector(`#elementList .item[data-vid="${vid}"]`).getBoundingClientRect();
  return { scrollTop: pane.scrollTop, bandTop: top, bandMiddle: (top + bottom) / 2,
    itemTop: item.top, itemMiddle: item.top + item.height / 2, itemHeight: item.height, bandHeight: bottom - top };
}

// Page side: the list scrolled to `scrollTop`, `vid` marked as `mark` ("active", "lastactive" or none), the item
// `tall` px high when given, auto-centring as `auto`; then the call.
function arrange({ scrollTop, vid, mark, tall, auto, force }) {
  const pane = document.querySelector('.right-pane > .scroll');
  document.querySelectorAll('#elementList .item').forEach((item) => { item.classList.remove('active', 'lastactive'); item.style.height = ''; });
  const item = document.querySelector(`#elementList .item[data-vid="${vid}"]`);
  if (mark) item.classList.add(mark);
  if (tall) item.style.height = `${tall}px`;
  pane.scrollTo({ top: scrollTop, behavior: 'instant' });
  RAMU3D.ui.autoCenterActive = auto;
  window.__before = pane.scrollTop;
  RAMU3D.ui.centerActiveInList(force);
}

// Page side: resolves after n frames.
function frames(n) {
  return new Promise((resolve) => { (function next(left) { if (left === 0) resolve(); else requestAnimationFrame(() => next(left - 1)); })(n); });
}

// Page side: whether the list has ended where a row must: the item's middle on the band's middle, the list at its
// start, or the item's top 4 px below the band's top.
function reached(m, end) {
  if (end === 'centred') return Math.abs(m.itemMiddle - m.bandMiddle) <= 1;
  if (end === 'atStart') return m.scrollTop === 0;
  return end === 'topShown' && Math.abs(m.itemTop - (m.bandTop + 4)) <= 1;
}

const ROWS = [
  { name: 'the active item far down the list comes to the middle', arrange: { scrollTop: 0, vid: 'vid20', mark: 'active', auto: true }, end: 'centred' },
  { name: 'the active item above the view comes down to the middle', arrange: { scrollTop: 100000, vid: 'vid30', mark: 'active', auto: true }, end: 'centred' },
  { name: 'the first item stops at the list\'s start', arrange: { scrollTop: 400, vid: 'vid39', mark: 'active', auto: true }, end: 'atStart' },
  { name: 'the last item comes to the middle over the space under the list', arrange: { scrollTop: 0, vid: 'vid0', mark: 'active', auto: true }, end: 'centred' },
  { name: 'an item higher than the band shows its top 4 px under the band\'s top', arrange: { scrollTop: 0, vid: 'vid20', mark: 'active', tall: 2000, auto: true }, end: 'topShown' },
  { name: 'with centring switched off nothing moves', arrange: { scrollTop: 0, vid: 'vid20', mark: 'active', auto: false } },
  { name: 'with centring switched off a forced call centres', arrange: { scrollTop: 0, vid: 'vid20', mark: 'active', auto: false, force: true }, end: 'centred' },
  { name: 'without an active item a forced call centres the last active one', arrange: { scrollTop: 0, vid: 'vid20', mark: 'lastactive', auto: true, force: true }, end: 'centred' },
  { name: 'without an active item an unforced call leaves the list', arrange: { scrollTop: 0, vid: 'vid20', mark: 'lastactive', auto: true } },
  { name: 'an item already in the middle stays', arrange: { vid: 'vid20', mark: 'active', auto: true, centreFirst: true } },
];

test('centring the open item of the object list', async (t) => {
  const session = await startSession();
  t.after(() => session.close());
  const { page, errors } = await session.open('', { doc: DOC });
  await page.evaluate(() => RAMU3D.threem.pause());
  await page.waitForFunction(() => document.querySelectorAll('#elementList .item').length === 40);
  await page.addScriptTag({ content: `${measure}\n${arrange}\n${frames}\n${reached}` });
  for (const row of ROWS) {
    await t.test(row.name, async () => {
      const { vid } = row.arrange;
      if (row.arrange.centreFirst) {
        await page.evaluate((v) => arrange({ scrollTop: 0, vid: v, mark: 'active', auto: true }), vid);
        await page.waitForFunction((v) => reached(measure(v), 'centred'), vid);
        await page.evaluate(() => frames(4));
        await page.evaluate((v) => arrange({ scrollTop: measure(v).scrollTop, vid: v, mark: 'active', auto: true }), vid);
      } else {
        await page.evaluate((arrangement) => arrange(arrangement), row.arrange);
      }
      const band = await page.evaluate((v) => measure(v), vid);
      assert.ok(band.itemHeight < band.bandHeight || row.arrange.tall, 'a plain item fits the band');
      // A scroll the call starts shows within the frames after its two.
      await page.evaluate(() => frames(6));
      const moved = await page.evaluate(() => document.querySelector('.right-pane > .scroll').scrollTop !== window.__before);
      assert.strictEqual(moved, Boolean(row.end), moved ? 'the list moved' : 'the list stayed');
      if (!row.end) return;
      // Until the smooth scroll has ended: the list stands still from one frame to the next.
      await page.waitForFunction((v) => {
        const now = measure(v).scrollTop;
        const still = window.__last === now;
        window.__last = now;
        return still;
      }, vid);
      const ended = await page.evaluate((v) => measure(v), vid);
      assert.ok(await page.evaluate(([m, end]) => reached(m, end), [ended, row.end]), `${row.end}: ${JSON.stringify(ended)}`);
    });
  }
  assert.deepStrictEqual(errors, []);
});
