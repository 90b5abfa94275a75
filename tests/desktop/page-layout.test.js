'use strict';
// The page as the real program shows it: the menus lie inside the window and their last rows can be reached,
// the options menu's rows fit its width, also with the MCP endpoint's address shown, the 2D editor leaves the
// title bar free, and the HTML copy carries none of the title bar.
const test = require('node:test');
const assert = require('node:assert');
const net = require('net');
const { execFileSync } = require('child_process');
const { startApp, waitForWindow, windowGeometry, playOnce, pressKeys } = require('../support/desktop');
const { until } = require('../support/poll');

// Shared by the page scripts: frames(n) waits for n frames, box(element) its rectangle, inside(a, b) whether
// rectangle a lies in b, and reports of the menus measured at once after opening, then once placed.
const MEASURE = `
  function frames(n) {
    return new Promise(function (resolve) {
      (function next(left) { if (!left) resolve(); else requestAnimationFrame(function () { next(left - 1); }); })(n);
    });
  }
  function box(element) {
    var r = element.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  }
  var windowBox = function () { return { left: 0, top: 0, right: innerWidth, bottom: innerHeight }; };
  function inside(a, b) {
    return a.left >= b.left - 0.5 && a.top >= b.top - 0.5 && a.right <= b.right + 0.5 && a.bottom <= b.bottom + 0.5;
  }
  function byId(id) { return document.getElementById(id); }
  function addButton() { return document.querySelector('#menubar .menubar-end > .icon-btn'); }
  function menuButton() { return document.querySelector('#menubar .menubar-start > .icon-btn'); }
  function optionsLink() {
    return Array.prototype.find.call(document.querySelectorAll('a'), function (a) { return (a.getAttribute('onclick') || '').indexOf('toggleOptMenu') >= 0; });
  }
  // A menu's place and whether everything in it shows: no row wider than the menu, the last row inside the
  // menu and the window once the menu is scrolled to its end.
  function menuState(menu, lastRow) {
    var state = { menu: box(menu), inWindow: inside(box(menu), windowBox()), wide: menu.scrollWidth - menu.clientWidth };
    menu.scrollTop = menu.scrollHeight;
    state.lastRowShown = inside(box(lastRow), box(menu)) && inside(box(lastRow), windowBox());
    state.controlsInside = Array.prototype.every.call(menu.querySelectorAll('input, button, select, li'), function (control) {
      return !control.offsetParent || (box(control).left >= box(menu).left - 0.5 && box(control).right <= box(menu).right + 0.5);
    });
    // A menu that must scroll shows a scroll bar.
    state.scrolls = menu.scrollHeight > menu.clientHeight;
    state.scrollBar = menu.offsetWidth - menu.clientWidth - 2 * parseFloat(getComputedStyle(menu).borderLeftWidth) > 0;
    menu.scrollTop = 0;
    return state;
  }
  function closeMenus() {
    ['mainmenu', 'addmenu', 'opt-dropdown', 'wydropdown'].forEach(function (id) {
      var menu = byId(id);
      if (menu._floatingHandle) menu._floatingHandle.close();
    });
  }
  // The add menu right after its opening (before any frame), then each category once placed.
  async function addMenuStates() {
    RAMU3D.menu.toggleDropdown(addButton(), 'addmenu');
    var menu = byId('addmenu');
    var states = [{ category: 'opened', inWindow: inside(box(menu), windowBox()) }];
    var keys = Array.prototype.map.call(document.querySelectorAll('.addmenu-cat'), function (c) { return c.getAttribute('data-category'); });
    for (var i = 0; i < keys.length; i++) {
      RAMU3D.menu.showCategory(keys[i]);
      await frames(2);
      var list = document.querySelector('.addmenu-submenu[data-category="' + keys[i] + '"]');
      var last = list.lastElementChild || list;
      states.push({ category: keys[i], inWindow: inside(box(menu), windowBox()), lastEntry: inside(box(last), windowBox()) });
    }
    closeMenus();
    return states;
  }
  // The main menu's Export dropdown with every entry.
  async function exportState() {
    RAMU3D.menu.toggleDropdown(menuButton(), 'mainmenu');
    var entry = document.querySelectorAll('#mainmenu > ul > li')[6];
    entry.click();
    await frames(2);
    var dropdown = byId('wydropdown');
    var state = menuState(dropdown, dropdown.querySelector('li:last-child'));
    state.entries = dropdown.querySelectorAll('li').length;
    closeMenus();
    return state;
  }
  async function optionsState() {
    RAMU3D.ui.toggleOptMenu();
    await frames(2);
    var state = menuState(byId('opt-dropdown'), byId('opt-fullscreen-row'));
    closeMenus();
    return state;
  }
`;

