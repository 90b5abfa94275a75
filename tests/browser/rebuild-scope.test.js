'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/view-page');

// A parameter used by a cylinder inside a union, a cube in that union, and objects that depend on neither.
const DOC = {
  vid: 'vidScopeDoc', fileformat: 'nudo3d', name: 'Umfang', visible: true, attachments: [],
  objects: [
    { vid: 'vidP', type: 'parameter', name: 'Breite', value: { value: 8 } },
    { vid: 'vidA', type: 'cube', name: 'A', visible: true, size: { x: 10, y: 10, z: 10 } },
    { vid: 'vidB', type: 'cylinder', name: 'B', visible: true, size: { diameter: '= {{vidP}}', height: 12 } },
    { vid: 'vidU', type: 'union', name: 'U', visible: true, baseObjects: ['vidA', 'vidB'] },
    { vid: 'vidS', type: 'sphere', name: 'S', visible: true, size: { diameter: 6 }, move: { x: 30 } },
    { vid: 'vidT', type: 'cube', name: 'T', visible: true, size: { x: 4, y: 4, z: 4 }, move: { x: -30 } },
  ],
};

// Waits until the view queue has nothing in flight, then reads its count of builds per object.
async function buildsWhenIdle(page) {
  await page.waitForFunction(() => RAMU3D.async.viewQueue.inFlight.size === 0
    && RAMU3Daddons.VER_aviradazuruv.status !== 'loading');
  return page.evaluate(() => Object.fromEntries(RAMU3D.async.viewQueue.builds));
}

function newBuilds(before, after) {
  return Object.keys(after).filter((vid) => after[vid] !== before[vid]).sort()
    .map((vid) => [vid, after[vid] - (before[vid] || 0)]);
}

test('an agent\'s change builds the changed object and the objects built from it, no other', async (t) => {
  const session = await startSession();
  t.after(() => session.close());
  const { page, errors } = await session.open('', { doc: DOC, realViews: true });
  await page.waitForFunction(() => ['vidA', 'vidU', 'vidS', 'vidT'].every((vid) => RAMU3D.threem.getObject(vid)));

  const rows = [
    { why: 'an independent object added', tool: 'nudo_add_object', args: { object: { vid: 'vidN', type: 'cube', size: { x: 3, y: 3, z: 3 } } }, built: [['vidN', 1]] },
    { why: 'a referenced object changed', tool: 'nudo_update_object', args: { vid: 'vidA', patch: { size: { x: 14 } } }, built: [['vidA', 1], ['vidU', 1]] },
    { why: 'a parameter changed', tool: 'nudo_update_object', args: { vid: 'vidP', patch: { value: { value: 9 } } }, built: [['vidB', 1], ['vidU', 1]] },
  ];
  for (const row of rows) {
    const before = await buildsWhenIdle(page);
    const answer = await page.evaluate(({ tool, args }) => RAMU3D.mcpTools.callTool(tool, args).isError, row);
    assert.notStrictEqual(answer, true, row.why);
    assert.deepStrictEqual(newBuilds(before, await buildsWhenIdle(page)), row.built, row.why);
  }
  await page.waitForFunction(() => RAMU3D.threem.getObject('vidN'));
  assert.deepStrictEqual(errors, []);
});
