'use strict';
// The 3MF model text of the WebAssembly module: one solid, and several objects of a document written the
// same way as by the shipped tool.
const { test, before } = require('node:test');
const assert = require('node:assert');
const { loadTorvane, scope } = require('../../support/torvane-wasm.js');
const { call } = require('../../support/torvane-cli.js');

let m;
before(async () => {
  m = await loadTorvane();
});

const count = (text, pattern) => (text.match(pattern) || []).length;
const document = JSON.stringify({
  objects: [
    { vid: 'red', type: 'cube', size: { x: 10, y: 10, z: 10 }, color: { color: '#ff0000' } },
    { vid: 'plain', type: 'cube', size: { x: 5, y: 5, z: 20 }, move: { x: 20 } },
    { vid: 'p', type: 'parameter', value: { value: 4 } },
    { vid: 'sized', type: 'cube', size: { x: '= {{p}}*2', y: 1, z: 1 } },
  ],
});

test('a solid is written with every vertex and triangle, an empty one as the empty text', () => {
  const rows = [
    { name: 'cube', make: () => m._ramuCube(10, 10, 10, 0, false, 0), title: 'A&B <1>',
      vertices: 8, triangles: 12, has: ['<object id="1" type="model" name="A&amp;B &lt;1&gt;">', '<vertex x="10" y="10" z="10"/>'], lacks: ['pid='] },
    { name: 'coloured build', colours: true, vid: 'red', title: 'model', vertices: 8, triangles: 12,
      has: ['<m:colorgroup id="1"><m:color color="#FF0000"/></m:colorgroup>', '<object id="2" type="model" name="model" pid="1" pindex="0">'] },
    { name: 'empty solid', vid: 'none', title: 'model', text: '' },
  ];
  for (const row of rows) {
    const s = scope();
    const pipe = s.keep(new m.RamuPipeline());
    pipe.setWantColors(row.colours === true);
    const solid = s.keep(row.make ? row.make() : pipe.build(document, row.vid));
    const xml = m._ramuModelXML(solid, row.title);
    if (row.text !== undefined) {
      assert.strictEqual(xml, row.text, row.name);
    } else {
      assert.strictEqual(count(xml, /<vertex /g), row.vertices, row.name);
      assert.strictEqual(count(xml, /<triangle /g), row.triangles, row.name);
      for (const piece of row.has) assert.ok(xml.includes(piece), `${row.name}: ${piece}`);
      for (const piece of row.lacks || []) assert.ok(!xml.includes(piece), `${row.name}: no ${piece}`);
    }
    s.free();
  }
});

test('several objects are written one 3MF object each, exactly as the shipped tool writes them', () => {
  const rows = [
    { name: 'two parts', parts: [['red', 'Red', '#ff0000'], ['plain', 'Plain', '#00ff00']], objects: 2, colourGroups: 2,
      has: ['name="Red" type="model" pid="1"', 'name="Plain" type="model" pid="2"'] },
    { name: 'expression resolved', parts: [['sized', 'Sized', '']], objects: 1, colourGroups: 1, has: ['<vertex x="8" y="1" z="1"/>'] },
    { name: 'unusable entries skipped', parts: [['plain'], 'red', [], ['', 'x', '#000000'], ['none', 'N', '#ffffff']],
      objects: 1, colourGroups: 1, has: [' name="" type="model"'] },
    { name: 'parts not an array', parts: 'red', objects: 0 },
    { name: 'nothing left', parts: [['none']], objects: 0 },
  ];
  for (const row of rows) {
    const xml = m._ramuMultiObjectXML(document, row.parts);
    assert.strictEqual(xml, call('multi_xml', { partsJson: document, parts: row.parts }).xml, row.name);
    if (row.objects === 0) {
      assert.strictEqual(xml, '', row.name);
      continue;
    }
    assert.strictEqual(count(xml, /<object /g), row.objects, row.name);
    assert.strictEqual(count(xml, /<item objectid=/g), row.objects, row.name);
    assert.strictEqual(count(xml, /<m:colorgroup /g), row.colourGroups, row.name);
    for (const piece of row.has) assert.ok(xml.includes(piece), `${row.name}: ${piece}`);
  }
});
