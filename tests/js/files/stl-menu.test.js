'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { stlAddonContext, boxTriangles, base64Of } = require('../../support/stl-addons');

const plain = (value) => JSON.parse(JSON.stringify(value));
const ADDONS = ['addons/import_STLsplitter/splitter.js', 'addons/import_STLmenu/menu.js'];

function memoryStorage(entries = {}) {
  const map = new Map(Object.entries(entries));
  return { getItem: (k) => (map.has(k) ? map.get(k) : null), setItem: (k, v) => map.set(k, String(v)), map };
}

// The chooser with the splitter and a stand-in angle add-on; the dialog's answer comes from answer().
function chooser({ storage = memoryStorage(), answer } = {}) {
  const context = stlAddonContext(ADDONS.slice(0, 1), { localStorage: storage });
  const calls = [];
  context.RAMU3Daddons.import_STLsupport = {
    importMenu: { label: 'Stuetzen einbauen', params: [{ key: 'angleDeg', type: 'number', default: 70, min: 30, max: 89, step: 1 }] },
    api: { process: (a, params) => { calls.push(['support', a.filename, params.angleDeg]); return a; } },
  };
  context.RAMU3Daddons.import_aaa = { api: { process: () => { throw new Error('kaputt'); } } };
  context.RAMU3Daddons.import_bbb = { api: { prepareAttachment: (a) => { calls.push(['bbb', a.filename]); return Promise.resolve(a); } } };
  require('../../support/page-scripts').loadScripts(context, ADDONS.slice(1));
  if (answer) context.RAMU3Daddons.import_STLmenu._menuHandler = answer;
  return { context, calls, storage, menu: context.RAMU3D.stlMenu };
}

const twoBodies = () => ({ vid: 'v1', filetype: 'model/stl', filename: 'duo.stl', content: base64Of(boxTriangles([0, 0, 0], [1, 1, 1]).concat(boxTriangles([4, 0, 0], [5, 1, 1]))) });

test('listing and stored choice', async (t) => {
  await t.test('lists import add-ons by order, then by name, itself left out', () => {
    const { menu } = chooser();
    assert.deepStrictEqual(plain(menu.listImportAddons().map((e) => e.name)), ['import_STLsplitter', 'import_STLsupport', 'import_aaa', 'import_bbb']);
  });

  await t.test('loads defaults, stored ticks and clamped numbers', () => {
    const cases = [
      [{}, true, 70],
      [{ 'RAMU3D.stlmenu.import_STLsupport.enabled': '0', 'RAMU3D.stlmenu.import_STLsupport.angleDeg': '5' }, false, 30],
      [{ 'RAMU3D.stlmenu.import_STLsupport.enabled': 'yes', 'RAMU3D.stlmenu.import_STLsupport.angleDeg': '95' }, false, 89],
      [{ 'RAMU3D.stlmenu.import_STLsupport.angleDeg': 'abc' }, true, 70],
    ];
    for (const [entries, enabled, angle] of cases) {
      const choice = chooser({ storage: memoryStorage(entries) }).menu.loadChoice();
      assert.deepStrictEqual(plain(choice.import_STLsupport), { enabled, params: { angleDeg: angle } }, JSON.stringify(entries));
      assert.deepStrictEqual(plain(choice.import_STLsplitter), { enabled: true, params: {} });
    }
  });

  await t.test('saves ticks as 1 and 0 and numbers as text', () => {
    const { menu, storage } = chooser();
    menu.saveChoice({ import_STLsplitter: { enabled: false, params: {} }, import_STLsupport: { enabled: true, params: { angleDeg: 45 } } });
    assert.deepStrictEqual(Object.fromEntries(storage.map), {
      'RAMU3D.stlmenu.import_STLsplitter.enabled': '0', 'RAMU3D.stlmenu.import_STLsupport.enabled': '1', 'RAMU3D.stlmenu.import_STLsupport.angleDeg': '45',
    });
  });
});

