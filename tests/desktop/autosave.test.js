'use strict';
// The autosave of a document far larger than the page's local storage: an edit saved by the autosave survives a
// SIGTERM and comes back at the next start; while the autosave fails, a close asks first.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { playOnce, pressKeys, startApp, waitForWindow } = require('../support/desktop');
const { until } = require('../support/poll');

const IDENTIFIER = 'com.halvrik.nudo3d.zedov';
const PICTURE_CHARS = 50 * 1000 * 1000;

// Local storage holds a few MB; the picture attachment, which nothing engraves, costs no geometry.
function largeDocument(pictureChars = PICTURE_CHARS) {
  return JSON.stringify({
    vid: 'vid1_gross', name: 'Gross', lastmodify: 1,
    objects: [{ vid: 'vid2_p', type: 'parameter', name: 'p', value: 1 }],
    attachments: [{ vid: 'vid3_bild', name: 'bild.png', filetype: 'image/png', content: 'data:image/png;base64,' + 'QUJD'.repeat(pictureChars / 4) }],
  });
}

// Every alert is reported instead of shown; the first run edits the opened document once it is shown.
const EDIT = `window.alert = function (text) { window.__report('alert', String(text)); };
${playOnce(`
  await until(function () { return window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1 && file().name === 'Gross'; });
  var doc = file();
  doc.name = 'Gross bearbeitet';
  doc.objects.push({ vid: 'vid4_q', type: 'parameter', name: 'q', value: 2 });
  doc.lastmodify = Date.now();
  window.__report('edited', true);
`)}`;

const SHOWN = `window.alert = function (text) { window.__report('alert', String(text)); };
${playOnce(`
  await until(function () { return window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1 && RAMU3D.tabs.tab1.file; });
  var doc = file();
  var picture = (doc.attachments || [])[0];
  window.__report('shown', { name: doc.name, objects: doc.objects.map(function (o) { return o.name; }),
    picture: picture ? picture.content.length : 0 });
`)}`;

test('an edited 50 MB document is autosaved and comes back after a SIGTERM', { timeout: 600000 }, async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-large-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const documentPath = path.join(folder, 'gross.nudo');
  fs.writeFileSync(documentPath, largeDocument());

  const first = await startApp([documentPath], { pageScript: EDIT });
  let running = first;
  t.after(() => running.stop());
  await first.waitForReport('edited');
  // The autosave has written the edit when the data folder holds it, the picture in a file of its own; a refusal
  // shows as an alert.
  const dataFolder = path.join(first.home, 'data', IDENTIFIER);
  await until('the edit autosaved', () => {
    const alert = first.reports().find((r) => r.tag === 'alert');
    if (alert) throw new Error(`alert: ${alert.value}`);
    const autosave = path.join(dataFolder, 'autosave.json');
    const pictures = path.join(dataFolder, 'attachments');
    return (fs.existsSync(autosave) && fs.readFileSync(autosave, 'utf8').includes('Gross bearbeitet') && fs.existsSync(pictures) &&
      fs.readdirSync(pictures).some((name) => fs.statSync(path.join(pictures, name)).size > PICTURE_CHARS)) || undefined;
  });
  const ended = await first.stop({ keepHome: true });
  assert.deepStrictEqual({ code: ended.code, signal: ended.signal }, { code: 0, signal: null }, ended.stderr());

  running = await startApp([], { pageScript: SHOWN, home: first.home });
  assert.deepStrictEqual(await running.waitForReport('shown'), {
    name: 'Gross bearbeitet', objects: ['p', 'q'], picture: 'data:image/png;base64,'.length + PICTURE_CHARS,
  });
  assert.ok(running.reports().every((r) => r.tag !== 'alert'), JSON.stringify(running.reports()));
});

