'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startApp } = require('../support/desktop');
const { until } = require('../support/poll');

const FIRST = { fileformat: 'nudo3d', vid: 'vid1_erster', name: 'Erster', objects: [{ vid: 'vid1_p', type: 'parameter', name: 'a', value: 1 }], attachments: [] };
const SECOND = { fileformat: 'nudo3d', vid: 'vid2_zweiter', name: 'Zweiter', objects: [{ vid: 'vid2_p', type: 'parameter', name: 'b', value: 'Grüße' }], attachments: [] };

// Reports the open document whenever it changes; once the document "Zweiter" is open it saves it the way the
// main menu does: a Blob download whose object URL is revoked right after the click.
const PAGE_SCRIPT = `
  (function () {
    var last = null;
    var saved = false;
    setInterval(function () {
      var tab = window.RAMU3D && window.RAMU3D.tabs && window.RAMU3D.tabs.tab1;
      var file = tab && tab.file;
      if (!file || file.vid === last) return;
      last = file.vid;
      window.__report('document', file);
      if (file.name !== 'Zweiter' || saved) return;
      saved = true;
      var url = URL.createObjectURL(new Blob([JSON.stringify(file, null, 2)], { type: 'application/json' }));
      var link = document.createElement('a');
      link.href = url;
      link.download = file.name + '.nudo';
      link.click();
      URL.revokeObjectURL(url);
    }, 100);
  })();
`;

test('a file from the command line, a second start with another, a save through the dialog, and the saved file opens unchanged', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-documents-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  fs.writeFileSync(path.join(folder, 'erster.nudo'), JSON.stringify(FIRST));
  fs.writeFileSync(path.join(folder, 'zweiter.NUDO'), JSON.stringify(SECOND));
  const answer = path.join(folder, 'gespeichert');

  const app = await startApp([path.join(folder, 'erster.nudo')], { pageScript: PAGE_SCRIPT, env: { RAMU_TEST_DIALOG_ANSWER: answer } });
  t.after(() => app.stop());
  const isOpen = (name) => (values) => values.some((doc) => doc.name === name);
  const first = await app.waitForReports('document', isOpen('Erster'));
  assert.deepStrictEqual(first, [FIRST], 'the opened file is the start document; neither the start template nor an autosave shows first');

  const second = await app.startAgain([path.join(folder, 'zweiter.NUDO')]);
  assert.strictEqual(second.code, 0, second.stderr());
  const shown = await app.waitForReports('document', isOpen('Zweiter'));
  assert.deepStrictEqual(shown[shown.length - 1], SECOND);

  const written = `${answer}.nudo`;
  const text = await until(`${written} written`, () => (fs.existsSync(written) && fs.statSync(written).size > 0 ? fs.readFileSync(written, 'utf8') : undefined));
  assert.deepStrictEqual(JSON.parse(text), SECOND);
  assert.deepStrictEqual(fs.readdirSync(folder).sort(), ['erster.nudo', 'gespeichert.nudo', 'zweiter.NUDO']);

  const again = await startApp([written], { pageScript: PAGE_SCRIPT, env: { RAMU_TEST_DIALOG_ANSWER: '' } });
  t.after(() => again.stop());
  const reopened = await again.waitForReports('document', isOpen('Zweiter'));
  assert.deepStrictEqual(reopened, [SECOND]);
  assert.strictEqual(fs.readFileSync(written, 'utf8'), text, 'opening the file writes nothing back');
});