test('the wrapped hooks', async (t) => {
  const tick = (splitter, support = true) => ({
    import_STLsplitter: { enabled: splitter, params: {} },
    import_STLsupport: { enabled: support, params: { angleDeg: 40 } },
    import_aaa: { enabled: true, params: {} },
    import_bbb: { enabled: true, params: {} },
  });
  const importAll = async (context, attachment) => {
    const records = await context.RAMU3D.splitStlAttachment(attachment);
    await Promise.all(records.map((r) => context.RAMU3D.prepareStlAttachment(r)));
    return records;
  };

  await t.test('cancel imports nothing', async () => {
    const { context, calls } = chooser({ answer: () => null });
    assert.strictEqual((await importAll(context, twoBodies())).length, 0);
    assert.deepStrictEqual(calls, []);
  });

  await t.test('splitter ticked: one record per body, each run once through the ticked add-ons; a failing step is logged', async () => {
    const { context, calls } = chooser({ answer: () => Promise.resolve(tick(true)) });
    const records = await importAll(context, twoBodies());
    assert.deepStrictEqual(plain(records.map((r) => [r.filename, r.triCount, r._stlmenuProcessed])), [['duo_1.stl', 12, true], ['duo_2.stl', 12, true]]);
    assert.deepStrictEqual(calls, [['support', 'duo_1.stl', 40], ['support', 'duo_2.stl', 40], ['bbb', 'duo_1.stl'], ['bbb', 'duo_2.stl']]);
    assert.strictEqual(context.warnings.filter((w) => /^\[import_STLmenu\] import_aaa fehlgeschlagen, Import geht weiter: kaputt$/.test(w)).length, 2);
  });

  await t.test('splitter unticked: the upload stays one record', async () => {
    const { context, calls } = chooser({ answer: () => tick(false, false) });
    const upload = twoBodies();
    const records = await importAll(context, upload);
    assert.ok(records.length === 1 && records[0] === upload);
    assert.deepStrictEqual(calls, [['bbb', 'duo.stl']]);
  });

  await t.test('other filetypes pass without asking', async () => {
    let asked = 0;
    const { context } = chooser({ answer: () => { asked++; return null; } });
    const png = { vid: 'p', filetype: 'image/png', content: 'x' };
    const records = await importAll(context, png);
    assert.ok(records.length === 1 && records[0] === png);
    assert.strictEqual(asked, 0);
  });
});

test('work that can wait runs after the confirmed import has handed its parts on', async (t) => {
  const splitterOn = { import_STLsplitter: { enabled: true, params: {} }, import_STLsupport: { enabled: false, params: { angleDeg: 40 } } };
  // A promise of the waiting work's run, and whether it has run yet.
  const waitingWork = (context) => {
    const work = { ran: false };
    work.done = new Promise((resolve) => context.RAMU3D.stlMesh.afterImportSteps(() => { work.ran = true; resolve(); }));
    return work;
  };

  await t.test('runs at once with no import, and after a cancelled chooser', async () => {
    const { context } = chooser({ answer: () => null });
    assert.strictEqual(waitingWork(context).ran, true);
    await context.RAMU3D.splitStlAttachment(twoBodies());
    assert.strictEqual(waitingWork(context).ran, true);
  });

  await t.test('waits until every part is prepared, then runs', async () => {
    const { context } = chooser({ answer: () => splitterOn });
    const parts = await context.RAMU3D.splitStlAttachment(twoBodies());
    const work = waitingWork(context);
    await context.RAMU3D.prepareStlAttachment(parts[0]);
    assert.strictEqual(work.ran, false);
    await context.RAMU3D.prepareStlAttachment(parts[1]);
    await work.done;
    assert.strictEqual(waitingWork(context).ran, true);
  });

  await t.test('the next import releases what an unprepared one held', async () => {
    const { context } = chooser({ answer: () => splitterOn });
    await context.RAMU3D.splitStlAttachment(twoBodies());
    const work = waitingWork(context);
    const parts = await context.RAMU3D.splitStlAttachment(twoBodies());
    await work.done;
    const next = waitingWork(context);
    await Promise.all(parts.map((part) => context.RAMU3D.prepareStlAttachment(part)));
    await next.done;
  });
});
