'use strict';
// Mutated payloads of the tool: documents of the tests with numbers pushed to extremes (one field, or every
// number of one object), ids swapped, nesting deepened and objects duplicated; and what is wrong with a run.
// Shared by the fuzz test (fixed seed and count) and its benchmark (bench/torvane-fuzz-bench.mjs).
const { seeds } = require('./seeds.js');

const EXTREMES = [0, -1, 1, 2, 3, 1e-9, -1e-9, 0.5, 1e6, 1e9, -1e9, 1e15, 1e300, -1e300, 2147483647, -2147483648,
  4294967296, '1e999', '-1e999', 'nan', 'inf', '', 'x', '= 1/0', '= 0/0', '= -1/0', '=', '= (((1', '= 1e308*10'];
// Numbers at the ends of a double's range, and the texts JavaScript writes for what JSON cannot hold.
const EXTREME_NUMBERS = [1e308, -1e308, 5e-324, -5e-324, 'NaN', 'Infinity', '-Infinity', '= 1e308', '-1.7976931348623157e308'];
const DIGITS = ['0', '-1', '100', '101', '2147483647', '99999999999', 'x', ''];

// Every value inside a document as [parent, key], records and lists included.
function slots(root) {
  const out = [];
  const walk = (v) => {
    if (v === null || typeof v !== 'object') return;
    for (const key of Object.keys(v)) {
      out.push([v, key]);
      walk(v[key]);
    }
  };
  walk(root);
  return out;
}

const nested = (depth, inner, list) => {
  let v = inner;
  for (let i = 0; i < depth; i++) v = list ? [v] : { n: v };
  return v;
};

const mutations = [
  // A number (or a text) pushed to an extreme.
  (doc, r) => {
    const leaves = slots(doc).filter(([p, k]) => typeof p[k] === 'number' || typeof p[k] === 'string');
    if (leaves.length) { const [p, k] = r.pick(leaves); p[k] = r.pick(EXTREMES); }
  },
  // Every number of one object (its own fields, its records and lists: points, heightmaps) at a range's end.
  (doc, r) => {
    const o = r.pick(doc.objects);
    for (const [p, k] of slots(o)) if (typeof p[k] === 'number') p[k] = r.pick(EXTREME_NUMBERS);
  },
  // A count-like field of an object set outright.
  (doc, r) => {
    const o = r.pick(doc.objects);
    const record = r.pick(['size', 'grid']);
    o[record] = Object.assign(typeof o[record] === 'object' && o[record] ? o[record] : {},
      { [r.pick(['segments', 'rows', 'columns', 'count', 'slices', 'copiesCount', 'copiesRows', 'screw', 'diameter', 'height', 'grid'])]: r.pick(EXTREMES) });
  },
  // Two objects swap their ids, or a reference points elsewhere (itself included).
  (doc, r) => {
    const a = r.pick(doc.objects), b = r.pick(doc.objects);
    [a.vid, b.vid] = [b.vid, a.vid];
  },
  (doc, r) => {
    const refs = slots(doc).filter(([p, k]) => Array.isArray(p) && typeof p[k] === 'string');
    if (refs.length) { const [p, k] = r.pick(refs); p[k] = r.pick(doc.objects).vid; }
  },
  // Nesting deepened: a value wrapped in lists or records, an expression in parentheses, a chain of parameters.
  (doc, r) => {
    const all = slots(doc);
    const [p, k] = r.pick(all);
    if (k !== 'vid') p[k] = nested(r.pick([3, 100, 255, 300, 2000]), p[k], r.int(2) === 0);
  },
  (doc, r) => {
    const o = r.pick(doc.objects);
    const depth = r.pick([10, 256, 257, 5000]);
    o.size = Object.assign(typeof o.size === 'object' && o.size ? o.size : {}, { x: `= ${'('.repeat(depth)}2${')'.repeat(depth)}` });
  },
  (doc, r) => {
    const length = r.pick([5, 255, 300, 3000]);
    for (let i = 1; i <= length; i++) doc.objects.push({ vid: `fz${i}`, type: 'parameter', value: { value: `= {{fz${i - 1}}}+{{fz${i - 1}}}` } });
    doc.objects.push({ vid: 'fz0', type: 'parameter', value: { value: 1 } });
    const o = r.pick(doc.objects);
    o.size = { diameter: `= {{fz${length}|${r.pick(DIGITS)}}}/1e${r.int(400)}`, x: `= {{fz${r.int(length)}}}` };
  },
  // The whole document included in itself a few or many levels deep.
  (doc, r) => {
    const levels = r.pick([1, 2, 16, 17, 60]);
    let inner = JSON.parse(JSON.stringify(doc));
    for (let i = 0; i < levels; i++) {
      inner = { attachments: [{ vid: 'inc', filetype: 'ramu', content: inner }], objects: [{ vid: 'inc', type: 'includepart', attachmentVid: 'inc' }] };
    }
    doc.objects.push({ vid: 'included', type: 'includepart', attachmentVid: 'fzinc' });
    doc.attachments = [...(doc.attachments || []), { vid: 'fzinc', filetype: 'ramu', content: inner }];
  },
  // Objects duplicated, once or many times.
  (doc, r) => {
    const o = r.pick(doc.objects);
    for (let i = r.pick([1, 2, 5]); i > 0; i--) doc.objects.push(JSON.parse(JSON.stringify(o)));
  },
];

// One run: operation, payload and the document it was made from.
function mutant(r) {
  const doc = JSON.parse(JSON.stringify(r.pick(seeds)));
  // A mutation may wrap the object list itself; later ones need a list.
  for (let n = 1 + r.int(3); n > 0 && Array.isArray(doc.objects); n--) r.pick(mutations)(doc, r);
  const objects = Array.isArray(doc.objects) ? doc.objects.filter((o) => o !== null && typeof o === 'object') : [];
  const vid = r.int(5) === 0 || !objects.length ? '_all_' : r.pick(objects).vid;
  let jsonStr;
  try {
    jsonStr = JSON.stringify(doc);
  } catch (error) {
    // Nesting deepened again and again can pass what JSON.stringify can write: another payload instead.
    return mutant(r);
  }
  // Segment counts past the bound, and small ones: a fine count multiplies the work of every circle and
  // thread, which a fuzz of this size cannot afford.
  const segments = r.pick([0, 3, 8, 16, 100001, -5]);
  const op = r.pick(['build', 'build', 'build', 'build_xml', 'cross_section', 'multi_xml']);
  const payload = op === 'multi_xml'
    ? { partsJson: jsonStr, parts: objects.slice(0, 4).map((o) => [String(o.vid), 'part', '#ff0000']) }
    : { jsonStr, vid: typeof vid === 'string' ? vid : String(vid), segments, name: 'fuzz', wantColors: r.int(2) === 0 };
  return { op, input: JSON.stringify(payload) };
}

// What is wrong with a run, or null.
function fault(r, timeLimitMs) {
  if (r.timedOut) return `ran past ${timeLimitMs} ms`;
  if (r.signal) return `ended by ${r.signal}`;
  if (r.status !== 0) return /^torvane-cli: /m.test(r.stderr) ? null : `exit ${r.status} without a message`;
  const lines = r.stdout.split('\n');
  if (lines.length !== 2 || lines[1] !== '') return 'exit 0 without exactly one reply line';
  try {
    const reply = JSON.parse(lines[0]);
    return reply !== null && typeof reply === 'object' ? null : 'exit 0 with a reply that is no JSON object';
  } catch (e) {
    return 'exit 0 with a reply that is no JSON';
  }
}

module.exports = { mutant, fault };