const BIG_WINDOW = playOnce(`${MEASURE}
  await until(function () { return window.RAMU3D && RAMU3D.threem && RAMU3D.threem.getScene() && document.getElementById('opt-mcp-row'); });
  // The markup the HTML copy writes.
  var copy = new DOMParser().parseFromString(RAMU3D_HTML_SOURCE, 'text/html');
  window.__report('copy', {
    barInPage: Boolean(byId('ramu-wintitlebar')),
    nodes: ['ramu-wintitlebar', 'ramu-wintitlebar-style', 'ramu-wintitlebar-cursor'].filter(function (id) { return copy.getElementById(id); }),
    barRules: Array.prototype.filter.call(copy.querySelectorAll('style'), function (s) { return s.textContent.indexOf('#ramu-wintitlebar') >= 0; }).length,
  });

  // The 2D editor on a 2D object of the start document.
  var flat = file().objects.find(function (o) { return o.type === 'rectangle'; });
  RAMU3D.editor2d.open(file(), flat.vid);
  await frames(2);
  var canvas = byId('editor2d-canvas');
  window.__report('editor', { canvas: box(canvas), close: box(document.querySelector('#ramu-wintitlebar .ramu-wt-close')),
    bar: box(byId('ramu-wintitlebar')), drawn: [canvas.width, canvas.height, Math.round(box(canvas).right - box(canvas).left), Math.round(box(canvas).bottom - box(canvas).top)] });
  RAMU3D.editor2d.close();

  window.__report('export', await exportState());

  // The options menu while the endpoint's address is shown: the switch row grows the open menu.
  localStorage.setItem('nudo3d.mcp.port', String(__PORT__));
  RAMU3D.ui.toggleOptMenu();
  await frames(2);
  RAMU3D.mcpSwitch.toggle();
  await until(function () { return byId('opt-mcp-url'); });
  await frames(3);
  var menu = byId('opt-dropdown');
  var field = byId('opt-mcp-url');
  var copyButton = byId('opt-mcp-info').querySelector('button');
  var mcpButton = byId('opt-mcp-btn');
  var look = function (node) { var s = getComputedStyle(node); return [s.borderTopLeftRadius, s.backgroundColor, s.color, s.fontSize]; };
  var state = menuState(menu, byId('opt-fullscreen-row'));
  state.address = field.value;
  state.addressCut = field.scrollWidth - field.clientWidth;
  state.copyLook = look(copyButton);
  state.buttonLook = look(mcpButton);
  window.__report('options', state);
  closeMenus();
  RAMU3D.mcpSwitch.toggle();
  await until(function () { return !byId('opt-mcp-url'); });
  window.__report('done', true);
`);

const SMALL_WINDOW = playOnce(`${MEASURE}
  await until(function () { return window.RAMU3D && RAMU3D.threem && RAMU3D.threem.getScene() && innerWidth === 800 && innerHeight === 600; });
  await frames(2);
  window.__report('add', await addMenuStates());
  RAMU3D.menu.toggleDropdown(menuButton(), 'mainmenu');
  window.__report('main', { inWindow: inside(box(byId('mainmenu')), windowBox()) });
  closeMenus();
  window.__report('export', await exportState());
  window.__report('options', await optionsState());
  // Each menu open, for the test to press Escape on.
  var openers = {
    mainmenu: function () { RAMU3D.menu.toggleDropdown(menuButton(), 'mainmenu'); },
    addmenu: function () { RAMU3D.menu.toggleDropdown(addButton(), 'addmenu'); },
    'opt-dropdown': function () { RAMU3D.ui.toggleOptMenu(); },
    wydropdown: function () { RAMU3D.menu.exportMenu(document.querySelectorAll('#mainmenu > ul > li')[6]); },
  };
  for (var id in openers) {
    openers[id]();
    await frames(2);
    window.__report('open ' + id, Boolean(byId(id)._floatingHandle));
    await until(function () { return !byId(id)._floatingHandle && getComputedStyle(byId(id)).display === 'none'; });
    window.__report('closed ' + id, true);
  }
`);

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function assertMenuShown(state, name) {
  assert.ok(state.inWindow, `${name} lies inside the window: ${JSON.stringify(state.menu)}`);
  assert.ok(state.wide <= 0, `${name} is ${state.wide} px wider than it shows`);
  assert.ok(state.controlsInside, `${name}: a control sticks out of it`);
  assert.ok(state.lastRowShown, `${name}: its last row cannot be reached`);
  if (state.scrolls) assert.ok(state.scrollBar, `${name} scrolls without a scroll bar`);
}

