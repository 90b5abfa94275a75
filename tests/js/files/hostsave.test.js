'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { createPageContext, loadScripts } = require('../../support/page-scripts');
const { flush } = require('../../support/fake-host');

const DESKTOP = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15';
const ANDROID = 'Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36';
const DOWNLOADS = 8;

// Just enough DOM for the hooks: anchors and inputs whose built-in click is recorded, and a document.
function fakeDom() {
  const native = { anchors: [], inputs: [] };
  const listeners = {};
  class Element {
    constructor() {
      this.attributes = {};
    }
    getAttribute(name) {
      return name in this.attributes ? this.attributes[name] : null;
    }
    setAttribute(name, value) {
      this.attributes[name] = String(value);
    }
  }
  class HTMLAnchorElement extends Element {
    set href(value) { this.setAttribute('href', value); }
    set download(value) { this.setAttribute('download', value); }
    click() { native.anchors.push({ href: this.getAttribute('href'), download: this.getAttribute('download'), passthrough: this._ramuHostSavePassthrough }); }
    closest() { return this; }
    remove() {}
  }
  class HTMLInputElement extends Element {
    constructor() {
      super();
      this.type = 'file';
      this.multiple = false;
      this.files = null;
      this.events = [];
    }
    click() { native.inputs.push(this); }
    dispatchEvent(event) { this.events.push(event); }
  }
  const document = {
    body: { appendChild() {} },
    createElement: (tag) => (tag === 'a' ? new HTMLAnchorElement() : new HTMLInputElement()),
    addEventListener: (name, handler, capture) => (listeners[name] = { handler, capture }),
  };
  return { native, listeners, document, HTMLAnchorElement, HTMLInputElement };
}

// Files as a Map of path -> bytes; a relative path with the downloads base lands in /dl/.
function fakeShell(files, { dialog = {}, fail = {}, invoke = () => null } = {}) {
  const calls = [];
  const handles = new Map();
  let nextRid = 1;
  const full = (path, options) => (options && options.baseDir === DOWNLOADS ? `/dl/${path}` : path);
  const failing = (what) => (fail[what] ? Promise.reject(new Error(fail[what])) : null);
  return {
    calls,
    host: {
      core: { invoke: (cmd, args) => (calls.push([cmd, args]), Promise.resolve().then(() => invoke(cmd, args))) },
      dialog: {
        save: (options) => (calls.push(['save', options]), dialog.save ? dialog.save(options) : Promise.resolve(null)),
        open: (options) => (calls.push(['open', options]), dialog.open ? dialog.open(options) : Promise.resolve(null)),
      },
      fs: {
        BaseDirectory: { AppCache: 16, Download: DOWNLOADS },
        writeFile(path, bytes, options) {
          calls.push(['writeFile', full(path, options)]);
          return failing('writeFile') || Promise.resolve(files.set(full(path, options), Buffer.from(bytes)) && null);
        },
        // A byte a piece, so that a character spans pieces.
        readFileParts: (path) => failing('readFileParts') || Promise.resolve(Array.from(files.get(path), (byte) => new Uint8Array([byte]))),
        open(path, options) {
          const target = full(path, options);
          if (options.createNew && files.has(target)) return Promise.reject(new Error(`open failed for ${target}: File exists`));
          if (options.read && !files.has(target)) return Promise.reject(new Error(`open failed for ${target}: No such file`));
          if (options.createNew) files.set(target, Buffer.alloc(0));
          handles.set(nextRid, target);
          return failing('open') || Promise.resolve(nextRid++);
        },
        write(rid, bytes) {
          calls.push(['write', handles.get(rid)]);
          files.set(handles.get(rid), Buffer.from(fail.write ? bytes.subarray(0, 1) : bytes));
          return failing('write') || Promise.resolve(bytes.length);
        },
        remove: (path, options) => (calls.push(['remove', full(path, options)]), Promise.resolve(files.delete(full(path, options)) && null)),
        close: (rid) => Promise.resolve(handles.delete(rid) && null),
      },
      path: { appCacheDir: () => Promise.resolve('/cache') },
    },
  };
}