// The page waits for the large document's history entry, lets a second start's file replace it, waits for
// the autosave file to go and for the test to look at the data folder (the file \`go\`), and then reopens the
// large document from the history menu.
const REPLACED = (go) => `window.alert = function (text) { window.__report('alert', String(text)); };
${playOnce(`
  var host = window.__RAMU_HOST__;
  function history() { return JSON.parse(localStorage.getItem('ramu3d.rememberfile.history.zedov') || '[]'); }
  async function untilTrue(check) {
    while (!(await check())) await new Promise(function (resolve) { setTimeout(resolve, 100); });
  }
  await until(function () { return window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1 && file().name === 'Gross'; });
  await until(function () { return history().some(function (e) { return e.vid === 'vid1_gross' && typeof e.dataFile === 'number'; }); });
  window.__report('kept', true);
  await until(function () { return file().name === 'Klein' && history().length === 2; });
  await untilTrue(function () {
    return host.core.invoke('ramu_autosave_read', { offset: 0 }).then(function (piece) { return piece === null; });
  });
  window.__report('replaced', true);
  await untilTrue(function () { return host.fs.readFile(${JSON.stringify(go)}).then(function () { return true; }, function () { return false; }); });
  document.querySelector('#mainmenu [data-rememberfile-entry]').click();
  var row = await until(function () {
    return Array.from(document.querySelectorAll('#wydropdown li')).filter(function (li) { return /^Gross · /.test(li.textContent); })[0];
  });
  row.click();
  await until(function () { return file().name === 'Gross'; });
  window.__report('reopened', { name: file().name, objects: file().objects.map(function (o) { return o.name; }),
    picture: file().attachments[0].content.length });
`)}`;

// The large document comes back from the autosave file at the next start, and the file of a second start (a
// double click on a file) takes its place in the window.
test('a 50 MB document replaced by a second start comes back from the history menu', { timeout: 600000 }, async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-large-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  fs.writeFileSync(path.join(folder, 'gross.nudo'), largeDocument());
  fs.writeFileSync(path.join(folder, 'klein.nudo'), JSON.stringify({ vid: 'vid5_klein', name: 'Klein', objects: [] }));

  const go = path.join(folder, 'go');
  const first = await startApp([path.join(folder, 'gross.nudo')], { pageScript: REPLACED(go) });
  let app = first;
  t.after(() => app.stop());
  await first.waitForReport('kept');
  await first.stop({ keepHome: true });
  app = await startApp([], { pageScript: REPLACED(go), home: first.home });
  await app.waitForReport('kept');
  const second = await app.startAgain([path.join(folder, 'klein.nudo')]);
  assert.strictEqual(second.code, 0, second.stderr());
  await app.waitForReport('replaced');
  // The small document is in local storage, so the autosave file has gone; the history's file stays.
  const dataFolder = path.join(app.home, 'data', IDENTIFIER);
  assert.deepStrictEqual(fs.readdirSync(dataFolder).filter((name) => /^(autosave|history)/.test(name)), ['history']);
  assert.deepStrictEqual(fs.readdirSync(path.join(dataFolder, 'history')), ['0.json']);
  fs.writeFileSync(go, '');
  assert.deepStrictEqual(await app.waitForReport('reopened'), {
    name: 'Gross', objects: ['p'], picture: 'data:image/png;base64,'.length + PICTURE_CHARS,
  });
  assert.ok(app.reports().every((r) => r.tag !== 'alert'), JSON.stringify(app.reports()));
});

function shown() {
  try {
    return execFileSync('xdotool', ['search', '--name', '^NUDO3D maker$'], { encoding: 'utf8' }).trim().split('\n');
  } catch {
    return [];
  }
}

// Asks for a close every second once the autosave has failed.
const CLOSE_AFTER_FAILURE = `window.alert = function (text) {
  window.__report('alert', String(text));
  setInterval(function () { window.__RAMU_HOST__.window.getCurrentWindow().close(); }, 1000);
};`;

test('while the autosave fails, closing the window asks first and goes ahead only when told', { timeout: 600000 }, async (t) => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-home-'));
  // The autosave file cannot be written where a folder stands in the way of its side file.
  fs.mkdirSync(path.join(home, 'data', IDENTIFIER, 'autosave.json.part'), { recursive: true });
  const documentPath = path.join(home, 'gross.nudo');
  fs.writeFileSync(documentPath, largeDocument(8 * 1000 * 1000));

  const app = await startApp([documentPath], { pageScript: CLOSE_AFTER_FAILURE, home });
  t.after(() => app.stop());
  const exited = app.exited.then(() => { throw new Error('the program ended without asking'); });
  exited.catch(() => {});
  assert.match(await app.waitForReport('alert'), /^Automatisches Speichern nicht mehr möglich/);

  const [main] = await Promise.race([waitForWindow('NUDO3D maker'), exited]);
  const question = async () => {
    const ids = await Promise.race([waitForWindow('NUDO3D maker', { count: 2 }), exited]);
    return ids.find((id) => id !== main);
  };
  // Cancelled, the window stays: the page's next close asks again.
  const first = await question();
  await pressKeys(first, ['Escape']);
  await until('the question answered', () => (shown().includes(first) ? undefined : true));
  await pressKeys(await question(), ['alt+s']);
  const ended = await app.exited;
  assert.strictEqual(ended.code, 0, ended.stderr());
});

