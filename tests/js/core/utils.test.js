'use strict';
const test = require('node:test');
const assert = require('node:assert');
const vm = require('vm');
const { loadDocumentModel, plain } = require('../../support/document-model');

test('dropdown texts resolve to their first marked option, anything else stays', () => {
  const { RAMU3D } = loadDocumentModel();
  const rows = [
    ['|custom|M3|M4|*M5|M6|M8|M10|M12|M16|M20', 'M5'],
    ['|*left|center|right', 'left'],
    ['|a|*b|*c', 'b'],
    ['|a|*|b', ''],
    ['|a|b', '|a|b'],
    ['|a|b*c', '|a|b*c'],
    ['off', 'off'],
    ['*x', '*x'],
    [5, 5],
    [null, null],
  ];
  for (const [input, expected] of rows) assert.strictEqual(RAMU3D.utils.resolveDropdownValue(input), expected, String(input));
});

test('dropdowns of a structure are resolved in place at every depth, keys not skipped', () => {
  const { RAMU3D } = loadDocumentModel();
  const file = { vid: '|*v', objects: [{ text: { align: '|left|*right' }, list: ['|*a|b', 3] }] };
  assert.strictEqual(RAMU3D.utils.resolveDropdowns(file), file);
  assert.deepStrictEqual(plain(file), { vid: 'v', objects: [{ text: { align: 'right' }, list: ['a', 3] }] });
  assert.strictEqual(RAMU3D.utils.resolveDropdowns('|x|*y'), 'y');
});

test('the load clean-up drops old chamfer keys of plates only, keeping everything else', () => {
  const { RAMU3D } = loadDocumentModel();
  const nested = { objects: [{ vid: 'n', type: 'plate', size: { faseBottomOuter: 2 } }] };
  const file = {
    vid: 'd',
    extra: { kept: true },
    guides: [{ axis: 'y', pos: 12.5 }],
    objects: [
      { vid: 'p', type: 'plate', size: { depth: 3, faseBottomOuter: 2, faseBottomInner: 1 } },
      { vid: 'c', type: 'cube', size: { faseBottomOuter: 2 } },
      { vid: 'x', type: 'plate', size: 'odd' },
      null,
    ],
    attachments: [{ vid: 'a', filetype: 'ramu', content: nested }],
  };
  assert.strictEqual(RAMU3D.utils.sanitizeFile(file), file);
  assert.deepStrictEqual(plain(file.objects[0].size), { depth: 3 });
  assert.deepStrictEqual(plain(file.objects[1].size), { faseBottomOuter: 2 });
  assert.deepStrictEqual(plain(nested.objects[0].size), { faseBottomOuter: 2 });
  assert.deepStrictEqual(plain(file.guides), [{ axis: 'y', pos: 12.5 }]);
  assert.deepStrictEqual(plain(file.extra), { kept: true });
  for (const odd of [null, 'text', { objects: 'none' }]) assert.strictEqual(RAMU3D.utils.sanitizeFile(odd), odd);
});