function savePage({ shell, agent = DESKTOP, bridge = true } = {}) {
  const dom = fakeDom();
  const seen = { alerts: [], confirms: [], warnings: [], errors: [], confirmAnswer: true };
  const urls = new Map();
  let counter = 0;
  const URLStub = {
    createObjectURL: (blob) => {
      const url = `blob:page/${++counter}`;
      urls.set(url, blob);
      return url;
    },
    revokeObjectURL: (url) => urls.delete(url),
  };
  const context = createPageContext({
    URL: URLStub,
    Blob,
    File,
    DataTransfer: class {
      constructor() {
        const list = [];
        this.files = list;
        this.items = { add: (file) => list.push(file) };
      }
    },
    Event: class {
      constructor(type) { this.type = type; }
    },
    navigator: { userAgent: agent },
    document: dom.document,
    HTMLAnchorElement: dom.HTMLAnchorElement,
    HTMLInputElement: dom.HTMLInputElement,
    alert: (text) => seen.alerts.push(text),
    confirm: (text) => (seen.confirms.push(text), seen.confirmAnswer),
    console: { warn: (text) => seen.warnings.push(text), error: (...a) => seen.errors.push(a.map(String).join(' ')), info() {}, log() {} },
    ...(bridge ? { __RAMU_HOST__: shell.host } : {}),
  });
  loadScripts(context, ['app/core/next-turn.js', 'app/files/chosen-file.js', 'app/files/hostsave.js']);
  // What an export does: a Blob, an object URL, a detached anchor clicked and the URL revoked at once.
  const download = (name, bytes = 'inhalt', { revoke = true } = {}) => {
    const url = URLStub.createObjectURL(new Blob([bytes]));
    const link = dom.document.createElement('a');
    link.href = url;
    link.download = name;
    link.click();
    if (revoke) URLStub.revokeObjectURL(url);
    return link;
  };
  return { context, dom, seen, download, URLStub, record: context.RAMU3Daddons.UI_hostsave };
}

const settle = async () => {
  for (let i = 0; i < 20; i++) await flush();
};

test('only Blob downloads the page made are intercepted; the rest keep the web view\'s own click', async () => {
  const files = new Map();
  const shell = fakeShell(files, { dialog: { save: () => Promise.resolve('/out/teil.stl') } });
  const page = savePage({ shell });
  page.download('teil.stl');
  const passthrough = page.dom.document.createElement('a');
  Object.assign(passthrough, { href: page.URLStub.createObjectURL(new Blob(['x'])), download: 'p.stl', _ramuHostSavePassthrough: true });
  const others = [
    { href: 'data:text/plain,x', download: 'd.txt' },
    { href: 'blob:page/unbekannt', download: 'u.txt' },
    { href: page.URLStub.createObjectURL(new Blob(['x'])), download: '' },
  ].map((fields) => Object.assign(page.dom.document.createElement('a'), fields));
  for (const anchor of [passthrough, ...others]) anchor.click();
  await settle();
  assert.deepStrictEqual([...files.keys()], ['/out/teil.stl'], 'saved although its URL was revoked right after the click');
  assert.strictEqual(files.get('/out/teil.stl').toString(), 'inhalt');
  assert.deepStrictEqual(page.dom.native.anchors.map((a) => a.download), ['p.stl', 'd.txt', 'u.txt', '']);

  const inDocument = page.download('doc.nudo', 'x', { revoke: false });
  const event = { target: inDocument, prevented: false, stopped: false, preventDefault() { this.prevented = true; }, stopPropagation() { this.stopped = true; } };
  assert.strictEqual(page.dom.listeners.click.capture, true);
  page.dom.listeners.click.handler(event);
  assert.ok(event.prevented && event.stopped);
});

