'use strict';
// Outlines whose rings touch in one point (tests/pipeline/profiles/: a vertex of one ring on an edge or a vertex
// of the other, as polygon-clipping output leaves them), built by the shipped tool: each is a closed solid
// of the two rings' area, 1 mm thick, with no triangle of no area. Where the rings meet, each has a corner of
// its own: by index every edge lies between two triangles; by position the edge up from the point where they
// touch lies between four, two of each ring's walls.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { call } = require('../../support/torvane-cli.js');
const { measure, replyTriangles, unpairedEdges, edgesNotOnceEachWay, degenerateTriangles } = require('../../support/mesh-measure.js');

const DIR = path.join(__dirname, '../profiles');

// The rectangle (0, 0)-(10, 5) and the triangle (4, -2), (6, -2), (5, 0) below it.
const rows = [
  { file: 'touch-on-edge.json', what: "the triangle's corner on the rectangle's edge", area: 52 },
  { file: 'touch-at-vertex.json', what: "the triangle's corner on a corner of the rectangle", area: 52 },
];

for (const row of rows) {
  test(`${row.file}: ${row.what} makes one closed solid`, () => {
    const reply = call('build', JSON.parse(fs.readFileSync(path.join(DIR, row.file), 'utf8')));
    const triangles = replyTriangles(reply);
    assert.strictEqual(edgesNotOnceEachWay(reply), 0, 'closed and manifold by index');
    assert.strictEqual(unpairedEdges(triangles), 0, 'edges without a partner running the other way');
    const solid = measure(triangles.length, (t) => triangles[t]);
    assert.ok(Math.abs(solid.volume - row.area) < 1e-4, `${solid.volume}`);
    assert.strictEqual(degenerateTriangles(triangles, solid), 0);
  });
}