test('in the program\'s window the menus show whole, the 2D editor leaves the title bar free and the HTML copy has no title bar', async (t) => {
  const port = await freePort();
  const app = await startApp([], { pageScript: BIG_WINDOW.replace('__PORT__', String(port)) });
  t.after(() => app.stop());
  await waitForWindow('NUDO3D maker');

  const copy = await app.waitForReport('copy');
  assert.strictEqual(copy.barInPage, true);
  assert.deepStrictEqual([copy.nodes, copy.barRules], [[], 0], 'the copy holds none of the title bar');

  const editor = await app.waitForReport('editor');
  assert.ok(editor.canvas.top >= editor.bar.bottom, `the 2D editor begins at ${editor.canvas.top}, under the bar ending at ${editor.bar.bottom}`);
  assert.ok(editor.close.bottom <= editor.canvas.top, 'the close button lies above the drawing');
  const [width, height, shownWidth, shownHeight] = editor.drawn;
  const ratio = width / shownWidth;
  assert.strictEqual(Math.round(height / ratio), shownHeight, 'the canvas draws as many rows as it shows');

  const exported = await app.waitForReport('export');
  assertMenuShown(exported, 'the Export dropdown');
  assert.strictEqual(exported.scrolls, false, `the Export dropdown's ${exported.entries} entries show without scrolling`);

  const options = await app.waitForReport('options');
  assertMenuShown(options, 'the options menu with the MCP address');
  assert.match(options.address, new RegExp(`^http://127\\.0\\.0\\.1:${port}/mcp/`));
  assert.ok(options.addressCut <= 0, `the address is cut by ${options.addressCut} px`);
  assert.deepStrictEqual(options.copyLook, options.buttonLook, 'the copy button looks like the menu\'s other buttons');
  await app.waitForReport('done');
});

test('in a window of 800 x 600 the menus lie inside it from their opening on, and Escape closes each', async (t) => {
  const app = await startApp([], { pageScript: SMALL_WINDOW });
  t.after(() => app.stop());
  const [id] = await waitForWindow('NUDO3D maker');
  // A window not yet shown keeps its size: it is asked again until it has the new one.
  await until('window of 800 x 600', () => {
    execFileSync('xdotool', ['windowsize', id, '800', '600']);
    const g = windowGeometry(id);
    return g.WIDTH === 800 && g.HEIGHT === 600 ? true : undefined;
  });
  for (const state of await app.waitForReport('add')) {
    assert.ok(state.inWindow, `the add menu (${state.category}) lies inside the window`);
    if (state.lastEntry !== undefined) assert.ok(state.lastEntry, `the add menu's last entry of ${state.category} shows`);
  }
  assert.ok((await app.waitForReport('main')).inWindow, 'the main menu lies inside the window');
  assertMenuShown(await app.waitForReport('export'), 'the Export dropdown');
  assertMenuShown(await app.waitForReport('options'), 'the options menu');
  for (const menu of ['mainmenu', 'addmenu', 'opt-dropdown', 'wydropdown']) {
    assert.strictEqual(await app.waitForReport(`open ${menu}`), true, `${menu} opened`);
    await pressKeys(id, ['Escape']);
    assert.strictEqual(await app.waitForReport(`closed ${menu}`), true, `Escape closes ${menu}`);
  }
});