test('paths resolve from the global object or a given root, never through prototype keys', () => {
  const context = loadDocumentModel();
  const { RAMU3D } = context;
  RAMU3D.tabs = { tab1: { file: { name: 'open' } } };
  RAMU3D.apps = { RAMU3D: { prozessconnect: { editor: { addobject: (x) => `added ${x}` } } } };
  const utils = RAMU3D.utils;
  const rows = [
    [['RAMU3D.tabs.tab1.file.name'], 'open'],
    [['tab1.file.name', RAMU3D.tabs], 'open'],
    [['RAMU3D.nothing.deeper'], undefined],
    [[''], undefined],
    [[undefined], undefined],
    [['RAMU3D.constructor'], undefined],
    [['RAMU3D.__proto__.hasOwnProperty'], undefined],
  ];
  for (const [args, expected] of rows) assert.strictEqual(utils.resolvePath(...args), expected, String(args[0]));
  assert.strictEqual(utils.callIfFunction('RAMU3D.apps.RAMU3D.prozessconnect.editor.addobject', 'x'), 'added x');
  assert.strictEqual(utils.callIfFunction((a, b) => a + b, 2, 3), 5);
  assert.strictEqual(utils.callIfFunction('RAMU3D.apps.RAMU3D.missing', 1), null);
  assert.strictEqual(utils.callIfFunction('RAMU3D.tabs', 1), null);
  const ctx = { tabid: 'tab1', app: 'RAMU3D', tabs: 'RAMU3D.tabs', apps: 'RAMU3D.apps' };
  assert.strictEqual(utils.getTabFromCtx(ctx), RAMU3D.tabs.tab1);
  assert.strictEqual(utils.getAppFromCtx(ctx), RAMU3D.apps.RAMU3D);
  assert.strictEqual(utils.getTabFromCtx({ ...ctx, tabs: 'RAMU3D.none' }), undefined);
  assert.strictEqual(utils.getTabFromCtx({ ...ctx, tabid: '__proto__' }), undefined);
  assert.strictEqual(utils.getTabFromCtx(null), undefined);
});

