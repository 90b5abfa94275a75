'use strict';
// Expression, reference and attachment flows of the object panel in the real program: the page script plays
// them with the page's own events and reports what the document holds and what the panel shows.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { playOnce, startApp } = require('../support/desktop');

const cube = (vid, name, x, size) => ({
  vid, type: 'cube', name, visible: true, color: { color: '#ff0000' }, move: { x, y: 0, z: 0 }, rotate: { x: 0, y: 0, z: 0 }, size,
});
const DOC = {
  vid: 'vidDoc', fileformat: 'nudo3d', name: 'Ablauf', attachments: [],
  objects: [
    { vid: 'vidP', type: 'parameter', name: 'Breite', visible: true, value: { value: 20 } },
    cube('vidA', 'A', 0, { x: 12, y: 10, z: '= 0' }),
    cube('vidB', 'B', 30, { x: 10, y: 10, z: 10 }),
    { vid: 'vidU', type: 'union', name: 'U', visible: true, baseObjects: [] },
  ],
};
const SVG = '<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>';
const INNER = { vid: 'vidInner', fileformat: 'nudo3d', name: 'Innen', attachments: [], objects: [cube('vidI', 'I', 0, { x: 5, y: 5, z: 5 })] };

const PAGE_SCRIPT = playOnce(`
  function byVid(vid) { return file().objects.find(function (o) { return o.vid === vid; }); }
  function item(vid) { return document.querySelector('#elementList .item[data-vid="' + vid + '"]'); }
  function label(vid, key) { return item(vid).querySelector('[data-key="' + key + '"]').closest('.param').querySelector('label'); }
  function keyOf(text) {
    return Array.from(document.querySelectorAll('.expression-keypad span')).find(function (s) { return s.textContent === text; });
  }
  function input() { return item('vidA').querySelector('input[data-key="size.z"]'); }
  function shown(vid, key) { return item(vid).querySelector('.expression-edit-div[data-key="' + key + '"]').textContent; }
  await until(function () { return RAMU3D.tabs && RAMU3D.tabs.tab1 && file().vid === 'vidDoc' && item('vidA'); });
  item('vidA').querySelector('.head .title').click();

  label('vidA', 'size.x').dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true }));
  await until(function () { return item('vidA').querySelector('.expression-edit-div[data-key="size.x"]'); });
  var pressed = { display: shown('vidA', 'size.x'), stored: byVid('vidA').size.x };
  keyOf('←').click();
  await until(function () { return Date.now() - item('vidA').querySelector('.expression-edit-div')._lastBackspace > 300; });
  keyOf('←').click();
  keyOf('5').click();
  keyOf('+').click();
  keyOf('Breite').click();
  window.__report('expression', { pressed: pressed, display: shown('vidA', 'size.x'), stored: byVid('vidA').size.x });

  label('vidA', 'size.x').click();
  var bubble = await until(function () { return document.querySelector('.expression-result-menu'); });
  var shownAt = performance.now();
  var text = bubble.textContent;
  await until(function () { return !document.contains(bubble); });
  window.__report('bubble', { text: text, shownFor: performance.now() - shownAt });

  item('vidA').querySelector('.expression-edit-div[data-key="size.z"]').click();
  await until(function () { var next = input().closest('.param').nextElementSibling; return next && next.classList.contains('expression-keypad'); });
  keyOf('←').click();
  keyOf('←').click();
  window.__report('back', { type: input().type, value: input().value, stored: byVid('vidA').size.z });

  item('vidU').querySelector('.head .title').click();
  item('vidU').querySelector('.i-btn[data-sub="baseObjects"]').click();
  var bars = Array.from(item('vidU').querySelectorAll('.objbar-center')).map(function (b) { return b.textContent; });
  item('vidU').querySelector('.objbar[data-chosenuid="vidB"]').click();
  window.__report('picker', { bars: bars, baseObjects: byVid('vidU').baseObjects, visible: byVid('vidB').visible,
    eye: item('vidB').querySelector('.visibility-icon').getAttribute('data-visible') });

  var transfer = new DataTransfer();
  transfer.items.add(new File([${JSON.stringify(SVG)}], 'logo.svg'));
  transfer.items.add(new File([${JSON.stringify(JSON.stringify(INNER))}], 'innen.nudo'));
  document.getElementById('app').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  await until(function () { return file().attachments.length === 2 && file().objects.length === 6; });
  window.__report('drop', {
    attachments: file().attachments.map(function (a) { return [a.filename, a.filetype]; }).sort(),
    objects: file().objects.slice(4).map(function (o) { return o.type; }).sort(),
    rows: Array.from(document.querySelectorAll('#attachments-list .attachment-name')).map(function (s) { return s.textContent; }).sort(),
  });
`);

test('expression, reference and attachment flows in the real program', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ramu-panel-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const documentFile = path.join(folder, 'ablauf.nudo');
  fs.writeFileSync(documentFile, JSON.stringify(DOC));
  const app = await startApp([documentFile], { pageScript: PAGE_SCRIPT });
  t.after(() => app.stop());

  const expression = await app.waitForReport('expression');
  assert.deepStrictEqual(expression, { pressed: { display: '= 12', stored: 12 }, display: '= 5 + Breite', stored: '= 5 + {{vidP}}' });
  const bubble = await app.waitForReport('bubble');
  assert.match(bubble.text, / = 25$/);
  assert.ok(bubble.shownFor >= 2900, `shown for ${bubble.shownFor} ms`);
  assert.deepStrictEqual(await app.waitForReport('back'), { type: 'number', value: '0', stored: 0 });
  assert.deepStrictEqual(await app.waitForReport('picker'), { bars: ['B', 'A'], baseObjects: ['vidB'], visible: false, eye: 'false' });
  assert.deepStrictEqual(await app.waitForReport('drop'), {
    attachments: [['innen.nudo', 'ramu'], ['logo.svg', 'image/svg+xml']], objects: ['includepart', 'svg'], rows: ['innen.nudo', 'logo.svg'],
  });
});
