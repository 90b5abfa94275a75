'use strict';
// The corpus of coincident and coplanar documents (corpus.js) built by the shipped tool: each must end in a
// closed solid (exit 0, a mesh whose every edge is matched by one running the other way, positive volume,
// no triangle of no area), never in a signal, an error or a stall. The time limit only turns a hang into a
// failure.
const { describe, it } = require('node:test');
const assert = require('node:assert');
const { corpus } = require('./corpus.js');
const { kernelCorpus } = require('./kernel-corpus.js');
const { runTool } = require('./tool-run.js');
const { measure, replyTriangles, unpairedEdges, degenerateTriangles, edgesNotOnceEachWay } = require('../../support/mesh-measure.js');

const TIME_LIMIT_MS = 120000;

describe('coincident and coplanar documents end in closed solids', { concurrency: 2 }, () => {
  for (const entry of corpus) {
    it(entry.name, { timeout: 2 * TIME_LIMIT_MS }, async () => {
      const input = JSON.stringify({ jsonStr: JSON.stringify(entry.document), vid: entry.vid, segments: entry.segments });
      const run = await runTool({ op: 'build', input }, TIME_LIMIT_MS);
      assert.ok(!run.timedOut, `ran past ${TIME_LIMIT_MS} ms`);
      assert.strictEqual(run.signal, null, `ended by ${run.signal}`);
      assert.strictEqual(run.status, 0, run.stderr);
      const reply = JSON.parse(run.stdout);
      assert.ok(!reply.empty, 'empty result');
      const triangles = replyTriangles(reply);
      assert.strictEqual(unpairedEdges(triangles), 0, 'edges without a partner running the other way');
      const solid = measure(triangles.length, (t) => triangles[t]);
      assert.ok(solid.volume > 0, 'no positive volume');
      assert.strictEqual(degenerateTriangles(triangles, solid), 0, 'triangles of no area');
    });
  }
});

describe('documents the mesh boolean once got wrong end in closed solids of the exact volume', { concurrency: 2 }, () => {
  for (const entry of kernelCorpus()) {
    it(entry.name, { timeout: 2 * TIME_LIMIT_MS, todo: entry.pending }, async () => {
      const run = await runTool({ op: 'build', input: entry.payload }, TIME_LIMIT_MS);
      assert.ok(!run.timedOut, `ran past ${TIME_LIMIT_MS} ms`);
      assert.strictEqual(run.signal, null, `ended by ${run.signal}`);
      if (entry.refusedWith) {
        assert.strictEqual(run.status, 1, 'not refused');
        assert.ok(run.stderr.includes(entry.refusedWith), run.stderr);
        return;
      }
      if (entry.mayVanish && (run.status !== 0 || JSON.parse(run.stdout).empty)) return;
      assert.strictEqual(run.status, 0, run.stderr);
      const reply = JSON.parse(run.stdout);
      assert.ok(!reply.empty, 'empty result');
      assert.strictEqual(edgesNotOnceEachWay(reply), 0, 'edges not run once each way');
      const triangles = replyTriangles(reply);
      const solid = measure(triangles.length, (t) => triangles[t]);
      assert.strictEqual(reply.flipWinding, false, 'turned inside out');
      assert.strictEqual(degenerateTriangles(triangles, solid), 0, 'triangles of no area');
      if (entry.volume) {
        const [exact, tolerance] = entry.volume;
        assert.ok(Math.abs(solid.volume - exact) <= tolerance * exact, `volume ${solid.volume}, exact ${exact}`);
      } else {
        assert.ok(solid.volume > 0, 'no positive volume');
      }
    });
  }
});