test('the save name, the filter and the extension put back after the dialog', async () => {
  const rows = [
    { name: 'teil.STL', answer: '/out/ausgabe', path: 'teil.STL', filter: 'STL-Datei', ext: 'stl', written: '/out/ausgabe.stl' },
    { name: 'teil.stl', answer: '/out/ausgabe.Stl', path: 'teil.stl', filter: 'STL-Datei', ext: 'stl', written: '/out/ausgabe.Stl' },
    { name: 'a/b.json', answer: '/out/b.json', path: 'a_b.json', filter: 'JSON-Datei', ext: 'json', written: '/out/b.json' },
    { name: '..\\..\\x.nudo', answer: '/out/x.nudo', path: '.._.._x.nudo', filter: 'NUDO-Datei', ext: 'nudo', written: '/out/x.nudo' },
    { name: '..', answer: '/out/y', path: 'nudo3d', written: '/out/y' },
    { name: 'README', answer: '/out/z', path: 'README', written: '/out/z' },
    { name: 'teil.st-l', answer: '/out/w', path: 'teil.st-l', written: '/out/w' },
  ];
  for (const row of rows) {
    const files = new Map();
    const shell = fakeShell(files, { dialog: { save: () => Promise.resolve(row.answer) } });
    const page = savePage({ shell });
    page.download(row.name);
    await settle();
    const options = shell.calls.find((c) => c[0] === 'save')[1];
    assert.strictEqual(options.defaultPath, row.path, row.name);
    assert.deepStrictEqual(JSON.parse(JSON.stringify(options.filters || null)), row.filter ? [{ name: row.filter, extensions: [row.ext] }] : null, row.name);
    assert.deepStrictEqual([...files.keys()], [row.written], row.name);
    assert.deepStrictEqual(page.seen.alerts, [], row.name);
  }
});

test('a file of the name with the extension put back is replaced only after a yes', async () => {
  for (const answer of [false, true]) {
    const files = new Map([['/out/teil.stl', Buffer.from('alt')]]);
    const shell = fakeShell(files, { dialog: { save: () => Promise.resolve('/out/teil') } });
    const page = savePage({ shell });
    page.seen.confirmAnswer = answer;
    page.download('x.stl', 'neu');
    await settle();
    assert.deepStrictEqual(page.seen.confirms, ['„/out/teil.stl“ existiert bereits. Ersetzen?']);
    assert.strictEqual(files.get('/out/teil.stl').toString(), answer ? 'neu' : 'alt');
    assert.deepStrictEqual(page.seen.alerts, []);
    assert.deepStrictEqual(page.dom.native.anchors, []);
  }
});

test('a cancelled dialog ends the save without a message', async () => {
  const answers = [() => Promise.resolve(null), () => Promise.reject(new Error('Dialog abgebrochen')), () => Promise.reject('user cancelled')];
  for (const save of answers) {
    const files = new Map();
    const shell = fakeShell(files, { dialog: { save } });
    const page = savePage({ shell });
    page.download('teil.stl');
    await settle();
    assert.deepStrictEqual([files.size, page.seen.alerts, page.dom.native.anchors], [0, [], []]);
  }
});

test('a failed dialog or write falls back to a free name in the download folder', async () => {
  const rows = [
    { dialog: () => Promise.reject(new Error('kaputt')), fail: {}, written: '/dl/teil (2).stl', alert: 'Gespeichert im app-internen Download-Ordner: teil (2).stl' },
    {
      dialog: () => Promise.resolve('/ro/teil.stl'),
      fail: { writeFile: 'write failed for /ro/teil.stl: Permission denied' },
      written: '/dl/teil (2).stl',
      alert: 'Gespeichert im app-internen Download-Ordner: teil (2).stl\n(Direkter Speicherversuch fehlgeschlagen: write failed for /ro/teil.stl: Permission denied)',
    },
  ];
  for (const row of rows) {
    const files = new Map([['/dl/teil.stl', Buffer.from('a')], ['/dl/teil (1).stl', Buffer.from('b')]]);
    const shell = fakeShell(files, { dialog: { save: row.dialog }, fail: row.fail });
    const page = savePage({ shell });
    page.download('teil.stl', 'neu');
    await settle();
    assert.strictEqual(files.get(row.written).toString(), 'neu');
    assert.deepStrictEqual([files.get('/dl/teil.stl').toString(), files.get('/dl/teil (1).stl').toString()], ['a', 'b']);
    assert.deepStrictEqual(page.seen.alerts, [row.alert]);
  }
});

