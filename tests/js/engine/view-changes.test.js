'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadDocumentModel } = require('../../support/document-model');
const { loadScripts } = require('../../support/page-scripts');

// The document model with the view queue and its change scope; the engine records each build it is given and
// ends it at once, the view records the meshes it drops.
function setUp() {
  const context = loadDocumentModel();
  loadScripts(context, ['app/core/view-queue.js', 'app/core/view-changes.js']);
  const { RAMU3D } = context;
  const built = [];
  const dropped = [];
  RAMU3D.async.generate = (file, vid) => {
    built.push(vid);
    RAMU3D.async.viewQueue.notifyDone(vid);
  };
  RAMU3D.threem = { clear: () => RAMU3D.async.viewQueue.clear(), removeObject: (vid) => dropped.push(vid) };
  return { RAMU3D, built, dropped };
}

const attachment = (vid, content) => ({ vid, filetype: 'model/stl', filename: `${vid}.stl`, content });

function documentOf() {
  return {
    vid: 'doc',
    objects: [
      { vid: 'width', type: 'parameter', value: { value: 10 } },
      { vid: 'depth', type: 'parameter', value: { value: '= {{width}} / 2' } },
      { vid: 'a', type: 'cube', size: { x: '= {{width|1}}' } },
      { vid: 'b', type: 'cube', size: { x: 5 } },
      { vid: 'c', type: 'cylinder', size: { height: '= {{depth}}' } },
      { vid: 'u', type: 'union', baseObjects: ['b', 'c'] },
      { vid: 'outline', type: 'rectangle', visible: false, size: { x: 4 } },
      { vid: 'plate', type: 'plate', outershell: 'outline' },
      { vid: 'mesh', type: 'polygons', attachmentVids: ['m1'] },
      { vid: 'alone', type: 'sphere', size: { diameter: 3 } },
    ],
    attachments: [attachment('m1', 'AAAA'), attachment('m2', 'BBBB')],
  };
}

const byVid = (file, vid) => file.objects.find((o) => o.vid === vid);

test('after a change only the changed objects and the objects built from them are built again', () => {
  const rows = [
    { why: 'nothing changed', change: () => {}, built: [], dropped: [] },
    { why: 'an independent object added', change: (f) => f.objects.push({ vid: 'new', type: 'cube' }), built: ['new'], dropped: [] },
    { why: 'an independent object changed', change: (f) => { byVid(f, 'alone').size.diameter = 4; }, built: ['alone'], dropped: [] },
    { why: 'a referenced object changed', change: (f) => { byVid(f, 'b').size.x = 6; }, built: ['b', 'u'], dropped: [] },
    { why: 'a hidden outline changed', change: (f) => { byVid(f, 'outline').size.x = 6; }, built: ['plate'], dropped: [] },
    { why: 'a parameter changed, through another parameter', change: (f) => { byVid(f, 'width').value.value = 12; }, built: ['a', 'c', 'u'], dropped: [] },
    { why: 'an attachment changed', change: (f) => { f.attachments[0].content = 'CCCC'; }, built: ['mesh'], dropped: [] },
    { why: 'an attachment nothing reads added', change: (f) => f.attachments.push(attachment('m3', 'DDDD')), built: [], dropped: [] },
    {
      why: 'an object removed, its user cleaned',
      change: (f) => {
        f.objects = f.objects.filter((o) => o.vid !== 'c');
        byVid(f, 'u').baseObjects = ['b'];
      },
      built: ['u'],
      dropped: ['c'],
    },
    { why: 'an object hidden', change: (f) => { byVid(f, 'b').visible = false; }, built: ['u'], dropped: ['b'] },
    { why: 'a hidden object shown', change: (f) => { byVid(f, 'outline').visible = true; }, built: ['outline', 'plate'], dropped: [] },
  ];
  for (const row of rows) {
    const { RAMU3D, built, dropped } = setUp();
    const file = documentOf();
    RAMU3D.csg.generateAll(file);
    built.length = 0;
    row.change(file);
    RAMU3D.csg.generateChanged(file);
    assert.deepStrictEqual([...built].sort(), row.built.sort(), row.why);
    assert.deepStrictEqual(dropped, row.dropped, row.why);
  }
});

test('the next change compares against the state the change before asked for', () => {
  const { RAMU3D, built } = setUp();
  const file = documentOf();
  RAMU3D.csg.generateAll(file);
  byVid(file, 'alone').size.diameter = 4;
  RAMU3D.csg.generateChanged(file);
  built.length = 0;
  file.objects.push({ vid: 'new', type: 'cube' });
  RAMU3D.csg.generateChanged(file);
  assert.deepStrictEqual(built, ['new']);
});

test('an equal copy of the shown document, as an undo restores it, builds nothing again', () => {
  const { RAMU3D, built } = setUp();
  RAMU3D.csg.generateAll(documentOf());
  built.length = 0;
  RAMU3D.csg.generateChanged(JSON.parse(JSON.stringify(documentOf())));
  assert.deepStrictEqual(built, []);
});

test('another document, or one the view has not shown, is built whole', () => {
  const rows = [
    { why: 'nothing shown yet', before: null },
    { why: 'another document shown', before: { ...documentOf(), vid: 'other' } },
  ];
  const visible = ['a', 'b', 'c', 'u', 'plate', 'mesh', 'alone'];
  for (const row of rows) {
    const { RAMU3D, built } = setUp();
    if (row.before) RAMU3D.csg.generateAll(row.before);
    built.length = 0;
    RAMU3D.csg.generateChanged(documentOf());
    assert.deepStrictEqual(built, visible, row.why);
  }
});

test('the view queue counts the builds it dispatches per object', () => {
  const { RAMU3D } = setUp();
  const file = documentOf();
  RAMU3D.csg.generateAll(file);
  byVid(file, 'b').size.x = 6;
  RAMU3D.csg.generateChanged(file);
  const builds = RAMU3D.async.viewQueue.builds;
  assert.deepStrictEqual([builds.get('b'), builds.get('u'), builds.get('alone'), builds.get('width')], [2, 2, 1, undefined]);
});