test('ids, copies and colours have their forms', () => {
  const context = loadDocumentModel();
  const { utils } = context.RAMU3D;
  const before = Date.now();
  const id = utils.generateVid();
  const match = /^vid(\d+)_([0-9a-z]{9})$/.exec(id);
  assert.ok(match, id);
  assert.ok(Number(match[1]) >= before && Number(match[1]) <= Date.now());

  const original = { vid: 'old', lastmodify: 1, size: { x: 1 }, list: [{ a: 1 }] };
  const copy = utils.cloneWithNewVid(original);
  assert.notStrictEqual(copy.vid, 'old');
  assert.ok(copy.lastmodify >= before);
  assert.notStrictEqual(copy.size, original.size);
  assert.deepStrictEqual(plain(copy.list), original.list);
  assert.strictEqual(original.vid, 'old');

  // The extreme draws of hue, saturation and lightness still give a vivid colour.
  const draws = [[0, 0, 0], [0.999, 0.999, 0.999], [0.5, 0, 0.999], [0.17, 0.999, 0], [0.4, 0.5, 0.5], [0.75, 0, 0]];
  for (const draw of draws) {
    let i = 0;
    vm.runInContext('Math.random = function () { return draws[i++ % 3]; }', Object.assign(context, { draws: draw, i }));
    const colour = utils.generateVibrantColor();
    assert.match(colour, /^#[0-9a-f]{6}ff$/);
    const channels = [1, 3, 5].map((at) => parseInt(colour.slice(at, at + 2), 16));
    assert.ok(Math.max(...channels) - Math.min(...channels) >= 160, `${draw} gives ${colour}`);
  }
});

test('HTML escaping replaces the five markup characters once', () => {
  const { RAMU3D } = loadDocumentModel();
  const rows = [
    [`<a href="x" title='y'>&</a>`, '&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;&lt;/a&gt;'],
    ['&lt;', '&amp;lt;'],
    [0, '0'],
    [null, ''],
    [undefined, ''],
  ];
  for (const [input, expected] of rows) assert.strictEqual(RAMU3D.utils.escHtml(input), expected);
});

test('resource addresses pass only from the page origin, or only as files on a file page', () => {
  const pages = {
    app: new URL('ramu3d://localhost/index.html'),
    web: new URL('https://example.org:8443/app/index.html'),
    file: new URL('file:///home/u/nudo/index.html'),
  };
  const rows = [
    ['app', 'parts/a.nudo', 'ramu3d://localhost/parts/a.nudo'],
    ['app', '  /x.json ', 'ramu3d://localhost/x.json'],
    ['app', 'ramu3d://elsewhere/x.nudo', null],
    ['app', 'other://localhost/x.nudo', null],
    ['app', 'data:text/plain,x', null],
    ['app', 'https://localhost/x.nudo', null],
    ['web', 'b.nudo', 'https://example.org:8443/app/b.nudo'],
    ['web', 'https://example.org/b.nudo', null],
    ['web', 'https://evil.example/b.nudo', null],
    ['web', 'javascript:alert(1)', null],
    ['file', '../x.nudo', 'file:///home/u/x.nudo'],
    ['file', 'https://example.org/x.nudo', null],
    ['web', 'http://[bad', null],
    ['web', '', null],
    ['web', 42, null],
  ];
  for (const [page, input, expected] of rows) {
    const { RAMU3D } = loadDocumentModel({ location: pages[page] });
    assert.strictEqual(RAMU3D.utils.sanitizeResourceUrl(input), expected, `${page}: ${input}`);
  }
});

test('an add-on installs at once, on a later try, or gives up after its tries', async () => {
  const { RAMU3D } = loadDocumentModel();
  const outcome = (readyOnTry, checks) => new Promise((resolve) => {
    let tries = 0;
    RAMU3D.utils.installWhenReady(() => ++tries >= readyOnTry, {
      intervalMs: 1,
      checks,
      onInstalled: () => resolve({ installed: true, tries }),
      onGiveUp: () => resolve({ installed: false, tries }),
    });
  });
  const rows = [
    [1, 3, { installed: true, tries: 1 }],
    [3, 3, { installed: true, tries: 3 }],
    [4, 3, { installed: true, tries: 4 }],
    [5, 3, { installed: false, tries: 4 }],
  ];
  for (const [readyOnTry, checks, expected] of rows) assert.deepStrictEqual(await outcome(readyOnTry, checks), expected, `ready on try ${readyOnTry}`);
});

test('a JSON copy equals the round trip through JSON text and shares no record or list', () => {
  const { RAMU3D } = loadDocumentModel();
  const copy = RAMU3D.utils.jsonCopy;
  const dated = new Date(Date.UTC(2026, 11, 24));
  const rows = [
    { name: 'a document', value: { vid: 'd', objects: [{ vid: 'a', size: { x: 1.5, y: -0, z: 1e300 } }], attachments: [{ content: 'QUJD' }] } },
    { name: 'numbers JSON cannot hold', value: [NaN, Infinity, -Infinity, -0, 0.1] },
    { name: 'members and entries JSON leaves out', value: { a: undefined, f() {}, list: [undefined, () => 1, Symbol('s')], b: null } },
    { name: 'a member named __proto__', value: JSON.parse('{"__proto__":{"x":1},"y":2}') },
    { name: 'values with toJSON and boxed ones', value: { when: dated, n: Object(5), s: Object('t'), t: Object(true) } },
    { name: 'plain values', value: 'text' },
    { name: 'nothing', value: undefined },
    { name: 'deep lists', value: JSON.parse('['.repeat(300) + ']'.repeat(300)) },
  ];
  for (const row of rows) {
    assert.strictEqual(JSON.stringify(copy(row.value)), JSON.stringify(row.value), row.name);
  }
  const protoCopy = copy(JSON.parse('{"__proto__":{"x":1}}'));
  assert.deepStrictEqual([Object.keys(protoCopy), protoCopy.x], [['__proto__'], undefined], 'no prototype is set through the member');
  const document = rows[0].value;
  const copied = copy(document);
  copied.objects[0].size.x = 9;
  copied.attachments.push({});
  assert.strictEqual(document.objects[0].size.x, 1.5);
  assert.strictEqual(document.attachments.length, 1);
  const cyclic = { a: 1 };
  cyclic.self = { back: cyclic };
  assert.throws(() => copy(cyclic), { name: 'TypeError' }, 'a value inside itself is refused as JSON refuses it');
  assert.throws(() => copy({ big: BigInt(1) }), { name: 'TypeError' });
  const shared = { a: [1], b: null };
  shared.b = shared.a;
  const twice = copy(shared);
  assert.deepStrictEqual(plain(twice), { a: [1], b: [1] });
  assert.notStrictEqual(twice.a, twice.b, 'a value met twice, not inside itself, is copied twice');
});