test('when nothing can be written every stage is reported and the browser download runs', async () => {
  const files = new Map();
  const shell = fakeShell(files, { dialog: { save: () => Promise.reject(new Error('kaputt')) }, fail: { open: 'Zugriff verweigert' } });
  const page = savePage({ shell });
  page.download('a/b.stl');
  await settle();
  assert.deepStrictEqual(page.seen.alerts, [
    'Speichern von "a_b.stl" fehlgeschlagen\nDialog: kaputt\nDownload-Ordner: Zugriff verweigert\nDie Datei wurde nicht (vollstaendig) geschrieben.',
  ]);
  assert.deepStrictEqual(page.dom.native.anchors.map((a) => [a.download, a.passthrough]), [['a/b.stl', true]]);
});

test('a download-folder copy that cannot be written whole is removed again', async () => {
  const files = new Map([['/dl/teil.stl', Buffer.from('a')]]);
  const shell = fakeShell(files, { dialog: { save: () => Promise.reject(new Error('kaputt')) }, fail: { write: 'No space left on device' } });
  const page = savePage({ shell });
  page.download('teil.stl', 'neu');
  await settle();
  assert.deepStrictEqual([...files.keys()], ['/dl/teil.stl']);
  assert.deepStrictEqual(shell.calls.filter((c) => c[0] === 'remove'), [['remove', '/dl/teil (1).stl']]);
  assert.deepStrictEqual(page.seen.alerts, [
    'Speichern von "teil.stl" fehlgeschlagen\nDialog: kaputt\nDownload-Ordner: No space left on device\nDie Datei wurde nicht (vollstaendig) geschrieben.',
  ]);
});

test('a Blob that cannot be read goes straight to the browser download', async () => {
  const shell = fakeShell(new Map());
  const page = savePage({ shell });
  const blob = new Blob(['x']);
  blob.arrayBuffer = () => Promise.reject(new Error('weg'));
  const link = page.dom.document.createElement('a');
  link.href = page.URLStub.createObjectURL(blob);
  link.download = 'x.stl';
  link.click();
  await settle();
  assert.deepStrictEqual([page.seen.alerts, page.dom.native.anchors.map((a) => a.download)], [[], ['x.stl']]);
  assert.deepStrictEqual(shell.calls, []);
});

test('a dialog that stays open past its time limit counts as failed', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const files = new Map();
  const shell = fakeShell(files, { dialog: { save: () => new Promise(() => {}) }, fail: { open: 'nein' } });
  const page = savePage({ shell });
  page.download('t.stl');
  await settle();
  t.mock.timers.tick(179999);
  await settle();
  assert.deepStrictEqual(page.seen.alerts, []);
  t.mock.timers.tick(1);
  await settle();
  assert.match(page.seen.alerts[0], /\nDialog: Speichern-Dialog: Timeout nach 180000ms\n/);
});

// A mobile host whose chunk writes, copy and removal are recorded; `chunkFailures` names offsets that fail once.
function mobileShell({ copyAnswer, chunkFailures = [] } = {}) {
  const failed = new Set();
  return fakeShell(new Map(), {
    dialog: { save: () => Promise.resolve('content://downloads/teil.stl') },
    invoke: (cmd, args) => {
      if (cmd === 'ramu_export_write_chunk') {
        if (chunkFailures.includes(args.offset) && !failed.has(args.offset)) {
          failed.add(args.offset);
          throw 'Temp-Datei nicht anlegbar';
        }
        return args.offset + Buffer.from(args.dataB64, 'base64').length;
      }
      if (cmd === 'android_copy_file_to_uri') return copyAnswer;
      return null;
    },
  });
}