// A document with two large attachments as the page makes it: `letters` gives each attachment's character.
const KILL_DOCUMENT = `function killDocument(letters, name) {
  return {
    vid: 'vid7_kill', name: name, lastmodify: Date.now(), fileformat: 'nudo3d',
    objects: [{ vid: 'vid8_p', type: 'parameter', name: 'p', value: 1 }],
    attachments: letters.map(function (letter, i) {
      return { vid: 'vid9_a' + i, filename: 'a' + i + '.png', filetype: 'image/png', content: letter.repeat(3 << 20) };
    }),
  };
}`;

// The first run shows the document with attachments A and B and waits for its autosave and history entry to be
// written; then it changes the second attachment to C and the name, and holds the call `hold` of that save
// (reported as "holding"), for the test to kill the program there. Without a hold the save goes on and the test
// kills the program as soon as the new attachment's write is under way.
const KILL_FIRST_RUN = (hold) => `window.alert = function (text) { window.__report('alert', String(text)); };
${KILL_DOCUMENT}
${playOnce(`
  await until(function () { return window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1 && RAMU3D.documentLoad; });
  var core = window.__RAMU_HOST__.core;
  var second = false;
  var savedOnce;
  var saved = new Promise(function (resolve) { savedOnce = resolve; });
  function wrap(name) {
    var call = core[name];
    core[name] = function (cmd) {
      if (second && cmd === ${JSON.stringify(hold)}) {
        window.__report('holding', cmd);
        return new Promise(function () {});
      }
      if (second && cmd === 'ramu_attachment_write') window.__report('writing', cmd);
      var answer = call.apply(this, arguments);
      if (!second && cmd === 'ramu_attachments_keep') answer.then(savedOnce);
      return answer;
    };
  }
  wrap('invoke');
  wrap('invokeBytes');
  RAMU3D.documentLoad.show(killDocument(['A', 'B'], 'vorher'));
  await saved;
  second = true;
  var doc = file();
  doc.name = 'nachher';
  doc.attachments[1].content = 'C'.repeat(3 << 20);
  doc.lastmodify = Date.now();
  window.__report('changed', true);
`)}`;

// The next start reports the document it restored: its name and each attachment's length and characters.
const KILL_CHECK_RUN = `window.alert = function (text) { window.__report('alert', String(text)); };
${playOnce(`
  await until(function () { return window.RAMU3D && RAMU3D.tabs && RAMU3D.tabs.tab1 && RAMU3D.tabs.tab1.file; });
  var doc = file();
  window.__report('restored', { name: doc.name, attachments: (doc.attachments || []).map(function (a) {
    var letters = Array.from(new Set(a.content.split(''))).join('');
    return a.content.length + ' ' + letters;
  }) });
`)}`;

const BEFORE = { name: 'vorher', attachments: [`${3 << 20} A`, `${3 << 20} B`] };
const AFTER = { name: 'nachher', attachments: [`${3 << 20} A`, `${3 << 20} C`] };

test('a kill at any step of a large document\'s autosave leaves the state before or the new one whole', { timeout: 1200000 }, async (t) => {
  const rows = [
    { hold: 'ramu_attachment_write', restored: [BEFORE] },
    { hold: 'ramu_autosave_write', restored: [BEFORE] },
    { hold: 'ramu_history_write', restored: [AFTER] },
    { hold: 'ramu_attachments_keep', restored: [AFTER] },
    { hold: null, restored: [BEFORE, AFTER] },
  ];
  for (const row of rows) {
    const first = await startApp([], { pageScript: KILL_FIRST_RUN(row.hold) });
    let app = first;
    try {
      await first.waitForReport('changed');
      await first.waitForReport(row.hold ? 'holding' : 'writing');
      await first.stop({ signal: 'SIGKILL', keepHome: true });
      app = await startApp([], { pageScript: KILL_CHECK_RUN, home: first.home });
      const restored = await app.waitForReport('restored');
      assert.ok(row.restored.some((state) => JSON.stringify(state) === JSON.stringify(restored)), `${row.hold}: ${JSON.stringify(restored)}`);
      assert.ok(app.reports().every((r) => r.tag !== 'alert'), JSON.stringify(app.reports()));
    } finally {
      await app.stop();
    }
  }
});