test('on Android the bytes go in pieces into a temporary file, are copied to the target and the file is removed', async () => {
  const rows = [
    { size: 600000, copy: 600000, offsets: [0, 262144, 524288], lastPiece: 75712, alert: null },
    { size: 600000, copy: 599999, offsets: [0, 262144, 524288], lastPiece: 75712, alert: /\n\(Direkter Speicherversuch fehlgeschlagen: Copy unvollständig: 599999 von 600000 Bytes\)$/ },
    { size: 0, copy: 0, offsets: [], alert: null },
  ];
  for (const row of rows) {
    const shell = mobileShell({ copyAnswer: row.copy });
    const page = savePage({ shell, agent: ANDROID });
    page.download('teil.stl', new Uint8Array(row.size));
    await settle();
    const chunks = shell.calls.filter((c) => c[0] === 'ramu_export_write_chunk');
    assert.deepStrictEqual(chunks.map((c) => c[1].offset), row.offsets);
    if (row.lastPiece) assert.strictEqual(Buffer.from(chunks[2][1].dataB64, 'base64').length, row.lastPiece);
    const temp = shell.calls.find((c) => c[0] === 'android_copy_file_to_uri')[1];
    assert.match(temp.src, /^\/cache\/nudo3d-export-\d+-[0-9a-z]{1,6}\.tmp$/);
    assert.strictEqual(temp.dest, 'content://downloads/teil.stl');
    assert.deepStrictEqual(shell.calls.filter((c) => c[0] === 'ramu_export_remove').map((c) => c[1].path), [temp.src]);
    if (row.alert) assert.match(page.seen.alerts[0], row.alert);
    else assert.deepStrictEqual(page.seen.alerts, []);
  }
});

test('on Android a piece that fails is sent once more after a warning', async () => {
  const shell = mobileShell({ copyAnswer: 300000, chunkFailures: [262144] });
  const page = savePage({ shell, agent: ANDROID });
  page.download('teil.stl', new Uint8Array(300000));
  await settle();
  assert.deepStrictEqual(shell.calls.filter((c) => c[0] === 'ramu_export_write_chunk').map((c) => c[1].offset), [0, 262144, 262144]);
  assert.deepStrictEqual(page.seen.warnings, ['UI_hostsave: Chunk ab Byte 262144 fehlgeschlagen (Temp-Datei nicht anlegbar), Versuch 2...']);
  assert.deepStrictEqual(page.seen.alerts, []);
});

test('a file input opens the native dialog with the filter of its accepted extensions and receives the files', async () => {
  const rows = [
    { accept: '.stl, .SLA', multiple: true, filters: [{ name: '.stl, .sla', extensions: ['stl', 'sla'] }] },
    { accept: '.nudo,.json', multiple: false, filters: [{ name: '.nudo, .json', extensions: ['nudo', 'json'] }] },
    { accept: 'image/png,*/*', multiple: false, filters: null },
  ];
  for (const row of rows) {
    const files = new Map([['/in/a.stl', Buffer.from('A')], ['C:\\in\\b.stl', Buffer.from('Bä😀')]]);
    const shell = fakeShell(files, { dialog: { open: () => Promise.resolve(row.multiple ? ['/in/a.stl', 'C:\\in\\b.stl'] : '/in/a.stl') } });
    const page = savePage({ shell });
    const input = page.dom.document.createElement('input');
    input.setAttribute('accept', row.accept);
    input.multiple = row.multiple;
    input.click();
    while (!input.events.length) await new Promise((resolve) => setTimeout(resolve, 1));
    const options = JSON.parse(JSON.stringify(shell.calls.find((c) => c[0] === 'open')[1]));
    assert.deepStrictEqual(options, { multiple: row.multiple, language: 'de-de', ...(row.filters ? { filters: row.filters } : {}) });
    assert.deepStrictEqual(input.files.map((f) => [f.name, f.size]), row.multiple ? [['a.stl', 1], ['b.stl', 7]] : [['a.stl', 1]]);
    assert.deepStrictEqual(await Promise.all(input.files.map((f) => f.text())), row.multiple ? ['A', 'Bä😀'] : ['A'], 'the files hold the bytes read');
    // Their text comes from the bytes the dialog's read brought, not from reading the files again.
    input.files.forEach((f) => { f.arrayBuffer = () => Promise.reject(new Error('read again')); });
    const texts = await Promise.all(input.files.map((f) => page.context.RAMU3D.chosenFile.text(f)));
    assert.deepStrictEqual(texts, row.multiple ? ['A', 'Bä😀'] : ['A']);
    assert.deepStrictEqual(input.events.map((e) => e.type), ['change']);
    assert.deepStrictEqual(page.dom.native.inputs, []);
  }
});

test('a file input whose dialog fails gets the built-in picker; an unreadable file leaves the input unchanged', async () => {
  const failing = fakeShell(new Map(), { dialog: { open: () => Promise.reject(new Error('kein Dialog')) } });
  const page = savePage({ shell: failing });
  const input = page.dom.document.createElement('input');
  input.click();
  await settle();
  assert.deepStrictEqual(page.dom.native.inputs, [input]);

  const unreadable = fakeShell(new Map(), { dialog: { open: () => Promise.resolve('/in/weg.stl') }, fail: { readFileParts: 'nicht lesbar' } });
  const other = savePage({ shell: unreadable });
  const second = other.dom.document.createElement('input');
  second.click();
  await settle();
  assert.deepStrictEqual([second.files, second.events], [null, []]);
  assert.deepStrictEqual(other.seen.errors, ['UI_hostsave: gewaehlte Datei(en) nicht lesbar: Error: nicht lesbar']);
  assert.deepStrictEqual(other.seen.alerts, ['„/in/weg.stl“ konnte nicht gelesen werden: nicht lesbar']);
});

test('the dialogs speak the page\'s language: its tag goes with each dialog, and a save filter is named in its words', async () => {
  const rows = [
    { languages: null, texts: null, language: 'de-de', filter: 'STL-Datei' },
    { languages: { activeTag: null }, texts: {}, language: 'de-de', filter: 'STL-Datei' },
    { languages: { activeTag: 'fr-fr' }, texts: { 'mainMenu.saveFileType': 'Fichier {type}' }, language: 'fr-fr', filter: 'Fichier STL' },
  ];
  for (const row of rows) {
    const shell = fakeShell(new Map(), { dialog: { save: () => Promise.resolve(null) } });
    const page = savePage({ shell });
    if (row.languages) page.context.RAMU3Daddons.LANG_switch = row.languages;
    if (row.texts) page.context.RAMU3D = { locale: { text: (key, fallback) => (key in row.texts ? row.texts[key] : fallback) } };
    page.download('teil.stl');
    page.dom.document.createElement('input').click();
    await settle();
    const [save, open] = ['save', 'open'].map((kind) => JSON.parse(JSON.stringify(shell.calls.find((c) => c[0] === kind)[1])));
    assert.deepStrictEqual([save.language, open.language], [row.language, row.language]);
    assert.deepStrictEqual(save.filters, [{ name: row.filter, extensions: ['stl'] }]);
  }
});

test('on a mobile device a file input is widened to every type and opened by the system picker', async () => {
  for (const [accept, after] of [['.nudo,.json', '*/*'], ['', ''], ['image/png', 'image/png']]) {
    const page = savePage({ shell: fakeShell(new Map()), agent: ANDROID });
    const input = page.dom.document.createElement('input');
    input.setAttribute('accept', accept);
    input.click();
    assert.strictEqual(input.getAttribute('accept'), after);
    assert.deepStrictEqual(page.dom.native.inputs, [input]);
  }
});

test('without the host bridge nothing is hooked', () => {
  const page = savePage({ shell: fakeShell(new Map()), bridge: false });
  assert.strictEqual(page.record.status, 'inactive');
  assert.strictEqual(page.record._writeCfg, undefined);
  assert.strictEqual(Object.prototype.hasOwnProperty.call(page.dom.HTMLAnchorElement.prototype, 'click'), true);
  page.download('x.stl');
  assert.deepStrictEqual(page.dom.native.anchors.map((a) => a.download), ['x.stl']);
  assert.strictEqual(page.dom.listeners.click, undefined);
});
